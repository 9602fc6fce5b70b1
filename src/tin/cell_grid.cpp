/*
 * Holds a grid of elevation nodes, (cols + 1) by (rows + 1) of them, either in row arrays or in a
 * temporary file seen through a read window and a write window. Get and Set hide the difference,
 * and the elevation lookup, copying and file reading are built on them. The windows are shared
 * state: the file may lag behind the write window, so a stored cell also goes into the read
 * window, and a newly loaded read window is overlaid with pending writes. A file grid that is read
 * too wastefully may turn itself into a memory grid in the middle of a Get.
 */
#include "tin/cell_grid.h"
#include "tin/tin_services.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// Compared with cols x rows, not with the node count: 1000 x 499 cells go to memory, 1000 x 500 to
// the file unless mode 1 asks for memory.
constexpr int kMemoryLimitCells = 500000;
constexpr int kWindowCells = 14000;
// Returned wherever no elevation can be given. The same number in a grid file marks a node without
// a value.
constexpr double kNoElevation = -98765432.1;
constexpr double kTol = 1e-6;

const GridCell kEmptyCell{};

GridCell newNodeCell()
{
    GridCell c;
    c.state2 = '1';
    return c;
}

// The node count of a grid of cols x rows cells, or -1 when the size is refused (printed).
long long acceptedNodeCount(int cols, int rows)
{
    if (cols <= 0 || rows <= 0) {
        tinPrintf("\nError: a grid of %d x %d cells is refused: the sizes must be above 0.\n", cols, rows);
        return -1;
    }
    // Widening comes before the + 1 and the product, so neither can overflow. Nodes are numbered
    // with int, hence the INT_MAX limit: 50000 x 50000 cells would need 2,500,100,001 nodes and
    // are refused.
    const long long nodes = (static_cast<long long>(cols) + 1) * (static_cast<long long>(rows) + 1);
    if (nodes > INT_MAX) {
        tinPrintf("\nError: a grid of %d x %d cells is refused: too many nodes.\n", cols, rows);
        return -1;
    }
    return nodes;
}

long long cellCount(const CellGrid* g) { return static_cast<long long>(g->cols) * g->rows; }

void freeRows(GridCell** table, int rows)
{
    if (!table) return;
    // rows is the last row index, not a count, because there is one more row of nodes than of
    // cells.
    for (int r = 0; r <= rows; ++r) delete[] table[r];
    delete[] table;
}

GridCell** allocateRows(int cols, int rows)
{
    auto** table = new (std::nothrow) GridCell*[rows + 1]();
    if (!table) return nullptr;
    for (int r = 0; r <= rows; ++r) {
        table[r] = new (std::nothrow) GridCell[cols + 1];
        if (!table[r]) {
            // Frees the rows made so far, 0 to r - 1; when the first one fails, -1 frees the table
            // alone.
            freeRows(table, r - 1);
            return nullptr;
        }
    }
    return table;
}

bool openTemporaryFile(CellGrid* g)
{
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec) folder = "/tmp";
    std::string pattern = folder + "/grdXXXXXX";
    // A shortened name could not be used later to delete the file, so a path that does not fit is
    // refused.
    if (pattern.size() >= sizeof g->fileName) return false;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Creates and opens the file in one step and replaces the X characters in the buffer with the
    // real name.
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    g->stream = fdopen(fd, "w+b");
    if (!g->stream) {
        close(fd);
        // g->fileName is not set yet, so closeFile could not remove this file; it has to happen
        // here.
        std::remove(name.data());
        return false;
    }
    std::snprintf(g->fileName, sizeof g->fileName, "%s", name.data());
    return true;
}

int readCells(CellGrid* g, int start, GridCell* out, int capacity)
{
    // The offset counts 16 bytes a cell, so GridCell must have exactly that size to match the
    // fread below. The seek is also what C requires between writing and reading on one stream.
    // Near the end of the file fewer cells than capacity come back.
    if (std::fseek(g->stream, 16L * start, SEEK_SET) != 0) return 0;
    return static_cast<int>(std::fread(out, sizeof(GridCell), capacity, g->stream));
}

bool inReadWindow(const CellGrid* g, int index)
{
    return g->readCount > 0 && index >= g->readStart && index < g->readStart + g->readCount;
}

bool inWriteWindow(const CellGrid* g, int index)
{
    return g->writeCount > 0 && index >= g->writeStart && index < g->writeStart + g->writeCount;
}

