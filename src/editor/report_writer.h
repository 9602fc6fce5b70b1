// The reports of the code-table editor: the code report (a fixed-width table, the Leica list of
// code and full name, or entries handed to the report library) and the points report (a list of
// points with coordinates, or the point ranges of each code).
//
// State (module-wide):
//   report_options  the options of the last report: set from "tnxrprt.ini" and the dialog's tiles
//                   (report_dialog.cpp), read by the writers. cm and fcm are wildcard patterns of at
//                   most kReportPatternChars characters, "*" each time the dialog opens.
#pragma once
#include <string>
#include <vector>

struct FieldPoint;
struct FieldCodeDef;

constexpr int kReportPatternChars = 31;
constexpr int kReportPatternSize = kReportPatternChars + 1;

struct ReportOptions {
    int is_def = 1;  // 1 the code report, 0 the points report
    int is_only_crd = 0;
    int is_format = 0;
    int is_leica = 0;
    int is_distinct = 0;
    int is_only_undef = 0;
    char cm[kReportPatternSize] = "*";   // category pattern
    char fcm[kReportPatternSize] = "*";  // code pattern
};
extern ReportOptions report_options;

// The code report over rooter in table order. With is_format (it wins over is_leica) the entries go
// to the report library and the text is empty.
std::string code_report_text(const ReportOptions& options);

// What the points report needs besides the options: the range, the column order (1: easting
// before northing), the decimals (0 to 4) and the DEFAULT definition.
struct PointsReportInput {
    const char* range = "";
    int neOrder = 0;
    int decimals = 2;
    FieldCodeDef* defaultDef = nullptr;
};
// The points report, unsorted: the points of pt_root in list order.
std::string points_list_text(const ReportOptions& options, const PointsReportInput& in);
// The points report sorted by codes: sorted holds the field points in compare_points_by_code order.
std::string points_by_code_text(const ReportOptions& options, const PointsReportInput& in,
                                const std::vector<FieldPoint*>& sorted);

// The report text with "\r\n" line ends (the family's editor reads it so).
std::string with_crlf(const std::string& text);

// The report of write_report without the dialog: sorts what the options ask for, writes the text
// report to the user folder's "moltrprt.tmp" through the rewrite helper (a formatted report
// leaves it empty). 1 written; 0 after a message (the earlier file whole).
int write_report_file(const ReportOptions& options, const char* range);
