/*
 * Drives the host's entity classes the way an add-in would and checks the result from two sides:
 * through the getters of a reopened object, and through the group list that acdbEntGet returns for
 * the same entity. Entities are built with new and given to a space by append or appendAcDbEntity,
 * after which they are reached again by id or by ads_name. The polyline tests keep a plain vector
 * of vertices beside the polyline, change both in step, and compare them with expect_vertices and
 * vertex_codes. Objects must be closed when done with, and what an append refuses still belongs to
 * the test, which has to delete it.
 */
#include "db_test_util.h"

#include "cadhost/dbentities.h"
#include "cadhost/dxf.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace {

// Asks the host each time instead of keeping the pointer, so a test works on the drawing that is
// current at that moment.
AcDbDatabase* db()
{
    return acdbHostApplicationServices()->workingDatabase();
}

// Appends a new entity to a space and closes it; returns its id.
AcDbObjectId append(AcDbEntity* e, const char* space = ACDB_MODEL_SPACE)
{
    AcDbBlockTable* bt = nullptr;
    // EXPECT and not ASSERT, here and below, because the ASSERT macros of GoogleTest return
    // without a value and this function has to return an id.
    EXPECT_EQ(db()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* btr = nullptr;
    EXPECT_EQ(bt->getAt(space, btr, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    Acad::ErrorStatus es = btr->appendAcDbEntity(id, e);
    EXPECT_EQ(es, Acad::eOk);
    // An accepted entity belongs to the drawing and is only closed; a refused one still belongs to
    // this function and is deleted. Either way the caller must not use its pointer afterwards and
    // has to reopen the entity by the returned id.
    if (es == Acad::eOk) e->close();
    else delete e;
    btr->close();
    bt->close();
    return id;
}

// Adds nothing to DrawingTest; it only gives these tests a suite name of their own.
class EntityClassTest : public DrawingTest {};

// One vertex of a lightweight polyline as a test expects it.
struct VertexModel {
    // The widths are those at the start and the end of the segment that leaves the vertex, held as
    // they read back: 0 for none, never the -1 that may be passed to addVertexAt.
    double x, y, bulge, sw, ew;
};

// Every getter of p gives the model's vertices.
void expect_vertices(AcDbPolyline* p, const std::vector<VertexModel>& model)
{
    // The sizes are compared first, so that the loop below cannot index past the end of either
    // side. A failed ASSERT leaves only this function; a caller that must stop too has to wrap the
    // call.
    ASSERT_EQ(p->numVerts(), model.size());
    for (unsigned i = 0; i < model.size(); ++i) {
        AcGePoint2d q;
        double b = 0, sw = 0, ew = 0;
        ASSERT_EQ(p->getPointAt(i, q), Acad::eOk);
        ASSERT_EQ(p->getBulgeAt(i, b), Acad::eOk);
        ASSERT_EQ(p->getWidthsAt(i, sw, ew), Acad::eOk);
        // Exact comparison is meant: the values are stored and read back without arithmetic, so no
        // tolerance is due.
        EXPECT_EQ(q.x, model[i].x) << i;
        EXPECT_EQ(q.y, model[i].y) << i;
        EXPECT_EQ(b, model[i].bulge) << i;
        EXPECT_EQ(sw, model[i].sw) << i;
        EXPECT_EQ(ew, model[i].ew) << i;
    }
}

// The group codes the stored vertices of the model take: " 10[ 40 41][ 42]" each.
std::string vertex_codes(const std::vector<VertexModel>& model)
{
    std::string run;
    for (const VertexModel& v : model) {
        run += " 10";
        // Either width being non-zero brings both codes, while the bulge counts for itself. A
        // vertex with bulge 0.5 and no widths gives " 10 42"; one with widths 0 and 0.3 gives " 10
        // 40 41". The space before each code lets the run be compared directly with the tail of
        // Chain::codes().
        if (v.sw != 0 || v.ew != 0) run += " 40 41";
        if (v.bulge != 0) run += " 42";
    }
    return run;
}

TEST_F(EntityClassTest, MTextAppendedThenSet)
{
    // The application name is registered and the layer made before the entity refers to them;
    // setLayer with an unknown layer fails with eKeyNotFound, as AppendRefusesWhatCannotGo shows.
    ASSERT_EQ(acdbRegApp("TARNEX"), RTNORM);
    ASSERT_TRUE(cadhost::ensure_layer("NOTES"));
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite), Acad::eOk);
    auto* t = new AcDbMText();
    AcDbObjectId id;
    // The text joins the drawing while still empty. The setters that follow therefore work on an
    // entity of the drawing, and their values must show up in the list read at the end.
    ASSERT_EQ(ms->appendAcDbEntity(id, t), Acad::eOk);
    t->setAttachment(AcDbMText::kMiddleCenter);
    t->setLocation(AcGePoint3d(5, 6, 0));
    t->setRotation(0.5);
    t->setTextHeight(0.25);
    ASSERT_EQ(t->setLayer("NOTES"), Acad::eOk);
    t->setContents("Line one\\PLine two");
    resbuf* x = acutBuildList(1001, "TARNEX", 1000, "a.crd", 0);
    ASSERT_EQ(t->setXData(x), Acad::eOk);
    // The list built above is released by the test once setXData has returned.
    acutRelRb(x);
    t->close();
    ms->close();
    bt->close();
    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    Chain e(acdbEntGet(last));
    EXPECT_EQ(e.str(0), "MTEXT");
    EXPECT_EQ(e.str(8), "NOTES");
    // Attachment 5 is the middle centre point, the value set through kMiddleCenter.
    EXPECT_EQ(e.find(71)->resval.rint, 5);
    EXPECT_DOUBLE_EQ(e.find(10)->resval.rpoint[1], 6.0);
    EXPECT_EQ(e.str(1), "Line one\\PLine two");
    // The order of the groups is fixed by the entity and not by the calls: the attachment was set
    // first, yet 71 stands after 10 and 40. The extended data is absent because acdbEntGet returns
    // it only when asked for by application name.
    EXPECT_EQ(e.codes(), "-1 0 330 5 100 8 100 10 40 71 1 50");
}

TEST_F(EntityClassTest, LightweightPolylineBuiltThenAppended)
{
    auto* p = new AcDbPolyline();
    // The elevation is set before there are vertices and the closed flag, colour and linetype
    // scale after them; the list checked below has a fixed order all the same.
    p->setElevation(4.0);
    p->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
    p->addVertexAt(1, AcGePoint2d(10, 0));
    p->addVertexAt(2, AcGePoint2d(10, 10));
    // With three vertices the highest index that can be added at is 3, so 9 is refused. The count
    // of 3 checked after reopening shows that the refused call left nothing behind.
    EXPECT_EQ(p->addVertexAt(9, AcGePoint2d(1, 1)), Acad::eInvalidInput);
    p->setWidthsAt(1, 0.1, 0.2);
    p->setClosed(true);
    p->setColorIndex(3);
    p->setLinetypeScale(2.0);
    AcDbObjectId id = append(p);
    AcDbPolyline* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(back->numVerts(), 3u);
    AcGePoint3d q;
    // The stored vertex has only x and y; the 3D overload takes z from the polyline's elevation,
    // here 4.0.
    back->getPointAt(2, q);
    EXPECT_DOUBLE_EQ(q.y, 10.0);
    EXPECT_DOUBLE_EQ(q.z, 4.0);
    double b = 0;
    back->getBulgeAt(0, b);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_TRUE(back->isClosed());
    EXPECT_EQ(back->colorIndex(), 3);
    back->close();
    ads_name n;
    acdbGetAdsName(n, id);
    Chain e(acdbEntGet(n));
    // After the count 90, the flags 70 and the elevation 38 come the vertices: the first with its
    // bulge (10 42), the second with its widths (10 40 41), the third with its point alone (10).
    EXPECT_EQ(e.codes(), "-1 0 330 5 100 8 62 48 100 90 70 38 10 42 10 40 41 10");
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForWrite), Acad::eOk);
    // Resetting with false and 0 drops the three old vertices, so the one added next is the only
    // one and the count in 90 falls to 1.
    back->reset(false, 0);
    back->addVertexAt(0, AcGePoint2d(1, 1));
    back->close();
    // The chain fetched earlier is a copy from before the reset, so the entity has to be read
    // again.
    Chain r(acdbEntGet(n));
    EXPECT_EQ(r.find(90)->resval.rlong, 1);
}

