// What a drawing holds by TARNEX tag: each live main entity of the drawing with its point list,
// code and layer.
#pragma once
#include "drawing/point_xdata.h"
#include "util/qlstring.h"

#include "cadhost/db.h"
#include "cadhost/dxf.h"

#include <string>
#include <vector>

namespace inspector_test {

struct TaggedEntity {
    std::string points, code, layer, type;
};

inline std::string group_text(const resbuf* list, int code)
{
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == code && rb->resval.rstring) return rb->resval.rstring;
    return "";
}

// The tagged entities of the open drawing in creation order.
inline std::vector<TaggedEntity> tagged_entities()
{
    std::vector<TaggedEntity> out;
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name e;
        if (!cadhost::name_of_handle(h, e)) continue;
        qlString list, code;
        if (!read_tarnex_xdata(e, nullptr, &list, &code, nullptr)) continue;
        resbuf* data = acdbEntGet(e);
        out.push_back({list.buffer, code.buffer, group_text(data, 8), group_text(data, 0)});
        acutRelRb(data);
    }
    return out;
}

inline int count_tagged(const std::vector<TaggedEntity>& all, const std::string& points, const std::string& layer = "")
{
    int n = 0;
    for (const TaggedEntity& t : all)
        if (t.points == points && (layer.empty() || t.layer == layer)) ++n;
    return n;
}

}  // namespace inspector_test
