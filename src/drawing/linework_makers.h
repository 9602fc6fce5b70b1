// Linework entity makers: polylines, LINE entities, single-line and multi-line texts, and the
// hard-breakline mark.
//
// Every maker checks what the host answered and compares the drawing's last entity before and
// after: a maker that made nothing reports it on the command line, tags nothing and answers
// RTERROR. A maker given an entity-record list appends its records (a line and an MTEXT also record
// their layer) instead, changes nothing in the drawing and answers RTNORM.
//
// Points are (x easting, y northing, z) in drawing units; angles in radians counter-clockwise from
// east.
#pragma once
#include "geometry/vertex_chain.h"

#include "cadhost/adscodes.h"

class EntityRecordList;
class PointNumberList;
class qlString;

// The polyline maker every linework path goes through (create_polyline); the chain stays the
// caller's. extra is for the record path only. RTNORM when a polyline was made.
int make_polyline(VertexNode* chain, PlineProps* props, int keepBulges, int realZ, EntityRecordList* records,
                  int extra);

// A LINE from p1 to p2 on the layer: group 6 only for a non-null linetype, group 62 only for a
// colour of 0 or more. Tagged with crdName and the tag list (when one is given). RTNORM when made.
int make_line(const double p1[3], const double p2[3], const char* layer, const char* linetype, int colour,
              const char* crdName, PointNumberList* tag, EntityRecordList* records);

// One TEXT on the current layer at the angle (draw_text_angle; null justification: left). RTNORM
// when made; a height of 0 or less makes nothing.
int make_text(const char* text, double height, const double insertion[3], double angle, const char* justification,
              EntityRecordList* records);

// One MTEXT in model space (whatever the current space) with the attachment (1 top left ... 9
// bottom right), on the layer, tagged with the TARNEX data (crdName, pointList, extra). RTNORM
// when made; a height of 0 or less makes nothing.
int make_mtext(int attachment, const double location[3], double rotation, double height, const qlString& contents,
               EntityRecordList* records, const char* layer, const char* crdName, const char* pointList,
               const char* extra);

// Appends the HARDBRK mark (1001 "HARDBRK", 1000 "HARD") to the drawing's last entity. RTNORM when
// written; RTNONE when there is no last entity or its data cannot be read.
int tag_hardbreak();
