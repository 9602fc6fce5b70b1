// Highlighting: a display state of entities kept beside the drawing, never in it.
#include "objects_internal.h"
#include "cadhost/db.h"

#include <set>

namespace {

using cadhost::db::Drawing;

// The highlighted handles of one drawing; a state found with another drawing is dropped.
struct HighlightState {
    const Drawing* owner = nullptr;
    std::set<uint64_t> handles;
};

HighlightState& state()
{
    static HighlightState s;
    const Drawing* now = &cadhost::db::drawing();
    if (s.owner != now) {
        s.owner = now;
        s.handles.clear();
    }
    return s;
}

}  // namespace

Acad::ErrorStatus AcDbEntity::highlight() const
{
    const uint64_t h = objectId().handle();
    if (h == 0) return Acad::eNotInDatabase;
    state().handles.insert(h);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::unhighlight() const
{
    state().handles.erase(objectId().handle());
    return Acad::eOk;
}

bool AcDbEntity::isHighlighted() const { return state().handles.count(objectId().handle()) != 0; }

namespace cadhost {

std::vector<uint64_t> highlighted_handles()
{
    const HighlightState& s = state();
    return std::vector<uint64_t>(s.handles.begin(), s.handles.end());
}

}  // namespace cadhost
