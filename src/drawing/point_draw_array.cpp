// PointDrawArray: an index by point name over the points read back, with a binary search.
//
// State: each array owns its list; nothing module-wide.
#include "drawing/point_draw_array.h"

#include "coordfiles/crd_range.h"
#include "drawing/point_draw.h"
#include "util/cstring_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Applied to x and y separately, so the match area is a square: an offset of 1e-6 on both axes
// still counts as the same place.
constexpr double kSamePlace = 1e-6;

// Build sorts and Find searches with this same order, so a pointName changed while its record is
// indexed would break the binary search.
bool name_less(const PointDraw* a, const PointDraw* b)
{
    return natural_compare(a->pointName.buffer, b->pointName.buffer) < 0;
}

bool same_place(const PointDraw* p, const double xy[2])
{
    return std::fabs(p->x - xy[0]) <= kSamePlace && std::fabs(p->y - xy[1]) <= kSamePlace;
}

// Prepending makes the result run opposite to the order of the calls; Find and SelectRange both
// depend on this.
PointDraw* push_copy(PointDraw* list, const PointDraw* entry)
{
    auto* copy = new PointDraw(*entry);
    copy->next = list;
    return copy;
}

}  // namespace

PointDrawArray::~PointDrawArray() { Clear(); }

void PointDrawArray::Clear()
{
    free_pointdraw_list(head);
    head = nullptr;
    index.clear();
}

void PointDrawArray::Build(PointDraw* list)
{
    // Frees the records held so far, so list must not be one this array already owns.
    Clear();
    head = list;
    for (PointDraw* p = list; p; p = p->next) index.push_back(p);
    // Only the index is sorted; the next links keep the incoming order.
    std::stable_sort(index.begin(), index.end(), name_less);
}

PointDraw* PointDrawArray::At(int i) const
{
    if (i < 0 || i >= Count()) return nullptr;
    return index[static_cast<size_t>(i)];
}

PointDraw* PointDrawArray::Find(const char* name, const double xy[2]) const
{
    if (index.empty()) return nullptr;
    // A temporary record that carries just the name, because name_less compares whole records.
    PointDraw key;
    key.pointName = name;
    const auto run = std::equal_range(index.begin(), index.end(), &key, name_less);
    PointDraw* result = nullptr;
    for (auto it = run.first; it != run.second; ++it)
        if (!xy || same_place(*it, xy)) result = push_copy(result, *it);
    return result;
}

PointDraw* PointDrawArray::SelectRange(const char* range) const
{
    if (!range || !*range) return nullptr;
    PointDraw* result = nullptr;
    // Walked backwards because push_copy prepends: visiting 3, 2, 1 gives the list 1, 2, 3.
    for (auto it = index.rbegin(); it != index.rend(); ++it)
        if (point_in_range((*it)->pointName.buffer, range)) result = push_copy(result, *it);
    return result;
}

void free_pointdraw_list(PointDraw* list)
{
    while (list) {
        // Read before the delete, since the link goes with the record.
        PointDraw* next = list->next;
        delete list;
        list = next;
    }
}
