// Points read back from the drawing: the entity kinds that hold a part of a drawn point.
//
// A drawn point is spread over its point entity (POINT), its point block (a block reference whose
// name begins with "SRVPN", with the attributes PT#, ELEV2 and DESC2), its symbol (any other block
// reference marked with PNTNO data) and a Land Desktop point ("AECC_POINT" with PNTNO data). Each
// entity is read as one part (PointDrawMgr::GetFromEntity); parts at one place are merged into one
// record (PointDraw::Merge) by PointDrawMgr::SelectPoints. The manager methods live in
// point_readback.cpp.
#pragma once
#include "cadhost/adscodes.h"

#include <functional>

class PointDraw;

// A Land Desktop point from its entity data (group 0 "AECC_POINT" with a group 10 point): the
// point part of block "srvpno1" with the number (90), description (302), layer (8), scale (140)
// and rotation (142). 1 when read, else 0.
int read_aecc_point(const struct resbuf* data, const ads_name ent, PointDraw* out);

// Calls visit with each ATTRIB that follows the block reference insert (its name, its entity data
// and its tag, null when it has none), in drawing order; the data is released afterwards.
void for_each_attribute(const ads_name insert, const std::function<void(const ads_name, resbuf*, const char*)>& visit);
