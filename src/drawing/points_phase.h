// The points phase of the drawing command: automatic point groups, then per point of
// sorted_points the moves, rotations and sizes its special codes ask for, the point entity with
// its attribute block, the symbol, the text labels, the notes under the point and the lines of the
// notes file. The phase itself is points_phase (drawing/run_state.h).
//
// State (module globals read): sorted_points, num_pnts, pt_root, drawing_mode, the settings of
// points, labels and notes (engine/settings.h), drawing_scale and twang (engine/tarnex.h),
// CRDName. Written: the field points' positions, elevations, marks and notes.
#pragma once
#include "drawing/notes_file.h"
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"
#include "drawing/layers_styles.h"

class PointDraw;
struct FieldCodeDef;

// What the phase works out for one point before it draws it.
struct PointWork {
    FieldPoint* pt = nullptr;
    FieldCodeDef* def = nullptr;
    // The token starts of the point's description, which the phase does not change (every
    // special let through until the point is known), and whether it holds the NE code.
    TokenStarts starts{nullptr};
    bool noElevationCode = false;
    FieldPoint* next = nullptr;       // next point of the figure
    FieldPoint* afterNext = nullptr;  // the one after it
    FieldPoint* p2 = nullptr;         // second and third placement points
    FieldPoint* p3 = nullptr;
    int startsFigure = 0;
    double x = 0, y = 0, z = 0;       // position with the drawing elevation
    double r = 0;                     // rotation
    int fitted = 0;                   // random or fitted rotation: labels take the twist
    double xs = 1, ys = 1;            // symbol scale
    double further[5][2] = {};
    int furtherCount = 0;
    int symbolDrawn = 0;
    double insertX = 0, insertY = 0;
    char pointLayer[kLayerNameSize] = "";
    char symbolLayer[kLayerNameSize] = "";
    char descText[kLabelTextSize] = "";  // the description text of the point entity
    int descBuilt = 0;
};

// Labels as text and the notes drawn under the point (drawing_mode bit 1). record is the drawn
// point (its attribute texts bound the labels); notes indexes the notes list.
void draw_point_labels_and_notes(const PointWork& w, const PointDraw& record, const PointNoteIndex& notes);
// The KEY,value lines of the point added to the notes list (and its index); the list's new head.
PointNote* add_point_note_lines(const PointWork& w, PointNote* notes, PointNoteIndex* index);
// The text after the first occurrence of special in desc up to the next blank (empty when none).
void special_code_text(const char* desc, const char* special, int prefixOk, char* out, size_t outSize);
