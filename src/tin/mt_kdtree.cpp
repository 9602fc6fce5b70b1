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

// The squared distance summed axis by axis, stopped once it passes limit.
double StoredDistanceSquaredWithin(const double* a, const double* b, int dims, double limit)
{
    double sum = 0.0;
    for (int axis = 0; axis < dims; ++axis) {
        double d = a[axis] - b[axis];
        sum += d * d;
        if (sum > limit) break;
    }
    return sum;
}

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
    while (!node->leaf) node = goesLeft(node, element) ? node->left : node->right;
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
    double at[3];
    for (int axis = 0; axis < dims && axis < 3; ++axis) at[axis] = element->GetCoord(axis);
    // Stored entries have ids: a probe without one (id 0) need not read them.
    bool probe = element->id == 0;
    for (int i = 0; i < leaf->bucketCount; ++i) {
        MtTopoObject* entry = leaf->bucket[i];
        if (entry == nullptr || (!probe && entry->id == element->id)) continue;
        double d = dims <= 3 ? StoredDistanceSquaredWithin(at, &leaf->coords[std::size_t(i) * axes], dims, bestDistance)
                             : DistanceSquaredWithin(element, entry, bestDistance);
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
    std::size_t size = std::size_t(leaf->bucketCapacity) * axes;
    if (leaf->coords.size() < size) leaf->coords.resize(size, 0.0);
    for (int axis = 0; axis < axes; ++axis) leaf->coords[std::size_t(slot) * axes + axis] = element->GetCoord(axis);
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
        return;
    }
    int axis;
    double split;
    if (!ChooseSplit(node, element, &axis, &split)) {
        node->bucketCapacity += std::max(bucketSize, 1);
        PutInBucket(node, element);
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
    for (int i = 0; i < used; ++i)
        if (entries[i] != nullptr) InsertIntoNode(goesLeft(node, entries[i]) ? node->left : node->right, entries[i]);
    InsertIntoNode(goesLeft(node, element) ? node->left : node->right, element);
}

int MtKdTree::InsertHandleAt(Node* node, int h, double tolerance, int insert)
{
    auto* element = static_cast<MtTopoObject*>(Get(h));
    if (element == nullptr) return 0;
    Node* leaf = nullptr;
    int found = FindWithinAt(node, element, tolerance, &leaf);
    if (found != 0) return found;
    if (insert) InsertIntoNode(leaf, element);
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
    InsertIntoNode(node, element);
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
