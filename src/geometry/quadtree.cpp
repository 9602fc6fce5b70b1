// QuadTree, its nodes and the nearest-box heap, the chain segment index and the crossing of two
// chains through it.
//
// State: none beyond the objects.
#include "geometry/quadtree.h"

#include "geometry/arcs.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "geometry/vertex_chain.h"

#include "util/library_services.h"

#include <algorithm>
#include <cmath>

// Sorts plan boxes into a recursive four-way split and answers range and nearest-box queries, then
// uses that to find where two chains cross. QuadTree::Build copies the caller's boxes first,
// because the nodes hold pointers into that copy. A box lying across a split line stays in the
// node that made the split, so each box sits in exactly one node and is reported at most once.
// ChainSegmentIndex numbers a chain's segments and uses the numbers as payloads, and
// findChainCrossing queries it once per walked segment and runs the exact intersection only on the
// hits.
class QuadNode {
public:
    void Build(std::vector<const QuadTreeBox*> items, int leafSize);
    void Search(const double q[4], int result[], int* count, int max) const;
    double Nearest(double x, double y, double bound, class BoundedHeap& heap) const;

private:
    enum Child { LeftTop, LeftBottom, RightBottom, RightTop, ChildCount };
    int ChildOf(const QuadTreeBox& b) const;

    // Set only when Build gets past the leaf test. In a leaf both stay 0, which has no effect
    // because the searches use them only to choose among children.
    double splitX_ = 0, splitY_ = 0;
    // In a leaf all its boxes; in a split node the boxes that cross a split line. Both searches
    // must therefore scan this list at every node they visit, not just at leaves.
    std::vector<const QuadTreeBox*> own_;
    // Null for a quadrant that received no boxes, so each use tests the pointer first.
    std::unique_ptr<QuadNode> children_[ChildCount];
};

// The k records of smallest key seen so far.
class BoundedHeap {
public:
    // k must be at least 1, since Offer reads the front record once the heap counts as full.
    // QuadTree::Nearest turns smaller values away.
    explicit BoundedHeap(int k) : capacity_(static_cast<size_t>(k)) {}
    // Keeps the record when it is among the k best; answers the bound for further candidates.
    double Offer(const QuadTreeBox* box, double key, double bound)
    {
        // The front record is the worst one kept. Until k records are held the bound stays as the
        // caller gave it; from then on it is the front's key. With k = 2, bound 10 and keys 7, 3,
        // 5 the answers are 10, 7 and 5, the last because 5 displaces 7.
        if (key > bound) return bound;
        const Record r{key, box};
        if (records_.size() < capacity_) {
            records_.push_back(r);
            std::push_heap(records_.begin(), records_.end(), Less);
            return records_.size() == capacity_ ? records_.front().key : bound;
        }
        if (!Less(r, records_.front())) return records_.front().key;
        // pop_heap moves the worst record to the back, where the new one overwrites it, and
        // push_heap then restores the heap order.
        std::pop_heap(records_.begin(), records_.end(), Less);
        records_.back() = r;
        std::push_heap(records_.begin(), records_.end(), Less);
        return records_.front().key;
    }
    void TakeSorted(int result[], int* count)
    {
        // Sorting by Less destroys the heap order, so no Offer may follow. The result array needs
        // room for as many entries as were kept, at most k.
        std::sort(records_.begin(), records_.end(), Less);
        *count = static_cast<int>(records_.size());
        for (size_t i = 0; i < records_.size(); ++i) result[i] = records_[i].box->payload;
    }

private:
    struct Record {
        double key;
        const QuadTreeBox* box;
    };
    static bool Less(const Record& a, const Record& b)
    {
        // Equal keys are ordered by payload, so which of several equally distant boxes is kept
        // does not depend on the order in which the tree visits them.
        return a.key < b.key || (a.key == b.key && a.box->payload < b.box->payload);
    }
    size_t capacity_;
    std::vector<Record> records_;
};

namespace {

constexpr double kTol = 1e-6;

void widen(double* lo, double* hi)
{
    // A vertical segment at x = 4 gets the side 3.999999 to 4.000001 instead of one of zero width.
    if (*hi - *lo < kTol) *lo -= kTol, *hi += kTol;
}

}  // namespace

