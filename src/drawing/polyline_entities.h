// Polyline entities: every polyline of the module is made here, from a vertex chain and a
// PlineProps record (geometry/vertex_chain.h), in the current space ("*Model_Space", or
// "*Paper_Space" when TILEMODE is 0 and CVPORT is 1).
//
// Kinds: 0 2D polyline (POLYLINE), 1 3D polyline (POLYLINE with bit 8), 2 lightweight polyline
// (LWPOLYLINE), 5 Land Desktop contour; any other kind is a 2D polyline. Bit 8 of props.flags forces
// a 3D polyline. The chain stays the caller's; a 3D polyline asked for with bulges has the arcs of
// the caller's chain replaced by chords.
#pragma once
#include "geometry/vertex_chain.h"

#include "cadhost/adscodes.h"

class AcDbEntity;
class AcDbObjectId;
class AcDbObjectIterator;

// Makes the polyline; it is the drawing's last entity afterwards. keepBulges 1 gives arc segments
// from the bulges, 0 straight ones. realZ 1 makes a 3D polyline when the vertices' z differ from
// the first one's, else a lightweight one. existing must be null (refilling a polyline is not
// supported: a non-null one makes nothing). A layer named in props is made usable first.
// RTNORM when the polyline went into the drawing; RTNONE for no chain; RTERROR (with
// "\nError: the polyline could not be made.") when the drawing refused it.
int create_polyline(VertexNode* chain, PlineProps* props, int keepBulges, int realZ, AcDbEntity* existing);

// Appends props.xdata (application groups without the -3 marker) to the drawing's last entity;
// nothing when there is none or its data cannot be read. The chain stays the caller's.
void append_polyline_xdata(PlineProps props);

// Makes an "AECC_CONTOUR" entity from the chain (no caller sets kind 5).
void make_contour(VertexNode* chain, PlineProps props);
// out = the id under "AECC_CONTOUR_STYLES" in the named-object dictionary, else the null id.
void get_contour_styles(AcDbObjectId* out);

// Erase every vertex the iterator yields (erased ones skipped) and delete the iterator.
void erase_2d_vertices(AcDbObjectIterator* vertices);
void erase_3d_vertices(AcDbObjectIterator* vertices);
