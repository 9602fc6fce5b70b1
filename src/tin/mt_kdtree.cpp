// MtKdTree: insertion, coincidence search, rebuild and leaf order.
#include "tin/mt_kdtree.h"
#include "tin/mt_list_long_ex.h"
#include "tin/mt_topo.h"
#include "tin/tin_diagnostics.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

constexpr double kSideTol = 1e-6;
constexpr double kReportedVertical = 0.0001;
constexpr int kMaxAxes = 3;  // coordinates kept in the leaves

bool goesLeft(const MtKdTree::Node* node, MtTopoObject* element)
{
    return element->GetCoord(node->axis) - node->split < kSideTol;
}

}  // namespace

MtKdTree::MtKdTree(int axisCount, int bucket)
    : MtList(3), axes(static_cast<int16_t>(axisCount)), bucketSize(bucket), root(nullptr)
{
    root = NewLeaf();
}

MtKdTree::~MtKdTree() { FreeNodes(root); }

MtKdTree::Node* MtKdTree::NewLeaf()
{
    Node* leaf = new Node;
    leaf->bucketCapacity = bucketSize;
    return leaf;
}

void MtKdTree::FreeNodes(Node* node)
{
    std::vector<Node*> pending;
    if (node != nullptr) pending.push_back(node);
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n->left != nullptr) pending.push_back(n->left);
        if (n->right != nullptr) pending.push_back(n->right);
        DropBucket(n);
        delete n;
    }
}

void MtKdTree::ClearTree()
{
    FreeNodes(root);
    sharedBlock.reset();
    root = NewLeaf();
}

int MtKdTree::KeptAxes() const { return std::min<int>(Dimensions(), kMaxAxes); }

// Per block: the coordinates first (a run of the block's entries per kept axis), then the entries.
std::size_t MtKdTree::SlotBytes(int entries) const
{
    const std::size_t bytes = std::size_t(entries) * (sizeof(double) * std::size_t(KeptAxes()) + sizeof(MtTopoObject*));
    return (bytes + alignof(double) - 1) / alignof(double) * alignof(double);
}

// The leaf's storage for room entries at block (SlotBytes(room) bytes).
void MtKdTree::PlaceBucket(Node* leaf, unsigned char* block, int room) const
{
    leaf->coords = reinterpret_cast<double*>(block);
    leaf->bucket = reinterpret_cast<MtTopoObject**>(block + sizeof(double) * std::size_t(KeptAxes()) * std::size_t(room));
    leaf->slots = room;
}

// The leaf's storage for n entries taken from the shared block at *shared, which moves past it.
void MtKdTree::CarveBucket(Node* leaf, int n, unsigned char** shared) const
{
    PlaceBucket(leaf, *shared, n);
    *shared += SlotBytes(n);
}

// Moves the leaf's entries and coordinates into a block of its own with room for room entries.
void MtKdTree::GiveOwnBucket(Node* leaf, int room)
{
    Node grown;
    PlaceBucket(&grown, new unsigned char[SlotBytes(room)], room);
    const int used = std::min(leaf->bucketCount, leaf->slots);
    if (used > 0) {
        std::copy_n(leaf->bucket, used, grown.bucket);
        for (int axis = 0; axis < KeptAxes(); ++axis)
            std::copy_n(leaf->coords + std::size_t(axis) * std::size_t(leaf->slots), used,
                        grown.coords + std::size_t(axis) * std::size_t(room));
    }
    DropBucket(leaf);
    PlaceBucket(leaf, reinterpret_cast<unsigned char*>(grown.coords), room);
    leaf->ownsBucket = true;
}

void MtKdTree::DropBucket(Node* leaf)
{
    if (leaf->ownsBucket) delete[] reinterpret_cast<unsigned char*>(leaf->coords);
    leaf->bucket = nullptr;
    leaf->coords = nullptr;
    leaf->slots = 0;
    leaf->ownsBucket = false;
}

unsigned char* MtKdTree::NewSharedBlock(std::size_t bytes)
{
    sharedBlock.reset(bytes > 0 ? new unsigned char[bytes] : nullptr);
    return sharedBlock.get();
}

int MtKdTree::SizeOf() { return sizeof(MtKdTree); }

// The tree counts as 40 bytes per node and 4 per entry of capacity of each leaf with a bucket.
int MtKdTree::MemoryUsage()
{
    int bytes = MtList::MemoryUsage();
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        bytes += 40;
        if (n->leaf && n->bucket != nullptr) bytes += 4 * n->bucketCapacity;
        if (n->left != nullptr) pending.push_back(n->left);
        if (n->right != nullptr) pending.push_back(n->right);
    }
    return bytes;
}

MtKdTree::Node* MtKdTree::FindLeaf(Node* node, MtTopoObject* element)
{
    if (node == nullptr || element == nullptr) return nullptr;
    if (node->leaf) return node;
    double at[kMaxAxes];
    const int known = std::min<int>(axes, kMaxAxes);
    for (int axis = 0; axis < known; ++axis) at[axis] = element->GetCoord(axis);
    while (!node->leaf) {
        const double c = node->axis < known ? at[node->axis] : element->GetCoord(node->axis);
        node = c - node->split < kSideTol ? node->left : node->right;
    }
    return node;
}

double MtKdTree::DistanceSquaredWithin(MtTopoObject* a, MtTopoObject* b, double limit)
{
    if (a == nullptr || b == nullptr) return kTinNoValue;
    double sum = 0.0;
    for (int axis = 0; axis < Dimensions(); ++axis) {
        double d = a->GetCoord(axis) - b->GetCoord(axis);
        sum += d * d;
        if (sum > limit) break;
    }
    return sum;
}

double MtKdTree::DistanceSquared(int h1, int h2)
{
    auto* a = static_cast<MtTopoObject*>(Get(h1));
    auto* b = static_cast<MtTopoObject*>(Get(h2));
    if (a == nullptr || b == nullptr) return kTinNoValue;
    return a->DistanceSquared(b, Dimensions());
}

