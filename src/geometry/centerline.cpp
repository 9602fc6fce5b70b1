// Centerline files: the reader, the conversion into a chain and the spiral tracing.
//
// State: none.
#include "geometry/centerline.h"

#include "geometry/arcs.h"
#include "geometry/primitives.h"
#include "geometry/vertex_chain.h"
#include "util/cstring_helpers.h"
#include "util/progress.h"
#include "util/unit_text.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads a comma-separated centerline file into a linked list of stations and turns that list into
// a plan chain of vertices. readCenterlineFile parses a line, and for some types a second one,
// into each record, then drops the last station and recomputes curve centres. centerlineToChain
// walks the list: plain stations become vertices with a bulge, while spirals are traced in small
// steps into points. Both spiral functions hand trace a curvature that varies along the length.
// Station records come from acad_malloc and chain nodes from newVertex, so the two lists are
// released by different functions.
constexpr double kStraightCurvature = 1 / kNoValue;  // below this a curvature counts as straight
constexpr double kMaxSpiralSteps = 1e6;              // steps of one traced spiral at most

std::string trimmed(const std::string& s)
{
    // The set includes \r, so a carriage return left by getline does not stay in the last field.
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        // Empty fields are kept: "a,,b" gives three and an empty line gives one, so f[0] exists
        // for the callers.
        const size_t comma = line.find(',', from);
        fields.push_back(trimmed(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return fields;
}

// A line of the file being read, with what is needed to report on it.
struct LineReader {
    const char* path;
    std::ifstream in;
    int lineNo = 0;
    // Stays set after the first bad number, so a caller can read several fields and test once;
    // later bad numbers print nothing.
    bool failed = false;

    bool Next(std::string* line)
    {
        if (!std::getline(in, *line)) return false;
        ++lineNo;
        return true;
    }
    // The number in field i; missing (absent or empty) gives fallback; text that is not a number
    // fails the read with a message.
    double Number(const std::vector<std::string>& f, size_t i, double fallback)
    {
        if (i >= f.size() || f[i].empty()) return fallback;
        const char* text = f[i].c_str();
        char* end = nullptr;
        // strtod does not reset errno on success, so a stale ERANGE would reject a good number.
        errno = 0;
        const double v = std::strtod(text, &end);
        if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
            if (!failed)
                acutPrintf("\nError: centerline file %s line %d: unreadable number \"%s\".", path, lineNo, text);
            failed = true;
            return fallback;
        }
        return v;
    }
};

double dmsToRadians(double v)
{
    double d, m, s;
    split_dms(v, &d, &m, &s);
    return (d + m / 60 + s / 3600) * kGeomPi / 180;
}

bool skippedName(const std::string& name)
{
    // atol gives 0 for a name that does not start with a number, so such names stay, while "-5" is
    // skipped.
    return name == "EQ" || std::atol(name.c_str()) < 0;
}

// Reads the continuation line of a curve or spiral station into st; false when the file ends.
bool readContinuation(LineReader& r, CenterlineStation* st)
{
    std::string line;
    if (!r.Next(&line)) {
        acutPrintf("\nError: centerline file %s ends early at line %d: the continuation of station %s is missing.",
                   r.path, r.lineNo, st->name);
        r.failed = true;
        return false;
    }
    const std::vector<std::string> f = splitFields(line);
    bounded_copy(st->name2, f[0].c_str());
    st->delta = dmsToRadians(r.Number(f, 1, 0));
    st->centreY = r.Number(f, 3, 0);
    st->centreX = r.Number(f, 4, 0);
    const double p[2] = {st->x, st->y}, c[2] = {st->centreX, st->centreY};
    // The radius is measured from the station point to the centre, so st->x and st->y must be
    // filled before the call.
    st->radius = dist2d(p, c);
    return !r.failed;
}

void appendStation(CenterlineStation** head, CenterlineStation** tail, CenterlineStation* st)
{
    if (!*tail) *head = st;
    else (*tail)->next = st;
    *tail = st;
}

// Removes prev (the record before last) from the list.
void unlinkBefore(CenterlineStation** head, CenterlineStation* prev, CenterlineStation* last)
{
    if (*head == prev) *head = last;
    for (CenterlineStation* s = *head; s; s = s->next)
        if (s->next == prev) s->next = last;
    acad_free(prev);
}

// A plain station that lies on the curve station before it takes that one's place.
void replaceCoincidentCurve(CenterlineStation** head, CenterlineStation* prev, CenterlineStation* st)
{
    if (!prev || prev == *head || prev->delta == 0.0) return;
    const double a[2] = {prev->x, prev->y}, b[2] = {st->x, st->y};
    if (dist2d(a, b) > 0.01) return;
    // st keeps its own point and station and takes over the angle, plus name2 when it has no name
    // of its own. The caller's tail is already st, so freeing prev leaves it valid.
    st->delta = prev->delta;
    if (!st->name[0]) bounded_copy(st->name, prev->name2);
    unlinkBefore(head, prev, st);
}

// Fills the record from the fields of its line (and its continuation line).
bool readStation(LineReader& r, const std::vector<std::string>& f, CenterlineStation* st, const CenterlineStation* prev,
                 bool* plainType)
{
    *plainType = false;
    char name[kCenterlineNameSize - 1];
    bounded_copy(name, f[0].c_str());
    bounded_copy(st->name, name);
    st->station = r.Number(f, 1, 0);
    // The file gives y before x.
    st->y = r.Number(f, 3, 0);
    st->x = r.Number(f, 4, 0);
    const double field6 = r.Number(f, 5, kNoValue);
    const bool has6 = f.size() > 5 && !f[5].empty();
    char type[9];
    bounded_copy(type, f[2].c_str());
    if (r.failed) return false;
    if (!std::strcmp(type, "SP")) {
        // Heading and delta of SP are used as they stand; the angles of ST and of continuation
        // lines go through dmsToRadians.
        st->radius = field6;
        st->kind = 2;
        st->heading = r.Number(f, 6, 0);
        st->delta = r.Number(f, 7, 0);
    } else if (!std::strcmp(type, "PC") || !std::strcmp(type, "TS") || !std::strcmp(type, "SC")) {
        if (!std::strcmp(type, "PC") && (!st->name[0] || !std::strcmp(st->name, "0")) && prev)
            bounded_copy(st->name, prev->name);
        if (!std::strcmp(type, "TS")) {
            st->kind = 1;
            if (has6) st->heading = field6 < 0 ? field6 + kGeomTwoPi : (field6 > kGeomTwoPi ? field6 - kGeomTwoPi : field6);
        }
        if (!std::strcmp(type, "SC")) st->kind = 1;
        return readContinuation(r, st);
    } else if (!std::strcmp(type, "ST")) {
        if (has6) st->delta = dmsToRadians(field6);
    } else {
        *plainType = true;
    }
    return !r.failed;
}

// Curve centres again from each curve's own point, its successor and its angle.
void recomputeCentres(CenterlineStation* head)
{
    for (CenterlineStation* s = head; s; s = s->next) {
        if (!(s->radius > 0) || s->kind != 0 || !s->next) continue;
        const double a[3] = {s->x, s->y, 0}, b[3] = {s->next->x, s->next->y, 0};
        double c[3] = {s->centreX, s->centreY, 0}, sa, ea, r;
        int dir;
        // tan(delta / 4) is the bulge, 0.414 for a 90 degree curve. The result is stored only when
        // r is above 0, so a degenerate curve keeps the centre it had.
        arcFromBulge(a, b, std::tan(s->delta / 4), c, &sa, &ea, &r, &dir);
        if (r > 0) s->centreX = c[0], s->centreY = c[1];
    }
}

// Chain under construction.
struct ChainBuilder {
    // The builder has no destructor; whoever takes head owns the chain.
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    VertexNode* Add(double x, double y, double bulge, int keep)
    {
        const double p[3] = {x, y, 0};
        VertexNode* n = newVertex(p);
        if (!n) return nullptr;
        n->bulge = bulge;
        n->keep = keep;
        if (!tail) head = n;
        else tail->next = n;
        tail = n;
        return n;
    }
    // The points of a traced run, first and last with keep 2.
    void AddRun(const std::vector<const VertexNode*>& pts)
    {
        // Copies the points, so the traced chain can be freed afterwards; a run of one point gets
        // keep 2.
        for (size_t i = 0; i < pts.size(); ++i)
            Add(pts[i]->x, pts[i]->y, 0, i == 0 || i + 1 == pts.size() ? 2 : 1);
    }
};

std::vector<const VertexNode*> nodesOf(const VertexNode* c)
{
    std::vector<const VertexNode*> v;
    for (; c; c = c->next) v.push_back(c);
    return v;
}

void unitDirection(const double a[2], const double b[2], double out[2])
{
    double len = dist2d(a, b);
    if (len == 0) len = 1e-5;
    out[0] = (b[0] - a[0]) / len, out[1] = (b[1] - a[1]) / len;
}

void rotatedReverse(const double v[2], double angle, double out[2])
{
    // Example: v = (-1, 0), looking back while travelling east, with angle pi/2 gives (0, 1),
    // north: the travel direction after a left turn.
    const double a = std::atan2(v[1], v[0]) + angle;
    out[0] = -std::cos(a), out[1] = -std::sin(a);
}

// One step of length step along a circle of the given curvature (signed: positive turns left).
void stepAlong(double p[2], double* heading, double step, double curvature)
{
    // Avoids a division by 0 and the huge radius of a nearly straight step.
    if (std::fabs(curvature) < kStraightCurvature) {
        p[0] += step * std::cos(*heading), p[1] += step * std::sin(*heading);
        return;
    }
    const double radius = 1 / curvature;  // signed: the centre lies left for a positive one
    // From (0, 0) with heading 0 and curvature 0.5 the centre is (0, 2); a step of length pi turns
    // the heading to pi/2 and ends at (2, 2).
    const double cx = p[0] - radius * std::sin(*heading), cy = p[1] + radius * std::cos(*heading);
    *heading += step * curvature;
    p[0] = cx + radius * std::sin(*heading);
    p[1] = cy - radius * std::cos(*heading);
}

// Traces a spiral of length L whose signed curvature at arc length s is curvatureAt(s).
template <class Curvature>
VertexNode* trace(const double start[2], double heading, double L, Curvature curvatureAt, int makeChain,
                  double end[2], double* endHeading)
{
    double p[2] = {start[0], start[1]};
    ChainBuilder out;
    if (makeChain) out.Add(p[0], p[1], 0, 1);
    // At most kMaxSpiralSteps steps: a spiral of absurd length from a bad file must not hang.
    const double step = std::fmax(std::fmin(0.02, L * 0.001), L / kMaxSpiralSteps);
    double s = 0;
    long steps = 0;
    if (step > 0 && std::isfinite(L)) {
        while (s < L - step) {
            // The curvature at the middle of the step stands for the whole step, which makes the
            // total turn exact, apart from rounding, when the curvature is linear in s.
            stepAlong(p, &heading, step, curvatureAt(s + step / 2));
            s += step;
            // Stores one point in 101 steps: with step 0.02, one every 2.02 of length.
            if (makeChain && ++steps % 101 == 0) out.Add(p[0], p[1], 0, 1);
        }
        // The loop stops up to one step short; this last piece makes the run end at length L.
        const double rest = L - s;
        if (rest > 0) stepAlong(p, &heading, rest, curvatureAt(s + rest / 2));
    }
    if (makeChain) out.Add(p[0], p[1], 0, 1);
    end[0] = p[0], end[1] = p[1];
    if (endHeading) *endHeading = heading;
    return out.head;
}

bool userCancelled()
{
    if (!user_break()) return false;
    acutPrintf("\nFunction cancelled at user request.");
    return true;
}

// Merges consecutive vertices closer than 1e-6 whose first carries no bulge.
void mergeDuplicates(VertexNode** head)
{
    VertexNode* prev = nullptr;
    for (VertexNode* n = *head; n && n->next;) {
        const double a[2] = {n->x, n->y}, b[2] = {n->next->x, n->next->y};
        // The earlier node goes; having no bulge it takes no arc with it, while a bulge on the
        // later one survives. prev stays put, so a run of coincident nodes without bulges shrinks
        // to its last.
        if (dist2d(a, b) < 1e-6 && n->bulge == 0.0) {
            VertexNode* next = n->next;
            if (prev) prev->next = next;
            else *head = next;
            std::free(n);
            n = next;
        } else {
            prev = n;
            n = n->next;
        }
    }
}

}  // namespace