void QuadTreeBox::SetSegment(double x1, double y1, double x2, double y2, int payloadValue)
{
    xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    widen(&xmin, &xmax);
    widen(&ymin, &ymax);
    payload = payloadValue;
}

void QuadTreeBox::SetArc(double ax, double ay, double bx, double by, double bulge, int payloadValue)
{
    const double a[3] = {ax, ay, 0}, b[3] = {bx, by, 0};
    double centre[3] = {0, 0, 0}, sa, ea, r;
    int dir;
    arcFromBulge(a, b, bulge, centre, &sa, &ea, &r, &dir);
    if (r <= 0) {
        SetSegment(ax, ay, bx, by, payloadValue);
        return;
    }
    // The whole circle is taken, not the arc's own extent, so the box can only be too large. A
    // quarter arc of radius 5 about (0, 0) still gets -5 to 5 on both axes; searches may report it
    // needlessly but do not miss it.
    xmin = centre[0] - r, xmax = centre[0] + r;
    ymin = centre[1] - r, ymax = centre[1] + r;
    payload = payloadValue;
}

void QuadTreeBox::SetPoint(double x, double y, int payloadValue)
{
    xmin = x - 0.0001, xmax = x + 0.0001;
    ymin = y - 0.0001, ymax = y + 0.0001;
    payload = payloadValue;
}

double boxDistance(const QuadTreeBox& box, double x, double y)
{
    // Each of dx and dy is the gap on that axis, 0 when the coordinate lies within the box's
    // range. For a box from 0 to 10 on both axes, (13, 5) gives 3 and (13, 14) gives hypot(3, 4) =
    // 5.
    const double dx = x < box.xmin ? box.xmin - x : (x > box.xmax ? x - box.xmax : 0.0);
    const double dy = y < box.ymin ? box.ymin - y : (y > box.ymax ? y - box.ymax : 0.0);
    if (dx == 0.0) return dy;
    if (dy == 0.0) return dx;
    return std::hypot(dx, dy);
}

int QuadNode::ChildOf(const QuadTreeBox& b) const
{
    // Answers -1 for a box with parts strictly on both sides of a split line. With the split at 5,
    // a box from 4 to 6 stays in the node, 5 to 8 goes right and 2 to 5 goes left. A box of no
    // width lying exactly on the line goes left.
    if (b.xmax > splitX_ && b.xmin < splitX_) return -1;
    if (b.xmin >= splitX_ && b.xmax > splitX_) {
        if (b.ymax > splitY_ && b.ymin < splitY_) return -1;
        return b.ymin >= splitY_ && b.ymax > splitY_ ? RightTop : RightBottom;
    }
    if (b.ymin < splitY_ && b.ymax > splitY_) return -1;
    return b.ymin < splitY_ ? LeftBottom : LeftTop;
}

void QuadNode::Build(std::vector<const QuadTreeBox*> items, int leafSize)
{
    // leafSize is at least 1 here, so a list that gets past this test is not empty and items[0]
    // below exists.
    if (static_cast<int>(items.size()) <= leafSize) {
        own_ = std::move(items);
        return;
    }
    double xlo = items[0]->xmin, xhi = items[0]->xmax, ylo = items[0]->ymin, yhi = items[0]->ymax;
    for (const QuadTreeBox* b : items) {
        xlo = std::min(xlo, b->xmin), xhi = std::max(xhi, b->xmax);
        ylo = std::min(ylo, b->ymin), yhi = std::max(yhi, b->ymax);
    }
    splitX_ = (xlo + xhi) / 2;
    splitY_ = (ylo + yhi) / 2;
    std::vector<const QuadTreeBox*> lists[ChildCount];
    for (const QuadTreeBox* b : items) {
        const int c = ChildOf(*b);
        if (c < 0) own_.push_back(b);
        else lists[c].push_back(b);
    }
    for (int c = 0; c < ChildCount; ++c) {
        // A single quadrant can receive everything, for example when all boxes are the same point,
        // and recursing would then never end. own_ is still empty at this moment, so the move
        // loses no box. Past this loop every child gets fewer boxes than its parent, which ends
        // the recursion.
        if (lists[c].size() == items.size()) {  // nothing would be split apart: keep them here
            own_ = std::move(lists[c]);
            return;
        }
    }
    for (int c = 0; c < ChildCount; ++c) {
        if (lists[c].empty()) continue;
        children_[c] = std::make_unique<QuadNode>();
        children_[c]->Build(std::move(lists[c]), leafSize);
    }
}