void MtKdTree::ReportVerticalEdge(double x, double y, double d)
{
    if (diagnostics != nullptr) {
        auto* record = new MtDiagnosticRecord;
        record->type = "vert_edge";
        record->values = {{"point1[0]", x}, {"point1[1]", y}, {"delta_elev", d}};
        diagnostics->AddRecord(record);
        return;
    }
    if (d > kReportedVertical) tinPrintf("Found and eliminated a vertical edge of length %.6f at (%.5f,%.5f)\n", d, x, y);
}

int MtKdTree::FindWithinAt(Node* node, MtTopoObject* element, double tolerance, Node** leafOut)
{
    double limit = tolerance * tolerance;
    double quarter = limit / 4.0;
    double bestDistance = limit;
    int best = 0;
    Node* leaf = FindLeaf(node, element);
    if (leafOut != nullptr) *leafOut = leaf;
    if (leaf == nullptr) return 0;
    int dims = Dimensions();
    double at[kMaxAxes];
    for (int axis = 0; axis < dims && axis < kMaxAxes; ++axis) at[axis] = element->GetCoord(axis);
    // Stored entries have ids: a probe without one (id 0) need not read them.
    bool probe = element->id == 0;
    const std::size_t stride = std::size_t(leaf->slots);
    for (int i = 0; i < leaf->bucketCount; ++i) {
        // The coordinates first, axis by axis: most entries are far on the first.
        double d = 0.0;
        if (dims <= kMaxAxes)
            for (int axis = 0; axis < dims && d <= bestDistance; ++axis) {
                const double delta = at[axis] - leaf->coords[axis * stride + std::size_t(i)];
                d += delta * delta;
            }
        if (d > bestDistance) continue;
        MtTopoObject* entry = leaf->bucket[i];
        if (entry == nullptr || (!probe && entry->id == element->id)) continue;
        if (dims > kMaxAxes) d = DistanceSquaredWithin(element, entry, bestDistance);
        if (d < bestDistance) {
            bestDistance = d;
            best = entry->id;
            if (d < quarter) break;
        }
    }
    if (best == 0) return 0;
    if (!twoD && bestDistance == 0.0) return best;
    auto* found = static_cast<MtTopoObject*>(Get(best));
    if (found == nullptr) return 0;
    bool planMatched = true;
    for (int axis = 0; axis < axes; ++axis) {
        double d = std::fabs(element->GetCoord(axis) - found->GetCoord(axis));
        if (twoD && axis == 2) {
            if (planMatched && !suppressVertical && d > tolerance) ReportVerticalEdge(element->GetCoord(0), element->GetCoord(1), d);
            continue;
        }
        if (d > tolerance) {
            planMatched = false;
            break;
        }
    }
    if (!planMatched || std::sqrt(bestDistance) > tolerance) return 0;
    return best;
}

bool MtKdTree::ChooseSplit(Node* node, MtTopoObject* element, int* axisOut, double* splitOut)
{
    int dims = Dimensions();
    std::vector<double> lo(dims), hi(dims), sum(dims, 0.0);
    int included = 0;
    auto include = [&](MtTopoObject* e) {
        for (int axis = 0; axis < dims; ++axis) {
            double c = e->GetCoord(axis);
            if (included == 0) lo[axis] = hi[axis] = c;
            lo[axis] = std::min(lo[axis], c);
            hi[axis] = std::max(hi[axis], c);
            sum[axis] += c;
        }
        ++included;
    };
    for (int i = 0; i < node->bucketCount; ++i)
        if (node->bucket[i] != nullptr) include(node->bucket[i]);
    include(element);

    int axis = 0;
    double split = 0.0;
    double widest = 0.0;
    for (int a = 0; a < dims; ++a)
        if (hi[a] - lo[a] > widest) {
            widest = hi[a] - lo[a];
            axis = a;
            split = sum[a] / included;
        }
    // A split that separates nothing would recurse without end on coincident coordinates.
    Node probe;
    probe.axis = static_cast<int8_t>(axis);
    probe.split = split;
    int left = goesLeft(&probe, element) ? 1 : 0;
    for (int i = 0; i < node->bucketCount; ++i)
        if (node->bucket[i] != nullptr && goesLeft(&probe, node->bucket[i])) ++left;
    if (left == 0 || left == included) return false;
    *axisOut = axis;
    *splitOut = split;
    return true;
}

void MtKdTree::StoreCoords(Node* leaf, int slot, MtTopoObject* element)
{
    const std::size_t stride = std::size_t(leaf->slots);
    for (int axis = 0; axis < KeptAxes(); ++axis) leaf->coords[axis * stride + std::size_t(slot)] = element->GetCoord(axis);
}

// The first null entry, else the end; a bucket without room there gets its whole capacity.
void MtKdTree::PutInBucket(Node* leaf, MtTopoObject* element)
{
    int slot = leaf->bucketCount;
    for (int i = 0; i < leaf->bucketCount; ++i)
        if (leaf->bucket[i] == nullptr) {
            slot = i;
            break;
        }
    if (slot >= leaf->slots) GiveOwnBucket(leaf, std::max(leaf->bucketCapacity, slot + 1));
    leaf->bucket[slot] = element;
    StoreCoords(leaf, slot, element);
    if (slot == leaf->bucketCount) ++leaf->bucketCount;
}

void MtKdTree::InsertIntoNode(Node* node, MtTopoObject* element)
{
    if (!fixedBucket) {
        long long cube = static_cast<long long>(bucketSize) * bucketSize * bucketSize;
        if (cube < count) bucketSize = static_cast<int32_t>(bucketSize * 1.2);
    }
    if (element == nullptr || node == nullptr) return;
    if (node->bucketCount < node->bucketCapacity) {
        PutInBucket(node, element);
        ++node->size;
        return;
    }
    int axis;
    double split;
    if (!ChooseSplit(node, element, &axis, &split)) {
        node->bucketCapacity += std::max(bucketSize, 1);
        PutInBucket(node, element);
        ++node->size;
        return;
    }
    std::vector<MtTopoObject*> entries(node->bucket, node->bucket + node->bucketCount);
    DropBucket(node);
    int used = node->bucketCount;
    node->bucketCount = 0;
    node->axis = static_cast<int8_t>(axis);
    node->split = split;
    Branch(node);
    for (int i = 0; i < used; ++i)
        if (entries[i] != nullptr) InsertIntoNode(goesLeft(node, entries[i]) ? node->left : node->right, entries[i]);
    InsertIntoNode(goesLeft(node, element) ? node->left : node->right, element);
    node->size = node->left->size + node->right->size;
    node->height = 1 + std::max(node->left->height, node->right->height);
}

