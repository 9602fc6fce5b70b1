// Per-point code parsing and special codes.
//
// State: none between calls; the walk keeps its parsing state (previous point of the figure,
// figure kind, open flag, curve-open flag) in a ParseWalk. Reads the coding toggles,
// gSuffixMeansPointsOnly, the Eagle Point strings and the JOG, BLOCK3D and WALL3D texts; writes
// the per-point fields of the points it is given and their working descriptions ("PC", "PT").
#include "drawing/code_parsing.h"

#include "drawing/draw_command.h"
#include "drawing/run_state.h"

#include "coordfiles/crd_range.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/console.h"

#include <cstring>
#include <string>

namespace {

// Longest working description that append_code writes (the field's text less one).
constexpr size_t kAppendLimit = kFieldTextSize - 1;

// The state that parse_one hands from one processed point to the next. Points that the run skips
// leave it alone, so a figure runs on across a point that is out of range or has processing off.
struct ParseWalk {
    FieldPoint* prev = nullptr;  // previous point of the current figure
    // Kind that the next point of the figure inherits; a sign code changes it from its own point
    // on.
    short kind = kFigurePointsOnly;
    short open = 1;
    // 1 between a "PC" written by open_curve and its "PT". The Eagle Point and CAiCE branches do
    // not set it, as they write their own "PT".
    int curveOpen = 0;
};

// What a point without a definition is read as.
struct DefView {
    short processingOn = 1;
    short entityType = kFigurePointsOnly;
    short tie = 1;
};

DefView view_of(const FieldCodeDef* d)
{
    DefView v;
    if (d) {
        v.processingOn = d->processingOn;
        v.entityType = d->entityType;
        v.tie = d->tie;
    }
    return v;
}

bool has_text(const char* s) { return s && s[0]; }

// The test on part is needed because strstr finds an empty string in every text, so an unset
// marker would match each description.
bool contains(const char* text, const char* part) { return has_text(part) && std::strstr(text, part); }

bool special_in(const char* desc, const char* code, double* value = nullptr)
{
    return has_text(code) && find_special(desc, code, value, nullptr, 0);
}

// special_in for a description whose token starts are starts.
bool special_in(const char* desc, const TokenStarts& starts, const char* code, double* value = nullptr)
{
    return starts.may_begin(code) && special_in(desc, code, value);
}

// Only the result for the mode matters here; the code and line numbers are dropped. Callers
// compare with 1: mode 2 asks for a closing mark, mode 1 for a curve mark.
int caice_mark(const char* text, int mode)
{
    int code = 0, line = 0;
    return parse_caice_code(text, &code, &line, mode);
}

// is_closing_code and is_figure_end_code with the special codes looked for by special(code).
template <class Special>
int closing_code(const char* description, Special special)
{
    if (special("CLO")) return 1;
    if (eagle_point_toggle && special(gszEPClose)) return 1;
    if (CAiCE_toggle && caice_mark(description, 2) == 1) return 1;
    return 0;
}

// RECT and CIR end a figure without closing it, so they are tested here and not in closing_code.
// Each closing mark tested there also ends the figure.
template <class Special>
int figure_end_code(const char* description, Special special)
{
    if (special("RECT") || special("CLO") || special("CIR")) return 1;
    if (eagle_point_toggle && (special(gszEPClose) || contains(description, gszEPParallelogram)))
        return 1;
    if (CAiCE_toggle && caice_mark(description, 2) == 1) return 1;
    return 0;
}

// The specials of a description looked for through its token starts.
auto specials_of(const char* description, const TokenStarts& starts)
{
    // The lambda keeps the pointer and a reference to starts, so both must outlive it and the
    // description must not change meanwhile.
    return [description, &starts](const char* code) { return special_in(description, starts, code); };
}

bool in_range(const FieldPoint* p, const char* range)
{
    return !has_text(range) || point_in_range(p->name, range);
}

// The description (whose token starts are descStarts) cut at the special codes whose numbers
// must not read as sign codes.
std::string sign_code_text(const char* desc, const TokenStarts& descStarts)
{
    // Works on a copy that gets shorter with each code found: "EP +1 OH-5" becomes "EP +1 ", so
    // the "-5" of the offset is not read as a figure end. Everything behind the cut is lost too,
    // including a sign code written there.
    std::string text = desc;
    TokenStarts starts = descStarts;
    const char* cuts[] = {"RECT", "CIR", "OH", "JPN", "OV", "ROT", "AZI", "DIST", gszJog, gszBlock3D, gszWall3D};
    for (const char* code : cuts) {
        if (!starts.may_begin(code) || !special_in(text.c_str(), code)) continue;
        size_t at = text.find(code);
        if (at == std::string::npos) continue;
        text.erase(at);
        // The erase makes the old token starts stale, so they are taken again before the next code
        // is looked for.
        starts = TokenStarts(text.c_str());
    }
    return text;
}

// Marks the circle of a CIR point (its description's token starts are starts); a CIR without
// radius takes in the next two points of its figure.
void mark_circle(FieldPoint** points, int index, int count, const TokenStarts& starts)
{
    FieldPoint* p = points[index];
    double radius = 0.0;
    if (!special_in(p->desc, starts, "CIR", &radius)) return;
    p->flags |= kCircleMarkBit;
    p->figure_open = 1;
    // A CIR with a radius needs no other point. Without one, points i, i+1 and i+2 carry the mark,
    // or fewer when the figure changes or an end code comes first.
    if (radius != 0.0) return;
    FieldPoint* before = p;
    for (int j = index + 1; j < count && j <= index + 2; ++j) {
        FieldPoint* q = points[j];
        if (different_figure(before, q) || is_figure_end_code(q->desc)) break;
        q->flags |= kCircleMarkBit;
        before = q;
    }
}

// Eagle Point coding reads no sign code, also not from the arc designator on a line.
void eagle_point_marks(ParseWalk& w, FieldPoint* p, const std::string& text)
{
    if (contains(text.c_str(), gszEPLineEnd) || text.find("..") != std::string::npos)
        p->figure_state = kFigureEnds;
    bool arc = contains(text.c_str(), gszEPArc);
    // An arc marker turns the previous point into the curve's start. For A without marker, B with
    // it and C without: A gets "PC" and becomes a curve point, B is a curve point, and C gets
    // "PT".
    if (arc && w.kind != kFigureLine) {
        // The previous point can already be ended here although it is still set: a CIR on the
        // current point ends it in parse_one. Such a point must not be reopened as a curve.
        if (w.prev && w.prev->figure_state != kFigureEnds) {
            w.prev->figure_state = kFigureCurve;
            if (!contains(w.prev->desc, gszEPArc)) append_code(w.prev, "PC");
        }
        p->figure_state = w.kind = kFigureCurve;
        return;
    }
    if (w.prev && w.prev->figure_state == kFigureCurve && contains(w.prev->desc, gszEPArc)) {
        append_code(p, "PT");
        // The point took the curve kind over from the walk. It drops that kind here unless an end
        // mark has already set another state.
        if (p->figure_state == kFigureCurve) p->figure_state = kFigurePointsOnly;
        w.kind = kFigurePointsOnly;
    }
}

void caice_marks(ParseWalk& w, FieldPoint* p, const std::string& text)
{
    // The mark is read point by point: of three marked points in one figure the first gets "PC",
    // the second nothing and the third "PT".
    if (caice_mark(text.c_str(), 1) != 1) return;
    if (p->figure_state != kFigure3DAnd2D) p->figure_state = kFigureCurve;
    w.kind = kFigureCurve;
    if (!w.prev || w.prev->figure_state != kFigureCurve) {
        append_code(p, "PC");
        return;
    }
    FieldPoint* n = p->next;
    // The next point carries the curve on, so this one lies inside it and gets neither code.
    if (n && !different_figure(p, n) && caice_mark(n->desc, 1) == 1) return;
    append_code(p, "PT");
    if (p->figure_state == kFigureCurve) p->figure_state = kFigurePointsOnly;
    w.kind = kFigurePointsOnly;
}

// The sign code that starts at s, or empty when there is none.
std::string read_sign_code(const char* s)
{
    size_t n = std::strlen(s);
    // A decimal point in third or fourth place means a number: "+1.5" and "+12.5" give no sign
    // code, while "+1 EP" gives "+1".
    if ((n > 2 && s[2] == '.') || (n > 3 && s[3] == '.')) return "";
    while (*s == ' ' || *s == ',' || *s == ';') ++s;
    // At most three characters are taken, so "-05" stays distinct from "-0"; the two mean
    // different things in apply_sign_code.
    std::string code;
    while (code.size() < 3 && *s && std::strchr("+-*0123456789", *s)) code += *s++;
    return code;
}

// Sets the point and the walk together, so the following points of the figure inherit the kind and
// the open flag.
void set_kind(ParseWalk& w, FieldPoint* p, short kind, short open)
{
    p->figure_state = w.kind = kind;
    p->figure_open = w.open = open;
}

// Starts a curve in a 3D polyline kind ("-08", "-05").
void open_curve(ParseWalk& w, FieldPoint* p, short kind)
{
    // When the figure already has this kind, its open flag stays: a figure closed by "*5" remains
    // closed when "-05" starts a curve in it. A change of kind opens it.
    bool already = w.kind == kind;
    p->figure_state = w.kind = kind;
    if (!already) p->figure_open = w.open = 1;
    append_code(p, "PC");
    w.curveOpen = 1;
}

// 1 when the code was a sign code of the table.
bool apply_sign_code(ParseWalk& w, FieldPoint* p, const DefView& d, const std::string& c)
{
    struct Kind {
        const char* code;
        short kind, open;
    };
    // Matched on the whole code. The codes with "*" give a closed figure of the kind that the same
    // digit with "+" opens: "+5" is an open 3D polyline, "*5" a closed one.
    static const Kind kinds[] = {
        {"+0", kFigureLine, 1},        {"+3", kFigureLine, 1},        {"-40", kFigureLine, 1},
        {"+4", kFigureSmoothed, 1},    {"-04", kFigureSmoothed, 1},   {"+5", kFigure3DPolyline, 1},
        {"+6", kFigure2DPolyline, 1},  {"+8", kFigure3DAnd2D, 1},     {"*0", kFigureLine, 0},
        {"*4", kFigureSmoothed, 0},    {"*5", kFigure3DPolyline, 0},  {"*6", kFigure2DPolyline, 0},
        {"*8", kFigure3DAnd2D, 0},
    };
    for (const Kind& k : kinds) {
        if (c == k.code) {
            set_kind(w, p, k.kind, k.open);
            return true;
        }
    }
    // Both make this a curve point, but "+1" also ends the figure at the previous point, while
    // "+2" carries on. With a line through 1 and 2, then 3 "+1" and 4 "+2", the line ends at 2 and
    // the curve runs from 3 through 4.
    if (c == "+1" || c == "+2") {
        // A point of the combined 3D and 2D kind keeps that state; only the walk switches to the
        // curve kind.
        if (p->figure_state != kFigure3DAnd2D) p->figure_state = kFigureCurve;
        w.kind = kFigureCurve;
        if (c == "+1") {
            w.open = 1;
            if (w.prev) w.prev->figure_state = kFigureEnds;
        }
        return true;
    }
    // Starts again with the definition's own kind and tie, ending the figure at the previous
    // point. A definition for points only, type 0, gives a 2D polyline.
    if (c == "+7") {
        p->figure_state = w.kind = d.entityType ? d.entityType : kFigure2DPolyline;
        w.open = d.tie;
        if (w.prev && !different_figure(w.prev, p)) w.prev->figure_state = kFigureEnds;
        return true;
    }
    // Two characters only, so "-0" ends the figure here while "-08" and "-05" fall through to the
    // curve codes below. The next processed point then starts a figure with its definition's kind.
    if (c.size() == 2 && c[0] == '-' && std::strchr("01345678", c[1])) {
        p->figure_state = kFigureEnds;
        return true;
    }
    if (c == "-08" || c == "-05") {
        open_curve(w, p, c == "-08" ? kFigure3DAnd2D : kFigure3DPolyline);
        return true;
    }
    // Ends only the curve: the kind stays, so the polyline goes on. Clearing the flag keeps
    // end_figure from adding a second "PT".
    if (c == "-80" || c == "-50") {
        append_code(p, "PT");
        w.curveOpen = 0;
        return true;
    }
    return false;
}

void parse_one(ParseWalk& w, FieldPoint** points, int i, int count, const char* range,
               FieldCodeDef* defaultDef, PointExtents* extents)
{
    FieldPoint* p = points[i];
    // Set before the point is tested, so a skipped point also holds defined values, with draw_flag
    // 0 to tell it apart.
    p->draw_flag = 0;
    p->no_symbol = 0;
    p->figure_open = w.open;
    p->figure_state = w.kind;
    if (!p->def) p->def = defaultDef;
    // Returns before w.prev changes, so the next processed point is still compared with the last
    // processed one.
    if (view_of(p->def).processingOn != 1 || !in_range(p, range)) return;
    // The switch comes from the point's own definition, but the kind and the tie come from the one
    // figure_def gives.
    DefView d = view_of(figure_def(p));

    p->draw_flag = 1;
    if (extents) extents->Take(p->x, p->y);

    // A figure starts here. The previous one is ended first, which adds a missing "PT" to its last
    // point, and then the walk takes the kind and tie of this point's definition.
    if (!w.prev || w.prev->figure_state == kFigureEnds || different_figure(w.prev, p)) {
        if (w.prev) end_figure(w.prev, w.curveOpen);
        w.curveOpen = 0;
        w.prev = nullptr;
        w.kind = d.entityType;
        w.open = w.kind != kFigurePointsOnly ? d.tie : 1;
    }
    // The description is not changed before its sign codes are read: its token starts hold.
    const TokenStarts starts(p->desc);
    // A circle does not continue the running figure: that one ends at the previous point, and the
    // walk falls back to points only.
    if (w.prev && special_in(p->desc, starts, "CIR")) {
        end_figure(w.prev, w.curveOpen);
        w.kind = kFigurePointsOnly;
    }
    p->figure_state = w.kind;
    p->figure_open = w.open;
    // These states come before the markers and sign codes, which may still replace them on the
    // same point.
    if (figure_end_code(p->desc, specials_of(p->desc, starts))) p->figure_state = kFigureEnds;
    if (closing_code(p->desc, specials_of(p->desc, starts))) p->figure_open = w.open = 0;
    mark_circle(points, i, count, starts);

    std::string text = sign_code_text(p->desc, starts);
    // One coding method is read per point; when both toggles are on, Eagle Point wins over CAiCE.
    if (eagle_point_toggle) {
        eagle_point_marks(w, p, text);
    } else if (CAiCE_toggle) {
        caice_marks(w, p, text);
    } else {
        // Only the first sign character counts. "CURB *5" gives "*5", a closed 3D polyline; an
        // unknown code such as "+9" leaves the point as it stands.
        size_t at = text.find_first_of("+-*");
        if (at != std::string::npos) apply_sign_code(w, p, d, read_sign_code(text.c_str() + at));
    }
    w.prev = p;
}

}  // namespace

