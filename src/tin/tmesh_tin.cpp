// MtTIN::TriangulateWithTMesh: fills a closed chain whose vertices are TIN points with the edges of
// its TMesh triangulation.
#include "geometry/polygon_sets.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tin.h"
#include "tin/mt_tmesh.h"

#include <cstdlib>

// Only adds edges between existing TIN points. No segment is made from the last node back to the
// first, so the chain must end with a repeat of its first vertex.
void MtTIN::TriangulateWithTMesh(VertexNode* chain)
{
    if (chain == nullptr) return;
    weedChain(chain, 1e-6);
    if (chainCount(chain) < 3) return;
    MtTMesh mesh;
    TMeshPoint* pendingHead = nullptr;
    TMeshPoint* held = nullptr;     // the first node's record, added just before the second's
    TMeshPoint* previous = nullptr;  // the last kept point
    // Settles who owns p: it is freed when AddPoint returns p itself or another record, and
    // otherwise goes on the pending list handed to the mesh later. Callers must go on with the
    // returned pointer, not p.
    auto keep = [&](TMeshPoint* p) -> TMeshPoint* {
        TMeshPoint* found = mesh.AddPoint(p);
        if (found == p) {
            std::free(p);
            return nullptr;
        }
        if (found != nullptr) {
            std::free(p);
            return found;
        }
        p->next = pendingHead;
        pendingHead = p;
        return p;
    };
    auto joinTo = [&](TMeshPoint* kept) {
        if (kept == nullptr) return;
        mesh.Widen(kept);
        // A vertex that resolves to the previous record gets no zero-length segment.
        if (previous != nullptr && previous != kept)
            if (TMeshSegment* s = newTMeshSegment(previous, kept)) {
                mesh.AddSegment(s);
                mesh.LinkBreakPartners(s);
            }
        previous = kept;
    };
    for (VertexNode* node = chain; node != nullptr; node = node->next) {
        TMeshPoint* p = newTMeshPoint(node->x, node->y, node->z);
        if (p == nullptr) break;
        if (node == chain) {
            held = p;
            continue;
        }
        if (held != nullptr) {
            joinTo(keep(held));
            held = nullptr;
        }
        joinTo(keep(p));
    }
    // Still set only if the second record could not be created.
    if (held != nullptr) std::free(held);
    mesh.SetPending(pendingHead);
    mesh.Triangulate();

    BoundaryPolygon inside;
    inside.BuildIndex(chain);
    for (TMeshTriangle* t = mesh.triangles; t != nullptr; t = t->next) {
        int h[3];
        for (int i = 0; i < 3; ++i) {
            const double at[3] = {t->c[i]->x, t->c[i]->y, t->c[i]->z};
            // Mesh corners are matched to TIN points by coordinates; 0 means no such point, and
            // its edges are skipped below.
            h[i] = FindPoint(at);
        }
        for (int i = 0; i < 3; ++i) {
            int a = h[i], b = h[(i + 1) % 3];
            // An edge shared by two triangles comes up twice; FindEdge stops the second insertion.
            if (a == 0 || b == 0 || a == b || FindEdge(a, b) != 0) continue;
            const TMeshPoint* pa = t->c[i];
            const TMeshPoint* pb = t->c[(i + 1) % 3];
            const double mid[2] = {(pa->x + pb->x) / 2, (pa->y + pb->y) / 2};
            // Triangles can also cover ground outside a concave chain, so an edge is judged by its
            // midpoint: (0,0) to (4,2) is tested at (2,1).
            if (inside.Contains(mid, 1)) AddEdge(a, b, 0.0);
        }
    }
}
