// Entity classes of the object interface: points, faces, block references, multi-line text and the
// three kinds of polyline with their vertices. Rules of opening, closing and adding as in
// cadhost/dbobjects.h; an entity made with new goes into the drawing with
// AcDbBlockTableRecord::appendAcDbEntity, with the data it holds then.
//
// Polylines: vertices appended to a polyline that is not yet in the drawing belong to it (do not
// close or delete them); they go into the drawing with it, followed by its SEQEND. A vertex appended
// to a polyline of the drawing goes in before its SEQEND and is open for write (the caller closes it).
#pragma once
#include "cadhost/dbobjects.h"

#include <memory>
#include <vector>

class AcGePoint3dArray : public std::vector<AcGePoint3d> {
public:
    AcGePoint3dArray& append(const AcGePoint3d& p)
    {
        push_back(p);
        return *this;
    }
    int length() const { return static_cast<int>(size()); }
};

class AcGeDoubleArray : public std::vector<double> {
public:
    AcGeDoubleArray& append(double v)
    {
        push_back(v);
        return *this;
    }
    int length() const { return static_cast<int>(size()); }
};

struct AcGeScale3d {
    double sx = 1, sy = 1, sz = 1;
};

// Walks the ids of a complex entity's vertices (erased ones included; skipDeleted drops them).
class AcDbObjectIterator {
public:
    bool done() const { return at_ >= ids_.size(); }
    void step(bool backwards = false, bool skipDeleted = true);
    void start(bool atEnd = false);
    AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : ids_[at_]; }

private:
    friend class AcDbObjectAccess;
    friend class AcDb2dPolyline;
    friend class AcDb3dPolyline;
    std::vector<AcDbObjectId> ids_;
    size_t at_ = 0;
};

class AcDbPoint : public AcDbEntity {
public:
    AcDbPoint();
    explicit AcDbPoint(const AcGePoint3d& position);
    static AcDbPoint* cast(AcDbObject* o) { return dynamic_cast<AcDbPoint*>(o); }
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);

private:
    struct Open {};
    explicit AcDbPoint(Open) {}
    friend class AcDbObjectAccess;
};