// Stores element in leaf, then counts it on the way up; the highest subtree that became too deep
// for its size is built anew.
void MtKdTree::InsertIntoLeaf(Node* leaf, MtTopoObject* element)
{
    if (leaf == nullptr || element == nullptr) return;
    InsertIntoNode(leaf, element);
    Node* tooDeep = nullptr;
    for (Node *child = leaf, *n = leaf->parent; n != nullptr; child = n, n = n->parent) {
        n->size += 1;
        n->height = std::max(n->height, child->height + 1);  // heights only grow here
        const int leaves = n->size / std::max(bucketSize, 1) + 1;
        int needed = 1;
        while ((1 << (needed - 1)) < leaves && needed < 31) ++needed;
        if (n->height > 2 * needed + 4) tooDeep = n;
    }
    if (tooDeep != nullptr) Rebalance(tooDeep);
}

void MtKdTree::Rebalance(Node* node)
{
    std::vector<Placed> entries;
    entries.reserve(static_cast<size_t>(node->size));
    const int dims = std::min<int>(Dimensions(), kMaxAxes);
    CollectPlaced(node, &entries);
    FreeNodes(node->left);
    FreeNodes(node->right);
    node->left = node->right = nullptr;
    node->leaf = true;
    node->bucketCapacity = bucketSize;
    node->bucketCount = 0;
    BuildBalanced(node, entries.data(), entries.data() + entries.size(), dims);
    for (Node* n = node->parent; n != nullptr; n = n->parent)
        n->height = 1 + std::max(n->left->height, n->right->height);
}

// Makes node (an empty leaf) the balanced tree of [first, last): the widest axis, split at the
// median, until a part fits a bucket; a part that cannot be split stays one leaf.
void MtKdTree::BuildBalanced(Node* node, Placed* first, Placed* last, int dims)
{
    std::vector<LeafRange> leaves;
    SplitBalanced(node, first, last, dims, &leaves);
    for (const LeafRange& r : leaves) FillLeaf(r.leaf, r.first, r.last, nullptr);
}

// The splits of BuildBalanced; the leaves and their parts are listed left to right, unfilled.
void MtKdTree::SplitBalanced(Node* node, Placed* first, Placed* last, int dims, std::vector<LeafRange>* leaves)
{
    const int n = static_cast<int>(last - first);
    node->size = n;
    node->height = 1;
    int axis = -1;
    if (n > bucketSize) {
        double lo[kMaxAxes], hi[kMaxAxes];
        for (int a = 0; a < dims; ++a) lo[a] = hi[a] = first->at[a];
        for (Placed* e = first; e != last; ++e)
            for (int a = 0; a < dims; ++a) lo[a] = std::min(lo[a], e->at[a]), hi[a] = std::max(hi[a], e->at[a]);
        double widest = 0.0;
        for (int a = 0; a < dims; ++a)
            if (hi[a] - lo[a] > widest) widest = hi[a] - lo[a], axis = a;
    }
    Placed* middle = first;
    if (axis >= 0) {
        Placed* median = first + n / 2;
        std::nth_element(first, median, last, [axis](const Placed& a, const Placed& b) { return a.at[axis] < b.at[axis]; });
        node->axis = static_cast<int8_t>(axis);
        node->split = median->at[axis];
        auto left = [node, axis](const Placed& e) { return e.at[axis] - node->split < kSideTol; };
        middle = std::partition(first, last, left);
        if (middle == last) {  // the median's side holds all: split below it
            node->split -= 2 * kSideTol;
            middle = std::partition(first, last, left);
        }
    }
    if (axis < 0 || middle == first || middle == last) {
        leaves->push_back({node, first, last});
        return;
    }
    Branch(node);
    SplitBalanced(node->left, first, middle, dims, leaves);
    SplitBalanced(node->right, middle, last, dims, leaves);
    node->height = 1 + std::max(node->left->height, node->right->height);
}

// Turns the leaf node into a branch with two empty leaves.
void MtKdTree::Branch(Node* node)
{
    node->leaf = false;
    node->left = NewLeaf();
    node->right = NewLeaf();
    node->left->parent = node->right->parent = node;
}

namespace {

// Keys in the order of arrival: stored forwards (step 1) or backwards (step -1, at the last).
struct KeyRun {
    const MtKdTree::PlanKey* at;
    std::ptrdiff_t step;
    MtKdTree::PlanKey operator()(std::ptrdiff_t i) const { return at[i * step]; }
};

// The batch's own positions as keys.
struct InputRun {
    const double* xyz;
    MtKdTree::PlanKey operator()(std::ptrdiff_t i) const
    {
        return {{xyz[3 * i], xyz[3 * i + 1]}, static_cast<int32_t>(i)};
    }
};

enum class Write { both, leftOnly, rightOnly };

// The search of FindWithinAt over the candidates, taken in the order given: the nearest closer
// than limit (a squared distance), the first closer than half of it ending the search; -1 none.
// distance(c, best) may stop summing once past best.
template <class Distance>
int32_t nearestCandidate(const std::vector<int32_t>& candidates, double limit, Distance distance)
{
    const double quarter = limit / 4.0;
    double best = limit;
    int32_t found = -1;
    for (int32_t c : candidates) {
        const double d = distance(c, best);
        if (d < best) {
            best = d;
            found = c;
            if (d < quarter) break;
        }
    }
    return found;
}

constexpr std::ptrdiff_t kWholeSelect = 2048;  // at most this many values are selected from directly
constexpr int32_t kAhead = 16;                  // positions fetched ahead of their records

}  // namespace

