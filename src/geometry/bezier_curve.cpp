// Bezier curving of vertex chains and the arc-flattening tolerance of the curve code.
//
// State: none (every function works on the chain it is given).
#include "geometry/bezier_curve.h"

#include "geometry/chain_passes.h"
#include "geometry/node_helpers.h"
#include "geometry/vertex_chain.h"
#include "util/lisp_vars.h"

#include "cadhost/console.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace geometry_nodes;

// Turns a vertex chain into a polyline along cubic Bezier curves, in stages that must run in
// order. bezierControlPoints puts two marked nodes into each segment, bezierEvaluate replaces such
// a group of four by curve points, and removeControlPoints frees the marked nodes left in arc
// segments. The stages pass their results on only through node order and the keep mark, so a
// vertex wrongly marked 1 is lost.
constexpr int kMaxShrinkSteps = 400;  // shrinkings of one control distance at most
constexpr double kSameTol = 1e-6;

// Bezier smoothing: a control node (keep 1) at p inserted after at.
VertexNode* insertControl(VertexNode* at, const double p[3])
{
    return insertAfter(at, p, 1);
}

// C = P + sign * t * h, shrunk by 0.9 until it lies within limit of the line a-b.
void controlPoint(const VertexNode* p, const double t[3], double h, double sign, const VertexNode* a,
                  const VertexNode* b, double limit, double out[3])
{
    double pa[3], pb[3];
    pointOf(a, pa);
    pointOf(b, pb);
    const bool degenerate = squaredDistance3d(a, b) == 0.0;
    // limit is a squared distance. P is one end of a-b in both calls, so shrinking h pulls the
    // point towards the line; when a and b coincide there is no line and the first try stands.
    for (int i = 0; i <= kMaxShrinkSteps; ++i, h *= 0.9) {
        out[0] = p->x + sign * t[0] * h;
        out[1] = p->y + sign * t[1] * h;
        out[2] = p->z + sign * t[2] * h;
        if (degenerate || squaredDistanceFromLine(out, pa, pb) <= limit) return;
    }
}

}  // namespace

void bezierControlPoints(VertexNode* head, double smoothing)
{
    std::vector<VertexNode*> v;
    for (VertexNode* n = head; n; n = n->next) v.push_back(n);
    const size_t count = v.size();
    double avg = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const double d = planDistance(v[i], v[i + 1]);
        avg += d * d;
    }
    avg /= static_cast<double>(count);
    if (avg == 0.0) avg = 1;
    const VertexNode* first = v.front();
    const VertexNode* lastV = v.back();
    const bool closed = std::fabs(lastV->x - first->x) < kSameTol && std::fabs(lastV->y - first->y) < kSameTol &&
                        std::fabs(lastV->z - first->z) < kSameTol;
    const double k = (10 - smoothing) * 1.27;
    // With smoothing 2.7, k is 9.271 and the limit about 1.025 * avg^2 + 0.1, avg being a mean of
    // squared plan lengths.
    const double limit = k * k * k * avg * avg * 0.0012858428700012858 + 0.1;

    VertexNode* previousC1 = nullptr;
    for (size_t i = 0; i < count; ++i) {
        VertexNode* p = v[i];
        // In a closed chain the last vertex repeats the first, so the neighbours across the seam
        // are v[1] and v[count - 2].
        VertexNode* nx = i + 1 < count ? v[i + 1] : (closed ? v[1] : p);
        VertexNode* q = i > 0 ? v[i - 1] : (closed ? v[count - 2] : p);
        const double dn = planDistance(p, nx), dq = planDistance(p, q);
        const double h1 = dn * dn / smoothing, h2 = dq * dq / smoothing;
        const double nq = squaredDistance3d(q, nx);
        double t[3] = {0, 0, 0};
        // Divided by the squared length, so t is no unit vector: for vertices 10 apart on a
        // straight line and smoothing 2.7, t is 20 / 400 = 0.05, h1 is 37.04 and C1 lies 1.85 past
        // P.
        if (nq > 0) t[0] = (nx->x - q->x) / nq, t[1] = (nx->y - q->y) / nq, t[2] = (nx->z - q->z) / nq;
        if (i > 0) {
            double c2[3];
            if (!closed && i + 1 == count) pointOf(p, c2);
            else controlPoint(p, t, h2, -1.0, q, p, limit, c2);
            // Goes behind the C1 inserted in the round before, which gives the order vertex, C1,
            // C2, vertex that bezierEvaluate counts on.
            insertControl(previousC1 ? previousC1 : v[i - 1], c2);
        }
        previousC1 = nullptr;
        if (i + 1 < count) {
            double c1[3];
            if (!closed && i == 0) pointOf(p, c1);
            else controlPoint(p, t, h1, 1.0, p, nx, limit, c1);
            previousC1 = insertControl(p, c1);
        }
        if ((i + 1) % 100 == 0) acutPrintf(".");
    }
}

void bezierEvaluate(VertexNode* head, double step)
{
    int groups = 0;
    for (VertexNode* v0 = head; v0 && v0->next && v0->next->next && v0->next->next->next;) {
        VertexNode* c1 = v0->next;
        VertexNode* c2 = c1->next;
        VertexNode* v1 = c2->next;
        // An arc segment keeps its two control nodes here; removeControlPoints takes them out
        // later.
        if (v0->bulge == 0.0) {
            v0->next = v1;
            VertexNode* at = v0;
            // step must be above 0, or u does not advance towards 1.
            for (double u = step; u < 1; u += step) {
                const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * (1 - u) * (1 - u) * u;
                const double c = 3 * (1 - u) * u * u, d = u * u * u;
                const double p[3] = {a * v0->x + b * c1->x + c * c2->x + d * v1->x,
                                     a * v0->y + b * c1->y + c * c2->y + d * v1->y,
                                     a * v0->z + b * c1->z + c * c2->z + d * v1->z};
                VertexNode* added = insertAfter(at, p, 2);
                if (!added) break;
                at = added;
            }
            std::free(c1);
            std::free(c2);
        }
        v0 = v1;
        if (++groups % 100 == 0) acutPrintf(".");
    }
}

VertexNode* removeControlPoints(VertexNode* head)
{
    while (head && head->keep == 1) {
        VertexNode* next = head->next;
        std::free(head);
        head = next;
    }
    for (VertexNode* n = head; n && n->next;) {
        VertexNode* m = n->next;
        if (m->keep == 1) {
            n->next = m->next;
            std::free(m);
        } else {
            n = m;
        }
    }
    return head;
}

double getRemoveArcsTol()
{
    char text[64] = "";
    if (!get_lisp_str(text, sizeof text, "remove_arcs_tol") || !text[0]) return 0.0001;
    // Text that is no number gives 0 here and so falls back to the default.
    const double value = std::atof(text);
    return value > 0 ? value : 0.0001;
}

VertexNode* bezierCurveChain(VertexNode* head, double smoothing)
{
    // Must come first: a caller's vertex still marked 1 would be freed with the control points.
    for (VertexNode* n = head; n; n = n->next) n->keep = 0;
    if (chainCount(head) < 3) {
        acutPrintf("\nBezier curving requires at least 3 points.");
        return head;
    }
    if (smoothing <= 0) {
        acutPrintf("\nError: Bezier smoothing must be above 0.");
        return head;
    }
    bezierControlPoints(head, smoothing);
    bezierEvaluate(head, 0.1);
    head = removeControlPoints(head);
    // 0.01 is a squared distance, so a vertex marked 0 can go when it lies within 0.1 of the line
    // between its neighbours.
    removeCollinearVertices(head, 0.01, 0);
    return head;
}
