// Vertex chains: allocation, list operations, weeding and elevation interpolation.
//
// State: none. Nodes are malloc'd and freed here; every operation accepts a null head.
#include "geometry/vertex_chain.h"

#include "geometry/chain_passes.h"

#include "util/cstring_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plan coincidence, and its square for squared distances.
constexpr double kSameTol = 1e-6;
constexpr double kSameTolSq = 1e-12;

double dist2dSq(const VertexNode* a, const VertexNode* b)
{
    double dx = a->x - b->x;
    double dy = a->y - b->y;
    return dx * dx + dy * dy;
}

// Exact-within-tolerance tests: plan within tol on each axis and in distance.
bool same_point_2d(double ax, double ay, double bx, double by, double tol)
{
    double dx = ax - bx;
    double dy = ay - by;
    return std::fabs(dx) <= tol && std::fabs(dy) <= tol && dx * dx + dy * dy <= tol * tol;
}

bool same_point_3d(const double p[3], const VertexNode* n)
{
    double dx = p[0] - n->x;
    double dy = p[1] - n->y;
    double dz = p[2] - n->z;
    return std::fabs(dx) <= kSameTol && std::fabs(dy) <= kSameTol && std::fabs(dz) <= kSameTol &&
           dx * dx + dy * dy + dz * dz <= kSameTolSq;
}

VertexNode* last_node(VertexNode* head)
{
    if (head == nullptr) return nullptr;
    while (head->next != nullptr) head = head->next;
    return head;
}

// Extrapolates the straight line through the known elevations of a and b to a station; the
// nearer value when a and b lie (almost) at the same station.
double extrapolate_z(const VertexNode* a, const VertexNode* b, double station)
{
    double span = a->station - b->station;
    if (std::fabs(span) < kSameTol) return a->z;
    // With a at station 10 and z 100, and b at station 20 and z 110, station 0 gives 100 +
    // (-10)(-10)/(-10) = 90.
    return a->z + (station - a->station) * (a->z - b->z) / span;
}

// First node after n with a non-zero z, or null.
VertexNode* next_known(VertexNode* n)
{
    for (n = n->next; n != nullptr; n = n->next)
        if (n->z != 0.0) return n;
    return nullptr;
}

// n itself or the nearest node before it (through back) with a non-zero z, or null.
VertexNode* previous_known(VertexNode* n)
{
    for (; n != nullptr; n = n->back)
        if (n->z != 0.0) return n;
    return nullptr;
}

// Uses the first two known elevations after the head and extends their line back to the head's
// station. With fewer than two known the answer is 0, which leaves the head unknown.
double fill_head_z(VertexNode* head)
{
    VertexNode* a = next_known(head);
    VertexNode* b = a != nullptr ? next_known(a) : nullptr;
    if (b == nullptr) return 0.0;
    return extrapolate_z(a, b, head->station);
}

double fill_inner_z(VertexNode* node)
{
    // The node must not be the head, since its back link is followed unchecked. Elevations are
    // filled from head to end, so p has already had its turn.
    VertexNode* p = node->back;
    VertexNode* n = next_known(node);
    if (n != nullptr) {
        double span = n->station - p->station;
        // The node lies between p and n; a zero span leaves nothing to interpolate over.
        if (!(span > 0.0)) return p->z;
        // With p at station 10 and z 100, n at station 30 and z 120, a node at station 15 gets 100
        // + 5 * 20 / 20 = 105.
        return p->z + (node->station - p->station) * (n->z - p->z) / span;
    }
    // Nothing known follows, so the line through the last two known nodes before this one is
    // extended forward. Values filled in earlier count as known here.
    VertexNode* a = previous_known(p);
    VertexNode* b = a != nullptr ? previous_known(a->back) : nullptr;
    if (b == nullptr) return 0.0;
    return extrapolate_z(a, b, node->station);
}

void set_back_links(VertexNode* head)
{
    VertexNode* previous = nullptr;
    for (VertexNode* n = head; n != nullptr; n = n->next) {
        n->back = previous;
        previous = n;
    }
}

// Near duplicates; true when a node was removed.
bool weed_duplicates(VertexNode* head, double tol)
{
    bool changed = false;
    VertexNode* n = head;
    while (n != nullptr && n->next != nullptr) {
        VertexNode* s = n->next;
        // The comparisons are strict, so a tol of 0 removes nothing. A node that differs enough in
        // z is kept even when it coincides in plan.
        if (!(dist2dSq(n, s) < tol * tol && std::fabs(n->z - s->z) < tol)) {
            n = s;
            continue;
        }
        // A bulge belongs to the segment that leaves its node. Before s goes, its arc to the
        // following node is handed to n, provided n has none of its own.
        if (s->bulge != 0.0 && n->bulge == 0.0) {
            n->bulge = s->bulge;
            s->bulge = 0.0;
        }
        // Still non-zero only when both nodes carry a bulge. One node cannot hold two arcs, so s
        // stays and the walk moves on.
        if (s->bulge != 0.0) {
            n = s;
            continue;
        }
        // n does not advance after a removal, so a run of near duplicates collapses into its first
        // node and the head is never freed.
        n->next = s->next;
        std::free(s);
        changed = true;
    }
    return changed;
}