CenterlineStation* newCenterlineStation()
{
    auto* st = static_cast<CenterlineStation*>(acad_malloc(sizeof(CenterlineStation)));
    if (!st) {
        acutPrintf("UNABLE TO ALLOCATE MEMORY FOR NEW STATION!");
        return nullptr;
    }
    // Zeroing matters: readStation leaves unset what a type lacks, so kind 0, radius 0, empty
    // names and a null next are the defaults.
    std::memset(st, 0, sizeof *st);
    return st;
}

void freeStationList(CenterlineStation* head)
{
    while (head) {
        CenterlineStation* next = head->next;
        acad_free(head);
        head = next;
    }
}

CenterlineStation* readCenterlineFile(const char* path)
{
    LineReader r{path ? path : "", {}, 0, false};
    if (path) r.in.open(path);
    if (!path || !r.in) {
        acutPrintf("\nError: Can't open centerline file %s.", path ? path : "");
        return nullptr;
    }
    CenterlineStation* head = nullptr;
    CenterlineStation* tail = nullptr;
    std::string line;
    while (r.Next(&line)) {
        if (line.size() < 3) continue;
        const std::vector<std::string> f = splitFields(line);
        if (f.size() < 4 || skippedName(f[0])) continue;
        CenterlineStation* st = newCenterlineStation();
        if (!st) break;
        CenterlineStation* prev = tail;
        // Appended before it is filled, so the release on failure takes the half-read record too.
        appendStation(&head, &tail, st);
        bool plainType = false;
        if (!readStation(r, f, st, prev, &plainType)) {
            freeStationList(head);
            return nullptr;
        }
        if (plainType) replaceCoincidentCurve(&head, prev, st);
    }
    if (!head) return nullptr;
    // A list of one station is kept whole. Otherwise the loop finds the record before tail, which
    // becomes the new end.
    if (head->next) {  // the last station read is dropped
        CenterlineStation* s = head;
        while (s->next != tail) s = s->next;
        acad_free(tail);
        s->next = nullptr;
    }
    // Runs after the drop, so a curve that is now last has no successor and keeps the centre read
    // from the file.
    recomputeCentres(head);
    return head;
}

