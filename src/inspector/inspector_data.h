// The inspector's data: what earlier drawing runs left in the drawing, read back from the TARNEX
// tags of the current space's entities and grouped by code, instance (one drawn figure with the
// point entities along it) and point.
//
// State (module-wide, inspector_lists.cpp): isolated_flag (the inspector hid the entities outside
// the shown selection) and highlighted_flag (it highlighted the shown selection); 0 at load, set
// and cleared only by InspectorData::ShowSelection.
#pragma once
#include "drawing/point_draw_array.h"
#include "drawing/point_draw_mgr.h"
#include "util/qlstring.h"

#include "cadhost/adscodes.h"

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class PopDialog;
class PointDraw;
class KeyValueFile;

extern int isolated_flag;
extern int highlighted_flag;

constexpr char kMissingCode[] = "[Missing Code]";    // TARNEX data with an empty code field
constexpr char kMissingXdata[] = "[Missing Xdata]";  // TARNEX data without the code field
constexpr char kVariesText[] = "*varies*";           // "Desc:" of points with different descriptions
constexpr int kMaxListRows = 256;                    // selected rows of a list taken into account

// One entity of an instance, with the point-number text of its TARNEX data (empty: none).
struct InstanceMember {
    ads_name name;
    std::string points;
};
using Instance = std::list<InstanceMember>;

// The instances of one code (compared without case). New instances go to the front.
class CodeGroup {
public:
    CodeGroup(const char* code, const ads_name entity, const char* pointList);
    // Files the entity into the first instance (in order) that it belongs to, else into a new
    // instance at the front. Linework first, then single points (as the collection adds them) is
    // the fast road; any other order takes the full walk over the group.
    void AddEntity(const ads_name entity, const char* pointList);
    // The single-point names the collection will add to this group: the linework instances are
    // indexed by the names among them that their texts cover (first instance in order wins).
    void PreparePoints(std::vector<std::string> names);
    const char* GetCode() const { return code.buffer; }

    CodeGroup* next = nullptr;  // the list of groups; InspectorData owns every group
    std::list<Instance> instances;
    qlString code;

private:
    Instance* NewInstance(const ads_name entity, const char* pointList);
    void WalkAdd(const ads_name entity, const char* pointList);

    bool hasSingles = false;  // a single-point entity was filed
    bool mixed = false;       // linework came after single points: every add walks
    bool prepared = false;    // PreparePoints indexed the linework: an unknown name starts an instance
    std::unordered_map<std::string, Instance*> byText;  // linework text -> first instance holding it
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, Instance*, NameLess> byPoint;  // single name -> instance covering it
};

// What one opening of the inspector works on.
class InspectorData {
public:
    explicit InspectorData(const char* crdName);
    ~InspectorData();
    InspectorData(const InspectorData&) = delete;
    InspectorData& operator=(const InspectorData&) = delete;

    // Shows every hidden entity again, frees the groups, the point index and allEntities;
    // currentList 0.
    void Clear();
    // Reads the tags of the current space into the code map and the point index and fills the
    // code list. 1, or 0 after a user break. Entities whose TARNEX data is damaged are left out
    // and counted on the command line.
    int Collect(PopDialog* inspector);
    void FillCodeList(PopDialog* inspector);
    void AddEntity(const ads_name entity, const char* crdName, const char* pointList, const char* code,
                   int hasCodeField);
    CodeGroup* FindGroup(const char* code) const;

    // The lists and the view (inspector_lists.cpp).
    void ShowCodes(PopDialog* d, int refill, int show, int wantZoom, int forceZoom, int centreOnly, int updateDesc);
    void ShowInstances(PopDialog* d, int refill, int show, int wantZoom, int forceZoom, int centreOnly,
                       int updateDesc);
    void ShowPoints(PopDialog* d, int show, int wantZoom, int forceZoom, int updateDesc);
    void ShowSelection(PopDialog* d, const ads_name ss, int wantZoom, int forceZoom, int centreOnly, int updateDesc);
    void Refresh(PopDialog* d, int wantZoom, int forceZoom, int centreOnly, int updateDesc);
    void GoToPoint(PopDialog* d, const char* name);
    void SearchCode(PopDialog* d, const char* text);

    // The description update (update_descriptions.cpp).
    void UpdateDescriptions(PopDialog* d, const char* newDesc);
    PointDraw* SelectedPoints(PopDialog* d);

    // The instances of the selected code rows in "entity_list" order.
    std::vector<const Instance*> ListedInstances(PopDialog* d) const;
    int DamagedTags() const { return damaged; }

    CodeGroup* groups = nullptr;  // owned, newest first
    qlString crdName;
    struct CaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, CodeGroup*, CaseLess> codes;
    PointDrawMgr pointReader;
    PointDrawArray points;
    ads_name allEntities = {0, 0};
    int currentList = 0;

private:
    int damaged = 0;
};

// The row text of an instance: its first entity's point-number text, else that entity's handle.
std::string instance_row_text(const Instance& instance);
// 1 when the TARNEX data of the entity is well formed (1000 coordinate file, then nothing, or the
// point list as one 1000 item or as 1002 "{" 1000 ... 1002 "}", then at most one 1000 code);
// 0 when it is damaged; -1 when the entity has no TARNEX data.
int tarnex_tag_state(const ads_name entity);
