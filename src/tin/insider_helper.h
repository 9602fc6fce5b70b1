// InsiderHelper: the inside/outside test of a point against a set of closed boundary polygons,
// with a raster cache over an area (a cell grid whose cells are wholly inside '1', wholly outside
// '0' or mixed '2') so that most tests take one cell lookup.
//
// Lifecycle: construct; AddPolygon (deferred); SetExtents (builds the cache when the expected
// tests make it worth it); Test; destroy (the polygon copies and the cache go with it).
#pragma once

#include "geometry/polygon_sets.h"
#include "geometry/vertex_chain.h"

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
    BoundaryPolygon* polygons = nullptr;  // owned copies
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