// Out-and-back spikes N -> M -> R with R back on N; true when one was removed.
bool weed_spike(VertexNode* head, double tol)
{
    for (VertexNode* n = head; n != nullptr && n->next != nullptr && n->next->next != nullptr; n = n->next) {
        VertexNode* m = n->next;
        VertexNode* r = m->next;
        // Going back over the same arc reverses the sign of its bulge, so the bulges of the two
        // legs must add up to about 0; two straight legs pass as well.
        if (std::fabs(m->bulge + n->bulge) < tol && dist2dSq(n, r) < tol * tol && std::fabs(n->z - r->z) < tol) {
            // N takes over R's outgoing segment. The chain (0,0), (5,0), (0,0), (0,8) becomes
            // (0,0), (0,8).
            n->bulge = r->bulge;
            n->next = r->next;
            std::free(m);
            std::free(r);
            return true;
        }
    }
    return false;
}

}  // namespace

VertexNode* newVertex(const double p[3])
{
    // malloc leaves the memory uninitialised, so the fields are set one by one below. A new field
    // needs a line here too.
    auto* n = static_cast<VertexNode*>(std::malloc(sizeof(VertexNode)));
    if (n == nullptr) return nullptr;
    n->x = p[0];
    n->y = p[1];
    n->z = p[2];
    n->flag = 1;
    n->bulge = 0.0;
    n->station = 0.0;
    n->keep = 1;
    n->spare1 = 0;
    n->spare2 = 0;
    n->next = nullptr;
    n->back = nullptr;
    return n;
}

VertexNode* newVertexZero()
{
    const double origin[3] = {0.0, 0.0, 0.0};
    return newVertex(origin);
}

VertexNode* freeChain(VertexNode* head)
{
    while (head != nullptr) {
        // The link is read before the node is freed. The null answer lets a caller clear its
        // pointer in the same statement.
        VertexNode* next = head->next;
        std::free(head);
        head = next;
    }
    return nullptr;
}

VertexNode* copyChain(const VertexNode* head, int mode)
{
    VertexNode* copy = nullptr;
    VertexNode* tail = nullptr;
    for (const VertexNode* n = head; n != nullptr; n = n->next) {
        const double p[3] = {n->x, n->y, n->z};
        VertexNode* c = newVertex(p);
        // When memory runs out the copy ends here, so a caller that needs the whole chain has to
        // compare the counts.
        if (c == nullptr) break;
        c->flag = n->flag;
        c->bulge = n->bulge;
        c->station = n->station;
        // Only mode 1 carries the keep marks over; any other mode marks every copied node as kept.
        // Back links are not copied and stay null.
        c->keep = mode == 1 ? n->keep : 1;
        if (tail == nullptr)
            copy = c;
        else
            tail->next = c;
        tail = c;
    }
    return copy;
}

VertexNode* reverseChain(VertexNode* head)
{
    if (head == nullptr || head->next == nullptr) return head;
    VertexNode* previous = nullptr;
    double previousBulge = 0.0;
    VertexNode* n = head;
    while (n != nullptr) {
        VertexNode* next = n->next;
        double own = n->bulge;
        // Reversed, the segment leaving a node is the one that used to enter it, run the other
        // way, so each node takes its predecessor's bulge negated. A with 0.5, then B and C with
        // 0, becomes C with 0, B with -0.5 and A with 0. Subtracting from 0.0 avoids a negative
        // zero. Back links are not updated.
        n->bulge = 0.0 - previousBulge;
        previousBulge = own;
        n->next = previous;
        previous = n;
        n = next;
    }
    return previous;
}

int chainCount(const VertexNode* head)
{
    int count = 0;
    for (; head != nullptr; head = head->next) ++count;
    return count;
}

void setChainZ(VertexNode* head, double z)
{
    for (; head != nullptr; head = head->next) head->z = z;
}

void shiftChain(VertexNode* head, const double d[3], int sign)
{
    if (d == nullptr) return;
    for (; head != nullptr; head = head->next) {
        head->x += sign * d[0];
        head->y += sign * d[1];
        head->z += sign * d[2];
    }
}

VertexNode* appendChain(VertexNode* a, VertexNode* b)
{
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    VertexNode* last = last_node(a);
    // Only x and y are compared. When the ends meet, the joint keeps the z of a's last node, and
    // b's first node is freed, so the caller must go on with the returned head and not with b.
    if (std::fabs(last->x - b->x) < kSameTol && std::fabs(last->y - b->y) < kSameTol) {
        last->next = b->next;
        if (last->bulge == 0.0) last->bulge = b->bulge;
        std::free(b);
    } else {
        last->next = b;
    }
    return a;
}