// Each bound is tested by itself, so the first point sets all four: (10, 20) and then (5, 30) give
// X 5 to 10 and Y 20 to 30.
void PointExtents::Take(double x, double y)
{
    if (minX == kNoValue || minX > x) minX = x;
    if (minY == kNoValue || minY > y) minY = y;
    if (maxX == kNoValue || maxX < x) maxX = x;
    if (maxY == kNoValue || maxY < y) maxY = y;
}

int different_figure(FieldPoint* prev, FieldPoint* cur)
{
    if (!prev || !cur || std::strcmp(prev->codeText, cur->codeText) != 0) return 1;
    // Under the suffix rule only suffixed codes join up. With definition "EP", two "EP1" points
    // share a figure, while two plain "EP" points, or points of a definition ending in "*", stand
    // alone. This returns before the CAiCE numbers are looked at.
    if (gSuffixMeansPointsOnly == 1) {
        const FieldCodeDef* d = figure_def(prev);
        if (!d) return 1;
        size_t n = std::strlen(d->code);
        bool suffixed = std::strlen(prev->codeText) > n && n > 0 && d->code[n - 1] != '*';
        return suffixed ? 0 : 1;
    }
    if (CAiCE_toggle == 1) {
        int codeA = 0, lineA = 0, codeB = 0, lineB = 0;
        // The numbers decide only when both descriptions parse; otherwise equal code texts are
        // enough to stay in one figure.
        if (parse_caice_code(prev->desc, &codeA, &lineA, 0) && parse_caice_code(cur->desc, &codeB, &lineB, 0))
            return codeA != codeB || lineA != lineB;
    }
    return 0;
}

