// PointDrawMgr: what the points of one drawing run share, and the drawing of one PointDraw.
//
// A manager lives for one command run on its caller's stack. It reads the family's drawing options
// from AutoLISP variables ("crdfile", "linkon1", "elev_prefix", "elev_suffix", "groupon",
// "lp_digits"), keeps ANGBASE 0 from construction to destruction (the user's value is saved once,
// at construction, and put back at destruction), sets OSMODE 0, ATTREQ 1 and ATTDIA 0 at the first
// Draw and puts them back at destruction, and brackets changes with "vx:set_reaction" so that the
// family's coordinate-file reactions do not answer the module's own edits.
#pragma once
#include "cadhost/adscodes.h"
#include "util/qlstring.h"

class AcDbObject;
class CrdFile;
class PointDraw;
class PointDrawArray;
struct PointTags;

class PointDrawMgr {
public:
    // Every caller passes mode 0 (drawing mode 1). Registers "PNTNO", "SPT" and "MTLEADER".
    PointDrawMgr(int mode, bool compareCrdNames);
    PointDrawMgr(const PointDrawMgr&) = delete;
    PointDrawMgr& operator=(const PointDrawMgr&) = delete;
    ~PointDrawMgr();

    // Re-reads the AutoLISP settings and sets ANGBASE 0 (the saved ANGBASE stays the one found at
    // construction).
    void ReadSettings();
    void SetTarnexTags(int on) { tags = on; }
    void SetCompareCrdNames(int on) { compareCrdNames = on ? 1 : 0; }
    void SetElevPrefix(const char* text) { elevPrefix = text; }
    void SetElevSuffix(const char* text) { elevSuffix = text; }
    void SetElevDigits(int digits) { elevDigits = digits; }
    void SetCrdFile(const char* crdName, int link) { crdFile = crdName, linkon1 = link; }
    int GetMode() const { return mode == 0 ? 1 : mode; }
    int TarnexTags() const { return tags; }
    const char* CrdFile() const { return crdFile.buffer; }
    int LinkOn() const { return linkon1; }

    // Draws the point by the mode: 0 drawn, 1 a block could not be inserted; mode 2 the companion's
    // point (its result), mode 3 gives 5 and other modes 2, without drawing.
    int Draw(PointDraw* point);
    int DrawSymbol(PointDraw* point);
    int DrawPoint(PointDraw* point);
    int DrawCompanionPoint(PointDraw* point);
    // Erases the point's entities and its symbol.
    void ErasePoint(PointDraw* point);

    void SaveSystemVariables();
    void RestoreSystemVariables();
    // Always in pairs; they nest: only the outermost pair calls the companion.
    void SuspendReactions();
    void ResumeReactions();

    // Reading points back from the drawing (point_readback.cpp). One entity gives one part of a
    // point: 0 a part was read; 2 a block reference that is neither a point block nor marked with
    // PNTNO data; 3 anything else (not an entity of a visible layer, not a point kind, an
    // unreadable block or an entity that cannot be opened).
    int GetFromEntity(AcDbObject* obj, ads_name ent, PointDraw* out, bool reset);
    int ReadPoint(ads_name ent, PointDraw* out, bool reset);
    // Fills the point list with the points of a selection, their parts at one place merged: with a
    // prompt the user selects, with two corners a crossing window, else the whole drawing. With
    // dropUnnamed points without a name are left out, with insertsOnly only block references are
    // read (and not paired). A coordinate file gives points of z 0 the file's z. 0 listed; 6 the
    // user cancelled; 7 nothing was selected.
    int SelectPoints(int dropUnnamed, const char* prompt, const double* corner1, const double* corner2,
                     class CrdFile* crd, int insertsOnly);
    // The same over a given selection set (it stays the caller's).
    int SelectFromSS(const ads_name ss, int dropUnnamed, class CrdFile* crd, int insertsOnly);
    // Hands the point list to the array (the manager's list is left empty).
    void MovePointsTo(PointDrawArray* array);

    // The list of points read back from the drawing (owned, linked through next).
    // 0 when the first point was copied into out and deleted from the list; 7 when it is empty.
    int NextPoint(PointDraw* out);
    PointDraw* DetachPoints();  // the list; the manager's list is left empty
    void ClearPoints();
    void AddPoint(PointDraw* point);  // appended at the end; the manager owns it afterwards

    // Fields, in record order.
    int mode;
    int tags;
    qlString crdFile;
    int linkon1;
    int reactionDepth;
    int reactionState;
    PointDraw* points;
    int compareCrdNames;
    int groupon;
    qlString elevPrefix, elevSuffix;
    double savedAngbase;
    int elevDigits;
    int varsSaved;
    struct LayerVisibility* visibleLayers = nullptr;  // during a selection: the layers already looked at
    int savedOsmode, savedAttreq, savedAttdia;

private:
    int SelectPointsWith(const char* mode, const char* prompt, const double* corner1, const double* corner2,
                         const ads_name given, int dropUnnamed, class CrdFile* crd, int insertsOnly);
    int SelectPointsIn(const char* mode, const char* prompt, const double* corner1, const double* corner2,
                       const ads_name given, int dropUnnamed, class CrdFile* crd, int insertsOnly);
    void TagEntity(const PointDraw* point, ads_name ent, const char* crd, bool tarnex);
    void DecorateElevation(const PointDraw* point, qlString* text) const;
    void SetAttributeLayers(PointDraw* point);
    void MoveBlockToPointLayer(PointDraw* point);
    bool TagBlockOnItsLayer(const PointDraw* point, const char* crd);
    void GroupPoint(const PointDraw* point);
    bool DrawPointEntity(PointDraw* point, bool* tagged);
    PointTags PointEntityTags(const PointDraw* point, const char* crd) const;
};
