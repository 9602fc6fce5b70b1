// QuadTree: a spatial index over axis-aligned plan boxes (range search and nearest boxes), and
// ChainSegmentIndex: one box per segment of a vertex chain in a QuadTree.
//
// Bounds are closed: a box that only touches the query box counts as overlapping it, wherever the
// tree has put it. The tree keeps its own copy of the boxes; results are payloads only.
#pragma once
#include <memory>
#include <vector>

struct VertexNode;

struct QuadTreeBox {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int payload = 0;  // handed back by the searches: an index chosen by the caller

    // Box of the two points; a side narrower than 1e-6 is widened by 1e-6 on both sides.
    void SetSegment(double x1, double y1, double x2, double y2, int payloadValue);
    // Box of the whole circle of the arc a-b with that bulge; the two ends' box when it has no
    // circle (radius 0).
    void SetArc(double ax, double ay, double bx, double by, double bulge, int payloadValue);
    // The point widened by 0.0001 in x and in y.
    void SetPoint(double x, double y, int payloadValue);
};

class QuadNode;

class QuadTree {
public:
    QuadTree();
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    // Clears, then builds over copies of the n boxes, at most leafSize boxes per leaf (a node whose
    // boxes cannot be split apart, such as many identical boxes, keeps them all).
    void Build(const QuadTreeBox* boxes, int n, int leafSize);
    void Clear();
    bool IsBuilt() const { return root_ != nullptr; }
    // *count = 0, then the payloads of the boxes overlapping q {xmin, ymin, xmax, ymax}; past max
    // entries every further hit prints "\nQuadTree: out of result space\n" and is dropped.
    void Search(const double q[4], int result[], int* count, int max) const;
    // The payloads of the up to k boxes nearest to (x, y) within maxDist, nearest first (equal
    // distances by payload). Count 0 for k <= 0, a negative maxDist or an empty tree.
    void Nearest(double x, double y, double maxDist, int result[], int* count, int k) const;

private:
    std::unique_ptr<QuadNode> root_;
    std::vector<QuadTreeBox> boxes_;
};

// Plan distance from (x, y) to the box: 0 inside.
double boxDistance(const QuadTreeBox& box, double x, double y);

// One box per segment of a chain; payload i is the i-th segment (Segment(i) gives its start node).
// Describes the chain as it was when built: a changed chain needs a new index.
class ChainSegmentIndex {
public:
    ChainSegmentIndex() = default;
    ChainSegmentIndex(const ChainSegmentIndex&) = delete;
    ChainSegmentIndex& operator=(const ChainSegmentIndex&) = delete;

    // Nothing for a null or one-node chain (the index stays empty).
    void Build(const VertexNode* chain, int leafSize);
    void Init(int n);
    void Clear();
    int Count() const { return static_cast<int>(segments_.size()); }
    const VertexNode* Segment(int i) const { return segments_[static_cast<size_t>(i)]; }
    const QuadTreeBox& Box(int i) const { return boxes_[static_cast<size_t>(i)]; }
    QuadTree* Tree() const { return tree_.get(); }

private:
    std::unique_ptr<QuadTree> tree_;
    std::vector<QuadTreeBox> boxes_;
    std::vector<const VertexNode*> segments_;
};

// Room for n search results, kept per thread (it only grows), for a search that may hit every box.
int* searchScratch(int n);

// 1 and the crossing of a with b on the earliest walked segment (nearest its start) in out, z from
// a; 0 when they do not cross. Without indexOfB the chain with more segments is indexed and the
// other walked; with it a is walked. skipZero: a crossing right at a segment's start is not taken.
int findChainCrossing(const VertexNode* a, const VertexNode* b, double out[3], const ChainSegmentIndex* indexOfB,
                      int skipZero);