void append_code(FieldPoint* pt, const char* code)
{
    if (!pt || !code) return;
    // The 1 is the blank. With a limit of 255, "PC" fits behind 251 characters (254) but not
    // behind 252.
    if (std::strlen(pt->desc) + std::strlen(code) + 1 < kAppendLimit) {
        bounded_append(pt->desc, " ");
        bounded_append(pt->desc, code);
        return;
    }
    acutPrintf("\nPoint %s can't have code '%s' appended due to insufficient space in point's "
               "description field.",
               pt->name, code);
}

// The caller's curve flag is not cleared here; parse_one resets it when it starts the next figure.
void end_figure(FieldPoint* pt, int curveOpen)
{
    if (!pt) return;
    if (curveOpen == 1) append_code(pt, "PT");
    pt->figure_state = kFigureEnds;
}

int is_closing_code(const char* description)
{
    if (!description) return 0;
    return closing_code(description, [description](const char* code) { return special_in(description, code); });
}

int is_figure_end_code(const char* description)
{
    if (!description) return 0;
    // Taken once, because several codes are looked for in the same text.
    const TokenStarts starts(description);
    return figure_end_code(description, specials_of(description, starts));
}

// Needs the flags and states that parse_point_codes sets. The first processed point found going
// back decides, and the search does not go past a figure's end.
FieldPoint* previous_drawn_point(FieldPoint** points, int index)
{
    if (!points) return nullptr;
    for (int j = index - 1; j >= 0; --j) {
        if (points[j]->draw_flag != 1) continue;
        return points[j]->figure_state != kFigureEnds ? points[j] : nullptr;
    }
    return nullptr;
}

