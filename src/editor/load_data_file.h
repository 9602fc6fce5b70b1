// Reading the current coordinate file into the field points for the code-table editor and the
// start of a drawing request.
//
// State (module-wide):
//   crd_read_once  int  a coordinate file was read before in this run: every later successful
//                       read writes the settings file. Cleared at the start of every run in start
//                       modes 0 to 4; set by load_data_file.
#pragma once

class PopDialog;

extern int crd_read_once;

// Reads the coordinate file named by CRDName (the user picks one unless read_named_crd is set)
// into the field points and normalizes their codes. A failure other than a cancel releases the
// field points and clears CRDName. With the main dialog (may be null) its "message" tile follows
// the read, the banner is rewritten and a read file enables "crd2def" and "CFU".
void load_data_file(PopDialog* dialog, const char* key = nullptr, int reason = 0);
