// 3DFACE output and the plane frames in which FACE3D outlines are triangulated.
//
// A face is a three-corner 3DFACE (fourth corner = third) in model space, all edges visible, on
// the current layer; keepOrder 0 swaps the second and third corners. A colour other than -1 goes
// on the face itself: the drawing's current colour is never changed.
// A plane frame maps a ring's plane to z = 0 (toPlane = R x T: T moves the origin to 0, R has the
// frame's axes as rows) and back (fromPlane, its inverse).
#pragma once
#include "tin/mt_matrix.h"

#include "cadhost/adscodes.h"

#include <memory>

struct VertexNode;
class BoundaryPolygon;
class MtTIN;
class PointNumberList;
class EntityRecordList;

// Appends the face; 1 when it was made.
int add_3dface(const double p1[3], const double p2[3], const double p3[3], int colour, int keepOrder);
// The face of TIN points a, b, c; 0 when a handle gives no point.
int tin_triangle_face(MtTIN* tin, int a, int b, int c, int colour);
int tin_triangle_to_face(MtTIN* tin, int triangle, int colour, int keepOrder);
// add_3dface, then the tag of the list on the new face when a list is given. With records a
// triangle record is appended instead and nothing is drawn. 1 when a face was made or recorded.
int make_3dface(const double p1[3], const double p2[3], const double p3[3], int colour, int keepOrder,
                EntityRecordList* records, PointNumberList* tag, const char* crdName);
// A face of every triangle of the TIN (handles 1 .. count), each added to set when given; with records
// a triangle record each instead. The number made or recorded.
int draw_tin_faces(MtTIN* tin, int keepOrder, ads_name* set, EntityRecordList* records);

struct PlaneMatrices {
    Matrix4 toPlane = Matrix4::kIdentity;
    Matrix4 fromPlane = Matrix4::kIdentity;
    void Reset() { toPlane = fromPlane = Matrix4::kIdentity; }
};

class FacePlaneFrame {
public:
    FacePlaneFrame();
    ~FacePlaneFrame();
    FacePlaneFrame(const FacePlaneFrame&) = delete;
    FacePlaneFrame& operator=(const FacePlaneFrame&) = delete;

    // 1, or 0 when toPlane is singular.
    int SetAxes(const double x[3], const double y[3], const double z[3], const double origin[3]);
    // The frame of the ring's plane in one walk: origin the first vertex, z the ring's normal by
    // Newell's method (the plane through the first, the farthest and the most distant vertex off
    // their line when the ring encloses no area), y the world axis least along z moved into the
    // plane (a ring in a plane of the world axes keeps its coordinates exactly), x = y x z; z is
    // turned round when the ring's orientation in the frame does not match clockwise. 1, or 0 for
    // fewer than three vertices or vertices on one line.
    int FromRing(const VertexNode* ring, int clockwise);
    void ChainToPlane(VertexNode* chain);
    void PolygonsToPlane(BoundaryPolygon* list);
    void PolygonsFromPlane(BoundaryPolygon* list);
    void TinFromPlane(MtTIN* tin);
    const PlaneMatrices& Matrices() const { return *matrices; }

private:
    std::unique_ptr<PlaneMatrices> matrices;
};

void transform_chain(VertexNode* chain, const Matrix4* m);
void transform_polygons(const Matrix4* m, BoundaryPolygon* list);
void transform_tin_points(MtTIN* tin, const Matrix4* m);
