// Save As: the extension rules, the choice of edges and triangles by the boundary marks, the
// fault file read back as edges, and the rewrite that keeps the old file on a failure.
#include "common/test_folder.h"
#include "common/text_file.h"
#include "tin_files_support.h"
#include "tin_support.h"
#include "util/safe_rewrite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 4 x 4 grid whose left half is inside (triangles and points) with one point at no elevation.
void buildHalfInside(MtTIN& tin)
{
    // With nodes 10 apart, the points at x = 0 and 10 get state 1. Triangles go by their centre,
    // so those between x = 10 and 20 count as inside although their corners at x = 20 have state
    // 0.
    tin.quiet = 1;
    buildJitteredGrid(tin, 4, 4, 10.0, 0.0, 21);
    for (int h = 1; h <= tin.points->count; ++h)
        if (MtPoint* p = tin.Point(h)) p->state = p->x < 20.0 ? 1 : 0;
    for (int h = 1; h <= tin.triangles.count; ++h) {
        MtTri* t = tin.Triangle(h);
        double cx = 0;
        for (int i = 1; i <= 3; ++i) cx += t->VertexObject(&tin, i)->x / 3;
        t->inside = cx < 20.0 ? 1 : 0;
    }
}

// The search resumes one character after each hit, so overlapping matches would count too.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(TinSaveAs, ExtensionsChooseOrRefuseTheForm)
{
    // The .flt extension decides the form whatever the code, and its letter case does not matter.
    // For other names code 0 is refused in favour of .FLT and a wrong extension with codes 1 to 3
    // in favour of .TIN. Code 1 writes plain text, while 2 and 3 begin with two marker bytes.
    struct Case {
        const char* name;
        int formatCode;
        int result;
        const char* box;          // "" none
        const char* startsWith;   // the written file's first bytes
    } cases[] = {
        {"a.FLT", 2, 1, "", "#Vorlix DTM 12.00 User defined fault file.\n"},
        {"a.flt", 0, 1, "", "#Vorlix DTM 12.00 User defined fault file.\n"},
        {"a.tin", 0, 0, "The specified TIN format uses .FLT extension", ""},
        {"a.dtm", 0, 0, "The specified TIN format uses .FLT extension", ""},
        {"a.dtm", 1, 0, "The specified TIN format uses .TIN extension", ""},
        {"a", 3, 0, "The specified TIN format uses .TIN extension", ""},
        {"a.TIN", 1, 1, "", "#Quenlor DTM $Revision: 1.28.4.1 $\n"},
        {"a.tin", 2, 1, "", "\0\xff#Quenlor DTM"},
        {"a.tin", 3, 1, "", "\0\xff#Quenlor DTM"},
    };
    TestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.formatCode));
        MtTIN tin;
        buildHalfInside(tin);
        CapturedOutput out;
        const std::string path = dir.file(c.name);
        EXPECT_EQ(tin.SaveAs(path.c_str(), 1, 1, 1, 0, c.formatCode), c.result);
        if (*c.box) {
            ASSERT_EQ(out.boxes().size(), 1u);
            EXPECT_EQ(out.boxes()[0], c.box);
            EXPECT_EQ(read_text(path), "");
        } else {
            EXPECT_TRUE(out.boxes().empty());
            // The binary prefix starts with a zero byte, so as a C string it looks empty. It is
            // rebuilt here with its explicit length of 14: two marker bytes and twelve characters.
            const std::string prefix = c.startsWith[0] ? std::string(c.startsWith) : std::string("\0\xff#Quenlor DTM", 14);
            EXPECT_EQ(read_text(path).substr(0, prefix.size()), prefix);
        }
        // Several cases share a file name, so a leftover file would spoil the check that a refused
        // save writes nothing.
        std::filesystem::remove(path);
    }
}