// Also works for a memory grid or a half-built one, whose pointers are null and whose name is
// empty. Pending writes are not saved here, so whoever still needs them must flush or copy first.
void closeFile(CellGrid* g)
{
    if (g->stream) std::fclose(g->stream);
    g->stream = nullptr;
    if (g->fileName[0]) std::remove(g->fileName);
    g->fileName[0] = '\0';
    delete[] g->readWindow;
    delete[] g->writeWindow;
    g->readWindow = g->writeWindow = nullptr;
}

void freeNotes(CellGrid* g)
{
    while (g->notesHead) {
        GridNote* next = g->notesHead->next;
        // AddNote gets the notes from malloc, so they go back with free, not delete.
        std::free(g->notesHead);
        g->notesHead = next;
    }
    g->notesTail = nullptr;
}

// The one switch of a busy file grid to memory; true when it is now in memory.
bool switchToMemory(CellGrid* g)
{
    // Set before the copy, because the copy reads g through CellGrid_Get, which would otherwise
    // come back here without end. It also limits the grid to one attempt.
    g->gaveUp = 1;
    CellGrid* copy = CellGrid_Copy(g, 1);
    // Create falls back to a file when the rows cannot be allocated; such a copy is no gain, so g
    // stays as it is.
    if (!copy || !copy->inMemory) {
        CellGrid_Free(&copy);
        return false;
    }
    tinPrintf("Converting grid to all-in-memory to improve performance\n");
    // Writes still waiting in the window may be dropped here, since the copy was read through the
    // windows and already has them.
    closeFile(g);
    g->rowTable = copy->rowTable;
    // The rows now belong to g; without the null, freeing the copy would free them too.
    copy->rowTable = nullptr;
    g->inMemory = 1;
    CellGrid_Free(&copy);
    return true;
}

GridCell getFromMemory(const CellGrid* g, int index)
{
    // Nodes are numbered row by row: with 4 columns of cells a row has 5 nodes, so index 12 is row
    // 2, column 2.
    const int row = index / (g->cols + 1);
    if (row > g->rows) {
        tinPrintf("Invalid row range: %d\n", row);
        return kEmptyCell;
    }
    return g->rowTable[row][index % (g->cols + 1)];
}

void loadReadWindow(CellGrid* g, int index)
{
    // The wanted cell is put in the middle, so that neighbours on both sides are served without
    // another read. With a capacity of 100, index 250 loads from 200 on, and index 20 from 0.
    const int start = std::max(0, index - g->readCapacity / 2);
    if (g->fileOps < INT_MAX) ++g->fileOps;
    g->readCount = readCells(g, start, g->readWindow, g->readCapacity);
    g->readStart = start;
    for (int i = 0; i < g->writeCount; ++i) {
        const int at = g->writeStart + i;
        // The file does not have the pending writes yet; without this overlay Get would return old
        // cells, as it looks in the read window first.
        if (at >= start && at < start + g->readCount) g->readWindow[at - start] = g->writeWindow[i];
    }
}

// The old window must have been flushed before. The new one is filled with the present cells,
// because a flush writes the window back as a whole and would otherwise overwrite cells nobody
// set.
void openWriteWindow(CellGrid* g, int index)
{
    g->writeStart = std::max(0, index - g->writeCapacity / 2);
    // When the read window covers the whole new window, its cells are copied and a file access is
    // saved; Set keeps them current.
    if (g->readCount > 0 && g->writeStart >= g->readStart &&
        g->writeStart + g->writeCapacity <= g->readStart + g->readCount) {
        std::copy_n(g->readWindow + (g->writeStart - g->readStart), g->writeCapacity, g->writeWindow);
        g->writeCount = g->writeCapacity;
    } else {
        if (g->fileOps < INT_MAX) ++g->fileOps;
        g->writeCount = readCells(g, g->writeStart, g->writeWindow, g->writeCapacity);
    }
}

void storeInWriteWindow(CellGrid* g, int off, const GridCell& cell)
{
    // Cells between the filled part and the new one get a defined content, since the flush writes
    // them as well. With 3 cells filled and offset 6, cells 3, 4 and 5 are emptied and the count
    // becomes 7.
    for (int i = std::max(g->writeCount, 0); i < off; ++i) g->writeWindow[i] = kEmptyCell;
    g->writeWindow[off] = cell;
    if (off >= g->writeCount) g->writeCount = off + 1;
}