// Vertices added anywhere (first, between, last; with widths and bulges; before and after the
// polyline is in the drawing, after other groups and a reset) read back in order, and the list
// holds them as one run after the count.
TEST_F(EntityClassTest, LightweightPolylineVerticesAddedAnywhere)
{
    // One call of addVertexAt. The index refers to the vertices present at that moment, and a
    // width of -1 stands for none given.
    struct Add {
        unsigned index;
        double x, y, bulge, sw, ew;
    };
    // Played in order these give the points (-1,-1), (0,0), (5,0), (10,0), (10,10), (0,10): the
    // third call pushes (10,0) from index 1 to 2, and the last one goes in front of all.
    const Add before[] = {{0, 0, 0, 0.5, -1, -1}, {1, 10, 0, 0, 0.1, 0.2}, {1, 5, 0, 0, -1, -1},
                          {3, 10, 10, -0.25, 0, 0}, {4, 0, 10, 0, 0, 0.3}, {0, -1, -1, 0, -1, -1}};
    // These start from six vertices, so 6 and 7 append at the end, 2 goes between (0,0) and (5,0),
    // and 9 is the end again once there are nine.
    const Add after[] = {{6, 3, 3, 0, -1, -1}, {7, 4, 4, 0.1, 0.5, 0.5}, {2, 7, 7, 0, -1, -1}, {9, 8, 8, 0, 0.2, 0}};
    std::vector<VertexModel> model;
    auto add = [&](AcDbPolyline* p, const Add& a) {
        ASSERT_EQ(p->addVertexAt(a.index, AcGePoint2d(a.x, a.y), a.bulge, a.sw, a.ew), Acad::eOk);
        // The model takes the same insertion, with a negative width turned into the 0 that the
        // getter is expected to report.
        model.insert(model.begin() + a.index, {a.x, a.y, a.bulge, a.sw < 0 ? 0 : a.sw, a.ew < 0 ? 0 : a.ew});
    };
    auto check = [&](AcDbPolyline* p) { expect_vertices(p, model); };
    auto check_list = [&](AcDbObjectId id) {
        const std::string run = vertex_codes(model);
        ads_name n;
        acdbGetAdsName(n, id);
        Chain e(acdbEntGet(n));
        // Stops the lambda before the next line would use a null group, and before substr would
        // throw for a list without a 90.
        ASSERT_NE(e.find(90), nullptr);
        EXPECT_EQ(e.find(90)->resval.rlong, static_cast<int32_t>(model.size()));
        std::string codes = e.codes();
        // The substring runs to the end of the list, so this also proves that nothing follows the
        // vertices. The elevation 38 and the thickness 39 have to stand between the flags and the
        // first vertex.
        EXPECT_EQ(codes.substr(codes.find(" 90 ")), " 90 70 38 39" + run);
    };
    auto* p = new AcDbPolyline();
    p->setElevation(2.0);
    for (const Add& a : before) add(p, a);
    // Set when six vertices are already there; its group 39 must still go in front of them and not
    // at the end of the list.
    ASSERT_EQ(p->setThickness(1.5), Acad::eOk);
    check(p);
    AcDbObjectId id = append(p);
    check_list(id);
    AcDbPolyline* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForWrite), Acad::eOk);
    for (const Add& a : after) add(back, a);
    check(back);
    ASSERT_EQ(back->reset(true, 2), Acad::eOk);
    // Matches reset(true, 2), which keeps the first two vertices, (-1,-1) and (0,0).
    model.resize(2);
    add(back, {2, 9, 9, 0.3, 0.4, 0.4});
    // The final order is (1,2), (-1,-1), (0,0), (9,9), so the list must end in " 10 10 10 42 10 40
    // 41 42" with a count of 4.
    add(back, {0, 1, 2, 0, -1, -1});
    check(back);
    back->close();
    check_list(id);
}

