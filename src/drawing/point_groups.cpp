/*
 * Files the marked points of a drawing run into named point groups, by either of two rules. By
 * code, it walks the array once and sends a list whenever the key changes, so equal keys must lie
 * next to each other. By definition, it first collects all the lists in memory and sends them at
 * the end, since a point may belong to several groups. Both pass each finished list to the
 * companion through send_group and count the successes for the closing message.
 */
#include "drawing/point_groups.h"

#include "drawing/companion_calls.h"
#include "drawing/tags.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"

#include "cadhost/console.h"

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const char* group_key(FieldPoint* pt, int ignoreSuffix)
{
    if (ignoreSuffix == 1 && pt->def) return pt->def->code;
    return pt->codeText;
}

// The index of the next point after i whose draw_flag is 1, or count.
int next_marked_point(FieldPoint** points, int count, int i)
{
    for (++i; i < count; ++i)
        if (points[i]->draw_flag == 1) return i;
    return count;
}

// Sends the list as a group; 1 when the manager created it.
int send_group(const char* crdFile, const char* name, const char* description, const PointNumberList& list)
{
    qlString text;
    list.BuildText(&text);
    // A list that gives no text is not sent and counts as not created.
    if (text.buffer[0] == '\0') return 0;
    return call_create_point_group(crdFile, name, description, text.buffer) == RTNORM ? 1 : 0;
}

std::vector<std::string> group_names(const char* field)
{
    std::vector<std::string> out;
    std::string piece;
    // The terminator closes a piece just as a comma does, so "A,,B" gives "A" and "B"; empty
    // pieces are dropped.
    for (const char* p = field;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece.push_back(*p);
        }
    }
    return out;
}

}  // namespace

void create_point_groups_by_code(FieldPoint** points, int count, int ignoreSuffix, const char* prefix,
                               const char* crdFile)
{
    PointNumberList list;
    int created = 0;
    for (int i = 0; i < count; ++i) {
        FieldPoint* pt = points[i];
        if (pt->draw_flag == 0) continue;
        const std::string key = group_key(pt, ignoreSuffix);
        list.SetExtra(key.c_str());
        list.AddUnique(pt->name);
        int next = next_marked_point(points, count, i);
        // The run goes on while the next marked point has the same key: with keys EP, EP, TR the
        // first point only adds its name, the second sends EP and the third sends TR.
        if (next < count && key == group_key(points[next], ignoreSuffix)) continue;
        const std::string name = std::string(prefix ? prefix : "") + key;
        created += send_group(crdFile, name.c_str(), pt->def ? pt->def->description : "", list);
        list.Clear();
        list.SetExtra(key.c_str());
    }
    if (created > 0) acutPrintf("\n%d Point Groups created automatically from field codes.", created);
}

void create_point_groups_by_definition(FieldPoint** points, int count, const char* prefix, const char* crdFile)
{
    std::vector<std::unique_ptr<PointNumberList>> groups;
    for (int i = 0; i < count; ++i) {
        FieldPoint* pt = points[i];
        if (pt->draw_flag != 1 || !pt->def || pt->def->pointGroups[0] == '\0') continue;
        for (const std::string& piece : group_names(pt->def->pointGroups)) {
            const std::string name = std::string(prefix ? prefix : "") + piece;
            PointNumberList* group = nullptr;
            // The first spelling met names the group; a later "TREES" joins an existing "Trees".
            for (auto& g : groups)
                if (strcasecmp(g->GetExtra(), name.c_str()) == 0) group = g.get();
            if (!group) {
                groups.push_back(std::make_unique<PointNumberList>());
                group = groups.back().get();
                group->SetExtra(name.c_str());
            }
            group->AddUnique(pt->name);
        }
    }
    int created = 0;
    for (auto& g : groups) created += send_group(crdFile, g->GetExtra(), "", *g);
    if (created > 0) acutPrintf("\n%d Point Groups created from field code definitions.", created);
}