double cornerValue(const GridCell& c) { return c.value; }

bool has(const GridCell& c) { return c.state == '1'; }

// Turns a distance within the tolerance into an exact 0, so that the tests for a point on an edge
// can use == and the divisions never meet a tiny number.
double zeroSmall(double d) { return std::fabs(d) < kTol ? 0.0 : d; }

// Interpolates in a cell with four nodes. Inside, all four need a value; on an edge its two ends
// are enough, and on a node that node alone.
double fullCellElevation(CellGrid* g, double x, double y, int sw, int se, int nw, int ne)
{
    const GridCell c[4] = {CellGrid_Get(g, sw), CellGrid_Get(g, se), CellGrid_Get(g, ne), CellGrid_Get(g, nw)};
    if (!has(c[0]) && !has(c[1]) && !has(c[2]) && !has(c[3])) return kNoElevation;
    const double zSW = cornerValue(c[0]), zSE = cornerValue(c[1]), zNE = cornerValue(c[2]), zNW = cornerValue(c[3]);
    const double dTop = zeroSmall(CellGrid_NodeY(g, ne) - y), dBottom = zeroSmall(y - CellGrid_NodeY(g, sw));
    const double dLeft = zeroSmall(x - CellGrid_NodeX(g, sw)), dRight = zeroSmall(CellGrid_NodeX(g, se) - x);
    // Each end is weighted with the distance to the opposite end, so the nearer node counts more:
    // at the bottom of the left edge dTop equals dy and zLeft is zSW.
    const double zLeft = (zSW * dTop + zNW * dBottom) / g->dy, zRight = (zSE * dTop + zNE * dBottom) / g->dy;
    const double zTop = (zNW * dRight + zNE * dLeft) / g->dx, zBottom = (zSW * dRight + zSE * dLeft) / g->dx;
    if (dTop != 0 && dBottom != 0 && dLeft != 0 && dRight != 0) {
        if (!has(c[0]) || !has(c[1]) || !has(c[2]) || !has(c[3])) return kNoElevation;
        // The mean of the four edge values, weighted by 1 / distance to the edge. In a unit cell
        // with 0 on the left nodes and 10 on the right, x = 0.25 and y = 0.5 give left 0, right
        // 10, top and bottom 2.5, and a result of 2.5.
        return (zBottom / dBottom + zTop / dTop + zRight / dRight + zLeft / dLeft) /
               (1 / dRight + 1 / dLeft + 1 / dBottom + 1 / dTop);
    }
    const int order[4] = {sw, se, ne, nw};
    for (int i = 0; i < 4; ++i)
        if (has(c[i]) && std::fabs(CellGrid_NodeX(g, order[i]) - x) < kTol &&
            std::fabs(CellGrid_NodeY(g, order[i]) - y) < kTol)
            return c[i].value;
    // The point is on an edge here. A corner without a value ends with kNoElevation, because both
    // edges that meet there need it.
    double z = kNoElevation;
    if (has(c[2]) && has(c[3]) && dTop == 0) z = zTop;
    if (has(c[0])) {
        if (has(c[1]) && dBottom == 0) z = zBottom;
        if (has(c[3]) && dLeft == 0) z = zLeft;
    }
    if (has(c[1]) && has(c[2]) && dRight == 0) z = zRight;
    return z;
}

// The mean of the nodes that exist and have a value, weighted by 1 / distance: 10 at distance 1
// and 20 at distance 3 give 12.5. Negative node numbers stand for neighbours outside the grid.
double weightedElevation(CellGrid* g, double x, double y, const int nodes[4])
{
    double sumW = 0, sum = 0;
    for (int i = 0; i < 4; ++i) {
        if (nodes[i] < 0) continue;
        const GridCell c = CellGrid_Get(g, nodes[i]);
        if (!has(c)) continue;
        const double d = std::hypot(CellGrid_NodeX(g, nodes[i]) - x, CellGrid_NodeY(g, nodes[i]) - y);
        // A point on the node takes its value directly, which also avoids dividing by zero.
        if (d < kTol) return c.value;
        sumW += 1 / d;
        sum += c.value / d;
    }
    return sumW == 0 ? kNoElevation : sum / sumW;
}

void report(void (*callback)(const char*), const char* text)
{
    tinPrintf("%s", text);
    if (callback) callback(text);
}