// The bulk intake into an empty tree in plan. The keys move between two buffers: a node's
// keys are divided into the other buffer at the same place, the left side from its start
// forwards, the right side from its end backwards, so that both stay in the order of arrival.
// A leaf's coincidences are settled as soon as it is made.
struct MtKdTree::FreshBuild {
    MtKdTree& tree;
    const double* xyz;
    double tolerance;
    int* match;                               // per position: -1 kept, else the earlier position it coincides with
    // The keys' two buffers; once the splits are made, the first becomes the leaves' storage
    // and the second holds the new elements by position.
    std::size_t keyBytes;
    std::unique_ptr<unsigned char[]> keyStore[2];
    PlanKey* keys[2];
    std::unique_ptr<double[]> values;         // the selection's band
    std::vector<double> sample;
    std::vector<int32_t> counts;
    std::unique_ptr<int32_t[]> order;         // the leaves' positions in arrival order; ~i: not kept
    int32_t used = 0;
    struct Leaf {
        Node* node;
        int32_t begin, end;
        int32_t kept;                         // positions not coinciding with an earlier one
    };
    std::vector<Leaf> leaves;
    struct Report {
        int32_t order;
        double d;
    };
    std::vector<Report> reports;
    // One leaf's search.
    struct ByX {
        double x;
        int32_t j;
    };
    std::vector<ByX> byX;
    std::vector<double> lx, ly;
    std::vector<int32_t> rank, candidates;
    std::vector<uint8_t> kept;

    FreshBuild(MtKdTree& t, const double* at, int n, double tol, int* handles)
        : tree(t), xyz(at), tolerance(tol), match(handles), keyBytes(sizeof(PlanKey) * std::size_t(n)),
          values(new double[std::size_t(n)]), order(new int32_t[std::size_t(n)])
    {
        for (int b = 0; b < 2; ++b) {  // only the parts in use are ever touched
            keyStore[b].reset(new unsigned char[keyBytes]);
            keys[b] = reinterpret_cast<PlanKey*>(keyStore[b].get());
        }
    }

    template <class Run>
    double RankValue(const Run& run, std::ptrdiff_t m, int axis, std::ptrdiff_t k, double lo, double hi);
    template <Write W, class Run>
    std::ptrdiff_t Divide(const Run& run, std::ptrdiff_t m, int axis, double split, PlanKey* to);
    template <class Run>
    void Split(Node* node, const Run& run, std::ptrdiff_t m, const double lo[2], const double hi[2], PlanKey* home,
               PlanKey* spare);
    template <class Run>
    void MakeLeaf(Node* node, const Run& run, std::ptrdiff_t m);
};

namespace {

// The value of rank k among v[0, m), whose least and greatest are lo and hi (v is reordered).
// Buckets of equal width over [lo, hi] keep the order of the values, so rank k lies in the
// bucket where the counts below it reach past k: its values move to the front, a few times
// over, before a selection among the remaining ones.
double selectRank(double* v, std::ptrdiff_t m, std::ptrdiff_t k, double lo, double hi, std::vector<int32_t>* counts)
{
    for (int round = 0; round < 4 && m > 32 && lo < hi; ++round) {
        const auto buckets = static_cast<std::ptrdiff_t>(std::clamp<std::ptrdiff_t>(m / 4, 16, 4096));
        const double scale = double(buckets) / (hi - lo);
        if (!(scale > 0.0 && scale < HUGE_VAL)) break;
        auto bucketOf = [lo, scale, buckets](double x) {
            return std::min<std::ptrdiff_t>(buckets - 1, static_cast<std::ptrdiff_t>((x - lo) * scale));
        };
        counts->assign(std::size_t(buckets), 0);
        int32_t* count = counts->data();
        for (std::ptrdiff_t i = 0; i < m; ++i) ++count[bucketOf(v[i])];
        std::ptrdiff_t b = 0, under = 0;
        while (under + count[b] <= k) under += count[b++];
        std::ptrdiff_t inside = 0;
        for (std::ptrdiff_t i = 0; i < m; ++i) {
            const double x = v[i];
            v[inside] = x;
            inside += bucketOf(x) == b;
        }
        m = inside;
        k -= under;
        lo = HUGE_VAL;
        hi = -HUGE_VAL;
        for (std::ptrdiff_t i = 0; i < m; ++i) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
    }
    if (lo == hi) return lo;
    std::nth_element(v, v + k, v + m);
    return v[k];
}

}  // namespace

// The value of rank k on axis, whose bounds are lo and hi. Over many keys a sample bounds a band
// that holds rank k, and only the band's values are selected from (all of them when the sample
// missed).
template <class Run>
double MtKdTree::FreshBuild::RankValue(const Run& run, std::ptrdiff_t m, int axis, std::ptrdiff_t k, double lo,
                                       double hi)
{
    double below = -HUGE_VAL, above = HUGE_VAL;
    if (m > kWholeSelect) {
        const std::ptrdiff_t s = std::min<std::ptrdiff_t>(4096, m / 16), stride = m / s;
        sample.resize(std::size_t(s));
        for (std::ptrdiff_t j = 0; j < s; ++j) {
            const std::uint32_t mixed = static_cast<std::uint32_t>(j) * 2654435761u;
            sample[std::size_t(j)] = run(j * stride + std::ptrdiff_t((mixed >> 8) % std::uint32_t(stride))).at[axis];
        }
        const double r = double(k) * double(s) / double(m), margin = 2.5 * std::sqrt(double(s)) + 2;
        const auto low = static_cast<std::ptrdiff_t>(std::floor(r - margin));
        const auto high = static_cast<std::ptrdiff_t>(std::ceil(r + margin));
        auto from = sample.begin();
        if (low >= 0) {
            std::nth_element(from, from + low, sample.end());
            below = sample[std::size_t(low)];
            from += low + 1;
        }
        if (high < s) {
            std::nth_element(from, sample.begin() + high, sample.end());
            above = sample[std::size_t(high)];
        }
    }
    double* band = values.get();
    for (;;) {
        std::ptrdiff_t under = 0, inside = 0;
        for (std::ptrdiff_t i = 0; i < m; ++i) {
            const double v = run(i).at[axis];
            under += v < below;
            band[inside] = v;
            inside += (v >= below) & (v <= above);
        }
        if (under <= k && k < under + inside)
            return selectRank(band, inside, k - under, std::max(lo, below), std::min(hi, above), &counts);
        below = -HUGE_VAL;
        above = HUGE_VAL;
    }
}