VertexNode* spiralPoints(const double back[2], const double start[2], double theta, double radius, int makeChain,
                         double end[2])
{
    // A spiral from straight to radius R over length L turns by L / (2 * R): theta 0.1 and radius
    // 500 give L = 100.
    const double L = 2 * std::fabs(theta) * radius;
    if (!(L > 0)) {
        end[0] = start[0], end[1] = start[1];
        return nullptr;
    }
    const double heading = direction_angle(start, back) + kGeomPi;
    const double sign = theta > 0 ? 1.0 : -1.0;
    auto curvature = [&](double s) { return sign * (s / L) / radius; };
    return trace(start, heading, L, curvature, makeChain, end, nullptr);
}

VertexNode* generalSpiral(const double start[2], double heading, double L, double turn, double r1, double r2,
                          int makeChain, double end[2], double* endHeading)
{
    if (!(L > 0)) {
        end[0] = start[0], end[1] = start[1];
        if (endHeading) *endHeading = heading;
        if (!makeChain) return nullptr;
        const double p[3] = {start[0], start[1], 0};
        return newVertex(p);
    }
    // A radius of 0 stands for straight, curvature 0. With r1 = 0, r2 = 200 and L = 100 the
    // curvature halfway is 0.0025; its side comes from the sign of turn alone.
    const double k1 = r1 != 0 ? 1 / r1 : 0.0, k2 = r2 != 0 ? 1 / r2 : 0.0;
    const double sign = turn >= 0 ? 1.0 : -1.0;
    auto curvature = [&](double s) { return sign * std::fabs(k1 + (k2 - k1) * s / L); };
    return trace(start, heading, L, curvature, makeChain, end, endHeading);
}