bool readLine(FILE* f, char* buffer, int size)
{
    if (!std::fgets(buffer, size, f)) return false;
    // A line longer than the buffer: drop its rest.
    if (!std::strchr(buffer, '\n')) {
        // One call uses up one line of the file, however long; otherwise the rest would be read as
        // the next node and shift all that follow.
        int ch;
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
        }
    }
    return true;
}

void trimInPlace(char* s)
{
    char* start = s;
    while (*start == ' ' || *start == '\t') ++start;
    // The two ranges overlap, which memmove allows and strcpy does not; the + 1 takes the end of
    // the string along.
    std::memmove(s, start, std::strlen(start) + 1);
    size_t n = std::strlen(s);
    while (n > 0 && std::strchr(" \t\r\n", s[n - 1])) s[--n] = '\0';
}

}  // namespace

CellGrid* CellGrid_Create(double x0, double y0, double dx, double dy, int cols, int rows, int mode)
{
    const long long nodes = acceptedNodeCount(cols, rows);
    if (nodes < 0) return nullptr;
    auto* g = new (std::nothrow) CellGrid;
    if (!g) return nullptr;
    g->x0 = x0, g->y0 = y0, g->dx = dx, g->dy = dy, g->cols = cols, g->rows = rows;
    // The host reports no address space, so the limits stay at their defaults.
    const long long memoryLimit = kMemoryLimitCells;
    const int window = kWindowCells;
    if (cellCount(g) < memoryLimit || mode == 1) {
        g->rowTable = allocateRows(cols, rows);
        if (g->rowTable) g->inMemory = 1;
    }
    // Also reached when memory was wanted but the rows could not be allocated, so mode 1 does not
    // guarantee a memory grid.
    if (!g->inMemory) {
        if (!openTemporaryFile(g)) {
            delete g;
            return nullptr;
        }
        if (window > kWindowCells && cellCount(g) / 40 > kWindowCells)
            g->writeCapacity = window, g->readCapacity = 2 * window;
        g->writeWindow = new (std::nothrow) GridCell[g->writeCapacity];
        g->readWindow = new (std::nothrow) GridCell[g->readCapacity];
        if (!g->writeWindow || !g->readWindow) {
            CellGrid_Free(&g);
            return nullptr;
        }
    }
    const int count = static_cast<int>(nodes);
    // Going through Set in index order lets the write window of a file grid move steadily forward
    // and the file grow without gaps.
    for (int i = 0; i < count; ++i) CellGrid_Set(g, i, newNodeCell());
    return g;
}

// Accepts null and a pointer to null, and clears the caller's pointer, so a second call does
// nothing.
void CellGrid_Free(CellGrid** grid)
{
    if (!grid || !*grid) return;
    CellGrid* g = *grid;
    if (!g->inMemory) CellGrid_FlushWrite(g);
    freeRows(g->rowTable, g->rows);
    closeFile(g);
    freeNotes(g);
    delete g->attachment;
    delete g;
    *grid = nullptr;
}

// Copies geometry, cells and notes, but not the attachment. The source is not const because
// reading a file grid moves its windows and may switch it to memory.
CellGrid* CellGrid_Copy(CellGrid* grid, int mode)
{
    if (!grid) return nullptr;
    CellGrid* copy = CellGrid_Create(grid->x0, grid->y0, grid->dx, grid->dy, grid->cols, grid->rows, mode);
    if (!copy) return nullptr;
    const int count = CellGrid_NodeCount(grid);
    for (int i = 0; i < count; ++i) CellGrid_Set(copy, i, CellGrid_Get(grid, i));
    CellGrid_CopyNotes(grid, copy);
    return copy;
}

int CellGrid_NodeCount(const CellGrid* g) { return g ? (g->cols + 1) * (g->rows + 1) : -1; }

int CellGrid_NodeIndex(const CellGrid* g, int col, int row) { return g ? (g->cols + 1) * row + col : -1; }

int CellGrid_RightNode(const CellGrid* g, int index)
{
    // The last node of a row has no right neighbour: with 4 columns index 8 gives 9, and 9 gives
    // -1. A negative index gives -1 too, so the result of CellGrid_UpNode can be passed on
    // unchecked.
    if (!g || index < 0 || index % (g->cols + 1) == g->cols) return -1;
    return index + 1;
}

int CellGrid_UpNode(const CellGrid* g, int index)
{
    if (!g || index < 0 || index / (g->cols + 1) >= g->rows) return -1;
    return index + g->cols + 1;
}

