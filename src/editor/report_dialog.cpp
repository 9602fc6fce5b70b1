// The "Report Codes/Points" dialog and its options file.
#include "editor/report_dialog.h"

#include "dialogs/pop_dialog.h"
#include "drawing/draw_options_dialog.h"
#include "editor/code_table_driver.h"  // editor_state
#include "editor/edit_dialog.h"
#include "editor/editor_state.h"
#include "editor/report_library.h"
#include "editor/report_writer.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/companion_libraries.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/message_box.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs the report form from stored options to finished report. report_codes_points loads the
// options file into report_options, build_report_dialog shows them, and two tile actions keep the
// dependent tiles enabled or disabled. The OK action, write_report, moves the tiles back into
// report_options, has the report written, closes with a done code and saves the options. That code
// then selects how the report is shown. The point range lives in rons and is not part of the
// options file, so it has to be filled separately.
constexpr char kIniName[] = "tnxrprt.ini";

std::string ini_path() { return std::string(usrdir) + kIniName; }

// A pattern of the file or a tile into its option; false (and a message) when it is too long.
bool take_pattern(char* out, const std::string& value, const char* what, const char* where)
{
    // A pattern that is too long is refused instead of cut, since a shortened pattern could match
    // different codes. The option then keeps the value it had.
    if (value.size() > static_cast<size_t>(kReportPatternChars)) {
        acutPrintf("\n%s: the %s \"%s\" is longer than %d characters; it is not taken.", where, what, value.c_str(),
                   kReportPatternChars);
        return false;
    }
    bounded_copy(out, kReportPatternSize, value.c_str());
    return true;
}

void take_line(const std::string& line, const std::string& path)
{
    // A line without an equals sign, such as a section header, is skipped. The split is at the
    // first one, so "cm=A=B" gives the pattern "A=B". Keys are compared exactly, and an unknown
    // key is ignored.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    ReportOptions& o = report_options;
    // Text that does not start with a number gives 0, which turns a switch off. For cm and fcm the
    // number is worked out but not used.
    const int number = std::atoi(value.c_str());
    if (key == "is_def") o.is_def = number;
    else if (key == "is_only_crd") o.is_only_crd = number;
    else if (key == "is_format") o.is_format = number;
    else if (key == "is_leica") o.is_leica = number;
    else if (key == "is_distinct") o.is_distinct = number;
    else if (key == "is_only_undef") o.is_only_undef = number;
    else if (key == "cm") take_pattern(o.cm, value, "category match", path.c_str());
    else if (key == "fcm") take_pattern(o.fcm, value, "field code match", path.c_str());
}

int reads_one(EZDialog* d, const char* key) { return tile_reads_one(d, key); }

int tile_number(EZDialog* d, const char* key)
{
    int v = 0;
    d->GetTileInt(key, &v);
    return v;
}

// A tile's text of at most limit characters; false (and a message box) when it holds more.
bool read_limited(EZDialog* d, const char* key, size_t limit, const char* what, std::string* out)
{
    qlString text;
    d->GetTileString(key, &text);
    *out = text.buffer ? text.buffer : "";
    // out already holds the full text when the check fails, so a caller must not use it after
    // false.
    if (out->size() <= limit) return true;
    char message[160];
    std::snprintf(message, sizeof message, "The %s may hold at most %zu characters.", what, limit);
    message_box(message);
    return false;
}

void show_text_report()
{
    const std::string path = std::string(usrdir) + "moltrprt.tmp";
    // The first string names the function that acedInvoke calls, the next two are its arguments,
    // and the 0 ends the list. Both lists are released below whatever acedInvoke returns.
    resbuf* args = acutBuildList(RTSTR, "vx:mtedit", RTSTR, path.c_str(), RTSTR, usrdir, 0);
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    acutRelRb(args);
    acutRelRb(result);
}

}  // namespace

int code_report_built() { return 1; }

