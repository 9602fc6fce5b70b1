// The summary of a drawing run and the counts it is made of.
//
// State: run_report (run_report.h) is defined here.
#include "drawing/run_report.h"

#include "drawing/run_state.h"
#include "engine/fieldpoint.h"

#include "cadhost/console.h"

#include <cstring>

// Gathers counts while points are read and drawn, then prints them as a command-line summary. The
// begin functions reset separate groups of counts, the note functions add to them during the work,
// and print_run_summary reads them together with the over-length and over-height counts held in
// RunState. All of this goes through the one global run_report, so the resets must come before the
// notes they cover, and the summary after them.
RunReport run_report;

namespace {

// The questions a drawing request may ask and the setting that answers them without asking.
struct DecidedQuestion {
    const char* title;
    const char* setting;
};

// Titles are compared whole and case-sensitively, so an entry must match the text passed to
// note_unanswered_question exactly, or the summary names no setting for it.
constexpr DecidedQuestion kDecidedQuestions[] = {
    {"Possible Multiple Codes Found", "start_codemode"},
    {"Undefined code found prior to drawing", "pause_on_undefined_code"},
};

std::string plural(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "heading: item, item, ...." on a line of its own, each item's text made by text(key, value).
template <typename Map, typename Text>
void print_list(const char* heading, const Map& items, Text text)
{
    // The heading brings its own leading newline. The maps are ordered, so items come out sorted
    // by key, not in the order they were noted.
    std::string line = heading;
    const char* sep = " ";
    for (const auto& [key, value] : items) {
        line += sep + text(key, value);
        sep = ", ";
    }
    // The text goes through %s because codes and titles may hold percent signs, which would be
    // read as format directives.
    acutPrintf("%s.", line.c_str());
}

void print_figures()
{
    if (run_report.figuresByCode.empty()) {
        acutPrintf("%s.", "\nFigures drawn: none");
        return;
    }
    print_list("\nFigures drawn:", run_report.figuresByCode,
               [](const std::string& code, int n) { return code + " " + std::to_string(n); });
}

void print_undefined_codes()
{
    if (run_report.undefinedCodes.empty()) return;
    // With 3 points using code XX, the first being 101, the item reads "XX (3 points, first 101)".
    print_list("\nCodes the table does not define:", run_report.undefinedCodes, [](const std::string& code, const auto& u) {
        return code + " (" + plural(u.points, "point", "points") + ", first " + u.firstPoint + ")";
    });
}

void print_unanswered()
{
    if (run_report.unanswered.empty()) return;
    print_list("\nQuestions nobody answered, taken with their defaults:", run_report.unanswered,
               [](const std::string& title, int n) {
                   std::string item = "\"" + title + "\" " + plural(n, "time", "times");
                   if (const char* setting = setting_deciding(title)) item += std::string(" (setting ") + setting + ")";
                   return item;
               });
}

}  // namespace

void begin_point_read_report()
{
    run_report.pointsRead = 0;
    run_report.pointsNotFinite = 0;
}

// The read counts and the unanswered questions are left alone: both can be filled before the
// drawing phases start and still belong in the summary.
void begin_run_report()
{
    run_report.pointsDrawn = 0;
    run_report.figuresByCode.clear();
    run_report.undefinedCodes.clear();
    run_report.openCurves.clear();
}

void note_point_not_finite(const char* point, const char* file)
{
    ++run_report.pointsNotFinite;
    acutPrintf("\nPoint %s of %s has a northing, easting or elevation that is not a finite number: it is left out.",
               point, file);
}

void note_point_drawn() { ++run_report.pointsDrawn; }

void note_figure(const char* code) { ++run_report.figuresByCode[code]; }

void note_undefined_code(const char* code, const char* point)
{
    if (!code || !code[0]) return;
    UndefinedCode& u = run_report.undefinedCodes[code];
    // A new map entry starts at 0 points, so only the first call for a code stores its point name;
    // later calls just count.
    if (u.points++ == 0) u.firstPoint = point;
}

void note_open_curve(const FieldPoint* pc, const FieldPoint* second, const FieldPoint* third)
{
    // The set is keyed by the point's address, so a repeated call for the same PC neither prints
    // nor counts again.
    if (!run_report.openCurves.insert(pc).second) return;
    acutPrintf("\nCurve at point %s has no PT within its figure: drawn as one arc through points %s, %s and %s.",
               pc->name, pc->name, second->name, third->name);
}

void note_unanswered_question(const char* title) { ++run_report.unanswered[title ? title : ""]; }

void clear_unanswered_questions() { run_report.unanswered.clear(); }

const char* setting_deciding(const std::string& title)
{
    for (const DecidedQuestion& q : kDecidedQuestions)
        if (title == q.title) return q.setting;
    return nullptr;
}

void print_run_summary(const RunState& run)
{
    // pointsRead includes the points left out: 120 read with 2 not finite and 118 drawn gives "120
    // points read, 118 drawn, 2 left out (coordinates not finite)".
    std::string first = "\nRun summary: " + plural(run_report.pointsRead, "point", "points") + " read, " +
                        std::to_string(run_report.pointsDrawn) + " drawn";
    if (run_report.pointsNotFinite > 0)
        first += ", " + std::to_string(run_report.pointsNotFinite) + " left out (coordinates not finite)";
    acutPrintf("%s.", first.c_str());
    print_figures();
    print_undefined_codes();
    if (run.overLength > 0 || run.overHeight > 0)
        acutPrintf("\nLines left out: %d over max_len, %d over max_dz (settings of fld2tnx.ini).", run.overLength,
                   run.overHeight);
    if (!run_report.openCurves.empty())
        acutPrintf("\nCurves without a PT drawn as one arc: %d.", static_cast<int>(run_report.openCurves.size()));
    print_unanswered();
    acutPrintf("\n");
    // Cleared only after printing, so the next summary doesn't repeat these questions.
    clear_unanswered_questions();
}
