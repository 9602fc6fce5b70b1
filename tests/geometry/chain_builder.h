// Small builders of vertex chains for the geometry tests.
#pragma once
#include "geometry/vertex_chain.h"

#include <initializer_list>
#include <memory>
#include <vector>

struct Vtx {
    double x, y, z = 0, bulge = 0;
};

// A chain of the vertices; the caller frees it (or holds it in an OwnedChain).
inline VertexNode* build_chain(std::initializer_list<Vtx> vertices)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    for (const Vtx& v : vertices) {
        const double p[3] = {v.x, v.y, v.z};
        VertexNode* n = newVertex(p);
        n->bulge = v.bulge;
        if (!tail) head = n;
        else tail->next = n;
        tail = n;
    }
    return head;
}

struct ChainFree {
    void operator()(VertexNode* head) const { freeChain(head); }
};
using OwnedChain = std::unique_ptr<VertexNode, ChainFree>;

inline std::vector<Vtx> vertices_of(const VertexNode* head)
{
    std::vector<Vtx> out;
    for (; head; head = head->next) out.push_back({head->x, head->y, head->z, head->bulge});
    return out;
}