void QuadNode::Search(const double q[4], int result[], int* count, int max) const
{
    for (const QuadTreeBox* b : own_) {
        if (!(q[0] <= b->xmax && b->xmin <= q[2] && q[1] <= b->ymax && b->ymin <= q[3])) continue;
        if (*count < max) result[(*count)++] = b->payload;
        else libraryPrint("\nQuadTree: out of result space\n");
    }
    // Closed bounds: a child whose boxes may touch the split line is searched when the query
    // reaches the line.
    const bool left = q[0] <= splitX_, right = splitX_ <= q[2];
    // A query that reaches the split line on both sides sets both flags of that axis, so up to
    // four children are visited.
    const bool bottom = q[1] <= splitY_, top = splitY_ <= q[3];
    if (children_[LeftTop] && left && top) children_[LeftTop]->Search(q, result, count, max);
    if (children_[LeftBottom] && left && bottom) children_[LeftBottom]->Search(q, result, count, max);
    if (children_[RightBottom] && right && bottom) children_[RightBottom]->Search(q, result, count, max);
    if (children_[RightTop] && right && top) children_[RightTop]->Search(q, result, count, max);
}

double QuadNode::Nearest(double x, double y, double bound, BoundedHeap& heap) const
{
    for (const QuadTreeBox* b : own_) {
        const double d = boxDistance(*b, x, y);
        // A distance equal to the bound is still offered, so that the payload can decide the tie.
        if (d <= bound) bound = heap.Offer(b, d, bound);
    }
    auto reach = [&](int c, bool inX, bool inY) {
        if (children_[c] && inX && inY) bound = children_[c]->Nearest(x, y, bound, heap);
    };
    // Each call tests with the bound as already lowered by own_ and the children before it, so a
    // quadrant farther away than the k-th best box so far is skipped.
    reach(LeftTop, x - bound <= splitX_, splitY_ <= y + bound);
    reach(LeftBottom, x - bound <= splitX_, y - bound <= splitY_);
    reach(RightBottom, splitX_ <= x + bound, y - bound <= splitY_);
    reach(RightTop, splitX_ <= x + bound, splitY_ <= y + bound);
    return bound;
}

QuadTree::QuadTree() = default;

// Defined here and not in the header because destroying root_ needs the complete QuadNode type.
QuadTree::~QuadTree()
{
    Clear();
}

void QuadTree::Clear()
{
    root_.reset();
    boxes_.clear();
}

void QuadTree::Build(const QuadTreeBox* boxes, int n, int leafSize)
{
    Clear();
    if (n <= 0 || !boxes) return;
    // boxes_ must be filled completely before its addresses are taken and must not grow
    // afterwards, or the pointers in the nodes would dangle.
    boxes_.assign(boxes, boxes + n);
    std::vector<const QuadTreeBox*> items;
    items.reserve(boxes_.size());
    for (const QuadTreeBox& b : boxes_) items.push_back(&b);
    root_ = std::make_unique<QuadNode>();
    root_->Build(std::move(items), std::max(leafSize, 1));
}

void QuadTree::Search(const double q[4], int result[], int* count, int max) const
{
    *count = 0;
    if (root_) root_->Search(q, result, count, max);
}

void QuadTree::Nearest(double x, double y, double maxDist, int result[], int* count, int k) const
{
    *count = 0;
    // Written as a negated comparison so that a NaN maxDist also gives count 0.
    if (!root_ || k <= 0 || !(maxDist >= 0)) return;
    BoundedHeap heap(k);
    root_->Nearest(x, y, maxDist, heap);
    heap.TakeSorted(result, count);
}

