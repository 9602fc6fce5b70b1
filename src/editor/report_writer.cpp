// The code and points reports.
//
// State: report_options (report_writer.h) is defined here.
#include "editor/report_writer.h"

#include "coordfiles/crd_range.h"
#include "drawing/point_names.h"
#include "editor/report_library.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"
#include "util/safe_rewrite.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

// Turns the code table and the field points into report text. write_report_file picks one of three
// builders from the options: code_report_text walks the definitions from rooter, points_list_text
// the points from pt_root, and points_by_code_text a sorted array of those points. The text is
// gathered in memory with bare "\n" breaks, then converted and written in one go to "moltrprt.tmp"
// in the user folder. A formatted code report goes entry by entry to the report library instead,
// and its returned text stays empty.
ReportOptions report_options;

namespace {

constexpr size_t kWrapColumn = 73;     // a range line longer than this continues on the next line
constexpr size_t kFullNameColumn = 23;  // characters of the full name in the sorted points report

// The attribute lets the compiler check the arguments against the format, which the variadic call
// cannot do itself.
void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append_format(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    qlString text;
    // When formatting fails, nothing is appended and the text gathered so far stays as it was.
    if (text.FormatV(format, args) && text.buffer) out += text.buffer;
    va_end(args);
}

std::string padded(const std::string& text, size_t width)
{
    // Pads but never cuts: a longer text comes back whole and pushes the following columns right,
    // so a caller that needs a fixed width must shorten it first.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// RTNORM alone counts as a match; an error from the pattern test is treated like no match.
bool matches(const char* text, const char* pattern) { return wcmatch_text(text, pattern) == RTNORM; }

std::string upper(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The first code token of a working description ("" when none).
std::string first_code(const char* desc)
{
    const char* code = desc && *desc ? getcode(desc, nullptr) : nullptr;
    // Copied into a string at once, so the result does not depend on how long getcode's own text
    // lasts.
    return code ? code : "";
}

// Each text is padded to nine characters because plain_entry appends it without a width; a shorter
// one would shift the last column.
const char* separate_text(short separate)
{
    switch (separate) {
    case 1: return "POINTS   ";
    case 2: return "SYMBOLS  ";
    case 3: return "BOTH     ";
    default: return "NONE     ";
    }
}

// Type 7 passes all three tests. The plain report thus fills the width for 2 and 7, the hard
// column for 3 and 7, and the smooth column for 2, 3 and 7.
bool line_type(short t) { return t == 2 || t == 7; }
bool breakline_type(short t) { return t == 3 || t == 7; }
bool smooth_type(short t) { return t == 2 || t == 3 || t == 7; }

void format_entry(const FieldCodeDef& d, const std::string& category, const char* entity)
{
    // One buffer serves several tokens, so a number passed to the library holds only until the
    // next snprintf.
    char number[64];
    auto token = [](const char* key, const char* label, const char* value) {
        report_add_string_token(key, label, value, 0, 0);
    };
    report_start_entry();
    token("CATEGORY", "Category", category.c_str());
    token("CODE", "Code", d.code);
    token("FULLNAME", "Full Name", d.fullName);
    token("SYMBOL", "Symbol", d.symbol);
    std::snprintf(number, sizeof number, "%.3f", d.symbolSize);
    token("SYMSIZE", "Sym Size", number);
    token("ENTITY", "Entity", entity);
    token("LAYER", "Layer", d.layer);
    token("TIE", "Tie", d.tie == 1 ? "Open" : "Close");
    token("LAYER", "Layer", d.layer);
    token("DESCRIPTION", "Description", d.description);
    token("LINETYPE", "Linetype", d.linetype);
    std::snprintf(number, sizeof number, "%.2f", d.lineWidth);
    token("LTWIDTH", "Width", number);
    // A blank, unlike "No", tells that the setting does not apply to this entity type.
    token("HARDPL", "Hard", breakline_type(d.entityType) ? (d.hardBreakline == 1 ? "Yes" : "No") : " ");
    token("SMOOTHPL", "Smooth", smooth_type(d.entityType) ? (d.smooth == 1 ? "Yes" : "No") : " ");
    token("SEPARATE", "Separate", separate_text(d.separateLayers));
    token("DISTINCT", "Distinct", d.distinctLayerOn == 1 ? "Yes" : "No");
    std::snprintf(number, sizeof number, "%.3f", d.textSize);
    token("TEXTSIZE", "Text Size", number);
    token("REALZ", "Real Z", d.realZ == 1 ? "Yes" : "No");
    token("CONNECT", "Connect", d.connection == 1 ? "Nearest" : "Sequencial");
    report_end_entry();
}

void plain_entry(std::string& out, const FieldCodeDef& d, const char* entity)
{
    // Widths such as %-7.7s both pad and cut, so a code of ten characters shows its first seven
    // and the columns hold. The numbers have only a minimum width and can still widen a row.
    append_format(out, "%-7.7s %-15.15s %-7.7s %5.2f %5.2f %-8.8s %-10.10s %-5.5s %-10.10s %-11.11s ", d.code,
                  d.fullName, d.symbol, d.symbolSize, d.textSize, entity, d.layer, d.tie == 0 ? "Close" : "Open",
                  d.linetype, d.description);
    // The blanks in the else branch are as wide as the printed value, five characters and a space,
    // so the next columns stay in line; the two lines below do the same.
    if (line_type(d.entityType)) append_format(out, "%-5.1f ", d.lineWidth);
    else out += "      ";
    out += breakline_type(d.entityType) ? (d.hardBreakline == 1 ? "Yes  " : "No   ") : "     ";
    out += smooth_type(d.entityType) ? (d.smooth == 1 ? "Yes    " : "No     ") : "       ";
    out += separate_text(d.separateLayers);
    append_format(out, "%s\n", d.distinctLayerOn == 1 ? "Yes" : "No");
}

// The upper-cased codes of the field points, for "Only Report Codes in Current CRD".
std::unordered_set<std::string> point_codes()
{
    std::unordered_set<std::string> codes;
    // Upper-cased here and again at the lookup in code_report_text, so the comparison ignores
    // case. A point without a code adds an empty string.
    for (FieldPoint* p = pt_root; p; p = p->next) codes.insert(upper(first_code(p->desc).c_str()));
    return codes;
}

// The definition the points report gives a point (the DEFAULT one when it has none) and its code
// text; with onlyUndef a code reference "/CODE" in the note that is not defined makes the point
// undefined with that code.
FieldCodeDef* report_def(FieldPoint* p, FieldCodeDef* defaultDef, int onlyUndef, std::string* code)
{
    *code = p->codeText;
    const std::string first = first_code(p->desc);
    FieldCodeDef* def = first.empty() ? nullptr : defined(first.c_str());
    if (!def) return defaultDef;
    // A defined point can still count as undefined through its note: with "/ABC" and no definition
    // of ABC, the code becomes "ABC" and the default definition is returned.
    if (onlyUndef && p->note[0] == '/' && p->note[1] && !defined(p->note + 1)) {
        *code = p->note + 1;
        return defaultDef;
    }
    return def;
}

void points_heading(std::string& out)
{
    out += "Field-to-Tarnex Report Points";
    append_format(out, "\n\nCode Table: %s", DefName);
    append_format(out, "\nCoordinate File: %s", CRDName);
    append_format(out, "\nHighest point number: %s", highest_point);
}

bool is_successor(const std::string& last, const char* name)
{
    char next[kPointNameSize];
    // The name is copied first because increment_point_name changes its argument, while the caller
    // still needs the last name.
    bounded_copy(next, last.c_str());
    increment_point_name(next, sizeof next, 1);
    return std::strcmp(next, name) == 0;
}

}  // namespace

std::string code_report_text(const ReportOptions& o)
{
    std::string out;
    const bool formatted = o.is_format == 1;
    const bool leica = !formatted && o.is_leica == 1;
    if (formatted) {
        report_start("Code Table");
        report_add_text_entry((std::string("Code Table: ") + DefName).c_str());
    } else if (!leica) {
        out += "Field to Tarnex Code Definitions\n";
        append_format(out, "Code Table: %s\n\n", DefName);
        out += "Code    Full name       Symbol   Size       Entity   Layer      Tie   Linetype   Description Width "
               "Hard Smooth Separate Distinct\n";
    }
    std::unordered_set<std::string> codes;
    // The set is built once before the loop, so each definition costs one lookup and not a walk
    // over all points.
    if (o.is_only_crd == 1) codes = point_codes();
    std::string category;
    bool skipping = false;
    for (const FieldCodeDef* d = rooter; d; d = d->next) {
        // A code starting with "@" is a category heading. Its outcome holds for the definitions
        // after it up to the next heading; those before the first heading are not filtered by
        // category.
        if (d->code[0] == '@') {
            if (wcmatch_text(d->description, o.cm) == RTERROR) {
                skipping = true;
                continue;
            }
            skipping = false;
            if (formatted) category = d->description;
            else if (!leica) append_format(out, "--- %s ---\n", d->description);
            continue;
        }
        if (skipping || !matches(d->code, o.fcm)) continue;
        if (o.is_only_crd == 1 && !codes.count(upper(d->code))) continue;
        char entity[kEntityTypeNameSize];
        entity_type_name(d, entity);
        // These branches must agree with the header choice above: formatted entries go to the
        // library, the others into out. In the short form a definition without a full name repeats
        // its code, as in "EP,EP".
        if (formatted) format_entry(*d, category, entity);
        else if (leica) append_format(out, "%s,%s\n", d->code, d->fullName[0] ? d->fullName : d->code);
        else plain_entry(out, *d, entity);
    }
    return out;
}

std::string points_list_text(const ReportOptions& o, const PointsReportInput& in)
{
    std::string out;
    points_heading(out);
    append_format(out, "\n\n%s\n%s\n",
                  in.neOrder == 1 ? "Point #    Easting       Northing      Elevation     Description"
                                  : "Point #    Northing      Easting       Elevation     Description",
                  "---------  ------------  ------------  ------------  ------------");
    // Limits the decimals to 0 through 4, so a setting of 6 prints four.
    const int n = std::clamp(in.decimals, 0, 4);
    long count = 0;
    for (FieldPoint* p = pt_root; p; p = p->next) {
        // Points with splitFrom set are left out of both the list and the count. The filter looks
        // at origDesc, while points_by_code_text matches desc.
        if (p->splitFrom || !point_in_range(p->name, in.range) || !matches(p->origDesc, o.fcm)) continue;
        std::string code;
        if (o.is_only_undef == 1 && report_def(p, in.defaultDef, 1, &code) != in.defaultDef) continue;
        ++count;
        // The first number column follows the heading chosen above: x comes first when neOrder is
        // 1, otherwise y.
        const double first = in.neOrder == 1 ? p->x : p->y;
        const double second = in.neOrder == 1 ? p->y : p->x;
        append_format(out, "%-9.9s  %-12.*f  %-12.*f  %-12.*f  %s\n", p->name, n, first, n, second, n, p->z,
                      p->origDesc);
    }
    if (o.is_only_undef == 1) append_format(out, "\n%ld points with undefined codes", count);
    else append_format(out, "\n%ld total points", count);
    return out;
}

std::string points_by_code_text(const ReportOptions& o, const PointsReportInput& in,
                                const std::vector<FieldPoint*>& sorted)
{
    const int onlyUndef = o.is_only_undef == 1;
    std::vector<FieldPoint*> listed;  // the points of the range, in sorted order
    size_t w = 5;
    for (FieldPoint* p : sorted) {
        if (!point_in_range(p->name, in.range)) continue;
        listed.push_back(p);
        const size_t len = std::strlen(p->codeText);
        // The code column is as wide as the longest code in the range, at least 5. An empty code
        // counts as 7, the length of "(blank)", which is printed for it.
        w = std::max(w, len == 0 ? size_t{7} : len);
    }
    std::string out;
    points_heading(out);
    append_format(out, "\n\n%sFull Name               Point Range", padded("Code", w + 1).c_str());
    // Continuation lines start under the first point name: w + 1 for the code, 23 for the full
    // name and 1 space. With w = 5 that is 30 columns.
    const std::string wrapIndent(w + 25, ' ');
    std::string line;
    // Called after a comma and before the next name, so a line breaks only between names and may
    // pass column 73. From column 30, separate names like "101," take four characters each, and
    // the line is written after the eleventh, at 74.
    auto wrap_if_long = [&]() {
        if (line.size() <= kWrapColumn) return;
        append_format(out, "\n%s", line.c_str());
        line = wrapIndent;
    };
    long groups = 0;
    // runOpen means that line ends in "-" and the run's last name waits in runEnd; whatever ends
    // the run must append runEnd first. newGroupDue forces a new line even when the code repeats.
    bool newGroupDue = false, haveLast = false, runOpen = false;
    std::string lastName, lastCode, runEnd;
    for (FieldPoint* p : listed) {
        if (!matches(p->desc, o.fcm)) {
            // A point dropped by the filter breaks the group, so the next accepted point starts a
            // new line even with the same code.
            newGroupDue = true;
            continue;
        }
        std::string code;
        FieldCodeDef* def = report_def(p, in.defaultDef, onlyUndef, &code);
        if (onlyUndef && def != in.defaultDef) continue;
        // Groups form only from neighbours, so the points must arrive sorted by code. Points 1, 2,
        // 3 and 5 of one code give "1-3,5": 2 opens the run, 3 extends it, and 5 closes it by
        // adding "3," and then its own name.
        if (!newGroupDue && haveLast && code == lastCode) {
            if (!runOpen) {
                if (is_successor(lastName, p->name)) {
                    line += "-";
                    runOpen = true;
                    runEnd = p->name;
                } else {
                    line += ",";
                    wrap_if_long();
                    line += p->name;
                }
            } else if (is_successor(runEnd, p->name)) {
                runEnd = p->name;
            } else {
                line += runEnd + ",";
                wrap_if_long();
                line += p->name;
                runOpen = false;
            }
        } else {
            ++groups;
            if (runOpen) line += runEnd;
            runOpen = false;
            // Writes the finished previous group. For the first group line is still empty, which
            // leaves a blank line under the heading.
            append_format(out, "\n%s", line.c_str());
            const std::string fullName = def == in.defaultDef || !def ? "<NOT DEFINED>" : def->fullName;
            // The full name is cut to 23 characters before padding, because padded would let a
            // longer one push the point names out of their column.
            line = padded(code.empty() ? "(blank)" : code, w + 1) +
                   padded(fullName.substr(0, kFullNameColumn), kFullNameColumn) + " " + p->name;
        }
        lastName = p->name;
        lastCode = code;
        haveLast = true;
        newGroupDue = false;
    }
    // The last group has no successor to write it out, so its open run and its line are completed
    // after the loop.
    if (runOpen) line += runEnd;
    append_format(out, "\n%s", line.c_str());
    append_format(out, onlyUndef ? "\n\n%ld points have %ld undefined codes.\n" : "\n\n%ld points have %ld distinct codes.\n",
                  static_cast<long>(num_base_pnts), groups);
    return out;
}

// Adds a "\r" before every "\n", so "a\nb" becomes "a\r\nb". The input must hold bare "\n" breaks
// only; one that already had "\r\n" would get a second "\r".
std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

int write_report_file(const ReportOptions& o, const char* range)
{
    std::vector<FieldPoint*> sorted;
    // Only the report by code needs the array. is_def wins over is_distinct, so a code report
    // skips the sorting.
    if (o.is_distinct == 1 && o.is_def != 1) {
        try {
            sorted.reserve(static_cast<size_t>(std::max(num_pnts, 0)));
            for (FieldPoint* p = pt_root; p; p = p->next) sorted.push_back(p);
        } catch (const std::bad_alloc&) {
            acutPrintf("\nERROR:  In 'tarnex', malloc failed for pt_array.");
            return 0;
        }
        if (static_cast<int>(sorted.size()) != num_pnts) {
            acutPrintf("\nError 2: Disagreement between 'count' and 'num_pnts'.");
            // The walk over the list is taken as the truth: num_pnts is corrected to the number of
            // points found, and the report goes on.
            num_pnts = static_cast<int>(sorted.size());
        }
        std::qsort(sorted.data(), sorted.size(), sizeof(FieldPoint*), compare_points_by_code);
    }
    int counted = 0;
    for (FieldCodeDef* d = rooter; d; d = d->next) ++counted;
    // Only reported; num_defs is left unchanged and the report is still written.
    if (counted != num_defs) acutPrintf("\nError 3: Disagreement between 'count' and 'num_defs' in draw_tarnex_2.");
    build_def_index();
    int created = 0;
    FieldCodeDef* defaultDef = get_default_def(&created);
    std::string text;
    if (o.is_def == 1) {
        text = code_report_text(o);
    } else {
        PointsReportInput in;
        in.range = range ? range : "";
        long neOrder = 0;
        // Stays 0 when the variable cannot be read or holds anything but 1.
        in.neOrder = get_lisp_int(&neOrder, "ne_order") && neOrder == 1 ? 1 : 0;
        int luprec = 2;
        // When LUPREC cannot be read, the default number of decimals in PointsReportInput stays in
        // force.
        if (get_sysvar_int(&luprec, "LUPREC")) in.decimals = luprec;
        in.defaultDef = defaultDef;
        text = o.is_distinct == 1 ? points_by_code_text(o, in, sorted) : points_list_text(o, in);
    }
    // Deleted only if get_default_def made it for this call, and only after the text is built,
    // because the builders compare against this pointer and read through it.
    if (created) delete defaultDef;
    const std::string path = std::string(usrdir) + "moltrprt.tmp";
    SafeRewrite file(path.c_str());
    // Both steps must succeed. Until Commit returns, the report does not count as written, and a
    // failure of either gives 0 to the caller.
    if (!file.Write(with_crlf(text)) || !file.Commit()) {
        acutPrintf("\nError: unable to write %s", path.c_str());
        return 0;
    }
    return 1;
}
