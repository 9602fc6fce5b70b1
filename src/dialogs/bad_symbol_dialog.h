// The bad-symbol dialog of the definition file's symbol check.
#pragma once

class CWnd;
struct FieldCodeDef;

// Shows "Field to Tarnex" for the unknown symbol of def: five radios "BadSymbol0".."BadSymbol4"
// (choose new, erase this, erase all, skip this, skip all), "BadSymbol0" preselected when *mode
// is 0, else "BadSymbol1"; "OK" ("BadSymbolOK") sets *mode to the checked radio's index. A
// dialog closed otherwise leaves *mode as it was.
void run_bad_symbol_dialog(const FieldCodeDef& def, int* mode);
// The action of "BadSymbolOK".
int bad_symbol_ok(CWnd* dialog, char* key, int reason);