VertexNode* appendKeptVertex(const VertexNode* node, VertexNode* chain)
{
    // Only the position is copied, so the new node has bulge 0 whatever the source had. If the
    // allocation fails the chain comes back unchanged.
    if (node == nullptr || node->keep == 0) return chain;
    const double p[3] = {node->x, node->y, node->z};
    VertexNode* added = newVertex(p);
    if (added == nullptr) return chain;
    if (chain == nullptr) return added;
    last_node(chain)->next = added;
    return chain;
}

void closeChain(VertexNode* head)
{
    if (head == nullptr) return;
    VertexNode* last = last_node(head);
    if (same_point_2d(last->x, last->y, head->x, head->y, kSameTol)) {
        // No segment leaves the last node of a closed chain, so a bulge left there would describe
        // nothing.
        last->bulge = 0.0;
        return;
    }
    const double p[3] = {head->x, head->y, head->z};
    // The former last node keeps its bulge, which now shapes the closing segment. If the
    // allocation fails the chain simply stays open.
    last->next = newVertex(p);
}

bool chainIsClosed(const VertexNode* head)
{
    if (chainCount(head) < 3) return false;
    const VertexNode* last = head;
    while (last->next != nullptr) last = last->next;
    const double p[3] = {head->x, head->y, head->z};
    // z counts here, whereas closeChain compares only the plan position. A chain whose ends meet
    // in plan at elevations 10 and 12 is therefore not closed by this test.
    return same_point_3d(p, last);
}

VertexNode* chainNextCyclic(const VertexNode* node, const VertexNode* head)
{
    if (node == nullptr) return nullptr;
    if (node->next != nullptr || head == nullptr) return node->next;
    // A last node lying on the head is the same corner twice, so the step goes on to the second
    // node. Otherwise the head itself follows. For a single-node chain this gives null.
    if (std::fabs(node->x - head->x) < kSameTol && std::fabs(node->y - head->y) < kSameTol) return head->next;
    return const_cast<VertexNode*>(head);
}

VertexNode* findChainVertex(const double p[3], VertexNode* head)
{
    if (p == nullptr) return nullptr;
    for (; head != nullptr; head = head->next)
        if (same_point_3d(p, head)) return head;
    return nullptr;
}

int pointTouchesChain(const VertexNode* head, const double p[2])
{
    if (p == nullptr) return 0;
    for (const VertexNode* n = head; n != nullptr; n = n->next)
        if (same_point_2d(p[0], p[1], n->x, n->y, kSameTol)) return 1;
    double nearest[2];
    // The vertices were tried first; this catches points between them. The result is compared with
    // the squared tolerance because closestPointOnChain answers a squared distance.
    return head != nullptr && closestPointOnChain(p, head, nullptr, nearest) < kSameTolSq ? 1 : 0;
}

void weedChain(VertexNode* head, double tol)
{
    if (head == nullptr) return;
    // Removing a spike can bring new duplicates or another spike together, so both passes repeat
    // until neither finds anything. This ends because each change shortens the chain.
    for (;;) {
        bool changed = weed_duplicates(head, tol);
        while (weed_spike(head, tol)) changed = true;
        if (!changed) break;
    }
    // The passes relink only next, so back is rebuilt once at the end, when no more nodes will be
    // freed.
    set_back_links(head);
}

void interpolateChainZ(VertexNode* head, double zStart, double zEnd)
{
    if (head == nullptr) return;
    VertexNode* previous = nullptr;
    for (VertexNode* n = head; n != nullptr; n = n->next) {
        // Stations are plan lengths from the head, and the fill functions need them and the back
        // links, so this pass has to run first.
        n->back = previous;
        n->station = previous == nullptr
                         ? 0.0
                         : previous->station + std::sqrt(dist2dSq(previous, n));
        previous = n;
    }
    head->z = zStart;
    // previous is now the last node. In a single-node chain that is also the head, so zEnd
    // replaces zStart.
    previous->z = zEnd;
    for (VertexNode* n = head; n != nullptr; n = n->next) {
        // An elevation of exactly 0 means unknown, so a zStart or zEnd of 0 is computed from the
        // other nodes as well. Nodes with any other z are left alone.
        if (n->z != 0.0) continue;
        n->z = n == head ? fill_head_z(head) : fill_inner_z(n);
    }
}

void initPlineProps(PlineProps* p)
{
    if (p == nullptr) return;
    // Clears everything first, so the non-zero defaults must come after it.
    std::memset(p, 0, sizeof *p);
    p->reserved1 = -1;
    p->reserved2 = -1;
    p->kind = 4;
    p->linetypeScale = 1.0;
    p->colour = 256;
    bounded_copy(p->linetype, "BYLAYER");
    p->xdata = nullptr;
}