// A 3D face; a triangle has its fourth corner equal to its third.
class AcDbFace : public AcDbEntity {
public:
    AcDbFace(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2, const AcGePoint3d& pt3,
             bool e0vis = true, bool e1vis = true, bool e2vis = true, bool e3vis = true);
    AcDbFace(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2, bool e0vis = true,
             bool e1vis = true, bool e2vis = true, bool e3vis = true);
    static AcDbFace* cast(AcDbObject* o) { return dynamic_cast<AcDbFace*>(o); }
    Acad::ErrorStatus getVertexAt(int index, AcGePoint3d& point) const;  // index 0..3
    Acad::ErrorStatus isEdgeVisibleAt(int index, bool& visible) const;

private:
    struct Open {};
    explicit AcDbFace(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbBlockReference : public AcDbEntity {
public:
    static AcDbBlockReference* cast(AcDbObject* o) { return dynamic_cast<AcDbBlockReference*>(o); }
    AcGePoint3d position() const;
    double rotation() const;
    AcGeScale3d scaleFactors() const;
    AcDbObjectId blockTableRecord() const;  // the referenced block

private:
    struct Open {};
    explicit AcDbBlockReference(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbMText : public AcDbEntity {
public:
    enum AttachmentPoint {
        kTopLeft = 1, kTopCenter = 2, kTopRight = 3, kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
        kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9
    };
    // Location 0,0,0, height TEXTSIZE, top left, empty contents.
    AcDbMText();
    static AcDbMText* cast(AcDbObject* o) { return dynamic_cast<AcDbMText*>(o); }
    AcGePoint3d location() const;
    Acad::ErrorStatus setLocation(const AcGePoint3d& p);
    double rotation() const;
    Acad::ErrorStatus setRotation(double angle);
    double textHeight() const;
    Acad::ErrorStatus setTextHeight(double height);  // > 0
    double width() const;
    Acad::ErrorStatus setWidth(double width);
    AttachmentPoint attachment() const;
    Acad::ErrorStatus setAttachment(AttachmentPoint a);
    char* contents() const;  // a copy; acad_free
    int setContents(const char* text);

private:
    struct Open {};
    explicit AcDbMText(Open) {}
    friend class AcDbObjectAccess;
};

// The lightweight polyline (LWPOLYLINE): plan vertices at one elevation.
class AcDbPolyline : public AcDbEntity {
public:
    explicit AcDbPolyline(unsigned int numVerts = 0);
    static AcDbPolyline* cast(AcDbObject* o) { return dynamic_cast<AcDbPolyline*>(o); }
    unsigned int numVerts() const;
    // Inserts a vertex before index (index numVerts appends). eInvalidInput for a bad index.
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                  double startWidth = -1.0, double endWidth = -1.0);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;  // z = elevation
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    double elevation() const;
    void setElevation(double elev);
    bool isClosed() const;
    void setClosed(bool closed);
    void setPlinegen(bool on);
    double thickness() const;
    Acad::ErrorStatus setThickness(double thickness);
    Acad::ErrorStatus setLinetypeScale(double scale);
    // Keeps the first newSize vertices when reuse is true, else removes every vertex.
    Acad::ErrorStatus reset(bool reuse, unsigned int newSize);

private:
    struct Open {};
    explicit AcDbPolyline(Open) {}
    friend class AcDbObjectAccess;
    // Where the vertex count stands and the vertices end in the groups as this polyline last wrote
    // them while new, and the list they were written in (its address and length): appending to a
    // long new polyline then needs no walk over its vertices.
    struct WrittenVertices {
        const void* data = nullptr;
        size_t size = 0, countAt = 0, end = 0;  // end 0: none kept
    };
    WrittenVertices written_;
    WrittenVertices kept_written() const;  // end 0 when the groups may have changed since
    void keep_written(size_t countAt, size_t end);
};

class AcDb2dVertex : public AcDbEntity {
public:
    AcDb2dVertex();
    explicit AcDb2dVertex(const AcGePoint3d& position, double bulge = 0, double startWidth = 0, double endWidth = 0,
                          double tangent = 0);
    static AcDb2dVertex* cast(AcDbObject* o) { return dynamic_cast<AcDb2dVertex*>(o); }
    AcDb::Vertex2dType vertexType() const;
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);
    double bulge() const;
    Acad::ErrorStatus setBulge(double b);
    double startWidth() const;
    Acad::ErrorStatus setStartWidth(double w);
    double endWidth() const;
    Acad::ErrorStatus setEndWidth(double w);

private:
    struct Open {};
    explicit AcDb2dVertex(Open) {}
    friend class AcDbObjectAccess;
};

class AcDb3dPolylineVertex : public AcDbEntity {
public:
    AcDb3dPolylineVertex();
    explicit AcDb3dPolylineVertex(const AcGePoint3d& position);
    static AcDb3dPolylineVertex* cast(AcDbObject* o) { return dynamic_cast<AcDb3dPolylineVertex*>(o); }
    AcDb::Vertex3dType vertexType() const;
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);

private:
    struct Open {};
    explicit AcDb3dPolylineVertex(Open) {}
    friend class AcDbObjectAccess;
};

// The vertices a complex polyline holds before it goes into the drawing (internal).
class AcDbComplexParts;

class AcDb2dPolyline : public AcDbEntity {
public:
    AcDb2dPolyline(AcDb::Poly2dType type = AcDb::k2dSimplePoly, const AcGePoint3dArray* vertices = nullptr,
                   double elevation = 0, bool closed = false, double defStartWidth = 0, double defEndWidth = 0,
                   const AcGeDoubleArray* bulges = nullptr);
    ~AcDb2dPolyline() override;
    static AcDb2dPolyline* cast(AcDbObject* o) { return dynamic_cast<AcDb2dPolyline*>(o); }
    AcDb::Poly2dType polyType() const;
    Acad::ErrorStatus appendVertex(AcDb2dVertex* vertex);
    Acad::ErrorStatus appendVertex(AcDbObjectId& outVertexId, AcDb2dVertex* vertex);
    // The vertices in order; the caller deletes the iterator.
    AcDbObjectIterator* vertexIterator() const;
    // A vertex's world position: its plan point at the polyline's elevation.
    AcGePoint3d vertexPosition(const AcDb2dVertex& vertex) const;
    double elevation() const;
    Acad::ErrorStatus setElevation(double elev);
    bool isClosed() const;
    Acad::ErrorStatus makeClosed();
    Acad::ErrorStatus makeOpen();
    double defaultStartWidth() const;
    Acad::ErrorStatus setDefaultStartWidth(double w);
    double defaultEndWidth() const;
    Acad::ErrorStatus setDefaultEndWidth(double w);
    double thickness() const;
    Acad::ErrorStatus setThickness(double t);
    Acad::ErrorStatus setLinetypeScale(double scale);
    Acad::ErrorStatus setLinetypeGenerationOn();
    Acad::ErrorStatus setLinetypeGenerationOff();

protected:
    void file_parts(uint64_t header) override;

private:
    struct Open {};
    explicit AcDb2dPolyline(Open);
    friend class AcDbObjectAccess;
    std::unique_ptr<AcDbComplexParts> parts_;
};

class AcDb3dPolyline : public AcDbEntity {
public:
    AcDb3dPolyline();
    AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray* vertices = nullptr, bool closed = false);
    ~AcDb3dPolyline() override;
    static AcDb3dPolyline* cast(AcDbObject* o) { return dynamic_cast<AcDb3dPolyline*>(o); }
    AcDb::Poly3dType polyType() const;
    Acad::ErrorStatus appendVertex(AcDb3dPolylineVertex* vertex);
    Acad::ErrorStatus appendVertex(AcDbObjectId& outVertexId, AcDb3dPolylineVertex* vertex);
    AcDbObjectIterator* vertexIterator() const;
    bool isClosed() const;
    Acad::ErrorStatus makeClosed();
    Acad::ErrorStatus makeOpen();
    Acad::ErrorStatus setLinetypeScale(double scale);

protected:
    void file_parts(uint64_t header) override;

private:
    struct Open {};
    explicit AcDb3dPolyline(Open);
    friend class AcDbObjectAccess;
    std::unique_ptr<AcDbComplexParts> parts_;
};
