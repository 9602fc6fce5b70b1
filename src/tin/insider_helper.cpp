/*
 * Decides whether a point lies inside a set of boundary polygons, reading the answer from a raster
 * of classified cells where it can and running the exact polygon test otherwise. Each added
 * polygon is copied, indexed and merged into the extents, and a change of extents drops the
 * raster, since its cells were laid over the old rectangle. Points in mixed cells or off the
 * raster go to the exact test. Whether a raster is made, and how fine, depends on expectedTests
 * and the vertex total, so expectedTests has to be set before the build.
 */
#include "tin/insider_helper.h"
#include "tin/cell_grid.h"

#include "geometry/primitives.h"
#include "geometry/quadtree.h"

#include <cmath>

InsiderHelper::InsiderHelper(int testMode) : mode(testMode) {}

InsiderHelper::~InsiderHelper()
{
    freePolygonList(&polygons);
    ClearCache();
}

void InsiderHelper::AddPolygon(const VertexNode* chain, int inclusion, int defer)
{
    if (chain == nullptr) return;
    BoundaryPolygon* polygon = newBoundaryPolygon(chain, inclusion ? 0 : 1);
    polygon->next = polygons;
    polygons = polygon;
    vertexTotal += chainCount(polygon->chain);
    ++polygonCount;
    polygon->BuildIndex(polygon->chain);
    bool changed = false;
    if (!extentsValid) {
        for (int i = 0; i < 3; ++i) minimum[i] = polygon->min[i], maximum[i] = polygon->max[i];
        extentsValid = 1;
        changed = true;
    } else {
        for (int i = 0; i < 2; ++i) {
            if (polygon->min[i] < minimum[i]) minimum[i] = polygon->min[i], changed = true;
            if (polygon->max[i] > maximum[i]) maximum[i] = polygon->max[i], changed = true;
        }
    }
    if (changed) ClearCache();
    // When the extents did not change, an existing grid is kept and its cells are classified again
    // with the new polygon included.
    if (defer == 0) BuildCache();
}

// Before the first AddPolygon nothing is built, and that polygon then replaces these extents with
// its own.
void InsiderHelper::SetExtents(const double min[2], const double max[2])
{
    minimum[0] = min[0], minimum[1] = min[1];
    maximum[0] = max[0], maximum[1] = max[1];
    // BuildCache reuses a grid it finds, with its old origin and cell size, so the grid has to go
    // first.
    ClearCache();
    BuildCache();
}

void InsiderHelper::ClearCache() { CellGrid_Free(&cache); }

// The order matters: once no boundary crosses the square, a single corner can stand for it. A
// polygon lying wholly within the cell crosses nothing either, so its first vertex is looked up in
// the square before '0' is given.
char InsiderHelper::ClassifyCell(const VertexNode* square)
{
    for (const BoundaryPolygon* q = polygons; q != nullptr; q = q->next)
        if (double at[3]; q->chain && findChainCrossing(square, q->chain, at, q->segIndex, 0)) return '2';
    const double corner[2] = {square->x, square->y};
    if (pointInPolygonSet(corner, polygons, mode, 1) == 1) return '1';
    for (const BoundaryPolygon* q = polygons; q != nullptr; q = q->next) {
        if (!q->chain) continue;
        const double first[2] = {q->chain->x, q->chain->y};
        if (pointInChain(first, square, 1)) return '2';
    }
    return '0';
}

void InsiderHelper::BuildCache()
{
    if (!extentsValid) return;
    const double w = maximum[0] - minimum[0], h = maximum[1] - minimum[1];
    if (w <= 1e-6 || h <= 1e-6) return;
    if (cache == nullptr) {
        // With 50 vertices more than 500 expected tests are needed; 0 skips this threshold.
        if (!(expectedTests == 0 || expectedTests > 10 * vertexTotal)) return;
        if (expectedTests > static_cast<long long>(cols) * rows * 100) {
            // For one polygon of 2,000 vertices and 100,000 expected tests the grid goes from 20 x
            // 20 through 24 and 28 to 33 x 33, where 108,900 reaches the target. It stops sooner
            // once the cells are at least as many as the average vertices per polygon.
            do {
                if (vertexTotal <= static_cast<long long>(polygonCount) * cols * rows) break;
                cols = cols * 6 / 5;
                rows = rows * 6 / 5;
            } while (static_cast<long long>(cols) * rows * 100 < expectedTests);
        }
        cache = CellGrid_Create(minimum[0], minimum[1], w / cols, h / rows, cols, rows, 0);
        if (cache == nullptr) return;
    }
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const int corners[4][2] = {{col, row + 1}, {col + 1, row + 1}, {col + 1, row}, {col, row}};
            VertexNode* square = nullptr;
            VertexNode* last = nullptr;
            // Five vertices, the last repeating the first corner, make the square a closed ring.
            for (int k = 0; k <= 4; ++k) {
                const int* c = corners[k % 4];
                const double at[3] = {cache->x0 + c[0] * cache->dx, cache->y0 + c[1] * cache->dy, 0.0};
                VertexNode* n = newVertex(at);
                if (n == nullptr) break;
                if (last) last->next = n, n->back = last;
                else square = n;
                last = n;
            }
            GridCell cell = CellGrid_Get(cache, CellGrid_NodeIndex(cache, col, row));
            cell.state = ClassifyCell(square);
            CellGrid_Set(cache, CellGrid_NodeIndex(cache, col, row), cell);
            freeChain(square);
        }
}

int InsiderHelper::Test(const double p[2], int edgeInside)
{
    if (!extentsValid) return 2;
    if (cache != nullptr && minimum[0] <= p[0] && p[0] <= maximum[0] && minimum[1] <= p[1] && p[1] <= maximum[1]) {
        const int col = static_cast<int>(std::floor((p[0] - cache->x0) / cache->dx));
        const int row = static_cast<int>(std::floor((p[1] - cache->y0) / cache->dy));
        // A point on the upper extent can give col == cols: with x0 0, dx 1 and 20 columns, x = 20
        // gives column 20. It then takes the exact test.
        if (col >= 0 && col < cols && row >= 0 && row < rows) {
            const char state = CellGrid_Get(cache, CellGrid_NodeIndex(cache, col, row)).state;
            if (state == '0') return 1;
            if (state == '1') return 0;
        }
    }
    if (polygons == nullptr) return 2;
    return pointInPolygonSet(p, polygons, mode, edgeInside) == 1 ? 0 : 1;
}
