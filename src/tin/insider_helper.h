// InsiderHelper: the inside/outside test of a point against a set of closed boundary polygons,
// with a raster cache over an area (a cell grid whose cells are wholly inside '1', wholly outside
// '0' or mixed '2') so that most tests take one cell lookup.
//
// Lifecycle: construct; AddPolygon (deferred); SetExtents (builds the cache when the expected
// tests make it worth it); Test; destroy (the polygon copies and the cache go with it).
#pragma once

#include "tin/tin_geometry.h"

struct CellGrid;

class InsiderHelper {
public:
    explicit InsiderHelper(int mode);
    virtual ~InsiderHelper();
    InsiderHelper(const InsiderHelper&) = delete;
    InsiderHelper& operator=(const InsiderHelper&) = delete;

    // A copy of the chain as a polygon (kind 0 for inclusion, 1 otherwise); null does nothing.
    void AddPolygon(const VertexNode* chain, int inclusion, int defer);
    void SetExtents(const double min[2], const double max[2]);
    int IsValid() const { return extentsValid; }
    // 0 inside, 1 outside, 2 nothing can be said (no polygon).
    int Test(const double p[2], int edgeInside);

    int mode;
    tingeo::BoundaryPolygon* polygons = nullptr;  // owned copies
    CellGrid* cache = nullptr;
    int cols = 20, rows = 20;
    int vertexTotal = 0;
    int polygonCount = 0;
    int expectedTests = 1;
    double minimum[3] = {0, 0, 0};
    double maximum[3] = {0, 0, 0};
    int extentsValid = 0;

private:
    void BuildCache();
    void ClearCache();
    char ClassifyCell(const VertexNode* square);
};

// A copy of the chain (x, y, z, bulge and flags); null for null or when memory runs out.
VertexNode* copyVertexChain(const VertexNode* head);
// 1 when a segment of chain a crosses or touches a segment of chain b (in plan, within 1e-6).
int chainsCross(const VertexNode* a, const VertexNode* b);
