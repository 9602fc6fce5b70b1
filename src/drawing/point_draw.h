// PointDraw: one survey point as drawing content.
//
// A drawn point is up to four entities: a symbol block reference (marked SPT), a point entity (a
// POINT, or the point the companion "vx:crd_reactor" makes for a point linked to its coordinate
// file), a point block reference (blocks "SRVPNO%d") whose attributes PT#, ELEV2 and DESC2 hold
// the point number, elevation and description, and optionally an unnamed group of them. The
// caller fills the record with the setters; PointDrawMgr draws it.
//
// Conventions: positions are world x (easting), y (northing), z; rotations in radians counter-
// clockwise from +x. Layer names pass through the current-layer rule ("CLAYER..." becomes the
// current layer's name followed by the rest) and fix_layer_name, and are cut to kLayerNameMax
// characters. A zero entity name means "none". Colour -1 means the default of the part.
#pragma once
#include "cadhost/adscodes.h"
#include "drawing/entity_records.h"
#include "util/qlstring.h"

#include <cstddef>
#include <vector>

struct AttributePair;
class MtENameArray;

constexpr int kLayerNameMax = 139;  // longest layer name of a point part
constexpr double kMergeDistance = 0.0001;  // parts of one point lie this close in plan

class PointDraw : public CEntity {
public:
    PointDraw();
    PointDraw(const PointDraw& src);
    PointDraw& operator=(const PointDraw&) = delete;
    ~PointDraw() override;

    // Every field at its default: texts empty, scales 1, colours -1, names zero, lists freed.
    void Reset();
    // Copies everything but next and linkMode (lists deep).
    void Assign(const PointDraw& src);

    PointDraw* SetPoint(const char* blockName, const double xyz[3], double xscale, double yscale, double rotation,
                        const char* numberText, const char* pointName, const char* elevText, const char* descText,
                        const char* numberLayer, const char* elevLayer, const char* descLayer,
                        const char* pointLayer, double elevation);
    PointDraw* SetSymbol(const char* symbolName, const double xyz[3], double xscale, double yscale, double rotation,
                         const char* symbolLayer);
    // The symbol turned toward a point (kept, not drawn).
    void SetSymbolToward(const char* symbolName, const double at[3], double xscale, double yscale,
                         const double toward[3], const char* symbolLayer);
    void SetColours(int numberColour, int elevColour, int descColour, int pointColour, int symbolColour);
    void SetPosition(const double xyz[3]);
    void SetElevText(const char* text);
    void SetExtraText(const char* text);
    void SetPntnoText(const char* text);
    void SetFlatten(int on);
    // The list is replaced by a copy.
    void SetAttributes(const AttributePair* list);
    void SetNumberLayer(const char* layer);
    void SetElevLayer(const char* layer);
    void SetDescLayer(const char* layer);
    void SetPointLayer(const char* layer);
    void SetSymbolLayer(const char* layer);
    void SetNoLink();                 // never linked to the coordinate file
    void SetPntnoFlag(int v);         // pntnoFlag = 1 when v is 0, else 0
    void SetCrdFile(const char* crdName, int linked);
    void SetCrdName(const char* crdName);
    char* GetCrdName(char* out, size_t outSize) const;  // out = crdOverride (cut), empty when none
    const qlString& GetPointName() const { return pointName; }
    const qlString& GetNumberText() const { return numberText; }

    // Absorbs the other part of the same point: 1 when other was absorbed (not both with a point
    // block part, a symbol or a point entity; names equal ignoring case when both are set; plan
    // distance at most kMergeDistance), else 0 and nothing changes.
    int Merge(const PointDraw& other);
    // Sets the number text and the point name. With update the drawn point follows: the PT#
    // attribute shows numberText and the point name of the PNTNO data (and the name item of the
    // CRDUTIL data) of the main entity, the symbol and the point entity becomes numberText.
    void SetPointNumber(const char* numberText, const char* pointName, int update);
    // The PNTNO point name and the CRDUTIL name item of the entity become text.
    static void UpdateNameXData(const ads_name ent, const char* text);

    // Appends the non-zero names: pointBlock, (withAttributes) numberAttrib, elevAttrib,
    // descAttrib, then symbol, pointEntity, otherEntity. The number appended.
    int GetEntities(MtENameArray* out, bool withAttributes) const;
    // pointBlock when set, else otherEntity.
    void GetMainEntity(ads_name out) const;
    // Erases the point block and point entity (or else the other entity) and the leaders.
    void ErasePoint();
    void EraseSymbol();

    // Leaders: the set's entities become the MTLEADER handles of the point block (old leaders
    // erased first); SetLeaders(null) only erases them.
    void SetLeaders(const ads_name set);
    void EraseLeaders();
    // Takes over a chain of 1005 items (or frees the old chain for null).
    void SetLeaderHandles(struct resbuf* chain);

    // Fields, in record order.
    double x, y, z;
    int hasPoint;
    qlString blockName, numberText, pointName, elevText, descText;
    qlString numberLayer, elevLayer, descLayer, pointLayer;
    qlString extraText;
    double xscale, yscale, rotation;
    int numberColour, elevColour, descColour, pointColour;
    unsigned char flatten;
    unsigned char pntnoFlag;
    AttributePair* attributes;  // owned
    unsigned char hasSymbol;
    qlString symbolName, symbolLayer;
    double symbolX, symbolY, symbolZ, symbolXscale, symbolYscale;
    double elevation;
    double symbolRotation;
    double towardX, towardY, towardZ;
    int symbolColour;
    qlString pntnoText;
    ads_name pointBlock, numberAttrib, elevAttrib, descAttrib, symbol, pointEntity, otherEntity;
    int linkMode;               // 0 follow the manager, 1 always linked, -1 never
    qlString* crdOverride;      // owned; null = the manager's coordinate file
    struct resbuf* leaderHandles;  // owned chain of 1005 items
    PointDraw* next;            // link of point lists; the list's owner deletes the records

private:
    void ClearNames();
};

// Shortens the integer part of the first number of text to its last digits places (digits < 1
// or no number: unchanged). "123.45" with 2 gives "23.45"; "EL 123.4" gives "EL 23.4".
void elevation_digits(qlString* text, int digits);