namespace {

// Divides the keys by the side rule into to and returns the left side's size. Without branches:
// the sides come in no order.
template <Write W, int Axis, class Run>
std::ptrdiff_t divideKeys(const Run& run, std::ptrdiff_t m, double split, MtKdTree::PlanKey* to)
{
    MtKdTree::PlanKey* left = to;
    MtKdTree::PlanKey* right = W == Write::both ? to + m - 1 : to;  // the next slot of each side
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        const MtKdTree::PlanKey e = run(i);
        const std::ptrdiff_t r = !(e.at[Axis] - split < kSideTol);
        if constexpr (W == Write::both) {
            left[(right - left) * r] = e;
            left += 1 - r;
            right -= r;
        } else {
            *left = e;
            left += W == Write::leftOnly ? 1 - r : r;
        }
    }
    if constexpr (W == Write::rightOnly) return m - (left - to);
    return left - to;
}

// The bounds of keys [first, last).
void boundsOf(const MtKdTree::PlanKey* first, const MtKdTree::PlanKey* last, double lo[2], double hi[2])
{
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (const MtKdTree::PlanKey* e = first; e != last; ++e) {
        x0 = std::min(x0, e->at[0]);
        x1 = std::max(x1, e->at[0]);
        y0 = std::min(y0, e->at[1]);
        y1 = std::max(y1, e->at[1]);
    }
    lo[0] = x0, lo[1] = y0, hi[0] = x1, hi[1] = y1;
}

}  // namespace

template <Write W, class Run>
std::ptrdiff_t MtKdTree::FreshBuild::Divide(const Run& run, std::ptrdiff_t m, int axis, double split, PlanKey* to)
{
    return axis == 0 ? divideKeys<W, 0>(run, m, split, to) : divideKeys<W, 1>(run, m, split, to);
}

// The median splits of SplitBalanced over the keys of run (bounds lo, hi), which lie in home
// (unless run is the input); spare is the other buffer at the same place.
template <class Run>
void MtKdTree::FreshBuild::Split(Node* node, const Run& run, std::ptrdiff_t m, const double lo[2], const double hi[2],
                                 PlanKey* home, PlanKey* spare)
{
    node->size = static_cast<int32_t>(m);
    node->height = 1;
    int axis = -1;
    if (m > tree.bucketSize) {
        double widest = 0.0;
        for (int a = 0; a < 2; ++a)
            if (hi[a] - lo[a] > widest) widest = hi[a] - lo[a], axis = a;
    }
    if (axis < 0) {
        MakeLeaf(node, run, m);
        return;
    }
    double split = RankValue(run, m, axis, m / 2, lo[axis], hi[axis]);
    node->axis = static_cast<int8_t>(axis);
    node->split = split;
    // The input is divided twice: its left side first, its right side once the left subtree
    // no longer needs the buffer.
    constexpr bool input = std::is_same_v<Run, InputRun>;
    auto divide = [&] {
        if constexpr (input) return Divide<Write::leftOnly>(run, m, axis, split, home);
        else return Divide<Write::both>(run, m, axis, split, spare);
    };
    std::ptrdiff_t left = divide();
    if (left == m) {  // the median's side holds all: split below it
        split -= 2 * kSideTol;
        node->split = split;
        left = divide();
    }
    if (left == 0 || left == m) {
        MakeLeaf(node, run, m);
        return;
    }
    tree.Branch(node);
    double childLo[2], childHi[2];
    if constexpr (input) {
        boundsOf(home, home + left, childLo, childHi);
        Split(node->left, KeyRun{home, 1}, left, childLo, childHi, home, spare);
        Divide<Write::rightOnly>(run, m, axis, split, home);
        boundsOf(home, home + (m - left), childLo, childHi);
        Split(node->right, KeyRun{home, 1}, m - left, childLo, childHi, home, spare);
    } else {
        boundsOf(spare, spare + left, childLo, childHi);
        Split(node->left, KeyRun{spare, 1}, left, childLo, childHi, spare, home);
        boundsOf(spare + left, spare + m, childLo, childHi);
        Split(node->right, KeyRun{spare + m - 1, -1}, m - left, childLo, childHi, spare + left, home + left);
    }
    node->height = 1 + std::max(node->left->height, node->right->height);
}

// Lists the leaf's positions in arrival order and settles their coincidences with the rule of
// FindWithinAt: the nearest earlier kept position within the tolerance, the first within half
// of it ends the search. Only positions closer than the tolerance on x can be within it: they
// are the neighbours in the order by x.
template <class Run>
void MtKdTree::FreshBuild::MakeLeaf(Node* node, const Run& run, std::ptrdiff_t m)
{
    const int32_t begin = used;
    used += static_cast<int32_t>(m);
    leaves.push_back({node, begin, used, static_cast<int32_t>(m)});
    int32_t* ids = order.get() + begin;
    const std::size_t size = std::size_t(m);
    lx.resize(size);
    ly.resize(size);
    byX.resize(size);
    rank.resize(size);
    kept.assign(size, 0);
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const PlanKey e = run(j);
        ids[j] = e.order;
        lx[std::size_t(j)] = e.at[0];
        ly[std::size_t(j)] = e.at[1];
        byX[std::size_t(j)] = {e.at[0], static_cast<int32_t>(j)};
    }
    std::sort(byX.begin(), byX.end(), [](const ByX& a, const ByX& b) { return a.x < b.x; });
    bool near = false;
    for (std::size_t p = 1; p < size && !near; ++p) near = byX[p].x - byX[p - 1].x < tolerance;
    if (!near) {  // no two positions closer than the tolerance on x: all are kept
        for (std::ptrdiff_t j = 0; j < m; ++j) match[ids[j]] = -1;
        return;
    }
    for (std::size_t p = 0; p < size; ++p) rank[std::size_t(byX[p].j)] = static_cast<int32_t>(p);
    const double limit = tolerance * tolerance;
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const double x = lx[std::size_t(j)];
        const std::ptrdiff_t p = rank[std::size_t(j)];
        candidates.clear();
        for (std::ptrdiff_t q = p - 1; q >= 0 && x - byX[std::size_t(q)].x < tolerance; --q)
            if (kept[std::size_t(byX[std::size_t(q)].j)]) candidates.push_back(byX[std::size_t(q)].j);
        for (std::ptrdiff_t q = p + 1; q < m && byX[std::size_t(q)].x - x < tolerance; ++q)
            if (kept[std::size_t(byX[std::size_t(q)].j)]) candidates.push_back(byX[std::size_t(q)].j);
        match[ids[j]] = -1;
        if (candidates.empty()) {
            kept[std::size_t(j)] = 1;
            continue;
        }
        std::sort(candidates.begin(), candidates.end());
        const int32_t found = nearestCandidate(candidates, limit, [&](int32_t c, double best) {
            const double at[2] = {x - lx[std::size_t(c)], ly[std::size_t(j)] - ly[std::size_t(c)]};
            double d = 0.0;
            for (int axis = 0; axis < 2 && d <= best; ++axis) d += at[axis] * at[axis];
            return d;
        });
        if (found < 0) {
            kept[std::size_t(j)] = 1;
            continue;
        }
        if (tree.twoD) {
            const double dz = std::fabs(xyz[3 * std::size_t(ids[j]) + 2] - xyz[3 * std::size_t(ids[found]) + 2]);
            if (!tree.suppressVertical && dz > tolerance) reports.push_back({ids[j], dz});
        }
        match[ids[j]] = ids[found];
        ids[j] = ~ids[j];
        --leaves.back().kept;
    }
}

