// PointDrawArray: the points read back from the drawing, indexed by point name.
//
// The array owns the list it is given (linked through PointDraw::next) until Clear or its
// destruction. The index holds the list's records sorted by point name (natural_compare; records
// of one name keep their list order). The lists Find and SelectRange return are new copies that the
// caller frees with free_pointdraw_list.
#pragma once
#include <vector>

class PointDraw;

class PointDrawArray {
public:
    PointDrawArray() = default;
    ~PointDrawArray();
    PointDrawArray(const PointDrawArray&) = delete;
    PointDrawArray& operator=(const PointDrawArray&) = delete;

    // Clears the array, takes the list and indexes it.
    void Build(PointDraw* list);
    void Clear();
    int Count() const { return static_cast<int>(index.size()); }
    // Entry i of the index; null outside 0 to Count() - 1.
    PointDraw* At(int i) const;
    // Copies of the entries named name (natural_compare equal), and at xy (within 1e-6 in plan)
    // when xy is given; the list runs against index order. Null when none.
    PointDraw* Find(const char* name, const double xy[2]) const;
    // Copies of the entries whose names lie in the range ("ALL", names and name-name ranges) in
    // ascending name order; null for a null or empty range or when none lies in it.
    PointDraw* SelectRange(const char* range) const;

private:
    PointDraw* head = nullptr;
    std::vector<PointDraw*> index;
};

// Deletes every record of a list; null does nothing.
void free_pointdraw_list(PointDraw* list);
