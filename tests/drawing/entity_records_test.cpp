// Entity records: every maker given a list appends its records and leaves the drawing alone.
#include "drawing/entity_records.h"
#include "drawing/figure_layers.h"
#include "drawing/linetypes.h"
#include "drawing/linework_makers.h"
#include "drawing/point_draw.h"
#include "engine/tarnex.h"
#include "linework_fixture.h"

#include <cstring>
#include <string>

namespace {

// Calls the makers with an EntityRecordList and reads the records back in the order they were
// appended. The same calls must leave the drawing without new entities, layers, linetypes or
// files, so the tests compare the tables and handles as well as the records. A maker may append
// more than one record, which shifts the indices of those that follow.
class EntityRecordsTest : public LineworkTest {
protected:
    EntityRecordList list;

    // Fetches a record and checks its kind by dynamic_cast. The check does not stop the test,
    // since a gtest ASSERT cannot be used in a function that returns a value; a wrong kind comes
    // back as null, for the caller to assert on before reading fields.
    template <class T>
    T* record(size_t i)
    {
        auto* r = dynamic_cast<T*>(list.At(i));
        EXPECT_NE(r, nullptr) << "record " << i << " is of another kind";
        return r;
    }
    static size_t table_count(const char* table)
    {
        size_t n = 0;
        // A second argument of 1 restarts the walk at the first table entry, 0 moves to the next.
        // The returned list belongs to the caller and is released in each step.
        for (resbuf* rb = acdbTblNext(table, 1); rb; rb = acdbTblNext(table, 0)) {
            ++n;
            acutRelRb(rb);
        }
        return n;
    }
};

TEST_F(EntityRecordsTest, LinePolylineTextsAndMTextAreRecordedNotDrawn)
{
    const size_t layers = table_count("LAYER");
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    EXPECT_EQ(make_line(a, b, "CURB", "DASHED", 3, "x.crd", nullptr, &list), RTNORM);
    VertexNode* chain = newVertex(a);
    chain->next = newVertex(b);
    PlineProps props;
    initPlineProps(&props);
    props.colour = 5;
    std::strcpy(props.layer, "EDGE");
    EXPECT_EQ(make_polyline(chain, &props, 1, 0, &list, 9), RTNORM);
    // Changed after the call and before the chain is freed: the record must still read 1 below.
    chain->x = 99;  // the record holds its own copy
    freeChain(chain);
    EXPECT_EQ(make_text("ABC", 0.5, a, 0.25, "MC", &list), RTNORM);
    EXPECT_EQ(make_text("NOJ", 0.5, a, 0.0, nullptr, &list), RTNORM);
    qlString contents("NOTE");
    EXPECT_EQ(make_mtext(7, b, 1.5, 0.2, contents, &list, "LABELS", "x.crd", "1-2", ""), RTNORM);

    EXPECT_TRUE(handles().empty()) << "nothing drawn";
    EXPECT_EQ(table_count("LAYER"), layers) << "no layer made";
    // Seven records from five calls: make_line and make_mtext each put a layer record before their
    // entity, while the polyline keeps its layer in its props and the texts add none.
    ASSERT_EQ(list.Count(), 7u);

    CLayer* lineLayer = record<CLayer>(0);
    ASSERT_NE(lineLayer, nullptr);
    EXPECT_STREQ(lineLayer->name.buffer, "CURB");
    // The colour 3 given to make_line goes to the line; the layer record carries -1 and is marked
    // to become current.
    EXPECT_EQ(lineLayer->colour, -1);
    EXPECT_EQ(lineLayer->makeCurrent, 1);
    CLine* line = record<CLine>(1);
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->start[2], 3);
    EXPECT_DOUBLE_EQ(line->end[0], 4);
    EXPECT_STREQ(line->linetype.buffer, "DASHED");
    EXPECT_EQ(line->colour, 3);
    EXPECT_EQ(line->spare1 + line->spare2 + line->spare3, 0);

    CPolyline* pline = record<CPolyline>(2);
    ASSERT_NE(pline, nullptr);
    EXPECT_EQ(pline->props.colour, 5);
    EXPECT_STREQ(pline->props.layer, "EDGE");
    EXPECT_EQ(chainCount(pline->chain), 2);
    EXPECT_DOUBLE_EQ(pline->chain->x, 1);
    // These flags and the extra value are the arguments 1, 0 and 9 of make_polyline, so a swap of
    // its parameters shows up here.
    EXPECT_EQ(pline->keepBulges, 1);
    EXPECT_EQ(pline->realZ, 0);
    EXPECT_EQ(pline->extra, 9);

