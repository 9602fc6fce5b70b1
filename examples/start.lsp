; The main job on the bundled example: draws the coordinate file site.crd with the field codes of
; survey.fld (named in fld2tnx.ini) into the drawing, without dialogs. Run from a folder that holds
; the three files (scripts/run-example.sh makes one); earlier output of the same file is replaced.
; A missing input or a run that draws no linework stops the script with exit status 1: cadhost
; then saves nothing and fails. For another survey, change the three names below.

(setq crdfile "site.crd")        ; the coordinate file
(setq deffile "survey.fld")      ; the definition file, as DefName= of the settings file names it
(setq settings "fld2tnx.ini")    ; the settings file

; Each input file must be there and readable.
(if (not (findfile settings))
  (progn (princ "\nCannot read the settings file ") (princ settings) (princ ": it is missing or unreadable.") (exit 1)))
(if (not (findfile deffile))
  (progn (princ "\nCannot read the definition file ") (princ deffile) (princ ": it is missing or unreadable.") (exit 1)))
(if (not (findfile crdfile))
  (progn (princ "\nCannot read the coordinate file ") (princ crdfile) (princ ": it is missing or unreadable.") (exit 1)))

; The variables the family's start-up sets: user, program and temporary folders, the folder of the
; settings files and of the point blocks, no coordinate-file link (crdfile, the current coordinate
; file, is set above).
(setq usrdir$ "./" lspdir$ "./" tmpdir$ "./" setdir$ "./" psname "./")
(setq linkon1 0)

; vx:tarnex: user folder, 1 (draw), program, temporary and point-block folders, drawing scale 10.0,
; symbol size 0.1, text size 0.1, four names the drawing does not use, the default symbol, real
; elevations "Y", linetype text size 0.1, linetype scale 1.0, text angle 0, the coordinate file,
; start mode 3 (current settings, no dialog). It answers the selection set of the linework drawn.
(princ "\nLinework drawn: ")
(setq drawn (vx:tarnex "./" 1 "./" "./" "./" 10.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 crdfile 3))
(print drawn)

; The example always has its figures: no linework, or only the tree's circle (CIR draws it even
; without definitions), means the run failed (its messages are above).
(if drawn (if (= (sslength drawn) 0) (setq drawn nil)))
(if drawn (if (= (sslength drawn) 1) (setq drawn nil)))
(if (null drawn)
  (progn (princ "\nNo linework was drawn from ") (princ crdfile) (princ ": see the messages above.") (exit 1)))