TEST_F(EntityClassTest, TwoDPolylineWithVertices)
{
    ASSERT_TRUE(cadhost::ensure_layer("CURB"));
    auto* p = new AcDb2dPolyline(AcDb::k2dSimplePoly, nullptr, 2.5, true, 0.1, 0.1);
    for (int i = 0; i < 3; ++i) {
        // The points are (0,0), (1,1) and (2,4), at the elevation given to the polyline. Only the
        // middle one has a bulge, so the sum taken further down must be exactly 0.4.
        auto* v = new AcDb2dVertex(AcGePoint3d(i, i * i, 2.5), i == 1 ? 0.4 : 0.0);
        v->setLayer("CURB");
        v->setColorIndex(1);
        // The polyline is not in the drawing yet, so the vertices are neither closed nor deleted
        // here; they enter the drawing together with it.
        ASSERT_EQ(p->appendVertex(v), Acad::eOk);
    }
    p->setLayer("CURB");
    p->setLinetypeGenerationOn();
    AcDbObjectId id = append(p);
    ads_name n, sub;
    acdbGetAdsName(n, id);
    const char* walk[] = {"VERTEX", "VERTEX", "VERTEX", "SEQEND"};
    ads_name_set(n, sub);
    for (const char* t : walk) {
        // The same name is passed in and out, which steps it in place: from the polyline into its
        // vertices and then to the SEQEND that closes the sequence.
        ASSERT_EQ(acdbEntNext(sub, sub), RTNORM);
        EXPECT_EQ(cadhost::entity_type(sub), t);
    }
    AcDb2dPolyline* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(back->isClosed());
    EXPECT_DOUBLE_EQ(back->elevation(), 2.5);
    AcDbObjectIterator* it = back->vertexIterator();
    int count = 0;
    double bulges = 0;
    // The iterator yields ids and not open objects, so each vertex is opened and closed within its
    // turn.
    for (it->start(); !it->done(); it->step()) {
        AcDb2dVertex* v = nullptr;
        ASSERT_EQ(acdbOpenObject(v, it->objectId(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(v->vertexType(), AcDb::k2dVertex);
        EXPECT_DOUBLE_EQ(back->vertexPosition(*v).z, 2.5);
        bulges += v->bulge();
        ++count;
        v->close();
    }
    // The iterator was created for the caller, who has to delete it.
    delete it;
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(bulges, 0.4);
    // A vertex appended to a polyline of the drawing goes in before its SEQEND.
    auto* extra = new AcDb2dVertex(AcGePoint3d(9, 9, 0));
    AcDbObjectId vid;
    ASSERT_EQ(back->appendVertex(vid, extra), Acad::eOk);
    // This polyline is in the drawing, so the appended vertex becomes an open object of the
    // drawing and has to be closed, unlike those given to the polyline before it was appended.
    extra->close();
    back->close();
    ads_name_set(n, sub);
    // Four steps from the polyline pass the three old vertices and land on the new one; the fifth
    // must find the SEQEND.
    for (int i = 0; i < 4; ++i) acdbEntNext(sub, sub);
    Chain fourth(acdbEntGet(sub));
    EXPECT_DOUBLE_EQ(fourth.find(10)->resval.rpoint[0], 9.0);
    acdbEntNext(sub, sub);
    EXPECT_EQ(cadhost::entity_type(sub), "SEQEND");
    EXPECT_EQ(cadhost::check_drawing(), "");
}

TEST_F(EntityClassTest, ThreeDPolylineFacePointAndBlockReference)
{
    auto* p = new AcDb3dPolyline(AcDb::k3dSimplePoly, nullptr, false);
    p->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(0, 0, 1)));
    p->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(5, 5, 7)));
    AcDbObjectId pid = append(p);
    AcDb3dPolyline* p3 = nullptr;
    ASSERT_EQ(acdbOpenObject(p3, pid, AcDb::kForRead), Acad::eOk);
    AcDbObjectIterator* it = p3->vertexIterator();
    it->start();
    // start stands on the first vertex, so one step reaches the second, whose z is 7.
    it->step();
    AcDb3dPolylineVertex* v = nullptr;
    ASSERT_EQ(acdbOpenObject(v, it->objectId(), AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(v->position().z, 7.0);
    EXPECT_EQ(v->vertexType(), AcDb::k3dSimpleVertex);
    v->close();
    delete it;
    p3->close();

    AcDbObjectId fid = append(new AcDbFace(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 2)));
    AcDbFace* f = nullptr;
    ASSERT_EQ(acdbOpenObject(f, fid, AcDb::kForRead), Acad::eOk);
    AcGePoint3d c;
    // Corners count from 0, so 3 is the fourth corner, which the constructor with three points was
    // not given.
    f->getVertexAt(3, c);
    EXPECT_DOUBLE_EQ(c.z, 2.0) << "a triangle repeats its third corner";
    bool visible = false;
    f->isEdgeVisibleAt(2, visible);
    EXPECT_TRUE(visible);
    f->close();

    AcDbObjectId ptId = append(new AcDbPoint(AcGePoint3d(3, 4, 5)), ACDB_PAPER_SPACE);
    ads_name pn;
    acdbGetAdsName(pn, ptId);
    Chain pe(acdbEntGet(pn));
    // Group 67 with value 1 marks an entity of paper space.
    EXPECT_EQ(pe.find(67)->resval.rint, 1);

    const double o[3] = {0, 0, 0}, at[3] = {2, 3, 0};
    // A block is made by a sequence that has to keep this order: BLOCK opens the definition, the
    // entities made next go into it, and ENDBLK completes it. Only then can an INSERT refer to it
    // by name.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "SYM", 10, o, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, o, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    // Angles in these lists are radians, so the 1.0 in group 50 comes back unchanged from
    // rotation().
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "SYM", 10, at, 41, 2.0, 50, 1.0, 0)), RTNORM);
    ads_name in;
    acdbEntLast(in);
    AcDbObjectId iid;
    acdbGetObjectId(iid, in);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, iid, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(ref->position().y, 3.0);
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sx, 2.0);
    EXPECT_DOUBLE_EQ(ref->rotation(), 1.0);
    AcDbBlockTableRecord* btr = nullptr;
    ASSERT_EQ(acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
    const char* name = nullptr;
    btr->getName(name);
    EXPECT_STREQ(name, "SYM");
    btr->close();
    ref->close();

    std::string path = test_file(".dxf");
    // The drawing now holds a 3D polyline, a face, a point in paper space and a block with its
    // reference, so one save and audit covers them together.
    ASSERT_TRUE(cadhost::save_dxf(path, nullptr));
    EXPECT_DXF_AUDIT_CLEAN(path);
    std::remove(path.c_str());
}