void MtKdTree::InsertFresh(const double* xyz, int n, double tolerance, int* handles,
                           const std::function<MtTopoObject*(const double xyz[3])>& make)
{
    ClearTree();
    FreshBuild build(*this, xyz, n, tolerance, handles);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], xyz[3 * i + a]), hi[a] = std::max(hi[a], xyz[3 * i + a]);
    build.Split(root, InputRun{xyz}, n, lo, hi, build.keys[0], build.keys[1]);
    build.values.reset();
    std::sort(build.reports.begin(), build.reports.end(),
              [](const FreshBuild::Report& a, const FreshBuild::Report& b) { return a.order < b.order; });

    // Handles in the order of arrival: the kept positions take the next ones, the others that
    // of the position they coincide with.
    const int base = count;
    int next = base;
    for (int i = 0; i < n; ++i) handles[i] = handles[i] < 0 ? ++next : handles[handles[i]];
    // The new elements are made leaf by leaf, so that neighbours in space lie near in memory,
    // and stored in the leaves at once. The key buffers are reused: their pages are in place.
    static_assert(sizeof(PlanKey) >= sizeof(MtTopoObject*));
    auto* elementOf = reinterpret_cast<MtTopoObject**>(build.keyStore[1].get());
    bool allMade = true;
    std::size_t room = 0;
    for (const FreshBuild::Leaf& leaf : build.leaves) room += SlotBytes(leaf.kept);
    unsigned char* storage = nullptr;
    if (room <= build.keyBytes) {
        sharedBlock = std::move(build.keyStore[0]);
        storage = sharedBlock.get();
    } else {
        build.keyStore[0].reset();
        storage = NewSharedBlock(room);
    }
    for (const FreshBuild::Leaf& leaf : build.leaves) {
        Node* node = leaf.node;
        const std::size_t slots = std::size_t(leaf.kept);
        if (slots > 0) CarveBucket(node, leaf.kept, &storage);
        int filled = 0;
        for (int32_t j = leaf.begin; j < leaf.end; ++j) {
            // The positions come in no order: the ones a little ahead are fetched meanwhile.
            if (j + kAhead < build.used) {
                const int32_t ahead = build.order[std::size_t(j + kAhead)];
                const int32_t a = ahead < 0 ? ~ahead : ahead;
                __builtin_prefetch(xyz + 3 * std::size_t(a));
                __builtin_prefetch(handles + a);
            }
            const int32_t i = build.order[std::size_t(j)];
            if (i < 0) continue;
            const double* at = xyz + 3 * std::size_t(i);
            MtTopoObject* element = make(at);
            elementOf[std::size_t(i)] = element;
            if (element == nullptr) {
                allMade = false;
                continue;
            }
            if (element->id == 0) element->id = handles[i];
            node->bucket[filled] = element;
            node->coords[filled] = at[0];
            node->coords[slots + std::size_t(filled)] = at[1];
            ++filled;
        }
        node->size = node->bucketCount = filled;
        node->bucketCapacity = std::max(bucketSize, filled);
    }
    // Out of memory: the handles close up behind a position without an element.
    std::vector<int32_t> finalOf;
    if (!allMade) finalOf.reserve(std::size_t(next - base));
    int keptSoFar = 0, h = base;
    std::size_t nextReport = 0;
    for (int i = 0; i < n; ++i) {
        while (nextReport < build.reports.size() && build.reports[nextReport].order == i) {
            ReportVerticalEdge(xyz[3 * i], xyz[3 * i + 1], build.reports[nextReport].d);
            ++nextReport;
        }
        const int given = handles[i];
        if (given == base + keptSoFar + 1) {
            ++keptSoFar;
            MtTopoObject* element = elementOf[std::size_t(i)];
            if (allMade) {
                Append(element);
                continue;
            }
            if (element != nullptr) {
                element->id = ++h;
                Append(element);
            }
            handles[i] = element != nullptr ? h : 0;
            finalOf.push_back(handles[i]);
        } else if (!allMade) {
            handles[i] = finalOf[std::size_t(given - base - 1)];
        }
    }
    RecountSizes(root);
}

// Stores the elements of [first, last) in leaf, in that order (null elements are left out).
void MtKdTree::FillLeaf(Node* leaf, const Placed* first, const Placed* last, unsigned char** shared)
{
    int n = 0;
    for (const Placed* e = first; e != last; ++e) n += e->element != nullptr;
    leaf->size = n;
    leaf->bucketCount = 0;
    leaf->bucketCapacity = std::max(bucketSize, n);
    DropBucket(leaf);
    const int kept = KeptAxes();
    if (shared == nullptr) GiveOwnBucket(leaf, leaf->bucketCapacity);
    else if (n > 0) CarveBucket(leaf, n, shared);
    const std::size_t stride = std::size_t(leaf->slots);
    for (const Placed* e = first; e != last; ++e) {
        if (e->element == nullptr) continue;
        const std::size_t slot = std::size_t(leaf->bucketCount++);
        leaf->bucket[slot] = e->element;
        for (int a = 0; a < kept; ++a) leaf->coords[std::size_t(a) * stride + slot] = e->at[a];
    }
}