void read_report_options()
{
    // Back to the defaults first, so a key absent from the file, or a file that cannot be opened,
    // does not leave a value from the previous run.
    report_options = ReportOptions();
    const std::string path = ini_path();
    std::ifstream in(native_path(path.c_str()), std::ios::binary);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The file is read in binary mode, so a line ending in CR LF still carries its CR here;
        // left in place it would become the last character of a pattern.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > static_cast<size_t>(kReportIniLineChars)) {
            acutPrintf("\n%s: line %d is longer than %d characters; it is left out.", path.c_str(), number,
                       kReportIniLineChars);
            continue;
        }
        take_line(line, path);
    }
}

void store_report_options()
{
    const std::string path = ini_path();
    // If the file cannot be opened, the options of this run are lost, because report_codes_points
    // reads the file again each time.
    if (!settings_open_ini("tnxrprt", "tnxrprt", path.c_str())) return;
    const ReportOptions& o = report_options;
    // The keys here must stay equal to those in take_line, which ignores any other.
    settings_store_ini_long("is_def", o.is_def);
    settings_store_ini_char("cm", o.cm);
    settings_store_ini_long("is_only_crd", o.is_only_crd);
    settings_store_ini_long("is_format", o.is_format);
    settings_store_ini_long("is_leica", o.is_leica);
    settings_store_ini_long("is_distinct", o.is_distinct);
    settings_store_ini_long("is_only_undef", o.is_only_undef);
    settings_store_ini_char("fcm", o.fcm);
    settings_commit_ini();
}

PopDialog* build_report_dialog()
{
    PopDialog* d = new_editor_dialog("Report Codes/Points");
    d->AddRadioGroup("rtype", "Report Type");
    d->AddRadio("is_def", 29, "Code &Definitions");
    d->AddRadio("is_crd", 29, "Data &Points");
    d->EndRow();
    d->BeginColumn("cdo", "Code Definition Options");
    d->AddText("t_cm", 20, 0, "&Category Match");
    d->AddEdit("cm", 6, nullptr);
    d->EndRow();
    d->AddToggle("is_only_crd", 0, "Only Report Codes in Current CRD", 0);
    d->EndRow();
    d->AddToggle("is_format", 0, "Use Report &Formatter", 0);
    d->EndRow();
    d->AddToggle("is_leica", 0, "Use &Leica Format", 0);
    d->EndColumn();
    d->BeginColumn("dpo", "Data Point Options");
    d->AddToggle("is_distinct", 0, "Sort By Codes", 0);
    d->EndRow();
    d->AddToggle("is_only_undef", 0, "Only Report Undefined Point Codes", 0);
    d->EndRow();
    d->AddText("hpn", 0, 0, "Highest point number = ");
    d->EndRow();
    d->AddText("t_rons", 20, 0, "Point &range");
    d->AddEdit("rons", 10, nullptr);
    d->EndColumn();
    d->EndRow();
    d->AddText("t_fcm", 20, 0, "&Field Code Match");
    d->AddEdit("fcm", 6, nullptr);
    d->EndRow();
    d->AddText("space1", 0, 0, nullptr);
    d->AddButton("ok", 8, "&OK", nullptr);
    d->AddButton("cancel", 8, "&Cancel", nullptr);
    d->AddButton("help", 8, "&Help", nullptr);
    d->AddText("space1", 0, 0, nullptr);

    // Just an empty range is filled in: with lowest 1 and highest 250 it becomes "1-250". A range
    // left from an earlier run is shown again as it stands.
    if (rons.GetLength() == 0) rons = (std::string(lowest_point) + "-" + highest_point).c_str();
    const ReportOptions& o = report_options;
    d->SetTile(o.is_def == 1 ? "is_def" : "is_crd", "1");
    d->SetTileInt("is_only_crd", o.is_only_crd);
    d->SetTileInt("is_format", o.is_format);
    d->SetTileInt("is_leica", o.is_leica);
    d->SetTileInt("is_distinct", o.is_distinct);
    d->SetTileInt("is_only_undef", o.is_only_undef);
    d->SetTile("cm", o.cm);
    d->SetTile("fcm", o.fcm);
    d->SetTile("hpn", (std::string("Highest point number = ") + highest_point).c_str());
    d->SetTile("rons", rons.buffer);
    // Both actions are run by hand to set the enabled states before the first click. The type
    // action comes last, so a data point report opens with is_format and is_leica disabled,
    // whatever report_format_cb enabled.
    report_format_cb(d, nullptr, 0);
    report_type_cb(d, nullptr, 0);
    const struct {
        const char* key;
        TileAction action;
    } actions[] = {{"is_format", report_format_cb}, {"is_leica", report_format_cb}, {"is_def", report_type_cb},
                   {"is_crd", report_type_cb},      {"ok", write_report},           {"cancel", report_cancel_cb},
                   {"help", HelpAction}};
    for (const auto& a : actions) d->ActionTile(a.key, a.action, kDefaultReasonMask);
    return d;
}