double CellGrid_NodeX(const CellGrid* g, int index)
{
    if (!g) return kGridNoValue;
    if (g->cols == 0) {
        tinPrintf("GET X ERROR!\n");
        tinPrintf("Grid size error\n");
        return kGridNoValue;
    }
    if (g->dx == 0.0) {
        tinPrintf("Grid step error\n");
        return kGridNoValue;
    }
    // With x0 = 100, dx = 10 and 4 columns, index 7 is column 2 and gives 120.
    return g->x0 + (index % (g->cols + 1)) * g->dx;
}

double CellGrid_NodeY(const CellGrid* g, int index)
{
    if (!g) return kGridNoValue;
    if (g->cols == 0) {
        tinPrintf("GET Y ERROR!\n");
        tinPrintf("Grid size error\n");
        return kGridNoValue;
    }
    if (g->dy == 0.0) {
        tinPrintf("Grid step error\n");
        return kGridNoValue;
    }
    return g->y0 + (index / (g->cols + 1)) * g->dy;
}

GridCell CellGrid_Get(CellGrid* g, int index)
{
    if (!g || index < 0 || index >= CellGrid_NodeCount(g)) return kEmptyCell;
    if (g->inMemory) return getFromMemory(g, index);
    if (g->accesses < INT_MAX) ++g->accesses;
    // Either window may answer, since Set keeps a cell current in both when both contain it.
    if (inReadWindow(g, index)) return g->readWindow[index - g->readStart];
    if (inWriteWindow(g, index)) return g->writeWindow[index - g->writeStart];
    // Estimates the cells moved per cell asked for and switches above 10, in whole numbers, once
    // enough accesses are counted. With a read capacity of 1000 and 600000 accesses, 6000 file
    // operations give 10 and change nothing, 6600 give 11 and switch.
    if (!g->gaveUp && g->accesses > 500000 &&
        static_cast<long long>(g->readCapacity) * g->fileOps / g->accesses > 10 && switchToMemory(g))
        return getFromMemory(g, index);
    loadReadWindow(g, index);
    return inReadWindow(g, index) ? g->readWindow[index - g->readStart] : kEmptyCell;
}

void CellGrid_Set(CellGrid* g, int index, GridCell cell)
{
    if (!g || index < 0 || index >= CellGrid_NodeCount(g)) return;
    if (g->inMemory) {
        g->rowTable[index / (g->cols + 1)][index % (g->cols + 1)] = cell;
        return;
    }
    if (g->accesses < INT_MAX) ++g->accesses;
    // Get looks in this window first and openWriteWindow may copy from it, so it must not keep the
    // old cell.
    if (inReadWindow(g, index)) g->readWindow[index - g->readStart] = cell;
    if (g->writeCount >= 0) {
        const int off = index - g->writeStart;
        // Tested against the capacity, not the filled count, so that a grid being filled can
        // extend the window past the present end of the file.
        if (off >= 0 && off < g->writeCapacity) {
            storeInWriteWindow(g, off, cell);
            return;
        }
        CellGrid_FlushWrite(g);
    }
    openWriteWindow(g, index);
    storeInWriteWindow(g, index - g->writeStart, cell);
}

void CellGrid_FlushWrite(CellGrid* g)
{
    if (!g || !g->stream) return;
    if (g->writeCount > 0) {
        if (g->fileOps < INT_MAX) ++g->fileOps;
        if (std::fseek(g->stream, 16L * g->writeStart, SEEK_SET) == 0)
            std::fwrite(g->writeWindow, sizeof(GridCell), g->writeCount, g->stream);
    }
    // -1 means that no write window is open; the next Set then opens one around its own index.
    g->writeCount = -1;
}

double CellGrid_ElevationAt(const double xy[2], CellGrid* g)
{
    if (!g) return kNoElevation;
    const double x = xy[0], y = xy[1];
    if (g->x0 - x > kTol || g->y0 - y > kTol || x - (g->x0 + g->cols * g->dx) > kTol ||
        y - (g->y0 + g->rows * g->dy) > kTol)
        return kNoElevation;
    const double fc = std::floor((x - g->x0) / g->dx), fr = std::floor((y - g->y0) / g->dy);
    if (fc < 0 || fr < 0) return kNoElevation;
    // A point on the right or top border gets the last node column or row: with 4 columns of width
    // 10, x - x0 = 40 gives column 4. That node has no right neighbour, so the weighted mean below
    // is used instead of the cell formula.
    const int col = std::min(static_cast<int>(fc), g->cols), row = std::min(static_cast<int>(fr), g->rows);
    const int sw = CellGrid_NodeIndex(g, col, row);
    const int se = CellGrid_RightNode(g, sw), nw = CellGrid_UpNode(g, sw);
    const int ne = CellGrid_RightNode(g, nw);
    if (se >= 0 && nw >= 0 && ne >= 0) return fullCellElevation(g, x, y, sw, se, nw, ne);
    const int nodes[4] = {sw, se, ne, nw};
    return weightedElevation(g, x, y, nodes);
}