// The stored elements below node with their indexed coordinates, leaves left to right.
void MtKdTree::CollectPlaced(Node* node, std::vector<Placed>* out)
{
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n->leaf) {
            for (int i = 0; i < n->bucketCount; ++i)
                if (MtTopoObject* e = n->bucket[i]) {
                    Placed p{e, {0, 0, 0}};
                    const int kept = KeptAxes();
                    for (int axis = 0; axis < std::min<int>(axes, kMaxAxes); ++axis)
                        p.at[axis] = axis < kept ? n->coords[std::size_t(axis) * std::size_t(n->slots) + std::size_t(i)]
                                                 : e->GetCoord(axis);
                    out->push_back(p);
                }
        } else {
            pending.push_back(n->right);
            pending.push_back(n->left);
        }
    }
}

void MtKdTree::RecountSizes(Node* node)
{
    // Post-order without recursion: children before their parent.
    std::vector<Node*> order{node};
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!order[i]->leaf) {
            order.push_back(order[i]->left);
            order.push_back(order[i]->right);
        }
    for (std::size_t i = order.size(); i-- > 0;)
        if (!order[i]->leaf) order[i]->size = order[i]->left->size + order[i]->right->size;
}

void MtKdTree::InsertBulk(const double* xyz, int n, double tolerance, int* handles,
                          const std::function<MtTopoObject*(const double xyz[3])>& make)
{
    PerformPendingRebuild(tolerance);
    if (n <= 0) return;
    const int dims = Dimensions();
    // The stored elements first (they precede every new position), then the positions.
    // The bucket size that the elements' one by one insertion would have grown to.
    if (!fixedBucket) {
        const long long total = static_cast<long long>(count) + n;
        while (static_cast<long long>(bucketSize) * bucketSize * bucketSize < total) {
            const int grown = static_cast<int32_t>(bucketSize * 1.2);
            bucketSize = grown > bucketSize ? grown : bucketSize + 1;
        }
    }
    std::vector<Placed> placed;
    std::vector<LeafRange> leaves;
    CollectPlaced(root, &placed);
    if (placed.empty() && dims == 2) {
        InsertFresh(xyz, n, tolerance, handles, make);
        return;
    }
    placed.reserve(placed.size() + std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Placed p{nullptr, {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}};
        p.order = i;
        placed.push_back(p);
    }
    ClearTree();
    SplitBalanced(root, placed.data(), placed.data() + placed.size(), std::min(dims, kMaxAxes), &leaves);

    // Within each leaf, in the order of arrival: a position coincides with the nearest stored or
    // earlier kept entry (the first within half the tolerance ends the search), as FindWithinAt.
    struct Report {
        int32_t order;
        double d;
    };
    std::vector<Report> reports;
    const double limit = tolerance * tolerance;
    std::vector<int32_t> keptByX, candidates;
    for (const LeafRange& r : leaves) {
        std::stable_sort(r.first, r.last, [](const Placed& a, const Placed& b) {
            return (a.order < 0 ? -1 : a.order) < (b.order < 0 ? -1 : b.order);
        });
        // Only kept entries closer than the tolerance on x can be within it: they are kept
        // sorted by x and found by a binary search.
        const int k = static_cast<int>(r.last - r.first);
        auto xOf = [&r](int j) { return r.first[j].at[0]; };
        keptByX.clear();
        for (int j = 0; j < k && r.first[j].order < 0; ++j) keptByX.push_back(j);
        std::sort(keptByX.begin(), keptByX.end(), [&](int a, int b) { return xOf(a) < xOf(b); });
        for (int j = 0; j < k; ++j) {
            Placed* e = r.first + j;
            if (e->order < 0) continue;
            const double x = e->at[0];
            auto from = std::lower_bound(keptByX.begin(), keptByX.end(), x - 2 * tolerance,
                                         [&](int a, double v) { return xOf(a) < v; });
            candidates.clear();
            for (auto it = from; it != keptByX.end() && xOf(*it) - x < tolerance; ++it)
                if (std::fabs(xOf(*it) - x) < tolerance) candidates.push_back(*it);
            auto keep = [&] {
                keptByX.insert(std::upper_bound(keptByX.begin(), keptByX.end(), x,
                                                [&](double v, int a) { return v < xOf(a); }),
                               j);
            };
            if (candidates.empty()) {
                keep();
                continue;
            }
            std::sort(candidates.begin(), candidates.end());
            // The entries before this one, in bucket order.
            const int32_t nearest = nearestCandidate(candidates, limit, [&](int32_t c, double best) {
                const Placed* other = r.first + c;
                double d = 0.0;
                for (int axis = 0; axis < dims && d <= best; ++axis) {
                    const double delta = e->at[axis] - other->at[axis];
                    d += delta * delta;
                }
                return d;
            });
            if (nearest < 0) {
                keep();
                continue;
            }
            const Placed* found = r.first + nearest;
            if (twoD) {
                const double dz = std::fabs(e->at[2] - found->at[2]);
                if (!suppressVertical && dz > tolerance) reports.push_back({e->order, dz});
            }
            e->match = static_cast<int32_t>(found - placed.data());
        }
    }
    std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) { return a.order < b.order; });

    // Handles in the order of arrival: the kept positions take the next ones, the others that
    // of the entry they coincide with.
    std::vector<int32_t> handleOf(std::size_t(n), 0);
    for (const Placed& e : placed)
        if (e.order >= 0) handleOf[std::size_t(e.order)] = e.match;  // the match for now
    int next = count;
    for (int i = 0; i < n; ++i) {
        const int m = handleOf[std::size_t(i)];
        if (m < 0) {
            handleOf[std::size_t(i)] = ++next;
            continue;
        }
        const Placed& found = placed[std::size_t(m)];
        handleOf[std::size_t(i)] = found.order < 0 ? found.element->id : handleOf[std::size_t(found.order)];
    }
    // The new elements are made leaf by leaf, so that neighbours in space lie near in memory.
    std::vector<MtTopoObject*> elementOf(std::size_t(n), nullptr);
    bool allMade = true;
    for (Placed& e : placed) {
        if (e.order < 0 || e.match >= 0) continue;
        e.element = make(e.at);
        if (e.element == nullptr) {
            allMade = false;
            continue;
        }
        if (e.element->id == 0) e.element->id = handleOf[std::size_t(e.order)];
        elementOf[std::size_t(e.order)] = e.element;
    }
    // Out of memory: the handles close up behind a position without an element.
    if (!allMade) {
        std::vector<int32_t> matchOf(std::size_t(n), -1);
        for (const Placed& e : placed)
            if (e.order >= 0) matchOf[std::size_t(e.order)] = e.match;
        int h = count;
        for (int i = 0; i < n; ++i) {
            const int m = matchOf[std::size_t(i)];
            if (m < 0) {
                MtTopoObject* element = elementOf[std::size_t(i)];
                handleOf[std::size_t(i)] = element != nullptr ? ++h : 0;
                if (element != nullptr) element->id = h;
                continue;
            }
            const Placed& found = placed[std::size_t(m)];
            handleOf[std::size_t(i)] = found.order < 0 ? found.element->id : handleOf[std::size_t(found.order)];
        }
    }
    std::size_t nextReport = 0;
    for (int i = 0; i < n; ++i) {
        while (nextReport < reports.size() && reports[nextReport].order == i) {
            ReportVerticalEdge(xyz[3 * i], xyz[3 * i + 1], reports[nextReport].d);
            ++nextReport;
        }
        if (MtTopoObject* element = elementOf[std::size_t(i)]) Append(element);
        handles[i] = handleOf[std::size_t(i)];
    }
    std::size_t bytes = 0;
    for (const LeafRange& r : leaves) {
        int made = 0;
        for (const Placed* e = r.first; e != r.last; ++e) made += e->element != nullptr;
        bytes += SlotBytes(made);
    }
    unsigned char* storage = NewSharedBlock(bytes);
    for (const LeafRange& r : leaves) FillLeaf(r.leaf, r.first, r.last, &storage);
    RecountSizes(root);
}

