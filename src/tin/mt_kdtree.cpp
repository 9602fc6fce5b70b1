// MtKdTree: insertion, coincidence search, rebuild and leaf order.
#include "tin/mt_kdtree.h"
#include "tin/mt_list_long_ex.h"
#include "tin/mt_topo.h"
#include "tin/tin_diagnostics.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
        delete n;
    }
}

int MtKdTree::SizeOf() { return sizeof(MtKdTree); }

int MtKdTree::MemoryUsage()
{
    int bytes = MtList::MemoryUsage();
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        bytes += sizeof(Node);
        if (n->leaf && !n->bucket.empty()) bytes += static_cast<int>(sizeof(MtTopoObject*)) * n->bucketCapacity;
        bytes += static_cast<int>(n->coords.capacity() * sizeof(double));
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

void MtKdTree::ReportVerticalEdge(MtTopoObject* element, double d)
{
    double x = element->GetCoord(0);
    double y = element->GetCoord(1);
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
    const std::size_t stride = std::size_t(leaf->bucketCapacity);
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
            if (planMatched && !suppressVertical && d > tolerance) ReportVerticalEdge(element, d);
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
    // One block per axis, bucketCapacity entries each; a grown bucket moves the blocks apart.
    const std::size_t stride = std::size_t(leaf->bucketCapacity);
    if (leaf->coords.size() < stride * axes) {
        const std::size_t old = leaf->coords.size() / std::max<int>(axes, 1);
        std::vector<double> grown(stride * axes, 0.0);
        for (int axis = 0; axis < axes; ++axis)
            std::copy_n(leaf->coords.begin() + std::ptrdiff_t(axis * old), old, grown.begin() + std::ptrdiff_t(axis * stride));
        leaf->coords.swap(grown);
    }
    for (int axis = 0; axis < axes; ++axis) leaf->coords[axis * stride + std::size_t(slot)] = element->GetCoord(axis);
}

void MtKdTree::PutInBucket(Node* leaf, MtTopoObject* element)
{
    if (static_cast<int>(leaf->bucket.size()) < leaf->bucketCapacity) leaf->bucket.resize(leaf->bucketCapacity, nullptr);
    for (int i = 0; i < leaf->bucketCount; ++i)
        if (leaf->bucket[i] == nullptr) {
            leaf->bucket[i] = element;
            StoreCoords(leaf, i, element);
            return;
        }
    StoreCoords(leaf, leaf->bucketCount, element);
    leaf->bucket[leaf->bucketCount++] = element;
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
    std::vector<MtTopoObject*> entries;
    entries.swap(node->bucket);
    std::vector<double>().swap(node->coords);
    int used = node->bucketCount;
    node->bucketCount = 0;
    node->leaf = false;
    node->axis = static_cast<int8_t>(axis);
    node->split = split;
    node->left = NewLeaf();
    node->right = NewLeaf();
    node->left->parent = node->right->parent = node;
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
    std::vector<Node*> pending{node->left, node->right};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n->leaf) {
            for (int i = 0; i < n->bucketCount; ++i)
                if (MtTopoObject* e = n->bucket[i]) {
                    Placed p{e, {0, 0, 0}};
                    for (int axis = 0; axis < std::min<int>(axes, kMaxAxes); ++axis)
                        p.at[axis] = n->coords[std::size_t(axis) * std::size_t(n->bucketCapacity) + std::size_t(i)];
                    entries.push_back(p);
                }
        } else {
            pending.push_back(n->right);
            pending.push_back(n->left);
        }
    }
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
    const int n = static_cast<int>(last - first);
    node->size = n;
    node->height = 1;
    int axis = -1;
    double widest = 0.0;
    if (n > bucketSize)
        for (int a = 0; a < dims; ++a) {
            double lo = first->at[a], hi = lo;
            for (Placed* e = first; e != last; ++e) lo = std::min(lo, e->at[a]), hi = std::max(hi, e->at[a]);
            if (hi - lo > widest) widest = hi - lo, axis = a;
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
        node->bucketCapacity = std::max(bucketSize, n);
        node->bucket.assign(std::size_t(node->bucketCapacity), nullptr);
        node->coords.assign(std::size_t(node->bucketCapacity) * axes, 0.0);
        for (Placed* e = first; e != last; ++e) {
            const std::size_t slot = std::size_t(node->bucketCount++);
            node->bucket[slot] = e->element;
            for (int a = 0; a < axes; ++a)
                node->coords[std::size_t(a) * std::size_t(node->bucketCapacity) + slot] =
                    a < kMaxAxes ? e->at[a] : e->element->GetCoord(a);
        }
        return;
    }
    node->leaf = false;
    node->left = NewLeaf();
    node->right = NewLeaf();
    node->left->parent = node->right->parent = node;
    BuildBalanced(node->left, first, middle, dims);
    BuildBalanced(node->right, middle, last, dims);
    node->height = 1 + std::max(node->left->height, node->right->height);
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
    FreeNodes(root);
    root = NewLeaf();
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
