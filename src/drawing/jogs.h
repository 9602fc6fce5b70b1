// JOG codes ("Extend By Distance"): the moves written after the JOG code of a point become new
// field points right after it, before anything is drawn.
#pragma once

struct FieldPoint;

// For every point of the list (as it was before the call) whose working description holds the
// JOG code (gszJog) as a token, followed by moves "R<d>" (right), "L<d>" (left), a bare number
// (right) or "S<d>" (straight on; a negative distance backs up): the description is cut at the
// code, the new points (flags bit kJogInsertedBit, their note empty and their description their
// code text) are linked in after it and *count raised once per point. A point that backs up
// straight away gets kJogCarrierBit. Warns when the JOG point starts a figure. 1 when *count
// changed, else 0.
int expand_jogs(FieldPoint* first, int* count);
