// Vertex chains: the module's one representation of a polyline.
//
// A chain is a singly linked list of VertexNode records on the C heap (malloc/free), identified by
// its head pointer; null is the empty chain. A chain owns its nodes: whoever holds the head frees
// it with freeChain. Operations that return a new chain return one that the caller owns; those
// that relink (reverseChain, appendChain, weedChain) keep ownership with the chain, and the caller
// replaces its head pointer with the one returned.
//
// Conventions: x easting, y northing, z elevation, in drawing units. The bulge of a node belongs
// to the segment that starts at it: tan(included angle / 4), positive when the arc turns
// counter-clockwise, 0 for a straight segment; the last node's bulge means nothing. A closed
// figure is a chain whose last node repeats its first point (closeChain makes one).
// Coincidence: 1e-6 in plan (1e-12 where squared distances are compared).
#pragma once

struct resbuf;

struct VertexNode {
    double x, y, z;
    int flag;          // 1 at creation, copied by copyChain; read by no chain operation
    double bulge;      // of the segment from this node to the next
    double station;    // plan distance along the chain where a pass wrote it, else 0
    int keep;          // 1 a vertex given by the caller, 0 a generated point, 2 start of a flattened arc
    int spare1;        // 0 at creation, not copied
    int spare2;        // 0 at creation, not copied
    VertexNode* next;  // null at the end
    VertexNode* back;  // previous node; valid only after weedChain or interpolateChainZ, until the next change
};

// Capacities of the text fields of PlineProps (with the terminating zero).
constexpr int PLINE_LINETYPE_SIZE = 80;
constexpr int PLINE_LAYER_SIZE = 142;

// Properties of a polyline to be made, handed to the polyline maker with a chain.
struct PlineProps {
    int reserved1;          // -1; read by nothing
    int reserved2;          // -1; read by nothing
    int kind;               // 0 2D polyline, 1 3D, 2 lightweight, 5 contour; other values (4) a 2D polyline
    double startWidth;      // 0
    double endWidth;        // 0
    double linetypeScale;   // 1.0
    int smoothType;         // 0 none, 5 quadratic, 6 cubic B-spline
    int colour;             // 256 = BYLAYER; negative = the drawing's current colour
    double thickness;       // 0
    int flags;              // DXF polyline bits: 1 closed, 8 3D, 128 linetype continuous through vertices
    char linetype[PLINE_LINETYPE_SIZE];  // "BYLAYER"
    char layer[PLINE_LAYER_SIZE];        // empty: the current layer
    resbuf* xdata;          // extended data for the new polyline, not owned by the record; null
};

// New node at p (flag 1, keep 1, everything else 0 or null); null when memory runs out.
VertexNode* newVertex(const double p[3]);
// The same at (0, 0, 0).
VertexNode* newVertexZero();
// Frees every node following next; returns null.
VertexNode* freeChain(VertexNode* head);
// Copy of x, y, z, flag, bulge and station of every node; keep copied when mode is 1, else 1.
// The copy ends at the first node for which no memory is left. Null for null.
VertexNode* copyChain(const VertexNode* head, int mode);
// Reverses the chain in place, bulges turned so the same arcs are traced backwards; returns the
// new head (the old last node).
VertexNode* reverseChain(VertexNode* head);
// Number of nodes, 0 for null.
int chainCount(const VertexNode* head);
// Sets every node's z.
void setChainZ(VertexNode* head, double z);
// Adds sign * d to x, y and z of every node.
void shiftChain(VertexNode* head, const double d[3], int sign);
// Joins b behind a and returns the head. When b's first node repeats a's last in plan, the two
// become one node (b's first bulge is kept when a's last had none) and b's first node is freed.
VertexNode* appendChain(VertexNode* a, VertexNode* b);
// Appends a copy of node's point (keep 1) at the end of chain when node's keep is non-zero.
VertexNode* appendKeptVertex(const VertexNode* node, VertexNode* chain);
// Closes the figure: appends the first point unless the last node already repeats it in plan,
// in which case only the last node's bulge is cleared.
void closeChain(VertexNode* head);
// True when the chain has at least three nodes and its last node repeats its first (3-D).
bool chainIsClosed(const VertexNode* head);
// node's next; for the last node head's successor when the last node repeats head in plan, else head.
VertexNode* chainNextCyclic(const VertexNode* node, const VertexNode* head);
// First node that coincides with p in 3-D; null when none.
VertexNode* findChainVertex(const double p[3], VertexNode* head);
// 1 when p coincides with a node or lies on a segment or arc of the chain (plan), else 0.
int pointTouchesChain(const VertexNode* head, const double p[2]);
// Removes near-duplicate vertices and out-and-back spikes (tolerance tol in plan and in z), then
// sets the back links. The head is never removed.
void weedChain(VertexNode* head, double tol);
// Writes stations and back links, sets the ends to zStart and zEnd, and fills every z of exactly
// 0 by interpolation (extrapolation at the ends) between known elevations.
void interpolateChainZ(VertexNode* head, double zStart, double zEnd);
// Fills the defaults listed beside the fields of PlineProps.
void initPlineProps(PlineProps* p);
