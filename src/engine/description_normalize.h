// Normalization of point descriptions after every read of the coordinate file: the note is split
// off, the user's texts of the special codes are replaced by the keywords, MULT codes are
// expanded, multiple codes are split into points of their own, numbers after a code become its
// fixed parameters and every point's code text is set.
//
// Works on the module-wide field points (pt_root, num_pnts, num_base_pnts), the code table
// (rooter) and the settings; code_split_mode holds the answer about multiple codes.
#pragma once

class PopDialog;
struct FieldCodeDef;
struct FieldPoint;

// Answers of the "Possible Multiple Codes Found" question.
constexpr int kSplitThisOne = 5;
constexpr int kKeepThisOne = 6;
constexpr int kSplitNone = 12;
constexpr int kSplitAll = 13;

// Normalizes every point of pt_root. The dialog (or null) is the code-table dialog that shows the
// progress; it is not touched while the dialog framework is not in the module.
void normalize_point_codes(PopDialog* mainDialog);
// The first steps for one point: origDesc = desc, the note split off at the note marker, the
// user's special-code texts (upper-cased in place) replaced by the keywords, desc upper-cased.
void normalize_description(FieldPoint* pt);
// MULT expansion and the splitting of multiple codes, per code_split_mode.
void split_multiple_codes();
// Splits the further code off pt: the new point right after pt, or pt itself when the code is
// kept on pt (its text then goes into pt's note). suffix (or null) follows the code.
FieldPoint* make_new_point(FieldPoint* pt, const char* code, const char* suffix);
// Applies value as the index-th (1 to 3) fixed parameter of def to pt.
void apply_fixed_param(FieldPoint* pt, FieldCodeDef* def, const char* value, int index);
// From the first place where desc and origDesc differ, origDesc is searched for marker (any case);
// when found, desc is cut at the same place and the note becomes origDesc from the marker on.
void split_note_at(FieldPoint* pt, const char* marker);
// Sets every point's codeText from its description.
void extract_code_texts();
// 1 when *at is a number character, at is not the start of desc, and a keyword that takes a
// number (AZI, DIST, ROT, OH, OV, SZ, RECT, JOG, BLOCK3D, WALL3D texts) ends before at.
int has_numeric_argument(const char* desc, const char* at);

// The question about a possible multiple code: one of the answers above (the dialog is in
// dialogs/code_questions.cpp, a weak definition so a test may script the question).
int ask_multiple_codes(FieldPoint* pt, const char* code);