void report_codes_points(PopDialog*)
{
    read_report_options();
    const int done = RunPopDialog(build_report_dialog(), true);
    editor_state = done;
    // 1 opens the text file and 2 the report formatter; Cancel gives 0, and nothing is shown.
    if (done == 1) show_text_report();
    else if (done == 2) report_show_formatted("FLD2TNX", 0, "FLD2TNX");
}

int report_format_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    // The two toggles exclude each other: the one that is on clears and disables the other. If
    // both are on, is_format wins, because it is tested first and has cleared is_leica before the
    // second test reads it.
    if (reads_one(d, "is_format")) {
        d->SetTile("is_leica", "0");
        d->EnableTile("is_leica", 0);
    } else {
        d->EnableTile("is_leica", 1);
    }
    if (reads_one(d, "is_leica")) {
        d->SetTile("is_format", "0");
        d->EnableTile("is_format", 0);
    } else {
        d->EnableTile("is_format", 1);
    }
    return 0;
}

int report_type_cb(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    // The first group of tiles belongs to code definitions, the second to data points, and one is
    // enabled exactly when the other is not. fcm is in neither list and so stays usable for both
    // report types.
    const int codes = reads_one(d, "is_def");
    for (const char* key : {"cm", "is_leica", "is_only_crd", "is_format"}) d->EnableTile(key, codes);
    for (const char* key : {"is_only_undef", "is_distinct", "hpn", "rons"}) d->EnableTile(key, !codes);
    return 0;
}

int report_cancel_cb(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(0);
    return 0;
}

int write_report(CWnd* dialog, char*, int)
{
    EZDialog* d = DialogOf(dialog);
    if (!d) return 0;
    std::string cm, fcm, range;
    // All three texts are read before any option changes, so one that is too long leaves
    // report_options and rons untouched and the form open. The chain stops at the first failure,
    // so a single message appears.
    if (!read_limited(d, "cm", kReportPatternChars, "Category Match", &cm) ||
        !read_limited(d, "fcm", kReportPatternChars, "Field Code Match", &fcm) ||
        !read_limited(d, "rons", kReportRangeChars, "Point range", &range))
        return 0;
    ReportOptions& o = report_options;
    bounded_copy(o.cm, cm.c_str());
    bounded_copy(o.fcm, fcm.c_str());
    rons = range.c_str();
    expand_group_range(&rons);
    o.is_leica = tile_number(d, "is_leica");
    o.is_format = tile_number(d, "is_format");
    o.is_only_crd = tile_number(d, "is_only_crd");
    o.is_only_undef = tile_number(d, "is_only_undef");
    o.is_def = tile_number(d, "is_def");
    o.is_distinct = tile_number(d, "is_distinct");
    // A disabled toggle can still read as set. Clearing it for a data point report makes the form
    // close with 1 below, so the text view is used, and the cleared value is also what gets saved.
    if (o.is_def != 1) o.is_format = 0;
    // On failure the form stays open and the options file is not written, though report_options
    // already holds the new values.
    if (!write_report_file(o, rons.buffer)) return 0;
    d->DoneDialog(o.is_format == 1 ? 2 : 1);
    store_report_options();
    return 0;
}