void CellGrid_AddNote(CellGrid* g, const char* text)
{
    if (!g || !text) return;
    auto* note = static_cast<GridNote*>(std::malloc(sizeof(GridNote)));
    if (!note) return;
    // A text longer than the note's buffer is cut and still properly ended.
    std::snprintf(note->text, sizeof note->text, "%s", text);
    note->next = nullptr;
    if (g->notesTail)
        g->notesTail->next = note;
    else
        g->notesHead = note;
    g->notesTail = note;
}

void CellGrid_CopyNotes(const CellGrid* source, CellGrid* destination)
{
    if (!source || !destination) return;
    for (const GridNote* n = source->notesHead; n; n = n->next) CellGrid_AddNote(destination, n->text);
}

// Expects the file at the first cell line and reads one line a node in index order, row 0 first
// and left to right. Lines left after the last node become notes. The file stays open for the
// caller to close.
CellGrid* CellGrid_ReadBody(FILE* file, int cols, int rows, double x0, double y0, double dx, double dy,
                            void (*callback)(const char*), int mode)
{
    CellGrid* g = CellGrid_Create(x0, y0, dx, dy, cols, rows, mode);
    if (!g) return nullptr;
    report(callback, "\nReading Cell ...    ");
    char line[128];
    char text[64];
    const int count = CellGrid_NodeCount(g);
    for (int i = 0; i < count; ++i) {
        // A file that ends early leaves the remaining nodes without a value instead of failing.
        if (!readLine(file, line, sizeof line)) std::snprintf(line, sizeof line, "N");
        GridCell cell;
        if (line[0] != 'N') {
            cell.value = std::atof(line);
            cell.state = cell.value == kNoElevation ? '0' : '1';
        }
        CellGrid_Set(g, i, cell);
        if (i % 5000 == 0) {
            std::snprintf(text, sizeof text, "\rReading cell> %ld    ", static_cast<long>(i));
            report(callback, text);
        }
    }
    std::snprintf(text, sizeof text, "\rReading cell> %ld    \n", static_cast<long>(count));
    report(callback, text);
    char note[512];
    while (readLine(file, note, sizeof note)) {
        trimInPlace(note);
        // Blank lines are dropped, so they do not turn into empty notes.
        if (note[0]) CellGrid_AddNote(g, note);
    }
    return g;
}

CellGrid* CellGrid_ReadFile(const char* path, void (*callback)(const char*), int mode)
{
    if (!path || !path[0]) return nullptr;
    FILE* f = std::fopen(path, "r");
    if (!f) return nullptr;
    double header[6] = {0, 0, 0, 0, 0, 0};
    char line[122];
    // Six lines: lowest y, lowest x, highest y, highest x, columns, rows. A missing line counts as
    // 0, so a file with a short header fails the size test below.
    for (double& h : header) h = readLine(f, line, sizeof line) ? std::atof(line) : 0.0;
    const double yMin = header[0], xMin = header[1], yMax = header[2], xMax = header[3];
    CellGrid* g = nullptr;
    // Sizes outside the int range are refused like any other bad size.
    if (header[4] >= 1 && header[5] >= 1 && header[4] < INT_MAX && header[5] < INT_MAX) {
        // The range test above makes these conversions valid; turning a double outside the int
        // range into an int is undefined. The steps follow from the extent: x from 100 to 200 with
        // 10 columns gives dx = 10.
        const int cols = static_cast<int>(header[4]), rows = static_cast<int>(header[5]);
        g = CellGrid_ReadBody(f, cols, rows, xMin, yMin, (xMax - xMin) / header[4], (yMax - yMin) / header[5],
                              callback, mode);
    } else {
        tinPrintf("\nError: grid file %s: the grid size %g x %g is refused.\n", path, header[4], header[5]);
    }
    std::fclose(f);
    return g;
}