TEST_F(EntityClassTest, AppendRefusesWhatCannotGo)
{
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    // Opened for read on purpose: the first append must fail for the state of the space and not
    // for the entity. The same point is accepted later, once upgradeOpen has made the space
    // writable.
    ASSERT_EQ(bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead), Acad::eOk);
    auto* pt = new AcDbPoint(AcGePoint3d(0, 0, 0));
    EXPECT_EQ(ms->appendAcDbEntity(pt), Acad::eNotOpenForWrite);
    ms->upgradeOpen();
    auto* vertex = new AcDb2dVertex(AcGePoint3d(0, 0, 0));
    // A vertex can enter a drawing only through its polyline, so a space refuses it on its own,
    // and the test deletes it.
    EXPECT_EQ(ms->appendAcDbEntity(vertex), Acad::eWrongObjectType);
    delete vertex;
    auto* bad = new AcDbPoint(AcGePoint3d(0, 0, 0));
    // The layer is looked up at once, even though this point belongs to no drawing yet.
    EXPECT_EQ(bad->setLayer("NOSUCH"), Acad::eKeyNotFound);
    ASSERT_EQ(ms->appendAcDbEntity(pt), Acad::eOk);
    // The second append must fail without closing or taking over the point, which is still open
    // from the first and is closed once below.
    EXPECT_EQ(ms->appendAcDbEntity(pt), Acad::eAlreadyInDb);
    pt->close();
    delete bad;
    ms->close();
    bt->close();
}

}  // namespace

