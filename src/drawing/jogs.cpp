// JOG codes.
//
// State: none. Reads gszJog; inserts field points into the list it is given (allocated with
// acad_malloc through new_field_point, owned by that list).
#include "drawing/jogs.h"

#include "drawing/code_parsing.h"
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class Move { None, Right, Left, Straight };

struct Plan {
    double x = 0.0, y = 0.0;
};

// The move that starts at s: its kind, distance and the characters it takes.
Move read_move(const char* s, double* d, int* used)
{
    struct Form {
        const char* format;
        // The bare number has to be tried as a form of its own because the letters are matched
        // literally and in upper case only.
        Move move;
    } forms[] = {{"R%lf%n", Move::Right}, {"L%lf%n", Move::Left}, {"%lf%n", Move::Right}, {"S%lf%n", Move::Straight}};
    for (const Form& f : forms) {
        int n = 0;
        // %n is not counted in the result of sscanf, so 1 means the distance was read. The finite
        // check is there because %lf also accepts words such as "inf" and "nan".
        if (std::sscanf(s, f.format, d, &n) == 1 && n > 0 && std::isfinite(*d)) {
            *used = n;
            return f.move;
        }
    }
    return Move::None;
}

// The state of the moves of one JOG point.
struct JogWalk {
    FieldPoint* point;  // the point that carries the code
    FieldPoint* last;   // the point the next move starts from
    // The last two plan positions; the direction from prev to cur is the heading for the next
    // move.
    Plan prev, cur;
    int* count;
};

void link_after(FieldPoint* at, FieldPoint* made)
{
    made->next = at->next;
    at->next = made;
}

void apply_move(JogWalk& w, Move move, double d)
{
    FieldPoint* n = new_field_point();
    if (!n) {
        acutPrintf("\nOut of memory expanding the jog of point #%s.", w.point->name);
        return;
    }
    // Starts as a full copy of the last point, so the elevation and figure data carry over; the
    // link, note and description are then replaced.
    std::memcpy(n, w.last, sizeof(FieldPoint));
    n->next = nullptr;
    n->note[0] = '\0';
    n->flags |= kJogInsertedBit;
    bounded_copy(n->desc, n->codeText);
    // The heading turned a quarter to the right. With prev (0,0) and cur (10,0) this is (0,-10),
    // so R5 lands on (10,-5) and L5 on (10,5).
    double vx = w.cur.y - w.prev.y, vy = w.prev.x - w.cur.x;
    if (move == Move::Straight) {
        vx = w.cur.x - w.prev.x;
        vy = w.cur.y - w.prev.y;
    }
    // Two coinciding positions give no heading; +X stands in and keeps the division below from
    // being by zero.
    if (vx == 0.0 && vy == 0.0) vx = 1.0;
    if (move == Move::Left) d = -d;
    double length = std::sqrt(vx * vx + vy * vy);
    n->x += vx * d / length;
    n->y += vy * d / length;

    // Backing up shortens the last leg and leaves prev alone: from (0,0) to (10,0), S-3 ends at
    // (7,0). The surveyed point itself is not moved, so a first move links in a new point; a point
    // inserted earlier is shifted and the spare copy freed.
    if (move == Move::Straight && d < 0) {
        w.cur = {n->x, n->y};
        if (w.last == w.point) {
            w.point->flags |= kJogCarrierBit;
            link_after(w.point, n);
            w.last = n;
            ++*w.count;
        } else {
            w.last->x = n->x;
            w.last->y = n->y;
            acad_free(n);
        }
        return;
    }
    // The new leg becomes the heading. After R5 above, a further R3 goes from (10,-5) to (7,-5).
    w.prev = w.cur;
    w.cur = {n->x, n->y};
    link_after(w.last, n);
    w.last = n;
    ++*w.count;
}

void expand_point(FieldPoint* p, FieldPoint* prevPoint, Plan& prev, Plan& cur, int* count)
{
    char* rest = nullptr;
    if (!gszJog[0] || !find_special(p->desc, gszJog, nullptr, &rest, 0) || !rest) return;
    if (different_figure(prevPoint, p))
        acutPrintf("\nWarning, jog code found on first point (#%s) of new line.\n", p->name);
    // Copied because the remaining text may later be appended to the same description it was read
    // from.
    std::string moves = rest;
    rest[-static_cast<int>(std::strlen(gszJog))] = '\0';
    JogWalk w{p, p, prev, cur, count};
    size_t pos = 0, restAt = 0;
    // Characters that start no move are stepped over one at a time. restAt stays behind the last
    // move read, and the text from there goes to the last point of the jog, or back to p when
    // there was no move.
    while (pos < moves.size()) {
        double d = 0.0;
        int used = 0;
        Move move = read_move(moves.c_str() + pos, &d, &used);
        if (move == Move::None) {
            ++pos;
            continue;
        }
        apply_move(w, move, d);
        pos += static_cast<size_t>(used);
        restAt = pos;
    }
    bounded_append(w.last->desc, " ");
    bounded_append(w.last->desc, moves.c_str() + restAt);
    prev = w.prev;
    cur = w.cur;
}

}  // namespace

int expand_jogs(FieldPoint* first, int* count)
{
    if (!count) return 0;
    int before = *count;
    Plan prev;
    FieldPoint* prevPoint = nullptr;
    for (FieldPoint* p = first; p;) {
        // Fetched before the expansion, so the points linked in after p are not visited
        // themselves.
        FieldPoint* following = p->next;
        Plan cur{p->x, p->y};
        expand_point(p, prevPoint, prev, cur, count);
        // cur is now the end of the jog, so the heading into the next point is measured from there
        // and not from p.
        prev = cur;
        prevPoint = p;
        p = following;
    }
    return *count != before ? 1 : 0;
}
