#!/usr/bin/env bash
# Writes a definition file from the codes a crew used or from another survey system's code list,
# without dialogs: cadhost runs the module's code-table dialog, answered by a generated answers
# file, with "Code Table by C&RD..." or one of the Code Table Settings' import buttons, then Save.
#
#   bash scripts/start-codes.sh FROM INPUT CODES.fld [SETTINGS.ini]
#
# FROM and INPUT:
#   crd         a coordinate file: a definition for every code of its points not yet in CODES.fld
#   cg          a C&G description table (.tbl)
#   ldd         Land Desktop description keys, as the CSV that mdbtools' mdb-export writes
#   tds         a TDS code file
#   tolvik      a Tolvik field code list (.fcl)
#   eaglepoint  an Eagle Point field code list
# An existing CODES.fld is read first and the new codes are added after its rows (the Tolvik and
# Eagle Point lists also update its codes); otherwise it is made. SETTINGS.ini (default:
# fld2tnx.ini of the current folder, else the example's) says how descriptions are split into
# codes; a symbol that the symbol library does not know asks a question, which the run cannot
# answer. Prints the module's messages; exits non-zero when an input is missing, the list could not
# be read or CODES.fld was not written. BIN (default build/release/bin) is the folder of cadhost,
# tarnex.arx and companions.arx.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: bash scripts/start-codes.sh crd|cg|ldd|tds|tolvik|eaglepoint INPUT CODES.fld [SETTINGS.ini]" >&2; exit 2; }
[ $# -ge 3 ] && [ $# -le 4 ] || usage
from=$1
case "$from" in
  cg) button=import_cg_desc_table title="C&G Description Table To Import" ;;
  ldd) button=import_desc_keys title="LDD Desc Keys File To Import" ;;
  tds) button=import_tds title="TDS Code File To Import" ;;
  tolvik) button=import_tolvik title="Tolvik Field Code List To Import" ;;
  eaglepoint) button=import_eagle_point title="Eagle Point Field Code List To Import" ;;
  crd) ;;
  *) usage ;;
esac
bin=${BIN:-$root/build/release/bin}
for f in cadhost tarnex.arx companions.arx; do
  if [ ! -e "$bin/$f" ]; then
    echo "start-codes: $bin/$f is missing: build first (bash scripts/build.sh release)" >&2
    exit 1
  fi
done
bin=$(cd "$bin" && pwd)
settings=${4:-}
if [ -z "$settings" ]; then
  if [ -f fld2tnx.ini ]; then settings=fld2tnx.ini; else settings=$root/examples/fld2tnx.ini; fi
fi
for f in "$2" "$settings"; do
  if [ ! -r "$f" ] || [ -d "$f" ]; then
    echo "start-codes: cannot read $f: it is missing or unreadable" >&2
    exit 1
  fi
done
if ! out_dir=$(cd "$(dirname "$3")" 2>/dev/null && pwd); then
  echo "start-codes: the folder of $3 does not exist" >&2
  exit 1
fi
input=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
def=$out_dir/$(basename "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The table starts from CODES.fld, or from an empty one.
made=0
if [ ! -e "$def" ]; then : > "$def"; made=1; fi
grep -v '^DefName=' "$settings" | tr -d '\r' > "$work/fld2tnx.ini"
echo "DefName=$def" >> "$work/fld2tnx.ini"

crd='""'
lisp_string() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
{
  echo 'dialog "Field to Tarnex"'
  if [ "$from" = crd ]; then
    crd=$(lisp_string "$input")
    printf 'click crd2def\ndialog "CRD To Field Code Definitions"\nclick append\n'
  else
    printf 'click settings\ndialog "Code Table Settings"\nclick %s\nfile "%s" "%s"\nmsgbox OK\n' "$button" "$title" "$input"
    printf 'dialog "Code Table Settings"\nclick cancel\n'
  fi
  printf 'dialog "Field to Tarnex"\nclick save\nclick quit\n'
} > "$work/answers.txt"

# Start mode 5: the code-table dialog first.
cat > "$work/codes.lsp" <<LSP
(setq usrdir\$ "./" lspdir\$ "./" tmpdir\$ "./" setdir\$ "./" psname "./" linkon1 0)
(vx:tarnex "./" 1 "./" "./" "./" 10.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 $crd 5)
LSP

status=0
(cd "$work" && "$bin/cadhost" --quiet --module "$bin/tarnex.arx" --module "$bin/companions.arx" \
  --answers answers.txt codes.lsp > run.txt 2>&1) || status=$?
# The module's own messages: the import's message box, refused lines, converter errors.
grep -E 'Imported [0-9]+ codes|could not be opened|is not a code list|line [0-9]+: |Error: conversion|longer than' \
  "$work/run.txt" | sed -e 's/^\[[^]]*\] //' -e 's/ -> OK$//' || true
if [ $status -ne 0 ] || grep -qE 'could not be opened|is not a code list|Error: conversion|found no answer|\[script failed\]' "$work/run.txt"; then
  echo "start-codes: $def was not written from $2 (cadhost exit $status):" >&2
  cat "$work/run.txt" >&2
  [ $made -eq 0 ] || rm -f "$def"
  exit 1
fi
echo "$(grep -vc '^#' "$def" || true) definitions in $def"
