// MtTIN::FromGrid: TIN points and edges from the valued corners of every cell of a cell grid.
#include "tin/cell_grid.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <cmath>
#include <cstring>

// Turns the cells of a grid into TIN points and edges, and on request triangulates them at the
// end. Each node stands for one cell, made of the node and its upper, right and upper-right
// neighbours. Corners that exist and hold a value are gathered first: three give a triangle, four
// a quadrilateral split by a diagonal or about a centre point, fewer give nothing. A path takes
// precedence over the grid argument, and the grid read from it is freed here, while a caller's
// grid is left alone. A cancelled run returns 0 but does not take back what it has added.
int MtTIN::FromGrid(const char* path, CellGrid* grid, int buildTriangles, int centreMode)
{
    bool owned = false;
    if (path != nullptr) {
        // 259 characters and the closing zero just fill copy.
        if (std::strlen(path) > 259) {
            tinPrintf("Error: grid file name too long (%zu characters, at most 259): %s\n", std::strlen(path), path);
            return 0;
        }
        char copy[260];
        std::strcpy(copy, path);
        grid = CellGrid_ReadFile(copy, messageCallback, 0);
        owned = true;
    }
    if (grid == nullptr) return 0;
    const int count = CellGrid_NodeCount(grid);
    for (int i = 0; i < count; ++i) {
        if (i % 500 == 0) {
            char message[64];
            std::snprintf(message, sizeof message, "Processing cell ... %ld", static_cast<long>(i));
            tinPrintf("\r%s", message);
            if (messageCallback) messageCallback(message);
        }
        if (tinUserBreak()) {
            tinPrintf("\nFunction cancelled at user request.");
            if (owned) CellGrid_Free(&grid);
            return 0;
        }
        const int right = CellGrid_RightNode(grid, i);
        // The corners run round the cell, so in a full cell c[0]-c[2] and c[1]-c[3] are the
        // diagonals.
        const int corners[4] = {CellGrid_UpNode(grid, i), i, right, right >= 0 ? CellGrid_UpNode(grid, right) : -1};
        double c[4][3];
        int n = 0;
        for (int node : corners) {
            if (node < 0) continue;
            const GridCell cell = CellGrid_Get(grid, node);
            if (cell.state != '1') continue;
            c[n][0] = CellGrid_NodeX(grid, node);
            c[n][1] = CellGrid_NodeY(grid, node);
            c[n][2] = cell.value;
            ++n;
        }
        if (n == 3) {
            const int p0 = AddPointXYZ(c[0]), p1 = AddPointXYZ(c[1]), p2 = AddPointXYZ(c[2]);
            AddEdge(p0, p1, 0.0);
            AddEdge(p1, p2, 0.0);
            AddEdge(p0, p2, 0.0);
        } else if (n == 4) {
            const int p0 = AddPointXYZ(c[0]), p1 = AddPointXYZ(c[1]), p2 = AddPointXYZ(c[2]), p3 = AddPointXYZ(c[3]);
            if (centreMode) {
                double centre[3] = {(c[0][0] + c[1][0] + c[2][0] + c[3][0]) / 4, (c[0][1] + c[1][1] + c[2][1] + c[3][1]) / 4,
                                    0.0};
                centre[2] = CellGrid_ElevationAt(centre, grid);
                const int pc = AddPointXYZ(centre);
                for (int p : {p0, p1, p2, p3}) AddEdge(p, pc, 0.0);
                AddEdge(p0, p1, 0.0);
                AddEdge(p1, p2, 0.0);
                AddEdge(p2, p3, 0.0);
                // The diagonal joins the opposite corners whose heights differ more; a tie goes to
                // p1-p3. Heights 10, 12, 11, 17 give 1 against 5, so p1-p3 is drawn.
                AddEdge(p3, p0, 0.0);
            } else if (std::fabs(c[0][2] - c[2][2]) > std::fabs(c[1][2] - c[3][2])) {
                AddEdge(p0, p1, 0.0);
                AddEdge(p0, p2, 0.0);
                AddEdge(p1, p2, 0.0);
                AddEdge(p0, p3, 0.0);
                AddEdge(p2, p3, 0.0);
            } else {
                AddEdge(p1, p2, 0.0);
                AddEdge(p1, p3, 0.0);
                AddEdge(p2, p3, 0.0);
                AddEdge(p0, p1, 0.0);
                AddEdge(p0, p3, 0.0);
            }
        }
    }
    if (buildTriangles) AnalyzeStructure(-1);
    if (owned) CellGrid_Free(&grid);
    return 1;
}
