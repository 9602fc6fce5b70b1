// Symbol blocks and their attribute definitions.
//
// A block name may carry a drive, a folder and an extension; the block is named by the file-name
// part alone. A block the drawing lacks is read from its drawing file: the given folder, else the
// folder of the AutoLISP variable "supdir", else the host's support path (and the "symbols"
// folder of each support folder). Symbol drawings are DXF files: a drawing named "NAME.dwg" is
// read from "NAME.dxf" beside it.
#pragma once
#include "cadhost/adscodes.h"

struct AttributePair;

constexpr int kSymbolPathSize = 260;  // paths built here, terminator included

// Standard attribute tags of a point block.
constexpr const char* kTagNumber = "PT#";
constexpr const char* kTagElevation = "ELEV2";
constexpr const char* kTagDescription = "DESC2";

// Inserts the block through "_.INSERT" at `at` with the scales and the rotation given as the
// direction from `at` to rotationPoint. With ATTREQ 1 the attribute prompts are answered: PT#
// numberText, ELEV2 elevText, DESC2 descText (null: empty), another tag the value of the first
// pair of attributes with that tag (case ignored), else the definition's default; constant and
// preset definitions get no answer. 1 when the command was accepted; 0 after
// "\nError: invalid symbol size for InsertBlock()" (a scale of 0 or less) or
// "\nSymbol %s failed to be inserted.\n" (no block, no drawing file). The reference is then the
// drawing's last entity.
int InsertBlock(const char* name, const double at[3], double xscale, double yscale, const double rotationPoint[3],
                const char* numberText, const char* elevText, const char* descText, const AttributePair* attributes);

// *out = the list {tag, default} of the block's attribute definitions that are neither constant
// nor preset, in definition order, without PT#, ELEV2 and DESC2 unless includeStandard; null when
// empty. A block missing from the drawing is defined from its drawing file. 1 when the block was
// found, else 0. The caller frees the list (free_attribute_list).
int get_symbol_attdefs(const char* name, AttributePair** out, int includeStandard);

// Deletes every node of a list made here or by PointDraw.
void free_attribute_list(AttributePair* list);
// A deep copy of a list (null for null).
AttributePair* copy_attribute_list(const AttributePair* list);
