// Polygon sets: singly linked lists of BoundaryPolygon records, each a closed vertex chain with a
// kind (inclusion or exclusion), its extents and a segment index for fast point tests.
//
// A list is identified by its head and owns its records; freePolygonList frees it. A record owns
// its chain, its index, its children list and its attachment.
#pragma once
#include "util/qlstring.h"

struct VertexNode;
class ChainSegmentIndex;

// Data a user of the polygon sets hangs on a record; deleted with the record.
class PolygonAttachment {
public:
    virtual ~PolygonAttachment() = default;
};

class BoundaryPolygon {
public:
    BoundaryPolygon();
    ~BoundaryPolygon();
    BoundaryPolygon(const BoundaryPolygon&) = delete;
    BoundaryPolygon& operator=(const BoundaryPolygon&) = delete;

    // Extents into min/max (boundsValid 1) and a segment index (leaf size 100) of chain, which is
    // normally the record's own chain and is not stored. A chain changed later needs a new index.
    void BuildIndex(VertexNode* chain);
    // 1 when p is inside the chain (with edgeFlag also on its boundary), else 0; through the index
    // when it is built, by pointInChain otherwise.
    int Contains(const double p[2], int edgeFlag) const;

    VertexNode* chain = nullptr;  // owned; closed by its users
    int kind = 0;                 // 0 inclusion (the area counts), 1 exclusion (a hole)
    int mark = 0;                 // set by users (the TIN leaves a marked record out); not read here
    qlString name;
    PolygonAttachment* owned = nullptr;
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    int boundsValid = 0;
    ChainSegmentIndex* segIndex = nullptr;  // owned
    BoundaryPolygon* next = nullptr;
    BoundaryPolygon* children = nullptr;  // owned list

private:
    int ContainsIndexed(const double p[2], int edgeFlag) const;
};

// New record with a copy of chain (copyChain mode 0; null stays null) and the kind.
BoundaryPolygon* newBoundaryPolygon(const VertexNode* chain, int kind);
// Deletes every record of the list and leaves *head null.
void freePolygonList(BoundaryPolygon** head);
// Mode 0: inside some inclusion polygon and inside no exclusion polygon; any other mode: inside an
// odd number of the set's polygons.
bool pointInPolygonSet(const double p[2], BoundaryPolygon* list, int mode, int edgeFlag);
