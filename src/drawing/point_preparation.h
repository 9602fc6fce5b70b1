// Point and code preparation of a drawing run: the sorted definition index, every point's
// definition (undefined codes take DEFAULT, with an optional question), companion codes, the
// points in drawing order, code sequences, the nearest-found order of figures, the relinking of
// the point list in that order, and the points of JOG codes.
//
// The steps work on the module-wide code table (rooter, num_defs, def_index) and field points
// (pt_root, num_pnts) and on the explicit arrays and settings they are given.
#pragma once

struct FieldCodeDef;
struct FieldPoint;

// Rebuilds def_index from rooter (num_defs entries, sorted by code); a count that disagrees with
// the list is reported and num_defs takes the number entered.
void build_sorted_def_index();
// Clears every point's definition and state, then looks each code text up; an undefined code
// (and an undefined "/CODE" note reference) takes defaultDef and, while keep-asking is on and
// the point lies in range, asks. 1 when the user chose to abort, else 0.
int assign_point_definitions(FieldPoint* list, const char* range, FieldCodeDef* defaultDef,
                             int pauseOnUndefined);
// The question about an undefined code; 1 means abort the run. *keepAsking is cleared at once and
// set again only by "Use default settings for this point". The dialog is in
// dialogs/code_questions.cpp (a weak definition, so a test may script the question).
int ask_undefined_code(FieldPoint* point, const char* code, int* keepAsking);
// Saves every code text and re-codes the points of companion codes (GATE2 -> FENCE2 when the
// definition FENCE names GATE as a companion).
void link_companion_codes();
// A new acad_malloc array of the points of pt_root in the order by code; *count is num_pnts on
// entry and the number of entries made on return (disagreements reported). Null when empty.
FieldPoint** make_sorted_points(int* count);
// Re-codes the points of sequence definitions (template counter x 100 + position); sorts the
// array again when a template was processed. Returns the number of templates.
int apply_code_sequences(FieldPoint** points, int count, FieldCodeDef* defaultDef);
// Reorders every nearest-found figure (connection 1, processing on, first point in range) into a
// chain grown from both ends by plan distance.
void order_nearest_found(FieldPoint** points, int count, const char* range);
// pt_root becomes the first entry and each next pointer the following entry (count above 1).
void relink_points(FieldPoint** points, int count);
// The array rebuilt from pt_root in list order after points were inserted; the old one is
// released. *count as with make_sorted_points.
FieldPoint** rebuild_point_array(FieldPoint** old, int* count);
// Puts every point's saved code text back, and drops a definition pointer that a run's own
// DEFAULT definition (released at the run's end) left behind.
void restore_point_codes();
// The DEFAULT definition made for the current run only (or null); restore_point_codes clears the
// points' pointers to it.
void set_run_default_def(FieldCodeDef* ownDefault);