void ChainSegmentIndex::Init(int n)
{
    tree_ = std::make_unique<QuadTree>();
    boxes_.assign(static_cast<size_t>(std::max(n, 0)), QuadTreeBox{});
    segments_.assign(boxes_.size(), nullptr);
}

void ChainSegmentIndex::Clear()
{
    tree_.reset();
    boxes_.clear();
    segments_.clear();
}

void ChainSegmentIndex::Build(const VertexNode* chain, int leafSize)
{
    const int n = chainCount(chain) - 1;
    // A null chain counts 0 nodes and a single node has no segment, so both leave here before
    // Init.
    if (n < 1) return;
    Init(n);
    int i = 0;
    for (const VertexNode* s = chain; s->next; s = s->next, ++i) {
        const VertexNode* e = s->next;
        QuadTreeBox& box = boxes_[static_cast<size_t>(i)];
        if (s->bulge == 0.0) box.SetSegment(s->x, s->y, e->x, e->y, i);
        else box.SetArc(s->x, s->y, e->x, e->y, s->bulge, i);
        // The index keeps pointers to the chain's own nodes, so the chain must outlive it.
        segments_[static_cast<size_t>(i)] = s;
    }
    tree_->Build(boxes_.data(), n, leafSize);
}

int* searchScratch(int n)
{
    // The buffer is shared by all callers on the thread: a later call may move it when it grows,
    // and a second user overwrites the first one's results.
    thread_local std::vector<int> room;
    if (room.size() < static_cast<size_t>(std::max(n, 1))) room.resize(static_cast<size_t>(std::max(n, 1)));
    return room.data();
}

int findChainCrossing(const VertexNode* a, const VertexNode* b, double out[3], const ChainSegmentIndex* indexOfB,
                      int skipZero)
{
    ChainSegmentIndex own;
    const VertexNode* walked = a;
    const ChainSegmentIndex* index = indexOfB;
    if (!index) {
        if (chainCount(a) < 2 || chainCount(b) < 2) return 0;
        const bool indexA = chainCount(a) >= chainCount(b);
        own.Build(indexA ? a : b, 100);
        walked = indexA ? b : a;
        index = &own;
    } else if (chainCount(a) < 2 || !index->Tree() || !index->Tree()->IsBuilt()) {
        // With an index supplied, b itself is not read; the segments come from the index alone.
        return 0;
    }
    // One slot per indexed segment is enough, because no box is reported twice, so the search
    // below cannot run out of room.
    int* hits = searchScratch(index->Count());
    for (const VertexNode* s = walked; s->next; s = s->next) {
        const VertexNode* e = s->next;
        QuadTreeBox box;
        box.SetSegment(s->x, s->y, e->x, e->y, 0);
        const double q[4] = {box.xmin, box.ymin, box.xmax, box.ymax};
        int count = 0;
        index->Tree()->Search(q, hits, &count, index->Count());
        const double S[3] = {s->x, s->y, s->z}, E[3] = {e->x, e->y, e->z};
        double best = 3.4028234663852886e+38, kept[3] = {0, 0, 0};
        bool have = false;
        for (int h = 0; h < count; ++h) {
            const VertexNode* t = index->Segment(hits[h]);
            const double T[3] = {t->x, t->y, t->z}, U[3] = {t->next->x, t->next->y, t->next->z};
            double x1[3], x2[3];
            if (segIntersect(T, U, S, E, x1, x2, kTol) < 1) continue;
            const double d = dist2dSq(S, x1);
            if (skipZero && d == 0.0) continue;
            // Hits arrive in tree order, so the one nearest to S has to be picked by squared
            // distance.
            if (d < best) best = d, have = true, kept[0] = x1[0], kept[1] = x1[1];
        }
        // The first walked segment with an accepted crossing ends the search, even if a later
        // segment also crosses.
        if (!have) continue;
        out[0] = kept[0], out[1] = kept[1];
        // x and y are stored first because out is itself the point handed to chainZAtPoint. The
        // elevation comes from a even when b was the chain walked.
        out[2] = chainZAtPoint(a, out);
        return 1;
    }
    return 0;
}