namespace {

// A vertex appended to a polyline that has entities after it: the positions of those entities
// move, and the walks from the polyline (layer change, extents, entity order) see the new vertex.
TEST_F(EntityClassTest, VertexAppendedBeforeLaterEntities)
{
    ASSERT_TRUE(cadhost::ensure_layer("FENCE"));
    auto* p = new AcDb3dPolyline(AcDb::k3dSimplePoly, nullptr, false);
    p->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(0, 0, 0)));
    p->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(1, 1, 0)));
    AcDbObjectId id = append(p);
    // Despite the name of the id this is a point. What matters is that it comes after the
    // polyline, so that the new vertex has to go in ahead of it.
    AcDbObjectId lineId = append(new AcDbPoint(AcGePoint3d(50, 50, 0)));
    AcDb3dPolyline* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, id, AcDb::kForWrite), Acad::eOk);
    auto* extra = new AcDb3dPolylineVertex(AcGePoint3d(20, -5, 3));
    ASSERT_EQ(back->appendVertex(extra), Acad::eOk);
    extra->close();
    // The true passes the layer on to the sub-entities. It is set after the append, so the new
    // vertex must be reached as well as the two old ones and the SEQEND.
    ASSERT_EQ(back->setLayer("FENCE", true), Acad::eOk);
    back->close();

    ads_name n, at, line;
    acdbGetAdsName(n, id);
    acdbGetAdsName(line, lineId);
    std::string walk;
    ads_name_set(n, at);
    // Runs to the last entity and does not stop at the SEQEND, so the string also shows that the
    // point still follows and has kept layer 0.
    while (acdbEntNext(at, at) == RTNORM) {
        Chain d(acdbEntGet(at));
        walk += d.str(0) + "/" + d.str(8) + " ";
    }
    EXPECT_EQ(walk, "VERTEX/FENCE VERTEX/FENCE VERTEX/FENCE SEQEND/FENCE POINT/0 ");
    double lo[3], hi[3];
    ASSERT_TRUE(cadhost::entity_extents(n, lo, hi));
    // The three limits checked come from the new vertex (20,-5,3) alone; without it they would be
    // 0, 1 and 0.
    EXPECT_DOUBLE_EQ(lo[1], -5.0);
    EXPECT_DOUBLE_EQ(hi[0], 20.0);
    EXPECT_DOUBLE_EQ(hi[2], 3.0);
    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    // The vertex was created after the point, but the last entity is decided by position, so it
    // must still be the point.
    EXPECT_TRUE(ads_name_equal(last, line));
}

// A block reference finds its block by the name it holds, also after the block table changed
// (the drawing keeps the records of recent names).
TEST_F(EntityClassTest, BlockReferenceFollowsTheBlockTable)
{
    const double o[3] = {0, 0, 0};
    for (const char* block : {"A", "B"}) {
        ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, block, 10, o, 70, 0, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, o, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    }
    AcDbObjectId refs[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, i == 0 ? "A" : "B", 10, o, 0)), RTNORM);
        ads_name in;
        // The INSERT just made is the last entity, which is how its name is obtained.
        acdbEntLast(in);
        acdbGetObjectId(refs[i], in);
    }
    // The name of the block each reference finds ("" for none), and the block's id.
    auto block_of = [&](int i, AcDbObjectId* id) {
        AcDbBlockReference* ref = nullptr;
        EXPECT_EQ(acdbOpenObject(ref, refs[i], AcDb::kForRead), Acad::eOk);
        *id = ref->blockTableRecord();
        ref->close();
        AcDbBlockTableRecord* btr = nullptr;
        // With no block of that name the id is null and the open fails. Nothing is open at this
        // point, so there is nothing to close before the empty answer.
        if (acdbOpenObject(btr, *id, AcDb::kForRead) != Acad::eOk) return std::string();
        const char* name = nullptr;
        btr->getName(name);
        std::string out = name ? name : "";
        btr->close();
        return out;
    };
    AcDbObjectId first, id;
    EXPECT_EQ(block_of(0, &first), "A");
    EXPECT_EQ(block_of(1, &id), "B");
    // Asks for the first reference again after another name was looked up in between, so that an
    // answer remembered for B cannot pass as the one for A.
    EXPECT_EQ(block_of(0, &id), "A");

    AcDbBlockTableRecord* btr = nullptr;
    ASSERT_EQ(acdbOpenObject(btr, first, AcDb::kForWrite), Acad::eOk);
    // Only the block record is renamed. The first reference still holds the name A, so it must now
    // find nothing, even though the record it found before still exists.
    ASSERT_EQ(btr->setName("C"), Acad::eOk);
    btr->close();
    EXPECT_EQ(block_of(0, &id), "") << "no block is named A any more";
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(block_of(1, &id), "B");

    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "A", 10, o, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, o, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    EXPECT_EQ(block_of(0, &id), "A") << "the new block of that name";
    // The new A is a separate record: the reference must lead to it and not to the old one, which
    // is now called C.
    EXPECT_FALSE(id == first);
}

}  // namespace

