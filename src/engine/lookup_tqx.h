// "vx:lookup_tqx": how a point with a given description is drawn, for the family's other
// commands. Mode 0 answers the label data of the description's definition, mode 1 its symbol and
// symbol size, mode 2 a code the user picks from the code table. The code table is loaded for
// the call and freed before it returns.
//
// Arguments (every one type-tested; a wrong type prints "ERROR in lookup_tqx: arg#N wasn't ..."
// and answers nil):
//   0  default layer, description, definition file
//   1  default symbol, description, (a string, not used), definition file
//   2  none
// A missing definition-file argument leaves DefName as it is.
#pragma once

class CodeTable;
struct FieldCodeDef;

// Modes of the first argument.
enum LookupMode { kLookupLabels = 0, kLookupSymbol = 1, kLookupPick = 2 };

// The handler; RTNORM.
int lookup_tqx();

// Fills the outputs for one description from the loaded code table and answers the definition
// used, or null. labelOut (kLabelTextSize bytes, engine/fieldpoint.h) and defined are always
// written; the layers (kDefLayerSize bytes each), the block name (kPointBlockNameSize) and realZ
// only with a definition. An undefined code takes the table's own DEFAULT definition; a table
// without one has none for it. The layers are built without a prefix: layer_prefix is emptied.
FieldCodeDef* describe_code(CodeTable* table, const char* desc, char* labelOut, char* pointLayer, char* numberLayer,
                            char* elevLayer, char* descLayer, char* symbolLayer, char* blockName, int* realZ,
                            int* defined);
