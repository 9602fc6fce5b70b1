// The mesh figures of the 3D-face codes and the list that collects them during the point walk.
//
// Face3DBase alone is the exclusion polyline of a HOLE3D; Face3DMesh is a FACE3D (can take holes),
// Block3DMesh a BLOCK3D and Wall3DMesh a WALL3D (neither takes holes). A figure owns its points
// (in the order added) and, for a FACE3D, its hole polygons (kind 1). The MeshList owns its
// figures, newest first; the active figure receives the points that follow.
// Every message names the figure's start point and is printed on the command line.
#pragma once
#include "util/qlstring.h"

struct VertexNode;
class BoundaryPolygon;
class EntityRecordList;

struct MeshPoint {
    MeshPoint* next = nullptr;
    qlString name;
    double x = 0, y = 0, z = 0;
};

class Face3DBase {
public:
    explicit Face3DBase(const char* startPoint);
    virtual ~Face3DBase();
    Face3DBase(const Face3DBase&) = delete;
    Face3DBase& operator=(const Face3DBase&) = delete;

    virtual int IsExclusion() { return 1; }
    virtual int CanHaveHole() { return 0; }
    virtual void AddHole(const VertexNode*) {}
    // Aims this figure at a target mesh / at the mesh holding a point; refused (message) when a
    // target is set already. holePoint names the HOLE3D point in messages.
    virtual void SetHole(const char* holePoint, Face3DBase* mesh);
    virtual void SetHoleTargetName(const char* holePoint, const char* targetPoint);
    // Finds the target among the list and hands it this figure's points as a hole.
    virtual void ResolveHoleTarget(Face3DBase* firstMesh);
    virtual void Draw(EntityRecordList*) {}
    virtual const char* GetMeshName() { return ""; }

    int CountPoints() const;
    int PointCount() const { return CountPoints(); }
    void AddPoint(const char* name, const double xyz[3]);
    int HasPointNamed(const char* name) const;   // case-insensitive
    int ContainsPoint(const char* name) const { return HasPointNamed(name); }

    Face3DBase* next = nullptr;
    MeshPoint* first = nullptr;
    MeshPoint* last = nullptr;
    qlString startPoint;
    Face3DBase* holeTarget = nullptr;
    qlString holeTargetName;

protected:
    bool HasTarget() const;
};

class Face3DMesh : public Face3DBase {
public:
    Face3DMesh(const char* startPoint, const char* meshName, const char* layer, int colour);
    ~Face3DMesh() override;

    int IsExclusion() override { return 0; }
    int CanHaveHole() override { return 1; }
    void AddHole(const VertexNode* outline) override;
    void SetHole(const char* holePoint, Face3DBase* mesh) override;
    void SetHoleTargetName(const char* holePoint, const char* targetPoint) override;
    void Draw(EntityRecordList* records) override;
    const char* GetMeshName() override { return meshName.buffer ? meshName.buffer : ""; }

    qlString layer;
    int colour;
    BoundaryPolygon* holes = nullptr;     // owned, in the order added
    BoundaryPolygon* lastHole = nullptr;  // the last record of holes
    qlString meshName;

protected:
    void MakeLayerCurrent();
};

class Block3DMesh : public Face3DMesh {
public:
    Block3DMesh(const char* startPoint, const char* meshName, double height, const char* layer, int colour);
    int CanHaveHole() override { return 0; }
    void SetHole(const char* holePoint, Face3DBase* mesh) override;
    void SetHoleTargetName(const char* holePoint, const char* targetPoint) override;
    void ResolveHoleTarget(Face3DBase*) override {}
    void Draw(EntityRecordList* records) override;

    double height;
};

class Wall3DMesh : public Face3DMesh {
public:
    Wall3DMesh(const char* startPoint, const char* meshName, double height, const char* layer, int colour);
    int CanHaveHole() override { return 0; }
    void SetHole(const char* holePoint, Face3DBase* mesh) override;
    void SetHoleTargetName(const char* holePoint, const char* targetPoint) override;
    void ResolveHoleTarget(Face3DBase*) override {}
    void Draw(EntityRecordList* records) override;

    double height;
};

class MeshList {
public:
    MeshList() = default;
    ~MeshList() { Free(); }
    MeshList(const MeshList&) = delete;
    MeshList& operator=(const MeshList&) = delete;

    void Free();
    void Add(Face3DBase* mesh);
    void StartFace(const char* point, const char* codeName, const char* layer, int colour);
    void StartBlock(const char* point, const char* codeName, double height, const char* layer, int colour);
    void StartWall(const char* point, const char* codeName, double height, const char* layer, int colour);
    // point: the HOLE3D point's name; target: the named target point, or null.
    void StartHole(const char* point, const char* target);
    int AddPoint(const double xyz[3], const char* name);
    void EndActive() { active = nullptr; }
    void DrawAll(EntityRecordList* records);

    Face3DBase* head = nullptr;
    Face3DBase* active = nullptr;
};

// A new chain through the points; with close and three or more points the first is repeated.
VertexNode* mesh_points_to_chain(const MeshPoint* first, int close);
