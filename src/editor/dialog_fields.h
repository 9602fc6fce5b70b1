// Reading the texts and numbers of a sub-dialog's tiles into fixed fields, with a message for
// what does not fit or is no number: the dialog then stays open and nothing is stored.
#pragma once
#include <cstddef>

class EZDialog;

// The text of the tile into out (outSize bytes). 1 when it fits; else 0 and the message box
// "The <field> is longer than <outSize - 1> characters." (out untouched).
int read_text_field(EZDialog* dialog, const char* key, char* out, size_t outSize, const char* field);
// The tile's text as a decimal number (blanks around it allowed; empty gives 0). 1 when it is a
// finite number; else 0 and the message box "The <field> is not a number: \"<text>\"." (out untouched).
int read_real_field(EZDialog* dialog, const char* key, double* out, const char* field);
// The tile's text as a whole number (a drop-down's index). 1 when it is one; else 0 and the
// message box "The <field> is not a number: \"<text>\"." (out untouched).
int read_int_field(EZDialog* dialog, const char* key, int* out, const char* field);
