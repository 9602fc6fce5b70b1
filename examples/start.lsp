; The main job on the bundled example: draws the coordinate file site.crd with the field codes of
; survey.fld (named in fld2tnx.ini) into the drawing, without dialogs. Run from a folder that holds
; the three files (scripts/run-example.sh makes one); earlier output of the same file is replaced.

; The variables the family's start-up sets: user, program and temporary folders, the folder of the
; settings files and of the point blocks, the current coordinate file, no coordinate-file link.
(setq usrdir$ "./" lspdir$ "./" tmpdir$ "./" setdir$ "./" psname "./")
(setq crdfile "site.crd" linkon1 0)

; vx:tarnex: user folder, 1 (draw), program, temporary and point-block folders, drawing scale 10.0,
; symbol size 0.1, text size 0.1, four names the drawing does not use, the default symbol, real
; elevations "Y", linetype text size 0.1, linetype scale 1.0, text angle 0, the coordinate file,
; start mode 3 (current settings, no dialog). It answers the selection set of the linework drawn.
(princ "\nLinework drawn: ")
(print (vx:tarnex "./" 1 "./" "./" "./" 10.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 "site.crd" 3))
