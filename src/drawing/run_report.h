// What a drawing run says at its end: a few lines on the command line with the points read and
// drawn, the figures drawn per code, the codes the table does not define, the lines left out
// over max_len / max_dz, the curves drawn as one arc for want of a PT, and the questions nobody
// answered (taken with their defaults), each with the setting that decides it.
//
// State (module-wide, run_report):
//   pointsRead, pointsNotFinite   written by the coordinate-file read; cleared when a read starts
//   pointsDrawn, figuresByCode,   cleared by begin_run_report at the start of the drawing
//   undefinedCodes, openCurves    phases, written by the phases
//   unanswered                    the module's dialogs that found no answer, by title: written by
//                                 their no-answer rule; cleared at each "vx:tarnex" call and after
//                                 each summary
// Every note is one hash or ordered-map step, so collecting stays linear in the points.
#pragma once
#include <map>
#include <string>
#include <unordered_set>

struct FieldPoint;
struct RunState;

struct UndefinedCode {
    int points = 0;
    std::string firstPoint;  // the first point of the list that uses the code
};

struct RunReport {
    int pointsRead = 0;       // points the coordinate file gave, those left out included
    int pointsNotFinite = 0;  // left out: a northing, easting or elevation that is no finite number
    int pointsDrawn = 0;      // points drawn with their point entity or symbol
    std::map<std::string, int> figuresByCode;
    std::map<std::string, UndefinedCode> undefinedCodes;
    std::unordered_set<const FieldPoint*> openCurves;  // PC points drawn as one arc without a PT
    std::map<std::string, int> unanswered;              // dialog title -> times nobody answered it
};

extern RunReport run_report;

// A coordinate-file read starts: the read counts go back to 0.
void begin_point_read_report();
// The drawing phases start: the counts of the run go back to 0.
void begin_run_report();
// A point of the coordinate file whose coordinates are not finite: named on the command line
// with the file, and counted.
void note_point_not_finite(const char* point, const char* file);
void note_point_drawn();
void note_figure(const char* code);
// A point (in the run's range) whose code the table does not define; empty codes are not noted.
void note_undefined_code(const char* code, const char* point);
// A PC without a PT in its figure, drawn as one arc through pc, second and third: named on the
// command line once per run.
void note_open_curve(const FieldPoint* pc, const FieldPoint* second, const FieldPoint* third);
// A dialog that found no answer and was closed with its default.
void note_unanswered_question(const char* title);
void clear_unanswered_questions();
// The setting that decides the answer of a question, or null when none does.
const char* setting_deciding(const std::string& title);
// The summary lines on the command line; then the unanswered questions are cleared.
void print_run_summary(const RunState& run);
