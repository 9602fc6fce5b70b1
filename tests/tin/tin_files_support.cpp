/*
 * Writes TINs to files and compares two TINs through the partner links that CompareTins leaves in
 * them. The edge bytes are copied before the comparison, because it overwrites flags. Afterwards a
 * mark of 1 means that an element has a partner, and link points to that partner in the other TIN.
 * The checks count mismatches and report totals, so a large TIN does not produce a message for
 * each element.
 */
#include "tin_files_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

void writeTinFile(MtTIN& tin, const std::string& path, int format)
{
    // The binary forms need "wb", as text mode may change line ends on some platforms.
    FILE* f = std::fopen(path.c_str(), format == 0 ? "w" : "wb");
    ASSERT_NE(f, nullptr) << path;
    tin.Write(f, format, 0, 0);
    // Buffered output can fail as late as here, so the result of closing is checked too.
    ASSERT_EQ(std::fclose(f), 0);
}

namespace {

struct EdgeBytes {
    uint8_t flags, breakFlags;
};

std::vector<EdgeBytes> edgeBytes(MtTIN& tin)
{
    // Indexed by handle, so entry 0 is unused and a deleted edge keeps zeros.
    std::vector<EdgeBytes> bytes(tin.edges->count + 1, EdgeBytes{0, 0});
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h)) bytes[h] = {e->flags, e->breakFlags};
    return bytes;
}

}  // namespace

void expectSameTin(MtTIN& a, MtTIN& b, SameTinRules rules)
{
    ASSERT_EQ(a.points->Count(), b.points->Count());
    ASSERT_EQ(a.triangles.Count(), b.triangles.Count());
    if (rules.allEdges) {
        ASSERT_EQ(a.edges->Count(), b.edges->Count());
    }
    const std::vector<EdgeBytes> bytesA = edgeBytes(a), bytesB = edgeBytes(b);
    MtTIN::CompareTins(&a, &b);
    int unmatched = 0;
    for (int h = 1; h <= a.points->count; ++h)
        if (MtPoint* p = a.Point(h); p != nullptr && p->flags != 1) ++unmatched;
    EXPECT_EQ(unmatched, 0) << "points without a partner";
    unmatched = 0;
    int wrong = 0;
    for (int h = 1; h <= a.edges->count; ++h) {
        MtUniEdge* e = a.Edge(h);
        if (e == nullptr) continue;
        if (e->flags != 1) {
            // Where edges are rebuilt from triangles, a plain edge may lack a partner. A breakline
            // may not.
            if (rules.allEdges || bytesA[h].breakFlags != 0) ++unmatched;
            continue;
        }
        auto* partner = static_cast<MtUniEdge*>(e->link);
        // The same direction: the partner's lower end is the partner of this lower end.
        if (a.Point(e->Lower())->link != b.Point(partner->Lower())) ++wrong;
        const bool carried = rules.allEdges || bytesA[h].breakFlags != 0;
        if (rules.edgeFlags && carried && (bytesA[h].flags != bytesB[partner->id].flags ||
                                bytesA[h].breakFlags != bytesB[partner->id].breakFlags))
            ++wrong;
    }
    EXPECT_EQ(unmatched, 0) << "edges without a partner";
    EXPECT_EQ(wrong, 0) << "edges of another direction or other flags";
    unmatched = wrong = 0;
    for (int h = 1; h <= a.triangles.count; ++h) {
        MtTri* t = a.Triangle(h);
        if (t == nullptr) continue;
        if (t->selected != 1) {
            ++unmatched;
            continue;
        }
        auto* partner = static_cast<MtTri*>(t->link);
        if (partner->flag != t->flag) ++wrong;
        // Corners are compared place by place: 1, 2, 3 against 2, 3, 1 counts as wrong.
        for (int i = 1; i <= 3; ++i)
            if (t->VertexObject(&a, i)->link != partner->VertexObject(&b, i)) ++wrong;
    }
    EXPECT_EQ(unmatched, 0) << "triangles without a partner";
    EXPECT_EQ(wrong, 0) << "triangles with another flag or corner order";
}
