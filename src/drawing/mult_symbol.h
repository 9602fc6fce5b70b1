// The multi-point symbol command: "vx:tarnex" with second argument 2 (insert_mult_symbol, declared
// in host/pending.h). The user chooses a definition with placement points in the DCL dialog
// "mult_symbol" of "field.dcl", picks one to three points in the drawing (or types point names of
// the coordinate file) and gets the definition's symbol moved, turned and scaled so that its
// placement points fall on the picks; again for the same definition while the user answers yes.
//
// Arguments after the second: program folder, temporary folder, symbol size, coordinate file,
// symbol layer, rotation (radians); each optional. A text argument that is no text, or a number
// argument that is no number, is reported ("ERROR in insert_mult_symbol: arg#%d wasn't ...") and
// taken as absent.
//
// State (module-wide): the default rotation of a placement (0 at load, kept between calls); the
// symbol size is default_symbol_size (engine/tarnex.h). The command owns the code table it reads
// and frees it at its end.
#pragma once

class CrdFile;
struct FieldCodeDef;

// Where a placed symbol goes: insertion point, scales and rotation (radians counter-clockwise).
struct SymbolPlacement {
    double at[3] = {0, 0, 0};
    double xscale = 1, yscale = 1;
    double rotation = 0;
};

// The placement by one pick: the symbol at the size (1 when not above 0) turned by rotation, its
// first placement point on p1.
SymbolPlacement place_by_one_point(const FieldCodeDef* def, const double p1[3], double size, double rotation);
// By two picks: turned so that the first two placement points lie along p1-p2, scaled by their
// distances.
SymbolPlacement place_by_two_points(const FieldCodeDef* def, const double p1[3], const double p2[3], double size,
                                    double rotation);
// By three picks: each axis its own scale from the pair of placement points that lies most along it.
SymbolPlacement place_by_three_points(const FieldCodeDef* def, const double p1[3], const double p2[3],
                                      const double p3[3], double size);

// Marks the definitions that the command offers (multiMark 1); the number marked.
int mark_multi_point_symbols();
// A picked point, or the point of a typed point name of the coordinate file at elevation 0. 1 when
// a point was given, else 0 (Enter, Esc, an error or a name the file lacks).
int get_point_or_name(double out[3], CrdFile* crd);