namespace {

// One row from which the same vertex can be built for either kind of polyline; the 3D kind ignores
// bulge and width.
struct TestVertex {
    double x, y, bulge, width;
    int colour;         // -1: none set
    const char* layer;  // null: none set
};

AcDbEntity* make_vertex(const TestVertex& v, bool threeD)
{
    AcDbEntity* e = nullptr;
    if (threeD) e = new AcDb3dPolylineVertex(AcGePoint3d(v.x, v.y, 1));
    else e = new AcDb2dVertex(AcGePoint3d(v.x, v.y, 1), v.bulge, v.width, v.width, 0);
    // For -1 the setter is not called at all, so the vertex stays without a colour of its own,
    // which is a different case from setting 256, by layer. A null layer works the same way.
    if (v.colour >= 0) {
        EXPECT_EQ(e->setColorIndex(v.colour), Acad::eOk);
    }
    if (v.layer) {
        EXPECT_EQ(e->setLayer(v.layer), Acad::eOk);
    }
    return e;
}

AcDbEntity* make_polyline(bool threeD)
{
    if (threeD) return new AcDb3dPolyline(AcDb::k3dSimplePoly, nullptr, false);
    // The elevation 1.0 equals the z that make_vertex gives its points.
    return new AcDb2dPolyline(AcDb::k2dSimplePoly, nullptr, 1.0, false, 0, 0);
}

Acad::ErrorStatus append_vertex(AcDbEntity* polyline, AcDbEntity* vertex, bool threeD)
{
    // The flag must be the one both objects were made with; otherwise the casts give null.
    if (threeD) return AcDb3dPolyline::cast(polyline)->appendVertex(AcDb3dPolylineVertex::cast(vertex));
    return AcDb2dPolyline::cast(polyline)->appendVertex(AcDb2dVertex::cast(vertex));
}

// The groups of the sub-entities after a polyline, without their handles and owners.
std::vector<std::string> describe_subs(AcDbObjectId id)
{
    std::vector<std::string> out;
    ads_name sub;
    acdbGetAdsName(sub, id);
    // Ends at the SEQEND, so the result holds vertices only and nothing of the entities that
    // follow in the drawing.
    while (acdbEntNext(sub, sub) == RTNORM && cadhost::entity_type(sub) != "SEQEND") {
        std::istringstream lines(describe_entity(sub));
        std::string kept, line;
        while (std::getline(lines, line))
            if (line.rfind("5=", 0) != 0 && line.rfind("330=", 0) != 0) kept += line + "\n";
        out.push_back(kept);
    }
    return out;
}

}  // namespace

// The vertices given to a new polyline are stored as those appended one by one to a polyline of
// the drawing, whether they differ from the vertex before in their point only or in more.
TEST_F(EntityClassTest, VerticesFiledWithTheirPolylineAsAppendedOnes)
{
    ASSERT_TRUE(cadhost::ensure_layer("CURB"));
    const double nan = std::nan("");
    // Neighbouring rows differ in a chosen way: first in the point only, then in bulge, width,
    // colour and layer, and finally back to nothing set. The row with nan has no finite point and
    // must not be stored; -0.0 is finite and must be.
    const TestVertex table[] = {
        {0, 0, 0, 0, -1, nullptr},    {1, 0, 0, 0, -1, nullptr},  {2, 1, 0, 0, -1, nullptr},
        {3, 1, 0.5, 0, -1, nullptr},  {4, 2, 0.5, 0, -1, nullptr}, {5, 2, 0, 0.2, -1, nullptr},
        {6, 3, 0, 0, 1, nullptr},     {7, 3, 0, 0, 1, nullptr},    {8, 4, 0, 0, 2, nullptr},
        {9, 4, 0, 0, 2, "CURB"},      {nan, 5, 0, 0, 2, "CURB"},   {10, 5, 0, 0, 2, "CURB"},
        {-0.0, 6, 0, 0, 2, "CURB"},   {11, 6, 0, 0, 256, "CURB"},  {12, 7, 0, 0, -1, nullptr},
    };
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D" : "2D");
        AcDbEntity* given = make_polyline(threeD);
        for (const TestVertex& v : table) {
            // Here even the row with nan is accepted, because the polyline is not in the drawing
            // yet. That vertex is left out when the polyline is appended, which is why one fewer
            // than the table is expected below.
            ASSERT_EQ(append_vertex(given, make_vertex(v, threeD), threeD), Acad::eOk);
        }
        AcDbObjectId givenId = append(given);

        // The second polyline enters the drawing empty and is then opened again, so each of its
        // vertices is appended to an entity of the drawing.
        AcDbObjectId filedId = append(make_polyline(threeD));
        AcDbEntity* filed = nullptr;
        ASSERT_EQ(acdbOpenObject(filed, filedId, AcDb::kForWrite), Acad::eOk);
        size_t refused = 0;
        for (const TestVertex& v : table) {
            AcDbEntity* vertex = make_vertex(v, threeD);
            if (append_vertex(filed, vertex, threeD) == Acad::eOk) {
                vertex->close();
            } else {
                // The refused vertex still belongs to the test.
                delete vertex;
                ++refused;
            }
        }
        filed->close();
        EXPECT_EQ(refused, 1u);  // the vertex without a finite point

        std::vector<std::string> a = describe_subs(givenId), b = describe_subs(filedId);
        // Checked before the loop, which indexes both lists up to the size of the first.
        ASSERT_EQ(a.size(), std::size(table) - 1);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i], b[i]) << i;
        }
    }
    EXPECT_EQ(cadhost::check_drawing(), "");
}

