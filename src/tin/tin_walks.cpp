// MtTIN: distance of a point from a line and walks along existing edges.
#include "tin/mt_tin.h"

// Works in plan: z plays no part in the distance and is only interpolated for the foot. The line
// is unbounded, since s is not clamped to 0..1. With a = (0,0,0), b = (10,0,5) and p = (4,3), s is
// 40/100 = 0.4, the foot is (4,0,2) and the result 9. If a and b coincide in plan, s stays 0 and
// the foot is a.
double MtTIN::DistanceToLineSquared(int p, int a, int b, double foot[3])
{
    MtPoint* pp = Point(p);
    MtPoint* pa = Point(a);
    MtPoint* pb = Point(b);
    if (pp == nullptr || pa == nullptr || pb == nullptr) return kTinNoValue;
    double ux = pp->x - pa->x, uy = pp->y - pa->y;
    double vx = pb->x - pa->x, vy = pb->y - pa->y, vz = pb->z - pa->z;
    double s = ux * vx + uy * vy;
    double len2 = vx * vx + vy * vy;
    if (len2 > 0.0) s /= len2;  // any line with length, short ones too
    double f[3] = {pa->x + s * vx, pa->y + s * vy, pa->z + s * vz};
    if (foot != nullptr)
        for (int i = 0; i < 3; ++i) foot[i] = f[i];
    return (pp->x - f[0]) * (pp->x - f[0]) + (pp->y - f[1]) * (pp->y - f[1]);
}

int MtTIN::WalkEdgesToward(int from, int to)
{
    int current = from;
    for (;;) {
        MtPoint* p = Point(current);
        if (p == nullptr) return 0;
        double d = points->DistanceSquared(current, to);
        int next = 0;
        for (int i = 1; i <= p->edges.count && next == 0; ++i) {
            MtUniEdge* edge = Edge(p->edges.Get(i));
            if (edge == nullptr) continue;
            int other = edge->Lower() != current ? edge->Lower() : edge->Higher();
            // Each step must come strictly closer to the target, so the walk cannot circle.
            if (points->DistanceSquared(other, to) < d &&
                DistanceToLineSquared(other, from, to, nullptr) < tolerance * tolerance)
                next = other;
        }
        if (next == 0) return 0;
        current = next;
        if (current == to) return 1;
    }
}
