// Offsetting of vertex chains: the chain moved by a distance to one side, arcs staying arcs,
// with sharp (mitred) or arc corners, and the loops that the offset forms at tight bends cut away.
//
// Side convention: side 1 offsets to the RIGHT of the direction of travel (the positive offset of
// the linework), any other value to the left.
#pragma once

struct VertexNode;

// A new chain offset by dist (> 0) to the side; mitre 1 sharp corners, other values arc corners
// about the chain's vertices. Only the pieces of the offset that keep their distance from the
// chain stay (a mitre's corner point lies farther); those that meet are joined. An open chain gives
// the longest open piece (else the longest closed one), a closed chain its longest piece closed,
// or the closed piece whose area is nearest to the chain's. mode 1 then cuts out every loop where
// the result still crosses itself; flatZ non-zero sets every z to 0. Null for a null chain, a dist
// that is not above 0, or when no piece keeps its distance. The caller frees the result.
VertexNode* offsetChain(VertexNode* chain, double dist, int side, int mitre, int mode, int flatZ);

// Cuts out, in chain order, every loop where the chain crosses itself: the crossing of each
// segment nearest its start with a later segment (more than 1e-6 from the segment's ends) becomes
// a node, and the nodes between are freed. Arcs stay arcs.
void removeSelfLoops(VertexNode* chain);
