// Polylines read back from the drawing: their vertices as a chain and their properties as a
// PlineProps record, so that redrawn pieces keep the base entity's look.
#pragma once
#include "geometry/vertex_chain.h"

#include "cadhost/adscodes.h"

// Vertex chain (owned by the caller) of a 2D, 3D or lightweight polyline or an AECC_CONTOUR, in
// vertex order with world positions and bulges; a closed polyline's first vertex is not repeated.
// allowArcs 0 refuses arcs; *closed (may be null) 1/0 for a closed/open polyline; handle (may be
// null, 17 bytes) the entity's handle; checkSpace 1 refuses an entity outside the current space.
// Consecutive repeats collapse (the second one's bulge stays); tiny bulges on short segments go.
// Null when nothing can be read.
VertexNode* read_polyline_vertices(const ads_name entity, int allowArcs, int* closed, char* handle, int checkSpace);

// Reverses the next links in place (bulges untouched); the new head.
VertexNode* reverse_vertex_chain(VertexNode* head);

// The entity's polyline properties (defaults for null, an empty name or an unreadable entity); the
// NGIS_GIS_2000 extended data, when there is some, is handed out in xdata (the caller releases it).
PlineProps get_pline_props(const ads_name entity);