VertexNode* centerlineToChain(const CenterlineStation* head)
{
    if (!head || !head->next) return nullptr;
    ChainBuilder chain;
    double travel[2] = {0, 0};
    bool travelKnown = false;
    const CenterlineStation* prev = nullptr;
    const CenterlineStation* prevPrev = nullptr;
    for (const CenterlineStation* st = head; st;) {
        if (userCancelled()) break;
        const double P[2] = {st->x, st->y};
        // head counts as plain whatever its kind, so prev is set in the branches below.
        const bool plain = st == head || st->kind == 0 || (st->kind == 2 && prev == head);
        if (plain) {
            chain.Add(st->x, st->y, st->radius != 0 ? std::tan(st->delta / 4) : 0.0, 1);
            if (prev) {
                const double Q[2] = {prev->x, prev->y};
                if (prev->radius == 0) {
                    unitDirection(Q, P, travel);
                } else {
                    const double C[2] = {prev->centreX, prev->centreY};
                    // Leaving a curve, travel is the tangent at P: the direction from centre to P
                    // turned a quarter, left for a positive delta.
                    const double a = polarAngle(C, P) + (prev->delta > 0 ? kGeomPi / 2 : -kGeomPi / 2);
                    travel[0] = std::cos(a), travel[1] = std::sin(a);
                }
                travelKnown = true;
            }
            prevPrev = prev;
            prev = st;
            st = st->next;
            continue;
        }
        if (st->kind == 1) {
            // A station of kind 1 takes the next three records with it, by position and not by
            // type. When one is lacking, the chain built so far is still returned.
            const CenterlineStation* sc = st->next;
            const CenterlineStation* cs = sc ? sc->next : nullptr;
            const CenterlineStation* stEnd = cs ? cs->next : nullptr;
            if (!sc || !cs || !stEnd) {
                acutPrintf("\nInvalid spiral error %d", !sc ? 1 : (!cs ? 2 : 3));
                break;
            }
            double back[2] = {prev->x, prev->y};
            // Without a distinct previous point the spiral has no entry direction, so a point 10
            // back along the last travel direction replaces it.
            if (dist2d(back, P) < 0.001 && travelKnown) back[0] = P[0] - 10 * travel[0], back[1] = P[1] - 10 * travel[1];
            double scPoint[2], csPoint[2];
            VertexNode* entering = spiralPoints(back, P, st->delta, st->radius, 1, scPoint);
            chain.AddRun(nodesOf(entering));
            freeChain(entering);
            // This node lies on the last point of the entering run; mergeDuplicates drops that
            // one, which has no bulge, and keeps this one with the arc.
            chain.Add(scPoint[0], scPoint[1], std::tan(sc->delta / 4), 1);
            double toBack[2], exitDir[2];
            unitDirection(P, back, toBack);
            // The total turn is the sum of both spiral angles and the curve angle.
            rotatedReverse(toBack, st->delta + sc->delta + stEnd->delta, exitDir);
            const double E[2] = {stEnd->x, stEnd->y};
            const double ahead[2] = {E[0] + 5 * exitDir[0], E[1] + 5 * exitDir[1]};
            // Traced backwards from the end: a back point ahead of E reverses the heading, and the
            // angle changes sign because a left turn run in reverse is a right turn.
            VertexNode* exiting = spiralPoints(ahead, E, -stEnd->delta, st->radius, 1, csPoint);
            chain.Add(csPoint[0], csPoint[1], 0, 1);
            std::vector<const VertexNode*> pts = nodesOf(exiting);
            std::vector<const VertexNode*> reversed(pts.rbegin(), pts.rend());
            chain.AddRun(reversed);
            freeChain(exiting);
            travel[0] = exitDir[0], travel[1] = exitDir[1];
            travelKnown = true;
            prevPrev = cs;
            prev = stEnd;
            st = stEnd->next;
            continue;
        }
        // A general spiral from the previous station to this one.
        const double length = st->station - prev->station;
        const double start[2] = {prev->x, prev->y};
        double r1 = prevPrev ? prevPrev->radius : 0.0;
        // Curves of opposite turn on either side make the spiral start straight, with curvature 0.
        if (prevPrev && st->next && prevPrev->radius != 0 && st->next->radius != 0 && prevPrev->kind == 0 &&
            st->next->kind == 0 && (prevPrev->delta > 0) != (st->next->delta > 0))
            r1 = 0;
        const double r2 = st->radius;
        if (r1 == r2) {
            chain.Add(start[0] + length * std::cos(st->heading), start[1] + length * std::sin(st->heading), 0, 1);
        } else {
            double end[2];
            VertexNode* run = generalSpiral(start, st->heading, length, st->delta, r1, r2, 1, end, nullptr);
            chain.AddRun(nodesOf(run));
            freeChain(run);
            if (std::fabs(end[0] - P[0]) > 0.001 && std::fabs(end[1] - P[1]) > 0.001) chain.Add(P[0], P[1], 0, 1);
        }
        prevPrev = prev;
        prev = st;
        st = st->next;
    }
    mergeDuplicates(&chain.head);
    return chain.head;
}
