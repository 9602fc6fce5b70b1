; The main job on the bundled example: draws the coordinate file site.crd into the drawing, without
; dialogs. Run from a folder that holds the three input files (scripts/run-example.sh makes one):
; site.crd, fld2tnx.ini (the settings, read from the user folder, here the current folder) and the
; definition file that its DefName= names (survey.fld). Earlier output of the same file is replaced.
; A missing input, or a run whose answer holds no linework, stops the script with exit status 1:
; cadhost then saves nothing and fails. For another survey change crdfile below, and DefName= in
; fld2tnx.ini for another definition file.

(setq crdfile "site.crd")        ; the coordinate file

; The settings file and the coordinate file must be there; the module itself names a definition
; file that it cannot open.
(if (not (findfile "fld2tnx.ini"))
  (progn (princ "\nCannot read the settings file fld2tnx.ini: it is missing or unreadable.") (exit 1)))
(if (not (findfile crdfile))
  (progn (princ "\nCannot read the coordinate file ") (princ crdfile) (princ ": it is missing or unreadable.") (exit 1)))

; The variables the family's start-up sets: user, program and temporary folders, the folder of the
; settings files and of the point blocks, no coordinate-file link (crdfile, the current coordinate
; file, is set above).
(setq usrdir$ "./" lspdir$ "./" tmpdir$ "./" setdir$ "./" psname "./")
(setq linkon1 0)

; vx:tarnex: user folder (where fld2tnx.ini is read), 1 (draw), program, temporary and point-block
; folders, drawing scale 10.0 (symbol and text sizes are multiplied by it), symbol size 0.1 and text
; size 0.1 of undefined codes, four names the drawing does not use, the default symbol, real
; elevations "Y", linetype text size 0.1, linetype scale 1.0, text angle 0, the coordinate file,
; start mode 3 (current settings, no dialog). It answers the selection set of the linework drawn:
; empty (or nil) when the run failed or drew no linework.
(princ "\nLinework drawn: ")
(setq drawn (vx:tarnex "./" 1 "./" "./" "./" 10.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 crdfile 3))
(print drawn)

(if drawn (if (= (sslength drawn) 0) (setq drawn nil)))
(if (null drawn)
  (progn (princ "\nNo linework was drawn from ") (princ crdfile) (princ ": see the messages above.") (exit 1)))