// A long lightweight polyline reads back vertex by vertex as it was made: vertices appended, then
// added first, in the middle and last, with widths set on some.
TEST_F(EntityClassTest, LongLightweightPolylineReadsBackVertexByVertex)
{
    std::vector<VertexModel> model;
    auto* p = new AcDbPolyline();
    auto add = [&](unsigned at, const VertexModel& v) {
        ASSERT_EQ(p->addVertexAt(at, AcGePoint2d(v.x, v.y), v.bulge, v.sw, v.ew), Acad::eOk);
        model.insert(model.begin() + at, v);
    };
    // Every third vertex has a bulge and every fifth a start width, so the groups per vertex vary:
    // 1 takes " 10", 3 takes " 10 42", 5 takes " 10 40 41" and 15 takes all four. The position of
    // a vertex in the list can thus not be had by multiplying its index.
    for (unsigned i = 0; i < 500; ++i) add(i, {double(i), i * 0.5, i % 3 ? 0.0 : 0.25, i % 5 ? 0.0 : 0.1, 0});
    add(0, {-1, -1, 0.5, 0, 0});
    // With one vertex added in front, index 250 lies between the vertices made for i = 248 and i =
    // 249. The next line appends at 502, which makes 503 in all.
    add(250, {-2, -2, 0, 0.3, 0.4});
    add(static_cast<unsigned>(model.size()), {-3, -3, -0.5, 0, 0});
    // Covers both cases: vertices that had no widths, such as 0 and 499, gain two groups, while 1
    // and 250 have theirs replaced.
    for (unsigned at : {0u, 1u, 250u, 499u, static_cast<unsigned>(model.size() - 1)}) {
        ASSERT_EQ(p->setWidthsAt(at, 0.7, 0.8), Acad::eOk);
        model[at].sw = 0.7;
        model[at].ew = 0.8;
    }
    // Setting 0 on the vertices 0 and 502 takes away the bulge they had, so their group 42 must
    // go; the vertices 2, 3 and 250 had none and gain one.
    const std::pair<unsigned, double> bulges[] = {{0, 0}, {2, 0.75}, {3, 0.1}, {250, 0.2}, {502, 0}};
    for (auto [at, bulge] : bulges) {
        ASSERT_EQ(p->setBulgeAt(at, bulge), Acad::eOk);
        model[at].bulge = bulge;
    }
    expect_vertices(p, model);
    AcGePoint2d none;
    double nothing = 0;
    // An index equal to the count is valid for adding a vertex but not for reading one.
    EXPECT_EQ(p->getPointAt(static_cast<unsigned>(model.size()), none), Acad::eInvalidInput);
    EXPECT_EQ(p->getBulgeAt(static_cast<unsigned>(model.size()), nothing), Acad::eInvalidInput);
    const std::string run = vertex_codes(model);
    ads_name n;
    acdbGetAdsName(n, append(p));
    Chain e(acdbEntGet(n));
    const std::string codes = e.codes();
    ASSERT_NE(codes.find(" 90 "), std::string::npos);
    // Neither elevation nor thickness was set, so the vertices follow directly after the flags 70.
    EXPECT_EQ(codes.substr(codes.find(" 90 ")), " 90 70" + run);
}

// A new polyline's other groups changed between appends at its end, removals and resets included:
// the vertices read back as added and stand as one run after the count, with no other group
// among or after them.
TEST_F(EntityClassTest, LightweightPolylineChangedBetweenAppendsKeepsOneRun)
{
    using Model = std::vector<VertexModel>;
    // Each entry makes one change to the polyline and the same change to the model, joined by
    // commas so that it fits on a line. A new entry must keep the two in step and leave at least
    // two vertices where it uses index 1.
    const std::vector<std::function<void(AcDbPolyline*, Model&)>> changes = {
        // A vertex of one group taken away and one group added: the list as long as before.
        [](AcDbPolyline* p, Model& m) { p->removeVertexAt(static_cast<unsigned>(m.size() - 1)), m.pop_back(), p->setElevation(3.0); },
        [](AcDbPolyline* p, Model& m) { p->removeVertexAt(0), m.erase(m.begin()), p->setThickness(0.5); },
        [](AcDbPolyline* p, Model& m) { p->reset(true, 3), m.resize(3), p->setLinetypeScale(2.0); },
        [](AcDbPolyline* p, Model&) { p->setElevation(4.0); },
        [](AcDbPolyline* p, Model&) { p->setClosed(true); },
        [](AcDbPolyline* p, Model&) { p->setColorIndex(5); },
        [](AcDbPolyline* p, Model&) { p->setLayer("0"); },
        [](AcDbPolyline* p, Model& m) { p->setWidthsAt(1, 0.2, 0.3), m[1].sw = 0.2, m[1].ew = 0.3; },
        [](AcDbPolyline* p, Model& m) { p->setBulgeAt(static_cast<unsigned>(m.size() - 1), 0.4), m.back().bulge = 0.4; },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        Model model;
        auto* p = new AcDbPolyline();
        auto add = [&](const VertexModel& v) {
            ASSERT_EQ(p->addVertexAt(static_cast<unsigned>(model.size()), AcGePoint2d(v.x, v.y), v.bulge, v.sw, v.ew),
                      Acad::eOk);
            model.push_back(v);
        };
        // Six plain vertices of one group each, so that removing one and adding another group
        // leaves the length of the list as it was.
        for (int i = 0; i < 6; ++i) add({double(i), 1.0, 0, 0, 0});
        changes[c](p, model);
        add({10, 2.0, 0, 0, 0});
        // Two more appends follow the change, the second with a bulge. They must land behind the
        // existing vertices, so an end position kept from before the change would show here.
        add({11, 3.0, 0.1, 0, 0});
        // The wrapper ends this test when an ASSERT inside the helper failed; without it the loop
        // would go on with a polyline already known to be wrong.
        ASSERT_NO_FATAL_FAILURE(expect_vertices(p, model)) << "change " << c;
        ads_name n;
        acdbGetAdsName(n, append(p));
        Chain e(acdbEntGet(n));
        const std::string codes = e.codes(), run = vertex_codes(model);
        // Keeps the subtraction below from wrapping round when the list is shorter than the
        // expected run.
        ASSERT_GE(codes.size(), run.size());
        EXPECT_EQ(codes.substr(codes.size() - run.size()), run) << "change " << c << ": " << codes;
        // The added space lets the last code before the run be found too, since the search looks
        // for codes with a space on both sides.
        const std::string rest = codes.substr(0, codes.size() - run.size()) + " ";
        for (const char* code : {" 10 ", " 40 ", " 41 ", " 42 "})
            EXPECT_EQ(rest.find(code), std::string::npos) << "change " << c << ": " << codes;
        EXPECT_EQ(e.find(90)->resval.rlong, static_cast<int32_t>(model.size())) << "change " << c;
    }
}

