; The example drawn through the Draw Options dialog: start mode 1 shows "Draw Field to Tarnex"
; (its "Preview Only" greyed) and draws what it is answered. Run it with the answers file
; options-answers.txt, from a folder that holds site.crd, survey.fld and fld2tnx.ini:
;   cadhost --module tarnex.arx --module companions.arx --answers options-answers.txt options.lsp

; The variables the family's start-up sets (as in start.lsp).
(setq usrdir$ "./" lspdir$ "./" tmpdir$ "./" setdir$ "./" psname "./")
(setq crdfile "site.crd" linkon1 0)

; vx:tarnex with the arguments of start.lsp, but start mode 1: the options dialog first.
(princ "\nLinework drawn: ")
(print (vx:tarnex "./" 1 "./" "./" "./" 1.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 "site.crd" 1))
