// The erase of earlier output: tagged entities of the current coordinate file, by kind and range.
#include "linework_fixture.h"

#include "drawing/draw_command.h"
#include "drawing/erase_output.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

namespace {

// Tags entities with a coordinate file and a point text, runs the erase and checks by handle which
// are still there. An entity goes only if its file matches, its kind is among the bits being drawn
// and, when the range test is on, its points overlap the range. Most tests call
// erase_tagged_output with these values as arguments; the last goes through erase_earlier_output,
// which works from the globals. CRDName is therefore set before each test and cleared after it.
class EraseTest : public LineworkTest {
protected:
    void SetUp() override
    {
        LineworkTest::SetUp();
        reset_settings();
        bounded_copy(CRDName, "C:\\Jobs\\Site.crd");
    }
    void TearDown() override
    {
        bounded_copy(CRDName, "");
        rons = "";
        LineworkTest::TearDown();
    }
    // Makes an entity of the type and tags it; its handle.
    static uint64_t tagged(const char* type, const char* crd, const char* points, const char* block = nullptr)
    {
        const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {0, 1, 0};
        resbuf* list = nullptr;
        const std::string t = type;
        if (t == "LINE") list = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
        else if (t == "POINT") list = acutBuildList(RTDXF0, "POINT", 10, a, 0);
        else if (t == "TEXT") list = acutBuildList(RTDXF0, "TEXT", 10, a, 40, 1.0, 1, "x", 0);
        else if (t == "3DFACE") list = acutBuildList(RTDXF0, "3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
        else if (t == "INSERT") list = acutBuildList(RTDXF0, "INSERT", 2, block, 10, a, 0);
        // acdbEntMake does not take over the list, so it is released here whatever the result.
        EXPECT_EQ(acdbEntMake(list), RTNORM) << type;
        acutRelRb(list);
        ads_name e;
        // The last entity of the drawing is the one just made, so this must come before anything
        // else is added.
        acdbEntLast(e);
        if (crd) tarnex_xdata_write(e, crd, points, "CODE", nullptr);
        return cadhost::handle_of_name(e);
    }
    static bool alive(uint64_t h)
    {
        for (uint64_t x : handles())
            if (x == h) return true;
        return false;
    }
    // Defines a block by the sequence BLOCK, contents, ENDBLK. The POINT made in between goes into
    // the definition and not into the drawing, so it does not appear among the entities the erase
    // looks at.
    static void make_block(const char* name)
    {
        const double o[3] = {0, 0, 0};
        resbuf* b = acutBuildList(RTDXF0, "BLOCK", 2, name, 70, 0, 10, o, 0);
        acdbEntMake(b);
        acutRelRb(b);
        resbuf* p = acutBuildList(RTDXF0, "POINT", 10, o, 0);
        acdbEntMake(p);
        acutRelRb(p);
        resbuf* e = acutBuildList(RTDXF0, "ENDBLK", 0);
        acdbEntMake(e);
        acutRelRb(e);
    }
};

TEST_F(EraseTest, OnlyEntitiesOfTheCurrentCoordinateFileGo)
{
    // The tag differs from CRDName in letter case only and must still match.
    const uint64_t mine = tagged("LINE", "c:\\jobs\\site.crd", "1-2");
    const uint64_t other = tagged("LINE", "C:\\Jobs\\Other.crd", "1-2");
    const uint64_t untagged = tagged("LINE", nullptr, nullptr);
    EXPECT_EQ(erase_tagged_output(CRDName, "", 15, 0, kModeCurrent), 1);
    EXPECT_FALSE(alive(mine));
    EXPECT_TRUE(alive(other));
    EXPECT_TRUE(alive(untagged));
}

TEST_F(EraseTest, InRangeOnlyErasesOverlappingPointTexts)
{
    const uint64_t overlap = tagged("LINE", CRDName, "5-12");
    const uint64_t outside = tagged("LINE", CRDName, "30-40");
    const uint64_t noPoints = tagged("LINE", CRDName, "");
    // 5-12 shares 10 to 12 with the range 10-20, while 30-40 shares nothing. The entity with the
    // empty point text brings the result to 2.
    EXPECT_EQ(erase_tagged_output(CRDName, "10-20", 15, 1, kModeCurrent), 2);
    EXPECT_FALSE(alive(overlap));
    EXPECT_TRUE(alive(outside));
    EXPECT_FALSE(alive(noPoints)) << "an entity without point text counts as in range";
    const uint64_t far = tagged("LINE", CRDName, "30-40");
    // The two are the entity spared by the range test above and the new one with the same points.
    EXPECT_EQ(erase_tagged_output(CRDName, "10-20", 15, 0, kModeCurrent), 2) << "without the range test all go";
    EXPECT_FALSE(alive(far));
}

TEST_F(EraseTest, LongPointTextsAreReadAcrossTheirPieces)
{
    std::string text;
    // Builds the odd numbers 1,3,5 and so on until the text reaches 1200 characters. One extended
    // data string holds at most 255 bytes, so the tag has to be stored in several pieces.
    for (int i = 1; text.size() < 1200; i += 2) text += (text.empty() ? "" : ",") + std::to_string(i);
    const uint64_t longTag = tagged("LINE", CRDName, text.c_str());
    EXPECT_EQ(erase_tagged_output(CRDName, "2-4", 15, 1, kModeCurrent), 1);  // 3 is in the list
    EXPECT_FALSE(alive(longTag));
}

TEST_F(EraseTest, KindsBeingDrawnDecideWhatGoes)
{
    // SRVPNO1 counts as a point block and goes with the points; TREE is an ordinary symbol and
    // goes with the symbols, even when its insert spells the name in lower case.
    make_block("SRVPNO1");
    make_block("TREE");
    const uint64_t line = tagged("LINE", CRDName, "1");
    const uint64_t point = tagged("POINT", CRDName, "1");
    const uint64_t text = tagged("TEXT", CRDName, "1");
    const uint64_t face = tagged("3DFACE", CRDName, "1");
    const uint64_t pointBlock = tagged("INSERT", CRDName, "1", "SRVPNO1");
    const uint64_t symbol = tagged("INSERT", CRDName, "1", "tree");
    // One kind is erased at a time, and the others are checked as survivors before their own turn.
    // The points bit takes three types at once: points, texts and point blocks.
    erase_tagged_output(CRDName, "", kDrawLineworkBit, 0, kModeCurrent);
    EXPECT_FALSE(alive(line));
    for (uint64_t h : {point, text, face, pointBlock, symbol}) EXPECT_TRUE(alive(h));
    erase_tagged_output(CRDName, "", kDrawSymbolsBit, 0, kModeCurrent);
    EXPECT_FALSE(alive(symbol));
    EXPECT_TRUE(alive(pointBlock));
    erase_tagged_output(CRDName, "", kDrawPointsBit, 0, kModeCurrent);
    EXPECT_FALSE(alive(point));
    EXPECT_FALSE(alive(text));
    EXPECT_FALSE(alive(pointBlock));
    EXPECT_TRUE(alive(face));
    erase_tagged_output(CRDName, "", kDrawFacesBit, 0, kModeCurrent);
    EXPECT_FALSE(alive(face));
}

TEST_F(EraseTest, ModeFourSparesPointsSymbolsAndTexts)
{
    make_block("SRVPNO1");
    make_block("MH");
    const uint64_t line = tagged("LINE", CRDName, "1");
    const uint64_t face = tagged("3DFACE", CRDName, "1");
    const uint64_t kept[] = {tagged("POINT", CRDName, "1"), tagged("TEXT", CRDName, "1"),
                             tagged("INSERT", CRDName, "1", "SRVPNO1"), tagged("INSERT", CRDName, "1", "MH")};
    // All kinds are requested, so it is the mode alone that spares the four entities in kept.
    erase_tagged_output(CRDName, "", kDrawAllKinds, 0, kModeCurrentLinework);
    EXPECT_FALSE(alive(line));
    EXPECT_FALSE(alive(face));
    for (uint64_t h : kept) EXPECT_TRUE(alive(h));
}

TEST_F(EraseTest, PhaseRunsOnlyWithEraseOld)
{
    const uint64_t line = tagged("LINE", CRDName, "1");
    drawing_mode = kDrawAllKinds;
    // The run carries only the mode here; file and kinds come from CRDName and drawing_mode.
    RunState run(kModeCurrent, nullptr);
    // The first call has everything it needs to erase the line except this switch, so the line's
    // survival is down to the switch alone.
    erase_old = 0;
    erase_earlier_output(run);
    EXPECT_TRUE(alive(line));
    erase_old = 1;
    erase_earlier_output(run);
    EXPECT_FALSE(alive(line));
}

}  // namespace