int MtKdTree::InsertHandleAt(Node* node, int h, double tolerance, int insert)
{
    auto* element = static_cast<MtTopoObject*>(Get(h));
    if (element == nullptr) return 0;
    Node* leaf = nullptr;
    int found = FindWithinAt(node, element, tolerance, &leaf);
    if (found != 0) return found;
    if (insert) InsertIntoLeaf(leaf, element);
    return h;
}

void MtKdTree::PerformPendingRebuild(double tolerance)
{
    if (!rebuildPending) return;
    rebuildPending = 0;
    for (int h = 1; h <= count; ++h) InsertHandleAt(root, h, tolerance, 1);
}

int MtKdTree::InsertWithin(MtTopoObject* element, double tolerance)
{
    PerformPendingRebuild(tolerance);
    if (element == nullptr) return 0;
    int h = Append(element);
    int r = InsertHandleAt(root, h, tolerance, 1);
    if (r != h) {
        --count;  // the slot is overwritten by the next append
        return r;
    }
    if (element->id == 0) element->id = h;
    return h;
}

int MtKdTree::Insert(MtTopoObject* element) { return InsertWithin(element, 1e-6); }

int MtKdTree::InsertAtNode(MtTopoObject* element, double tolerance, Node* node)
{
    if (rebuildPending) {
        PerformPendingRebuild(tolerance);
        node = nullptr;  // the caller's leaf went with the old tree
    }
    if (element == nullptr) return 0;
    if (node == nullptr || !node->leaf) node = FindLeaf(root, element);
    int h = Append(element);
    InsertIntoLeaf(node, element);
    if (element->id == 0) element->id = h;
    return count;
}

int MtKdTree::FindWithin(MtTopoObject* element, double tolerance, Node** leafOut, int suppress)
{
    PerformPendingRebuild(tolerance);
    if (element == nullptr) return 0;
    int32_t saved = suppressVertical;
    if (suppress) suppressVertical = 1;
    int h = FindWithinAt(root, element, tolerance, leafOut);
    suppressVertical = saved;
    return h;
}

void MtKdTree::Rebuild(double tolerance, int deferred)
{
    ClearTree();
    rebuildPending = deferred;
    if (!deferred)
        for (int h = 1; h <= count; ++h) InsertHandleAt(root, h, tolerance, 1);
}

void MtKdTree::Remove(int h, int keep)
{
    auto* element = static_cast<MtTopoObject*>(Get(h));
    if (element == nullptr) return;
    auto clearIn = [h](Node* leaf) {
        for (int i = 0; leaf != nullptr && i < leaf->bucketCount; ++i)
            if (leaf->bucket[i] != nullptr && leaf->bucket[i]->id == h) {
                leaf->bucket[i] = nullptr;
                return true;
            }
        return false;
    };
    // An element moved since it was indexed is not in the leaf of its position: every leaf is
    // searched then, so that no bucket keeps a pointer to a released element.
    if (!clearIn(FindLeaf(root, element))) {
        std::vector<Node*> pending{root};
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            if (n->leaf) {
                if (clearIn(n)) break;
                continue;
            }
            pending.push_back(n->left);
            pending.push_back(n->right);
        }
    }
    MtList::Remove(h, keep);
}

void MtKdTree::CollectOrder(Node* node, MtListLongEx* list)
{
    std::vector<Node*> pending;
    if (node != nullptr) pending.push_back(node);
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n->leaf) {
            for (int i = 0; i < n->bucketCount; ++i)
                if (n->bucket[i] != nullptr) list->Append(n->bucket[i]->id);
            continue;
        }
        pending.push_back(n->right);
        pending.push_back(n->left);
    }
}

int MtKdTree::Depth()
{
    int deepest = 0;
    std::vector<std::pair<Node*, int>> pending{{root, 1}};
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (!n->leaf) {
            pending.push_back({n->left, depth + 1});
            pending.push_back({n->right, depth + 1});
        }
    }
    return deepest;
}
