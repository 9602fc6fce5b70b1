/*
 * Checks the drawing of 3D faces, holes, blocks and walls from end to end. A test starts meshes in
 * a MeshList and gives them points, or lets faces_phase do so from field points; DrawAll then
 * writes 3DFACE entities, which faces() reads back with their layer, colour and extended data.
 * Expectations rest mainly on face counts and total areas, so they do not depend on which
 * diagonals the triangulation picks. The tests share global state, namely the drawing, CRDName,
 * the captured transcript and the point list, which the fixtures set up and the phase fixture
 * clears again.
 */
#include "linework_fixture.h"

#include "common/transcript.h"
#include "drawing/draw_command.h"
#include "drawing/entity_records.h"
#include "drawing/face3d_mesh.h"
#include "drawing/face3d_output.h"
#include "drawing/run_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"
#include "geometry/vertex_chain.h"

#include "cadhost/sysvar.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>

namespace {

using P3 = std::array<double, 3>;

// One drawn triangle as read back from the drawing. Only three corners are kept, because faces()
// checks that the fourth repeats the third.
struct Face {
    P3 c[3];
    std::string layer, crd, points, extra;
    int colour;
};

class FacesTest : public LineworkTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The name copied next is the one expected back in each
        // face's crd, and the message tests need the transcript capture.
        LineworkTest::SetUp();
        std::strcpy(CRDName, "site.crd");
        cadhost::set_transcript_capture(true);
    }

    static void add(Face3DBase* mesh, std::initializer_list<std::pair<const char*, P3>> points)
    {
        for (const auto& [name, p] : points) mesh->AddPoint(name, p.data());
    }
    // A MeshList takes the coordinates before the name, the reverse of Face3DBase above; the
    // overloads let tests list name and point in one order for both.
    static void add(MeshList& list, std::initializer_list<std::pair<const char*, P3>> points)
    {
        for (const auto& [name, p] : points) list.AddPoint(p.data(), name);
    }

    // Reads the whole drawing, not just the latest mesh, so a test that draws twice must erase in
    // between.
    static std::vector<Face> faces()
    {
        std::vector<Face> out;
        for (uint64_t h : handles()) {
            ads_name e;
            name_of(h, e);
            if (cadhost::entity_type(e) != "3DFACE") continue;
            Data d(e);
            Face f;
            for (int i = 0; i < 3; ++i) {
                const resbuf* rb = d[10 + i];
                // Groups 10 to 12 hold the first three corners. A missing one becomes 1e99, so
                // that it spoils the coordinate and area checks instead of passing as zero.
                for (int k = 0; k < 3; ++k) f.c[i][k] = rb ? rb->resval.rpoint[k] : 1e99;
            }
            const resbuf* fourth = d[13];
            // A 3DFACE has four corners; a triangle is stored by repeating its third corner in
            // group 13.
            EXPECT_TRUE(fourth && fourth->resval.rpoint[0] == f.c[2][0] && fourth->resval.rpoint[2] == f.c[2][2]);
            f.layer = d.str(8);
            // An entity without group 62 takes its colour from the layer, which is colour number
            // 256.
            f.colour = d[62] ? d[62]->resval.rint : 256;
            qlString crd, points, extra;
            read_tarnex_xdata(e, &crd, &points, &extra, nullptr);
            // The buffer can be null, and a std::string must not be built from a null pointer.
            f.crd = crd.buffer ? crd.buffer : "";
            f.points = points.buffer ? points.buffer : "";
            f.extra = extra.buffer ? extra.buffer : "";
            out.push_back(f);
        }
        return out;
    }

    // Half the length of the cross product of two edges, so it measures the true area in any
    // plane, vertical walls included.
    static double area(const Face& f)
    {
        const P3 &a = f.c[0], &b = f.c[1], &c = f.c[2];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
    static double total_area(const std::vector<Face>& fs)
    {
        double s = 0;
        for (const Face& f : fs) s += area(f);
        return s;
    }
};

}  // namespace

