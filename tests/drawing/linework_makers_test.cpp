// Linework makers: LINE entities, polylines, texts and the hard-breakline mark; a maker that made
// nothing tags nothing.
#include "linework_fixture.h"

#include "drawing/linework_makers.h"
#include "drawing/tags.h"

namespace {

using LineworkMakersTest = LineworkTest;

// A linetype and colour that are passed in end up as groups 6 and 62. A null linetype and a colour
// of -1 leave both groups out, so the entity follows its layer.
TEST_F(LineworkMakersTest, LineCarriesLinetypeAndColourOnlyWhenGiven)
{
    ASSERT_TRUE(cadhost::ensure_layer("V-EP", 3));
    const double a[3] = {0, 0, 0}, b[3] = {10, 5, 0};
    PointNumberList tag;
    tag.SetExtra("EP");
    tag.SetPair("1", "2");
    ASSERT_EQ(make_line(a, b, "V-EP", "continuous", 2, "site.crd", &tag, nullptr), RTNORM);
    ads_name e;
    last(e);
    {
        // The inner block frees this data list before e is reused for the second line.
        Data d(e);
        EXPECT_EQ(d.str(8), "V-EP");
        EXPECT_STRCASEEQ(d.str(6).c_str(), "continuous");
        EXPECT_EQ(d.num(62), 2);
        EXPECT_DOUBLE_EQ(d[11]->resval.rpoint[0], 10.0);
    }
    EXPECT_EQ(tag_points(e), "1-2");
    ASSERT_EQ(make_line(a, b, "V-EP", nullptr, -1, "site.crd", nullptr, nullptr), RTNORM);
    last(e);
    Data d(e);
    EXPECT_EQ(d[6], nullptr);
    EXPECT_EQ(d[62], nullptr);
    // The file name alone does not tag a line; without a point list no TARNEX data is attached.
    EXPECT_FALSE(d.has_app("TARNEX"));
}

// A refused entity used to leave the previous entity as the last one, which the tag then marked.
TEST_F(LineworkMakersTest, RefusedLineTagsNothing)
{
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    ASSERT_EQ(make_line(a, b, "0", nullptr, -1, "", nullptr, nullptr), RTNORM);
    ads_name earlier;
    last(earlier);
    PointNumberList tag;
    tag.SetPair("7", "8");
    // The linetype is not in the drawing, so the entity is refused. The earlier line is then still
    // the last entity, and it must stay untagged although a tag was passed.
    EXPECT_EQ(make_line(a, b, "0", "nosuchlinetype", -1, "site.crd", &tag, nullptr), RTERROR);
    EXPECT_EQ(tag_points(earlier), "");
    EXPECT_EQ(handles().size(), 1u);
    EXPECT_NE(cadhost::transcript().find("the line could not be made"), std::string::npos);
}

TEST_F(LineworkMakersTest, PolylineMakerReportsWhatItMade)
{
    PlineProps props;
    initPlineProps(&props);
    props.kind = 2;
    // An empty chain is not an error: the maker reports RTNONE for nothing made, unlike the
    // RTERROR of a refused entity.
    EXPECT_EQ(make_polyline(nullptr, &props, 1, 0, nullptr, 0), RTNONE);
    const double p[3] = {0, 0, 0}, q[3] = {5, 5, 0};
    VertexNode* ch = newVertex(p);
    ch->next = newVertex(q);
    EXPECT_EQ(make_polyline(ch, &props, 1, 0, nullptr, 0), RTNORM);
    EXPECT_EQ(type_of_last(), "LWPOLYLINE");
    EXPECT_EQ(chainCount(ch), 2) << "the chain stays the caller's";
    // The maker only reads the chain, so the test has to free it.
    freeChain(ch);
}

TEST_F(LineworkMakersTest, TextAndItsRefusal)
{
    const double at[3] = {1, 2, 0};
    EXPECT_EQ(make_text("CURB", 0.5, at, 0.0, nullptr, nullptr), RTNORM);
    EXPECT_EQ(type_of_last(), "TEXT");
    const size_t before = handles().size();
    // A height of 0 is refused, and the entity count shows that nothing was left behind.
    EXPECT_EQ(make_text("CURB", 0.0, at, 0.0, nullptr, nullptr), RTERROR);
    EXPECT_EQ(handles().size(), before);
}

TEST_F(LineworkMakersTest, MtextGoesToModelSpaceTagged)
{
    resbuf v;
    v.restype = RTSHORT;
    // TILEMODE 0 with CVPORT 1 makes paper space current, so the text reaches model space only if
    // the maker sees to it.
    v.resval.rint = 0;
    acedSetVar("TILEMODE", &v);
    v.resval.rint = 1;
    acedSetVar("CVPORT", &v);
    acdbRegApp("TARNEX");
    ASSERT_TRUE(cadhost::ensure_layer("NOTES", 1));
    const double at[3] = {3, 4, 0};
    // \P is the paragraph break of MTEXT, so this makes two lines.
    qlString text("two\\Plines");
    ASSERT_EQ(make_mtext(1, at, 0.0, 0.25, text, nullptr, "NOTES", "site.crd", "12", "TREE"), RTNORM);
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_EQ(d.str(0), "MTEXT");
    EXPECT_EQ(d.str(8), "NOTES");
    // Group 67 is 1 for paper space and may be missing for model space, so a missing group counts
    // as 0.
    EXPECT_EQ(d[67] ? d.num(67) : 0, 0);
    EXPECT_EQ(tag_points(e), "12");
    const double bad[3] = {0, 0, 0};
    EXPECT_EQ(make_mtext(1, bad, 0.0, 0.0, text, nullptr, "NOTES", "", "", ""), RTERROR);
}

TEST_F(LineworkMakersTest, HardBreaklineMarkOnTheLastEntity)
{
    // Nothing is drawn yet, so there is no last entity to mark and the result is RTNONE.
    EXPECT_EQ(tag_hardbreak(), RTNONE);
    // Extended data can be attached only under a registered application name, so this comes before
    // the mark.
    ASSERT_EQ(acdbRegApp("HARDBRK"), RTNORM);
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    // Made without a tag, so the first 1000 string read below belongs to the mark and not to
    // TARNEX data.
    ASSERT_EQ(make_line(a, b, "0", nullptr, -1, "", nullptr, nullptr), RTNORM);
    EXPECT_EQ(tag_hardbreak(), RTNORM);
    ads_name e;
    last(e);
    Data d(e);
    EXPECT_TRUE(d.has_app("HARDBRK"));
    EXPECT_EQ(d.str(1000), "HARD");
}

}  // namespace
