// MtKdTree: the point index of a TIN. An MtList of topology objects (handle = point handle) that
// also sorts them into a k-d tree of buckets, so that a point coinciding with a stored one
// within a tolerance is found at once. In 2-D mode only x and y count: two points at one plan
// position with different elevations are one point, and the pair is reported as a vertical edge.
//
// Leaves keep their entries' coordinates (those the distances use) beside the entries, so that a
// search reads no element; elements that move are re-indexed with Rebuild. A bulk build puts all
// its leaves' entries and coordinates in one block sized to them; a leaf that later needs more room
// gets a block of its own (entries and coordinates together) of its whole capacity.
// Side rule: an element goes left when its coordinate on the node's axis minus the split value
// is below 1e-6, else right. Only the leaf an element belongs to is searched.
// A split that would leave a child empty (coincident coordinates) is not made: the leaf keeps
// its elements and its bucket grows instead.
// Points that arrive in order (shots along a line, rows of a grid) would make the tree a long
// chain; a subtree that grows much deeper than its size needs is built anew, split at medians.
#pragma once

#include "tin/mt_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class MtTopoObject;
class MtListLongEx;

class MtKdTree : public MtList {
public:
    struct Node {
        bool leaf = true;
        int8_t axis = 0;
        bool ownsBucket = false;               // the bucket's block is the leaf's own (else the tree's shared one)
        int32_t height = 1;                    // levels below and including this node
        double split = 0.0;
        Node* left = nullptr;
        Node* right = nullptr;
        Node* parent = nullptr;
        int32_t size = 0;                      // entries stored below (removals not counted)
        int bucketCount = 0;
        int bucketCapacity = 0;
        int32_t slots = 0;                     // entries the bucket's storage has room for (at most bucketCapacity)
        MtTopoObject** bucket = nullptr;       // entries may be null after removals
        double* coords = nullptr;              // entries' coordinates, as stored: `slots` per kept axis
    };

    struct PlanKey {                           // bulk intake: a new position in plan
        double at[2];
        int32_t order;
    };

    MtKdTree(int axes, int bucketSize);
    ~MtKdTree() override;

    void Remove(int h, int keep) override;
    int SizeOf() override;
    int MemoryUsage() override;

    // The handle of a stored element within tolerance of element, else element's new handle
    // (then it is stored and owned by the list; otherwise it stays the caller's).
    virtual int InsertWithin(MtTopoObject* element, double tolerance);
    virtual int Insert(MtTopoObject* element);
    // Stores element below node without a coincidence test; returns its new handle.
    virtual int InsertAtNode(MtTopoObject* element, double tolerance, Node* node);

    // Many positions at once (x, y, z triples, axes 3): handles[i] as InsertWithin of a new element
    // at position i would answer, one after another (the same coincidence rule within a leaf, the
    // same kept element and reports), but with the tree built once by median splits over every
    // stored element. make gives the element of a new position (null: handle 0, nothing stored).
    void InsertBulk(const double* xyz, int n, double tolerance, int* handles,
                    const std::function<MtTopoObject*(const double xyz[3])>& make);
    // A stored element coinciding with element, else 0; *leafOut = the leaf element belongs to.
    int FindWithin(MtTopoObject* element, double tolerance, Node** leafOut, int suppress);
    // Drops the tree; re-inserts every element now, or before the next search when deferred.
    void Rebuild(double tolerance, int deferred);
    double DistanceSquared(int h1, int h2);
    double DistanceSquaredWithin(MtTopoObject* a, MtTopoObject* b, double limit);
    // Appends the id of every element below node: leaves left to right, bucket order.
    void CollectOrder(Node* node, MtListLongEx* list);
    int Depth();                               // levels of the tree (1 for a lone leaf)

    int16_t twoD = 0;
    int16_t axes;
    int32_t bucketSize;
    Node* root;
    int32_t suppressVertical = 0;
    int32_t rebuildPending = 0;
    int32_t fixedBucket = 0;

private:
    Node* NewLeaf();
    void FreeNodes(Node* node);
    void ClearTree();                          // every node and the shared block go; a new empty root
    int KeptAxes() const;                      // coordinates kept per entry
    std::size_t SlotBytes(int entries) const;  // storage of that many entries with their coordinates
    void PlaceBucket(Node* leaf, unsigned char* block, int room) const;
    void CarveBucket(Node* leaf, int n, unsigned char** shared) const;
    void GiveOwnBucket(Node* leaf, int room);
    static void DropBucket(Node* leaf);
    Node* FindLeaf(Node* node, MtTopoObject* element);
    int FindWithinAt(Node* node, MtTopoObject* element, double tolerance, Node** leafOut);
    void InsertIntoNode(Node* node, MtTopoObject* element);
    void InsertIntoLeaf(Node* leaf, MtTopoObject* element);
    void Rebalance(Node* node);
    struct Placed {
        MtTopoObject* element;
        double at[3];
        int32_t order = -1;                    // bulk intake: the position's index; -1 stored
        int32_t match = -1;                    // bulk intake: the entry it coincides with
    };
    void BuildBalanced(Node* node, Placed* first, Placed* last, int dims);
    struct LeafRange {
        Node* leaf;
        Placed* first;
        Placed* last;
    };
    void SplitBalanced(Node* node, Placed* first, Placed* last, int dims, std::vector<LeafRange>* leaves);
    void Branch(Node* node);
    // The bulk intake into an empty tree in plan: the splits over compact keys, the leaves'
    // coincidences as they are made, then the records leaf by leaf.
    struct FreshBuild;
    void InsertFresh(const double* xyz, int n, double tolerance, int* handles,
                     const std::function<MtTopoObject*(const double xyz[3])>& make);
    // Stores the elements of [first, last) in leaf; their storage is carved from *shared when
    // given (room for exactly them), else the leaf's own of its whole capacity.
    void FillLeaf(Node* leaf, const Placed* first, const Placed* last, unsigned char** shared);
    unsigned char* NewSharedBlock(std::size_t bytes);
    void CollectPlaced(Node* node, std::vector<Placed>* out);
    static void RecountSizes(Node* node);
    void PutInBucket(Node* leaf, MtTopoObject* element);
    void StoreCoords(Node* leaf, int slot, MtTopoObject* element);
    bool ChooseSplit(Node* node, MtTopoObject* element, int* axis, double* split);
    int InsertHandleAt(Node* node, int h, double tolerance, int insert);
    void PerformPendingRebuild(double tolerance);
    void ReportVerticalEdge(double x, double y, double d);
    int Dimensions() const { return twoD ? 2 : axes; }
    std::unique_ptr<unsigned char[]> sharedBlock;  // the leaves' storage made by a bulk build
};
