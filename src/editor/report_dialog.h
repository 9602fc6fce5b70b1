// The "Report Codes/Points" dialog: the choice of report and its filters, stored in the user
// folder's "tnxrprt.ini"; its OK writes the report (report_writer.h) and the report is then shown
// ("vx:mtedit" for a text report, the report library for a formatted one).
#pragma once

class CWnd;
class PopDialog;

constexpr int kReportIniLineChars = 121;  // longest line of "tnxrprt.ini" that is read
constexpr int kReportRangeChars = 124;    // longest point range of the dialog

// Opens the dialog (parent is unused; both callers pass null); editor_state = its done code.
void report_codes_points(PopDialog* parent);
// 1: the report is in the module (the Draw Options button leads to it).
int code_report_built();

// Sets report_options to the defaults and then to what "tnxrprt.ini" of the user folder holds.
void read_report_options();
// Stores report_options through the settings library.
void store_report_options();

// The dialog with its tiles, values and actions, not yet run.
PopDialog* build_report_dialog();

// Actions of the dialog.
int write_report(CWnd* dialog, char* key, int reason);
int report_format_cb(CWnd* dialog, char* key, int reason);
int report_type_cb(CWnd* dialog, char* key, int reason);
int report_cancel_cb(CWnd* dialog, char* key, int reason);