FieldPoint* next_drawn_point(FieldPoint** points, int index, int count, int anyState)
{
    if (!points || index < 0 || index >= count) return nullptr;
    // With anyState set the search crosses the figure's end and may return a point of another
    // figure.
    if (!anyState && points[index]->figure_state == kFigureEnds) return nullptr;
    for (int j = index + 1; j < count; ++j)
        if (points[j]->draw_flag == 1) return points[j];
    return nullptr;
}

// The points must be in drawing order, since each one is judged against the processed point before
// it.
void parse_point_codes(FieldPoint** points, int count, const char* range, FieldCodeDef* defaultDef,
                       PointExtents* extents)
{
    if (!points || count <= 0) return;
    // Circle marks are set ahead of the walk, so they are all cleared first.
    for (int i = 0; i < count; ++i) points[i]->flags &= static_cast<unsigned char>(~kCircleMarkBit);
    ParseWalk w;
    for (int i = 0; i < count; ++i) parse_one(w, points, i, count, range, defaultDef, extents);
    // No later point ends the last figure, so it is ended here, with its "PT" if a curve is still
    // open.
    if (w.prev) end_figure(w.prev, w.curveOpen);
}

void parse_point_codes(RunState& run)
{
    PointExtents taken;
    parse_point_codes(sorted_points, num_pnts, rons.buffer, run.defaultDef, &taken);
    // No point was processed, so kNoValue must not get into the run's extents.
    if (taken.minX == kNoValue) return;
    // Passing both corners widens the extents the run already has instead of replacing them.
    run.point_extents.extend(taken.minX, taken.minY);
    run.point_extents.extend(taken.maxX, taken.maxY);
}