TEST(TinSaveAs, MarksChooseEdgesAndTriangles)
{
    TestFolder dir;
    struct Case {
        // The inside value 2 asks for the inside triangles without their edges; the marks choose
        // edges only when they equal 1.
        int inside, outside, boundary, all;
    } cases[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inside) + std::to_string(c.outside) + std::to_string(c.boundary) +
                     std::to_string(c.all));
        MtTIN tin;
        buildHalfInside(tin);
        MtPoint* low = tin.Point(25);
        ASSERT_NE(low, nullptr);
        // Points at this elevation keep their edges out of the file even when everything is asked
        // for. Triangles that touch one are left out too, except under the all mark.
        low->z = kTinNoElevation;
        const std::string path = dir.file("m.tin");
        ASSERT_EQ(tin.SaveAs(path.c_str(), c.inside, c.outside, c.boundary, c.all, 1), 1);
        // Expected by the rules, element by element.
        int edges = 0, triangles = 0;
        for (int h = 1; h <= tin.edges->count; ++h) {
            MtUniEdge* e = tin.Edge(h);
            MtPoint* a = tin.Point(e->p1);
            MtPoint* b = tin.Point(e->p2);
            bool take = c.all != 0;
            // The handle on the negative side is stored negated, so it is turned round here. A
            // side without a triangle gives 0 and is skipped.
            for (int side : {e->posTri, -e->negTri})
                if (MtTri* t = side > 0 ? tin.Triangle(side) : nullptr)
                    take = take || (t->inside == 1 && c.inside == 1) || (t->inside == 0 && c.outside == 1);
            // The states add up to 1 exactly when one end is inside and the other is not, which
            // makes it a boundary edge.
            take = take || (a->state + b->state == 1 && c.boundary == 1);
            take = take && a->z != kTinNoElevation && b->z != kTinNoElevation;
            edges += take;
            // Saving leaves its choice behind in the edge flags, so the flags can be compared edge
            // by edge as well as by the total.
            EXPECT_EQ(e->flags, take ? 1 : 0);
        }
        for (int h = 1; h <= tin.triangles.count; ++h) {
            MtTri* t = tin.Triangle(h);
            bool lowCorner = false, allOut = true;
            for (int i = 1; i <= 3; ++i) {
                lowCorner = lowCorner || t->VertexObject(&tin, i) == low;
                allOut = allOut && t->VertexObject(&tin, i)->state == 0;
            }
            // Corners are looked at first: with all three outside the kind is 1 whatever the
            // triangle's own mark. Otherwise 3 means marked inside, and 2 is a triangle that has
            // an inside corner but is not inside itself.
            const int kind = allOut ? 1 : (t->inside == 1 ? 3 : 2);
            const bool take = c.all ? true
                                    : !lowCorner && ((kind == 3 && c.inside) || (kind == 2 && c.boundary) ||
                                                     (kind == 1 && c.outside));
            triangles += take;
        }
        const std::string text = read_text(path);
        EXPECT_EQ(countOf(text, "EDG,"), edges);
        EXPECT_EQ(countOf(text, "TRI,"), triangles);
        // Point flags may be left at 0 or 1 after a save, but at nothing higher.
        for (int h = 1; h <= tin.points->count; ++h) EXPECT_LE(tin.Point(h)->flags, 1);
        if (c.inside == 2) {  // inside triangles written, their edges not
            EXPECT_EQ(edges, 0);
            EXPECT_GT(triangles, 0);
        }
    }
}

// A fault file holds the chosen edges as segments; read back it gives the same edges.
TEST(TinSaveAs, FaultFileReadsBackAsEdges)
{
    TestFolder dir;
    MtTIN tin;
    buildHalfInside(tin);
    const std::string path = dir.file("f.flt");
    ASSERT_EQ(tin.SaveAs(path.c_str(), 1, 0, 0, 0, 0), 1);
    const std::string text = read_text(path);
    EXPECT_EQ(text.rfind("#Vorlix DTM 12.00 User defined fault file.\nS", 0), 0u);
    EXPECT_NE(text.find(" tin\n "), std::string::npos);
    MtTIN back;
    back.quiet = 1;
    ASSERT_EQ(back.LoadTinFile(path.c_str(), 0), 1);
    // Reading a fault file leaves the tolerance at 1e-4, wider than the 1e-6 of a new TIN.
    EXPECT_EQ(back.tolerance, 1e-4);
    int chosen = 0;
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        bool inside = false;
        // One inside triangle is enough, so the edges along the border between the halves are
        // chosen too.
        for (int side : {e->posTri, -e->negTri})
            if (MtTri* t = side > 0 ? tin.Triangle(side) : nullptr) inside = inside || t->inside == 1;
        if (!inside) continue;
        ++chosen;
        MtPoint* a = tin.Point(e->p1);
        MtPoint* b = tin.Point(e->p2);
        const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
        // The ends are looked up by position, because the points read back may be numbered in
        // another order.
        EXPECT_NE(back.FindEdge(back.FindPoint(pa), back.FindPoint(pb)), 0);
    }
    // Together with the lookups above, equal counts show that no edge was added on the way.
    EXPECT_EQ(back.edges->Count(), chosen);
}

TEST(TinSaveAs, AFailedRewriteKeepsTheOldFile)
{
    TestFolder dir;
    const std::string path = dir.file("keep.tin");
    write_text(path, "old contents");
    MtTIN tin;
    buildHalfInside(tin);
    CapturedOutput out;
    // The fault switches are shared state outside the TIN, so they are cleared before one is set
    // and again after each failing save. Otherwise a fault could reach into the saves that follow.
    rewrite_reset_faults();
    // The first write fails, so the save stops before the new contents are complete. The old file
    // must stay, the temporary one must be gone, and the user gets one message that names the
    // path.
    rewrite_fail_at_write(1);
    EXPECT_EQ(tin.SaveAs(path.c_str(), 1, 1, 1, 1, 3), 0);
    rewrite_reset_faults();
    EXPECT_TRUE(read_text(path) == "old contents");
    ASSERT_EQ(out.boxes().size(), 1u);
    EXPECT_EQ(out.boxes()[0], "Unable to save TIN file \"" + path + "\".");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // Here the writing succeeds and only the final swap fails, the last moment at which the old
    // file could be lost.
    rewrite_fail_at_rename(true);
    EXPECT_EQ(tin.SaveAs(path.c_str(), 1, 1, 1, 1, 1), 0);
    rewrite_reset_faults();
    EXPECT_TRUE(read_text(path) == "old contents");
    // With no fault set, a folder that does not exist must also give 0.
    EXPECT_EQ(tin.SaveAs(dir.file("no/such/folder/a.tin").c_str(), 1, 1, 1, 1, 3), 0);
}
