// Entity records: what the entity makers hand back instead of drawing when their caller passes an
// EntityRecordList. One record per entity, layer or linetype; the drawing is left alone.
//
// Points are (x, y, z) in drawing units, angles in radians counter-clockwise from east. Texts are
// copied; a null text is the empty text.
#pragma once
#include "geometry/vertex_chain.h"
#include "util/qlstring.h"

#include <cstddef>
#include <vector>

// The base of every record: a list of records is freed through it.
class CEntity {
public:
    CEntity() = default;
    CEntity(const CEntity&) = default;
    CEntity& operator=(const CEntity&) = default;
    virtual ~CEntity() = default;
};

class CPointEntity : public CEntity {
public:
    explicit CPointEntity(const double point[3]);
    double point[3];
};

class CLine : public CEntity {
public:
    CLine(const double start[3], const double end[3], const char* linetype, int colour, int a = 0, int b = 0,
          int c = 0);
    double start[3], end[3];
    qlString linetype;
    int colour;
    int spare1, spare2, spare3;
};

class CLayer : public CEntity {
public:
    CLayer(const char* name, int colour, int makeCurrent);
    qlString name;
    int colour;
    int makeCurrent;
};

class CLineType : public CEntity {
public:
    // definition: empty for a linetype of acad.lin, the definition line of a generated one.
    CLineType(const char* name, const char* definition);
    qlString name;
    qlString definition;
};

class CPolyline : public CEntity {
public:
    // The properties are copied whole (their xdata pointer stays the caller's); the chain is copied.
    CPolyline(const PlineProps& props, const VertexNode* chain, int keepBulges, int realZ, int extra);
    ~CPolyline() override;
    CPolyline(const CPolyline&) = delete;
    CPolyline& operator=(const CPolyline&) = delete;
    PlineProps props;
    VertexNode* chain;  // owned
    int keepBulges, realZ, extra;
};

class CCircle : public CEntity {
public:
    CCircle(const double centre[3], double radius);
    double centre[3];
    double radius;
};

class CTriangle : public CEntity {
public:
    CTriangle(const double p1[3], const double p2[3], const double p3[3], int colour, int keepOrder);
    double corners[3][3];
    int colour, keepOrder;
};

class CMText : public CEntity {
public:
    CMText(int attachment, const double location[3], double rotation, double height, const char* contents);
    int attachment;
    double location[3];
    double rotation, height;
    qlString contents;
};

class CText : public CEntity {
public:
    CText(const char* text, double height, const double insertion[3], double angle, const char* justification);
    qlString text;
    double height;
    double insertion[3];
    double angle;
    qlString justification;
};

// The caller's list of records, in the order they were appended; it deletes them when it goes.
class EntityRecordList {
public:
    EntityRecordList() = default;
    ~EntityRecordList();
    EntityRecordList(const EntityRecordList&) = delete;
    EntityRecordList& operator=(const EntityRecordList&) = delete;

    // Takes the record over.
    void Append(CEntity* record);
    size_t Count() const { return records.size(); }
    CEntity* At(size_t i) const { return i < records.size() ? records[i] : nullptr; }
    void Clear();

private:
    std::vector<CEntity*> records;
};