    CText* text = record<CText>(3);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text.buffer, "ABC");
    EXPECT_DOUBLE_EQ(text->height, 0.5);
    EXPECT_DOUBLE_EQ(text->angle, 0.25);
    EXPECT_STREQ(text->justification.buffer, "MC");
    EXPECT_STREQ(record<CText>(4)->justification.buffer, "") << "no justification";

    CLayer* textLayer = record<CLayer>(5);
    ASSERT_NE(textLayer, nullptr);
    EXPECT_STREQ(textLayer->name.buffer, "LABELS");
    CMText* mtext = record<CMText>(6);
    ASSERT_NE(mtext, nullptr);
    EXPECT_EQ(mtext->attachment, 7);
    EXPECT_DOUBLE_EQ(mtext->location[1], 5);
    EXPECT_DOUBLE_EQ(mtext->rotation, 1.5);
    EXPECT_DOUBLE_EQ(mtext->height, 0.2);
    EXPECT_STREQ(mtext->contents.buffer, "NOTE");
}

TEST_F(EntityRecordsTest, LayersAndLinetypesAreRecordedNotMade)
{
    const size_t layers = table_count("LAYER");
    const size_t linetypes = table_count("LTYPE");
    EXPECT_EQ(add_layer("FIG1", 4, 0, &list), RTNORM);
    load_acad_linetype("HIDDEN", &list);
    const std::string folder = test_folder();
    // Receives the generated name, which the linetype record must repeat, since entities refer to
    // the linetype by it.
    char generated[kGeneratedLinetypeNameSize] = "";
    ValidateLineTypeName(folder.c_str(), "Gas", 1.0, 5.0, generated, nullptr, nullptr, &list);

    EXPECT_EQ(table_count("LAYER"), layers);
    EXPECT_EQ(table_count("LTYPE"), linetypes);
    EXPECT_TRUE(handles().empty());
    ASSERT_EQ(list.Count(), 3u);
    CLayer* layer = record<CLayer>(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name.buffer, "FIG1");
    EXPECT_EQ(layer->colour, 4);
    EXPECT_EQ(layer->makeCurrent, 0);
    CLineType* acad = record<CLineType>(1);
    ASSERT_NE(acad, nullptr);
    EXPECT_STREQ(acad->name.buffer, "HIDDEN");
    EXPECT_STREQ(acad->definition.buffer, "") << "a linetype of acad.lin";
    CLineType* made = record<CLineType>(2);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name.buffer, generated);
    // rfind with position 0 tests for a prefix. A pattern line of a linetype definition starts
    // with the alignment code A.
    EXPECT_EQ(std::string(made->definition.buffer).rfind("A,", 0), 0u) << "the pattern line: " << made->definition.buffer;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no linetype file written";
}

TEST_F(EntityRecordsTest, ListDeletesItsRecordsThroughTheBase)
{
    auto* list2 = new EntityRecordList;
    const double p[3] = {1, 2, 3};
    // Append takes over the pointer, so the test does not delete the records itself. The four
    // kinds differ on purpose: deleting them through their base needs a virtual destructor.
    list2->Append(new CPointEntity(p));
    list2->Append(new CCircle(p, 2.0));
    list2->Append(new CTriangle(p, p, p, 1, 0));
    list2->Append(new PointDraw);
    // A null is not stored: the count stays 4, and index 4 lies past the end, for which At returns
    // null.
    list2->Append(nullptr);
    EXPECT_EQ(list2->Count(), 4u);
    EXPECT_DOUBLE_EQ(dynamic_cast<CCircle*>(list2->At(1))->radius, 2.0);
    EXPECT_EQ(list2->At(4), nullptr);
    delete list2;  // the sanitizer finds a record left behind
}

TEST_F(EntityRecordsTest, DrawPointsWithoutPointsDoesNothing)
{
    CodeTable table;
    // No points and a count of 0 must add no record, although a list is given.
    table.DrawPoints(nullptr, 0, &list, 1, 0);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(handles().empty());
}

}  // namespace
