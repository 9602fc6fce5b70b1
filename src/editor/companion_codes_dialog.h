// "Companion Codes" (the codes whose linework connects with edit_def's, as one line of text) and
// "Fixed Parameters" (the roles of the plain values after the code in a description). The Edit
// dialog's buttons "companion" and "param_setup" open them (declared in edit_subdialogs.h); OK
// writes edit_def at once.
#pragma once

class CWnd;
class EZDialog;

constexpr int kParameterRoleCount = 10;
// The roles in list order; a stored fixed parameter is an index into it.
extern const char* const kParameterRoles[kParameterRoleCount];

// Empties the drop-down of the key and adds the ten role names in order.
void fill_parameter_list(EZDialog* dialog, const char* key);

// "edbox1" upper-cased into the companion codes (refused with a message when longer than 255
// characters), then done with 1.
int companion_codes_ok_cb(CWnd* dialog, char* key, int reason);
// The three selected roles into the fixed parameters, then done with 1; a list with no role
// selected keeps its stored value.
int fixed_parameters_ok_cb(CWnd* dialog, char* key, int reason);