TEST_F(FacesTest, VerticalFaceIsTriangulatedInTheWallPlane)
{
    // Four coplanar points of a vertical wall in the plane y = 5: no area in plan at all.
    MeshList list;
    list.StartFace("1", "WALLFACE", "FACES", 3);
    add(list, {{"1", {0, 5, 10}}, {"2", {4, 5, 10}}, {"3", {4, 5, 13}}, {"4", {0, 5, 13}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    ASSERT_EQ(fs.size(), 2u);
    for (const Face& f : fs) {
        for (const P3& c : f.c) EXPECT_NEAR(c[1], 5.0, 1e-9);
        EXPECT_EQ(f.layer, "FACES");
        EXPECT_EQ(f.crd, "site.crd");
        // The tag names all the points of the mesh, not the three corners of this triangle; a run
        // of consecutive numbers is shortened to first and last.
        EXPECT_EQ(f.points, "1-4");
        EXPECT_EQ(f.extra, "WALLFACE");
    }
    // The wall is 4 long and 3 high, which gives 12 over the two triangles.
    EXPECT_NEAR(total_area(fs), 12.0, 1e-9);
}

// Figures of 4,000 corners rounded to millimetres, each drawn as one FACE3D: a star on two radii in
// turn (along the inner circle three corners in a row are nearly collinear, and a sliver between
// them has its centre on the outline) and a long wavy strip out along one edge and back along the
// other. The faces cover the polygon exactly once: n - 2 of them, none flat, their plan area the
// polygon's.
TEST_F(FacesTest, LargeFiguresGiveOneFaceEachLessTwo)
{
    const int n = 4000;
    auto star = [](int i) {
        const double t = 2 * M_PI * i / n, r = i % 2 ? 0.6 * 100 : 100;
        return P3{50000 + r * std::cos(t), 50000 + r * std::sin(t), 100 + 2 * std::sin(i * 0.01)};
    };
    // The second half walks back: corner 2000 stands over corner 1999 and corner 3999 over corner
    // 0, each 5 higher in y. The outline therefore closes without crossing itself.
    auto strip = [](int i) {
        const int half = n / 2;
        const bool back = i >= half;
        const double along = back ? n - 1 - i : i;
        return P3{50000 + along, 50000 + 20 * std::sin(along / 16) + (back ? 5 : 0), 100 + 2 * std::sin(i * 0.01)};
    };
    for (const auto& [name, corner] : {std::pair<const char*, std::function<P3(int)>>{"star", star}, {"strip", strip}}) {
        SCOPED_TRACE(name);
        // The star's faces must go before the strip is drawn, or faces() would count both figures.
        for (uint64_t h : handles()) {
            ads_name e;
            name_of(h, e);
            acdbEntDel(e);
        }
        MeshList list;
        list.StartFace("1", "PAD", "FACES", 3);
        std::vector<P3> ring;
        for (int i = 0; i < n; ++i) {
            P3 p = corner(i);
            // Only x and y are rounded; z keeps its full value. The rounded points go into the
            // ring as well, so the polygon's area is computed from the same coordinates that were
            // drawn.
            for (int k = 0; k < 2; ++k) p[k] = std::round(p[k] * 1000) / 1000;
            ring.push_back(p);
            list.AddPoint(p.data(), std::to_string(i + 1).c_str());
        }
        list.DrawAll(nullptr);
        const std::vector<Face> fs = faces();
        EXPECT_EQ(fs.size(), static_cast<size_t>(n - 2));
        double polygon = 0, covered = 0;
        int flat = 0;
        for (int i = 0; i < n; ++i) {
            const P3 &a = ring[i], &b = ring[(i + 1) % n];
            // Shoelace sum about (50000, 50000). Products of the raw coordinates would be near
            // 2.5e9, where a double steps by about 5e-7, and the differences would lose digits.
            polygon += ((a[0] - 50000) * (b[1] - 50000) - (b[0] - 50000) * (a[1] - 50000)) / 2;
        }
        for (const Face& f : fs) {
            const double plan = ((f.c[1][0] - f.c[0][0]) * (f.c[2][1] - f.c[0][1]) -
                                 (f.c[2][0] - f.c[0][0]) * (f.c[1][1] - f.c[0][1])) / 2;
            flat += plan == 0;
            // Sizes are added, not signed areas, so a face that overlaps another or lies outside
            // the polygon raises the sum instead of cancelling out.
            covered += std::fabs(plan);
        }
        EXPECT_EQ(flat, 0);
        EXPECT_NEAR(covered, std::fabs(polygon), 1e-6 * std::fabs(polygon));
    }
}

TEST_F(FacesTest, HoleOfTheActiveFaceIsLeftUndrawn)
{
    // FACE3D on 1-5, HOLE3D on 6-8 without a target while the FACE3D is active.
    MeshList list;
    list.StartFace("1", "PAD", "FACES", 1);
    add(list, {{"1", {0, 0, 1}}, {"2", {10, 0, 1}}, {"3", {12, 6, 1}}, {"4", {6, 10, 1}}, {"5", {0, 8, 1}}});
    // With no target named, the hole goes to the face that is still active, so StartHole has to
    // come before anything ends that face.
    list.StartHole("6", nullptr);
    add(list, {{"6", {3, 3, 1}}, {"7", {7, 3, 1}}, {"8", {5, 6, 1}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    ASSERT_FALSE(fs.empty());
    // The outline's 96 minus the hole's 6.
    EXPECT_NEAR(total_area(fs), 96.0 - 6.0, 1e-6);
    for (const Face& f : fs) {
        const double cx = (f.c[0][0] + f.c[1][0] + f.c[2][0]) / 3, cy = (f.c[0][1] + f.c[1][1] + f.c[2][1]) / 3;
        // The hole's own centroid is (5, 4); a triangle filling the hole would have its centre
        // there.
        EXPECT_FALSE(std::fabs(cx - 5) < 0.5 && std::fabs(cy - 4) < 0.5) << "a face covers the hole";
        // The hole's points 6 to 8 do not enter the tag of the faces around it.
        EXPECT_EQ(f.points, "1-5");
    }
}

TEST_F(FacesTest, BlockOfHeightTwoOnThreePoints)
{
    MeshList list;
    list.StartBlock("A", "PAD", 2.0, "BLOCKS", 5);
    add(list, {{"A", {0, 0, 0}}, {"B", {4, 0, 0}}, {"C", {4, 3, 0}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    // The three points are completed to a parallelogram with the corner (0, 3, 0). Its six sides,
    // bottom, top and four walls, take two triangles each.
    ASSERT_EQ(fs.size(), 12u);
    int sides = 0, bottom = 0, top = 0;
    for (const Face& f : fs) {
        const double zmin = std::min({f.c[0][2], f.c[1][2], f.c[2][2]});
        const double zmax = std::max({f.c[0][2], f.c[1][2], f.c[2][2]});
        // A triangle whose highest corner is at 0 lies in the bottom, and one whose lowest is at 2
        // lies in the top; the rest span both levels and are walls.
        if (zmax == 0) ++bottom;
        else if (zmin == 2) ++top;
        else ++sides;
        EXPECT_EQ(f.extra, "PAD");
        EXPECT_EQ(f.points, "A,B,C");
    }
    EXPECT_EQ(sides, 8);
    EXPECT_EQ(bottom, 2);
    EXPECT_EQ(top, 2);
    // The parallelogram A, B, C, A + C - B: 12 below, 12 above and sides of 2 * (4 + 3) * 2.
    EXPECT_NEAR(total_area(fs), 12 + 12 + 28, 1e-9);
}

TEST_F(FacesTest, BlockWithoutHeightTakesItFromTheFirstTwoPoints)
{
    MeshList list;
    // A height of 0 asks for it to be derived: T at 13 over A at 10 gives 3. T then serves only
    // for that, and A to D form the base.
    list.StartBlock("T", "PAD", 0.0, "BLOCKS", 5);
    add(list, {{"T", {0, 0, 13}}, {"A", {0, 0, 10}}, {"B", {5, 0, 10}}, {"C", {5, 5, 10}}, {"D", {0, 5, 10}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    ASSERT_EQ(fs.size(), 12u);
    double zmax = -1e9, zmin = 1e9;
    for (const Face& f : fs)
        for (const P3& c : f.c) zmax = std::max(zmax, c[2]), zmin = std::min(zmin, c[2]);
    EXPECT_DOUBLE_EQ(zmin, 10);
    EXPECT_DOUBLE_EQ(zmax, 13);
    // Bottom and top are 5 by 5, and each of the four walls is 5 long and 3 high, 110 in all.
    EXPECT_NEAR(total_area(fs), 25 + 25 + 4 * 5 * 3, 1e-9);
}

TEST_F(FacesTest, WallOfOneAndAHalfOnThreePoints)
{
    MeshList list;
    list.StartWall("10", "WALL", 1.5, "WALLS", 2);
    add(list, {{"10", {0, 0, 5}}, {"11", {6, 0, 5}}, {"12", {6, 8, 6}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    // Two segments of four triangles each; every triangle is tagged with the two points of its own
    // segment, not with the whole wall.
    ASSERT_EQ(fs.size(), 8u);
    std::map<std::string, int> perSegment;
    for (const Face& f : fs) {
        ++perSegment[f.points];
        EXPECT_EQ(f.extra, "WALL");
    }
    EXPECT_EQ(perSegment["10-11"], 4);
    EXPECT_EQ(perSegment["11-12"], 4);
    // The four triangles of a segment add up to twice its length times the height. The second
    // segment climbs from 5 to 6, but a vertical parallelogram's area is height times plan length,
    // so 8 counts and not the slope length.
    EXPECT_NEAR(total_area(fs), 2 * 1.5 * (6 + 8), 1e-9);
}

TEST_F(FacesTest, TooFewPointsAndHoleMessages)
{
    // Each case builds its own list and names the text it must print. The lambdas capture nothing,
    // which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*build)(MeshList&);
        const char* message;
    } cases[] = {
        {"hole first", [](MeshList& l) { l.StartHole("7", nullptr); },
         "\nERROR: point #7 has the special code for creating a 3D hole, but does\nnot name a target mesh and there is "
         "no active mesh or previous mesh.\n'HOLE3D' code ignored.\n"},
        {"block as hole",
         [](MeshList& l) {
             // The refusal is printed by StartHole itself, so neither this case nor the wall case
             // below needs DrawAll.
             l.StartBlock("20", "B", 1, "L", 1);
             l.StartHole("22", "3");
         },
         "A 3D Block, started on point #20, cannot be used as a hole.\nThe hole special code on point #22 has been "
         "ignored.\n"},
        {"wall as hole",
         [](MeshList& l) {
             l.StartWall("30", "W", 1, "L", 1);
             l.StartHole("31", "3");
         },
         "A 3D Wall, started on point #30, cannot be used as a hole.\nThe hole special code on point #31 has been "
         "ignored.\n"},
        {"face used twice",
         [](MeshList& l) {
             l.StartFace("40", "F", "L", 1);
             // This first call makes the face at point 40 a hole in the mesh that holds point 3.
             // One mesh can be a hole only once, so the second call is refused and names its own
             // point, 42.
             l.StartHole("41", "3");
             l.StartHole("42", "5");
         },
         "The 3D faces starting at point #40 are already being used for a hole.\nThe hole special code on point #42 "
         "has been ignored.\n"},
        {"hole into a block",
         [](MeshList& l) {
             l.StartBlock("50", "B", 1, "L", 1);
             const double p[3] = {0, 0, 0};
             l.AddPoint(p, "51");
             // Ending the block first makes the hole at 60 a mesh of its own; otherwise StartHole
             // would try to turn the block into a hole, as in the earlier case. The target is
             // named by point 51, which belongs to the block, and is judged in DrawAll.
             l.EndActive();
             l.StartHole("60", "51");
             l.DrawAll(nullptr);
         },
         "The hole that starts on point #60 specifies a target mesh that cannot have a hole.\nOnly FACE3D meshes can "
         "have a hole.\n"},
        {"hole naming no mesh point",
         [](MeshList& l) {
             // StartHole accepts an unknown target, because the meshes are searched for the point
             // only in DrawAll, when later ones could have been added.
             l.StartHole("70", "99");
             l.DrawAll(nullptr);
         },
         "The hole that starts on point #70 specifies a mesh, but no mesh contains point #99.\n"},
        {"face of two points",
         [](MeshList& l) {
             l.StartFace("80", "F", "L", 1);
             const double p[3] = {0, 0, 0};
             l.AddPoint(p, "80");
             l.AddPoint(p, "81");
             l.DrawAll(nullptr);
         },
         "The FACE3D starting at point #80 needs at least 3 points.\n"},
        {"block without height", [](MeshList& l) {
             // Without a height the first point is used up to derive it, leaving too few for a
             // base, hence four points are asked for and three are not enough.
             l.StartBlock("90", "B", 0, "L", 1);
             const double p[3] = {0, 0, 0};
             for (const char* n : {"90", "91", "92"}) l.AddPoint(p, n);
             l.DrawAll(nullptr);
         },
         "The block starting at point #90 needs at least 4 points since no height was specified.\n"},
        {"wall of one point", [](MeshList& l) {
             l.StartWall("95", "W", 2, "L", 1);
             const double p[3] = {0, 0, 0};
             l.AddPoint(p, "95");
             l.DrawAll(nullptr);
         },
         "The wall starting at point #95 needs at least 2 points.\n"},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that a message left by an earlier one cannot satisfy the
        // search.
        cadhost::clear_transcript();
        MeshList list;
        c.build(list);
        EXPECT_NE(cadhost::transcript().find(c.message), std::string::npos)
            << c.name << ":\n" << cadhost::transcript();
    }
    // A refused mesh must leave nothing behind, so after all the cases the drawing still holds no
    // face.
    EXPECT_TRUE(faces().empty());
}

TEST_F(FacesTest, FaceNamedAsHoleOfAnotherIsCutOutAndStillDrawn)
{
    MeshList list;
    list.StartFace("1", "PAD", "FACES", 1);
    add(list, {{"1", {0, 0, 0}}, {"2", {10, 0, 0}}, {"3", {10, 10, 0}}, {"4", {0, 10, 0}}});
    list.EndActive();
    list.StartFace("10", "ISLAND", "FACES", 1);
    // Called while the face at 10 is active, this makes that same face the hole in the mesh
    // containing point 3. Its four points are added once and serve both as an outline to cut out
    // and as a face to draw.
    list.StartHole("10", "3");
    add(list, {{"10", {4, 4, 0}}, {"11", {6, 4, 0}}, {"12", {6, 6, 0}}, {"13", {4, 6, 0}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    double pad = 0, island = 0;
    for (const Face& f : fs) (f.extra == "PAD" ? pad : island) += area(f);
    // The pad is 10 by 10 less the 2 by 2 island, and the island is drawn as a mesh of its own.
    EXPECT_NEAR(pad, 96.0, 1e-9);
    EXPECT_NEAR(island, 4.0, 1e-9);
}

TEST_F(FacesTest, ColouredFaceLeavesTheCurrentColourAlone)
{
    resbuf before;
    ASSERT_EQ(acedGetVar("CECOLOR", &before), RTNORM);
    // The string is allocated by acedGetVar and belongs to the caller, so it is copied before
    // being freed.
    const std::string was = before.resval.rstring;
    acad_free(before.resval.rstring);
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    ASSERT_EQ(add_3dface(a, b, c, 3, 0), 1);
    resbuf after;
    ASSERT_EQ(acedGetVar("CECOLOR", &after), RTNORM);
    EXPECT_EQ(std::string(after.resval.rstring), was);
    acad_free(after.resval.rstring);
    const std::vector<Face> fs = faces();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].colour, 3);
    // keepOrder 0 swaps the second and third corners.
    EXPECT_EQ(fs[0].c[1][1], 1.0);
}

TEST(FacePlaneFrameTest, CollinearRingHasNoFrameAndAPlaneRingMapsToZeroAndBack)
{
    // Links the points as given and adds no closing node, so the lists below repeat their first
    // point themselves.
    auto chain = [](std::initializer_list<P3> pts) {
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (const P3& p : pts) {
            VertexNode* n = newVertex(p.data());
            if (tail) tail->next = n;
            else head = n;
            tail = n;
        }
        return head;
    };
    FacePlaneFrame frame;
    VertexNode* line = chain({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}});
    EXPECT_EQ(frame.FromRing(line, 1), 0);
    freeChain(line);

    // A level square at height 7, listed clockwise as seen from above, which agrees with the
    // clockwise argument of 1.
    VertexNode* ring = chain({{1, 2, 7}, {1, 5, 7}, {4, 5, 7}, {4, 2, 7}, {1, 2, 7}});
    ASSERT_EQ(frame.FromRing(ring, 1), 1);
    VertexNode* copy = copyChain(ring, 0);
    frame.ChainToPlane(copy);
    for (VertexNode* v = copy; v; v = v->next) EXPECT_NEAR(v->z, 0.0, 1e-12);
    transform_chain(copy, &frame.Matrices().fromPlane);
    for (VertexNode *v = copy, *w = ring; v; v = v->next, w = w->next) {
        EXPECT_NEAR(v->x, w->x, 1e-12);
        EXPECT_NEAR(v->y, w->y, 1e-12);
        EXPECT_NEAR(v->z, w->z, 1e-12);
    }
    freeChain(copy);
    freeChain(ring);

    // Here y is twice x, so the two directions span no plane and SetAxes reports failure with 0.
    const double x[3] = {1, 0, 0}, y[3] = {2, 0, 0}, z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    EXPECT_EQ(frame.SetAxes(x, y, z, o), 0);
}

namespace {

// The phase over field points: the codes of their descriptions start the meshes.
class FacesPhaseTest : public FacesTest {
protected:
    // Owns the field points; TearDown frees them. The phase sees the same points twice, as a
    // linked list through next and as an array through the vector's storage.
    std::vector<FieldPoint*> points;
    FieldCodeDef def;

    void SetUp() override
    {
        FacesTest::SetUp();
        // Points, definitions and settings are global, so leftovers of an earlier test are cleared
        // before this test's definition is filled in.
        free_defs_and_points();
        reset_settings();
        bounded_copy(def.code, "PAD");
        bounded_copy(def.layer, "V-PAD");
        def.color = 4;
    }
    void TearDown() override
    {
        // The globals point into this fixture's vector and points, so they are reset before the
        // points are freed and before the base fixture is torn down.
        sorted_points = nullptr;
        pt_root = nullptr;
        num_pnts = 0;
        for (FieldPoint* p : points) acad_free(p);
        bounded_copy(CRDName, "");
        FacesTest::TearDown();
    }
    // Appends a point to both the vector and the linked list. A state of -1 marks the last point
    // of a figure, and defined = false leaves the definition null for the error test.
    void add(const char* name, P3 at, const char* desc, short state = 0, bool defined = true)
    {
        FieldPoint* f = new_field_point();
        bounded_copy(f->name, name);
        bounded_copy(f->codeText, "PAD");
        bounded_copy(f->desc, desc);
        f->x = at[0], f->y = at[1], f->z = at[2];
        f->figure_state = state;
        f->draw_flag = 1;
        f->def = defined ? &def : nullptr;
        if (!points.empty()) points.back()->next = f;
        points.push_back(f);
    }
    int run()
    {
        // Needs at least one point. All of them must be added before this, because growing the
        // vector could move the array that sorted_points refers to.
        pt_root = points.front();
        sorted_points = points.data();
        num_pnts = static_cast<int>(points.size());
        RunState state(kModeCurrent, nullptr);
        bounded_copy(state.startLayer, "0");
        return faces_phase(state);
    }
};

}  // namespace

TEST_F(FacesPhaseTest, CodesStartMeshesAndAHoleNamesItsTarget)
{
    add("1", {0, 0, 0}, "PAD FACE3D");
    add("2", {10, 0, 0}, "PAD");
    add("3", {10, 10, 0}, "PAD");
    add("4", {0, 10, 0}, "PAD", -1);
    // Two codes on one point: it starts a face of its own and makes that face a hole in the mesh
    // containing point 3. In the same way the digit in BLOCK3D2 further down is the height 2.
    add("10", {4, 4, 0}, "PAD FACE3D HOLE3D3");
    add("11", {6, 4, 0}, "PAD");
    add("12", {6, 6, 0}, "PAD");
    add("13", {4, 6, 0}, "PAD", -1);
    add("20", {20, 0, 0}, "PAD BLOCK3D2");
    add("21", {24, 0, 0}, "PAD");
    add("22", {24, 3, 0}, "PAD", -1);
    EXPECT_EQ(run(), 0);
    double outer = 0, island = 0, block = 0;
    int blockFaces = 0;
    for (const Face& f : faces()) {
        EXPECT_EQ(f.layer, "V-PAD");
        EXPECT_EQ(f.extra, "PAD");
        // The meshes share layer and name, so the point tag is what tells them apart; an
        // unexpected tag fails the test.
        if (f.points == "1-4") outer += area(f);
        else if (f.points == "10-13") island += area(f);
        else if (f.points == "20-22") block += area(f), ++blockFaces;
        else ADD_FAILURE() << "face tagged " << f.points;
    }
    EXPECT_NEAR(outer, 96.0, 1e-9);
    EXPECT_NEAR(island, 4.0, 1e-9);
    EXPECT_EQ(blockFaces, 12);
    EXPECT_NEAR(block, 12 + 12 + 28, 1e-9);
}

TEST_F(FacesPhaseTest, PointWithoutDefinitionEndsThePhase)
{
    add("1", {0, 0, 0}, "PAD FACE3D");
    add("2", {10, 0, 0}, "PAD", 0, false);
    add("3", {10, 10, 0}, "PAD", -1);
    // The missing definition is met at the second point, after a mesh was started. The phase
    // returns 1 and the mesh begun by point 1 is not drawn.
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(printed("\nERROR in 'draw_tarnex'.  pt_curr->def was NULL."));
    EXPECT_TRUE(faces().empty());
}

TEST_F(FacesTest, ThreePointFaceIsOneFaceAndACollinearOneNone)
{
    MeshList list;
    list.StartFace("1", "F", "FACES", 1);
    add(list, {{"1", {0, 0, 0}}, {"2", {3, 0, 1}}, {"3", {0, 4, 2}}});
    // Three points are enough to pass the count check, but they lie on one line, so this mesh
    // yields no face.
    list.StartFace("5", "G", "FACES", 1);
    add(list, {{"5", {0, 0, 0}}, {"6", {1, 1, 1}}, {"7", {2, 2, 2}}});
    list.DrawAll(nullptr);
    const std::vector<Face> fs = faces();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].extra, "F");
    for (const Face& f : fs)
        for (const P3& c : f.c) EXPECT_NEAR(c[2], c[0] / 3 + c[1] / 2, 1e-9) << "the corners stay in their plane";
}

TEST_F(FacesTest, WithARecordListFacesAreRecordedAsTrianglesAndNotDrawn)
{
    // A block goes through both face makers: its sides one face at a time, bottom and top from a TIN.
    const struct {
        const char* what;
        void (*start)(MeshList&);
        size_t triangles;
        double area;
    } cases[] = {
        {"block", [](MeshList& l) { l.StartBlock("A", "PAD", 2.0, "BLOCKS", 5); }, 12, 12 + 12 + 28},
        {"face", [](MeshList& l) { l.StartFace("A", "F", "FACES", 1); }, 1, 6},
    };
    for (const auto& c : cases) {
        MeshList list;
        c.start(list);
        add(list, {{"A", {0, 0, 0}}, {"B", {4, 0, 0}}, {"C", {4, 3, 0}}});
        EntityRecordList records;
        list.DrawAll(&records);
        // Passing a list redirects the output: the triangles go into the records and no entity
        // reaches the drawing.
        EXPECT_TRUE(faces().empty()) << c.what;
        ASSERT_EQ(records.Count(), c.triangles) << c.what;
        double sum = 0;
        for (size_t i = 0; i < records.Count(); ++i) {
            // The list hands out general records, so the type is checked, and the assertion stops
            // the test before a null pointer is used.
            const auto* t = dynamic_cast<const CTriangle*>(records.At(i));
            ASSERT_TRUE(t) << c.what;
            Face f;
            // Copied into a Face only so that area() can be reused; the other fields stay unset.
            for (int k = 0; k < 3; ++k) f.c[k] = {t->corners[k][0], t->corners[k][1], t->corners[k][2]};
            sum += area(f);
            // The records carry -1 whatever colour the mesh was started with, here 5 for the block
            // and 1 for the face.
            EXPECT_EQ(t->colour, -1);
        }
        EXPECT_NEAR(sum, c.area, 1e-9) << c.what;
    }
}
