// InsideGrid: sublinear point tests of a large closed straight chain. Every cell of a grid over
// the chain's extents keeps the parity of its centre by the leftward-ray rule of the point-in-chain
// test and the segments that pass through it (or near it); a point then needs only the segments of
// its cell.
//
// Answers equal the leftward-ray rule for points that lie at least kClear from the chain (they are
// then plainly inside or outside). A point nearer than that is decided from a clear point to its
// left plus the segments in between; when no clear point is found the grid cannot tell.
#pragma once
#include <vector>

struct VertexNode;
class ChainSegmentIndex;

class InsideGrid {
public:
    static constexpr double kClear = 1e-5;
    static constexpr int kFewestSegments = 256;  // smaller chains are walked along the whole ray

    // false, and nothing kept, for a chain with arcs, one whose last node does not repeat its first,
    // one of fewer than kFewestSegments segments or one without area in x or y. index is the
    // chain's segment index, min and max its extents.
    bool Build(const VertexNode* chain, const ChainSegmentIndex& index, const double min[3], const double max[3]);
    // 1 or 0: the leftward-ray parity of p; -1 when the grid cannot tell.
    int Parity(const double p[2], const ChainSegmentIndex& index) const;
    // How far from p a segment can count p as on it: 1e-6, and its foot may lie beyond its ends
    // by 1e-6 of its length.
    double EdgeReach() const { return 1e-6 + 1.01e-6 * longest_; }
    // Into out (cleared first), once each, the indices of the segments listed in the cells that the
    // box meets: every segment that comes within the box, and others near it.
    void Near(double xlo, double ylo, double xhi, double yhi, std::vector<int>& out) const;

private:
    int CellStatus(const double p[2], double centre[2], int* cell) const;
    void CellRange(double lo, double hi, double origin, double step, int count, int* first, int* last) const;
    bool Clear(const double q[2], const ChainSegmentIndex& index) const;
    int ClearParity(const double q[2], const ChainSegmentIndex& index) const;

    int cols_ = 0, rows_ = 0;
    double x0_ = 0, y0_ = 0, w_ = 0, h_ = 0, longest_ = 0;
    std::vector<signed char> status_;  // per cell: 0 or 1 the centre's parity, -1 centre not clear
    std::vector<int> cellStart_;       // per cell its first entry in cellSegments_, and the end
    std::vector<int> cellSegments_;    // segment indices, cell by cell
};

// The leftward-ray rule for one straight segment s-e at p: 1 when the segment counts for p (p.y in
// [low y, high y) and the segment's x at p.y is below p.x), else 0; x at p.y into *x when counted
// by height.
int leftRayCrossing(const double s[2], const double e[2], const double p[2], double* x);
