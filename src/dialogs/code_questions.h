// The two questions of the point and code preparation: "Possible Multiple Codes Found" and the
// undefined-code dialog. They replace the preselected answers the preparation units fall back on.
#pragma once

class CWnd;
struct FieldPoint;

// "Possible Multiple Codes Found": 13 split all, 12 split none, 5 split this one, 6 keep it.
int ask_multiple_codes(FieldPoint* pt, const char* code);
int ok_make_newpnt(CWnd* dialog, char* key, int reason);

// "Undefined code found prior to drawing": 1 aborts the run. *keepAsking stays set only with
// "Use default settings for this point".
int ask_undefined_code(FieldPoint* point, const char* code, int* keepAsking);
int undefined_code_accept(CWnd* dialog, char* key, int reason);
