// A regular grid of nodes with an elevation or a state code each, held in memory or, when large,
// in a temporary file of 16-byte cell records reached through a read window and a write window.
//
// Nodes: (cols + 1) columns by (rows + 1) rows; node (col, row) has the index (cols + 1) * row +
// col and lies at (x0 + col * dx, y0 + row * dy). A node's state is '1' with a value, '0' without.
// Sizes: cols and rows above 0 and a node count that fits a 32-bit index; anything else is
// refused with a message before anything is allocated.
// C-style unit: every function takes the grid first and accepts null where a result is stated.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr double kGridNoValue = 98765432.1;

struct GridCell {
    double value = 0.0;
    char state = '0';
    char state2 = '0';
    char unused[2] = {0, 0};
    int32_t extra = 0;
};
static_assert(sizeof(GridCell) == 16, "a grid file record is 16 bytes");

struct GridNote {
    char text[512];
    GridNote* next;
};

class GridAttachment {
public:
    virtual ~GridAttachment() = default;
};

struct CellGrid {
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    int32_t cols = 0, rows = 0;
    int32_t inMemory = 0;
    char fileName[256] = "";
    GridCell* writeWindow = nullptr;
    GridCell* readWindow = nullptr;
    GridCell** rowTable = nullptr;
    int32_t writeStart = -1, readStart = -1;
    int32_t readCapacity = 28000, writeCapacity = 14000;
    GridNote* notesTail = nullptr;
    GridNote* notesHead = nullptr;
    int32_t writeCount = -1, readCount = -1;
    int32_t accesses = 0, fileOps = 0;
    int32_t gaveUp = 0;
    int32_t keepOpen = 1;
    FILE* stream = nullptr;
    GridAttachment* attachment = nullptr;
};

// mode 1 asks for memory, -1 skips the memory query, 0 lets the size decide. Null when the size is
// refused or storage cannot be had.
CellGrid* CellGrid_Create(double x0, double y0, double dx, double dy, int cols, int rows, int mode);
void CellGrid_Free(CellGrid** grid);
CellGrid* CellGrid_Copy(CellGrid* grid, int mode);
int CellGrid_NodeCount(const CellGrid* grid);
int CellGrid_NodeIndex(const CellGrid* grid, int col, int row);
int CellGrid_RightNode(const CellGrid* grid, int index);   // -1 in the last column
int CellGrid_UpNode(const CellGrid* grid, int index);      // -1 in the last row
double CellGrid_NodeX(const CellGrid* grid, int index);
double CellGrid_NodeY(const CellGrid* grid, int index);
GridCell CellGrid_Get(CellGrid* grid, int index);          // the empty cell when nothing is stored
void CellGrid_Set(CellGrid* grid, int index, GridCell cell);
// Interpolated elevation at a plan position; -98765432.1 when there is none.
double CellGrid_ElevationAt(const double xy[2], CellGrid* grid);
void CellGrid_AddNote(CellGrid* grid, const char* text);
void CellGrid_CopyNotes(const CellGrid* source, CellGrid* destination);
// A text grid file (six header numbers: y min, x min, y max, x max, columns, rows; then one line
// per node, 'N' for none; then notes). Null when the file cannot be read or its size is refused.
CellGrid* CellGrid_ReadFile(const char* path, void (*callback)(const char*), int mode);
CellGrid* CellGrid_ReadBody(FILE* file, int cols, int rows, double x0, double y0, double dx, double dy,
                            void (*callback)(const char*), int mode);
void CellGrid_FlushWrite(CellGrid* grid);