// Appending answers by the type of each entity, whatever was appended before; opening as an entity
// answers as opening as an object then casting: the same class for an entity record, and
// eNotThatKindOfClass (nothing open) for a record of another kind.
TEST_F(EntityClassTest, AppendsByTypeAndOpensEntitiesAsTheirClasses)
{
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite), Acad::eOk);
    const AcGePoint3d at(1, 2, 3);
    struct Append {
        AcDbEntity* entity;
        Acad::ErrorStatus status;
    };
    // Accepted and refused types alternate, with two refusals in a row, so an answer carried over
    // from the entity before would be wrong somewhere. Six of the nine are accepted.
    const Append appends[] = {
        {new AcDbPoint(at), Acad::eOk},
        {new AcDb3dPolylineVertex(at), Acad::eWrongObjectType},
        {new AcDbPoint(at), Acad::eOk},
        {new AcDb2dVertex(at), Acad::eWrongObjectType},
        {new AcDb3dPolylineVertex(at), Acad::eWrongObjectType},
        {make_polyline(true), Acad::eOk},
        {make_polyline(false), Acad::eOk},
        {new AcDbMText(), Acad::eOk},
        {new AcDbPoint(at), Acad::eOk},
    };
    std::vector<AcDbObjectId> ids;
    size_t entities = 0;
    for (size_t i = 0; i < std::size(appends); ++i) {
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, appends[i].entity), appends[i].status) << i;
        if (appends[i].status != Acad::eOk) {
            delete appends[i].entity;
            continue;
        }
        appends[i].entity->close();
        ids.push_back(id);
        ++entities;
    }
    // The space, the block table, layer 0 and the named objects dictionary are records but not
    // entities; they supply the cases that must answer eNotThatKindOfClass.
    ids.push_back(ms->objectId());
    ids.push_back(bt->objectId());
    ms->close();
    bt->close();
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(db()->getLayerTable(lt, AcDb::kForRead), Acad::eOk);
    AcDbObjectId layer0;
    ASSERT_EQ(lt->getAt("0", layer0), Acad::eOk);
    ids.push_back(layer0);
    lt->close();
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(db()->getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
    ids.push_back(named->objectId());
    named->close();

    size_t opened = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbObject* o = nullptr;
        ASSERT_EQ(acdbOpenObject(o, ids[i], AcDb::kForRead), Acad::eOk) << i;
        AcDbEntity* e = nullptr;
        // The object is still open for read through o, and the host is expected to grant the
        // second open for write as well.
        const Acad::ErrorStatus es = acdbOpenAcDbEntity(e, ids[i], AcDb::kForWrite);
        if (AcDbEntity::cast(o)) {
            EXPECT_EQ(es, Acad::eOk) << i;
            ASSERT_NE(e, nullptr) << i;
            // Compares the classes the objects really have, not the declared pointer types, so an
            // entity opened only as a base class would fail.
            EXPECT_TRUE(typeid(*e) == typeid(*o)) << i << " " << o->dxfName();
            EXPECT_EQ(e->objectId(), ids[i]) << i;
            // Succeeds only if the open for write was real.
            EXPECT_EQ(e->setColorIndex(3), Acad::eOk) << i;
            e->close();
            ++opened;
        } else {
            EXPECT_EQ(es, Acad::eNotThatKindOfClass) << i;
            EXPECT_EQ(e, nullptr) << i;
        }
        o->close();
    }
    // Guards against the other branch having swallowed an entity: six must have been opened as
    // such.
    EXPECT_EQ(opened, entities);
    EXPECT_EQ(cadhost::check_drawing(), "");

    // Replaces the drawing, so ids taken before now refer to nothing. The open must say so and
    // leave the pointer null.
    cadhost::reset_drawing();
    AcDbEntity* stale = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(stale, ids[0], AcDb::kForRead), Acad::eNullObjectId) << "an id of a replaced drawing";
    EXPECT_EQ(stale, nullptr);
}
