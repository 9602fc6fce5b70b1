// Layers made usable, text styles, the current space and layer names in data lists.
#include "drawing/layers_styles.h"
#include "point_fixture.h"

#include <cstring>
#include <string>

namespace {

class PointLayers : public PointDrawingTest {
protected:
    // Looks the record up afresh at each call, so a Chain taken before a change does not show that
    // change.
    static Chain layer(const char* name) { return Chain(acdbTblSearch("LAYER", name, 0)); }
    // The flag bits are this helper's own: 1 freezes, 2 turns off and 4 locks, and they can be
    // combined, as in 1 | 4. Each state is set through the LAYER command, whose closing empty
    // string ends its prompt loop.
    static void make_layer(const char* name, int colour, int flags)
    {
        ASSERT_TRUE(cadhost::ensure_layer(name, colour));
        if (flags & 1) {
            resbuf* cmd = acutBuildList(RTSTR, "_.LAYER", RTSTR, "_F", RTSTR, name, RTSTR, "", 0);
            acedCmd(cmd);
            acutRelRb(cmd);
        }
        if (flags & 2) {
            resbuf* cmd = acutBuildList(RTSTR, "_.LAYER", RTSTR, "_OFF", RTSTR, name, RTSTR, "", 0);
            acedCmd(cmd);
            acutRelRb(cmd);
        }
        if (flags & 4) {
            resbuf* cmd = acutBuildList(RTSTR, "_.LAYER", RTSTR, "_LO", RTSTR, name, RTSTR, "", 0);
            acedCmd(cmd);
            acutRelRb(cmd);
        }
    }
};

// The name "clayer" stands for whatever layer is current, and an empty name is treated alike: no
// layer is made, the current one stays "0" and nothing is printed, which the unchanged transcript
// size shows.
TEST_F(PointLayers, ClayerInAnyCaseDoesNothing)
{
    const size_t before = cadhost::transcript().size();
    my_mlayer("clayer", 3, 1);
    my_mlayer("", 3, 1);
    EXPECT_FALSE(cadhost::table_has("LAYER", "CLAYER"));
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "0");
    EXPECT_EQ(cadhost::transcript().size(), before);
}

// Colour 256 is not kept for a new layer but becomes 7. The character "<" is replaced, so "a<b" is
// stored as A_B, and with the last argument 0 that layer is made while POND stays current.
TEST_F(PointLayers, NewLayerIsTrimmedUpperCasedColouredAndCurrent)
{
    my_mlayer("  pond  ", 256, 1);
    Chain pond = layer("POND");
    ASSERT_NE(pond.rb, nullptr);
    EXPECT_EQ(pond.integer(62), 7);
    EXPECT_STRCASEEQ(pond.str(6).c_str(), "CONTINUOUS");
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "POND");

    my_mlayer("a<b", 4, 0);
    Chain fixed = layer("A_B");
    ASSERT_NE(fixed.rb, nullptr);
    EXPECT_EQ(fixed.integer(62), 4);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "POND");
}

// The colour 5 passed here must not replace the 2 the layers already have. A layer that is off
// stores its colour as a negative number, so comparing group 62 with 2 checks both the state and
// the colour.
TEST_F(PointLayers, ExistingLayerIsRepairedAndKeepsItsColour)
{
    make_layer("FROZEN", 2, 1);
    make_layer("DARK", 2, 2);
    make_layer("SHUT", 2, 4);
    for (const char* name : {"frozen", "dark", "shut"}) my_mlayer(name, 5, 0);
    for (const char* name : {"FROZEN", "DARK", "SHUT"}) {
        Chain rec = layer(name);
        ASSERT_NE(rec.rb, nullptr) << name;
        EXPECT_EQ(rec.integer(62), 2) << name;          // on, and the old colour
        EXPECT_EQ(rec.integer(70) & (1 | 4), 0) << name; // thawed and unlocked
    }
    my_mlayer("shut", 5, 1);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "SHUT");
}

// The memory lasts until the outermost scope ends: closing the inner one does not clear it. A
// remembered layer must still be made current when asked, and must leave the current layer alone
// when the last argument is 0.
TEST_F(PointLayers, RememberedLayersAreMadeCurrentAgainAndForgottenWithTheLastScope)
{
    {
        UsableLayerMemory outer;
        {
            UsableLayerMemory inner;
            my_mlayer("pond", 3, 1);
            my_mlayer("road", 3, 1);
            EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "ROAD");
        }
        my_mlayer("pond", 3, 1);  // remembered, and current again
        EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "POND");
        my_mlayer("road", 3, 0);
        EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "POND");
        my_mlayer(" Road ", 3, 1);  // another spelling of the same layer
        EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "ROAD");
    }
    // Outside every scope the layer is looked at again: a frozen or locked one is repaired.
    make_layer("ROAD", 3, 1 | 4);
    my_mlayer("road", 3, 1);
    EXPECT_EQ(layer("ROAD").integer(70) & (1 | 4), 0);
    EXPECT_EQ(cadhost::sysvar_str("CLAYER"), "ROAD");
}

// An empty name works on the current style, whose fixed height 2.5 becomes 0, meaning that the
// height is given with each text. A given name is upper-cased in the caller's buffer, so it must
// be writable.
TEST_F(PointLayers, TextStyleBecomesVariableHeightAndCurrent)
{
    ASSERT_TRUE(cadhost::ensure_text_style("FIXED", "txt", 2.5));
    // The temporary Chain lives until the end of this statement, long enough for the call to read
    // the list it holds.
    cadhost::force_sysvar("TEXTSTYLE", *Chain(acutBuildList(RTSTR, "FIXED", 0)).rb);
    char empty[8] = "";
    set_text_style(empty);
    Chain fixed(acdbTblSearch("STYLE", "FIXED", 0));
    EXPECT_EQ(fixed.find(40)->resval.rreal, 0.0);

    char name[16] = "labels";
    set_text_style(name);
    EXPECT_STREQ(name, "LABELS");
    Chain labels(acdbTblSearch("STYLE", "LABELS", 0));
    ASSERT_NE(labels.rb, nullptr);
    EXPECT_EQ(labels.str(3), "ROMANS.SHX");
    EXPECT_EQ(cadhost::sysvar_str("TEXTSTYLE"), "LABELS");
}

// TILEMODE 1 always means model space. With TILEMODE 0 the viewport decides: number 1 is the paper
// sheet itself, while 2 is a viewport looking into model space.
TEST_F(PointLayers, CurrentSpaceFollowsTilemodeAndViewport)
{
    EXPECT_STREQ(current_space_name(), "*Model_Space");
    set_sysvar_short("TILEMODE", 0);
    cadhost::force_sysvar("CVPORT", *Chain(acutBuildList(RTSHORT, 2, 0)).rb);
    EXPECT_STREQ(current_space_name(), "*Model_Space");
    cadhost::force_sysvar("CVPORT", *Chain(acutBuildList(RTSHORT, 1, 0)).rb);
    EXPECT_STREQ(current_space_name(), "*Paper_Space");
}

TEST_F(PointLayers, SetKeepsOnlyEntitiesOfTheCurrentSpace)
{
    const double p[3] = {0, 0, 0};
    Chain model(acutBuildList(RTDXF0, "POINT", 10, p, 0));
    // Group 67 with value 1 places the entity in paper space; without it the point goes to model
    // space.
    Chain paper(acutBuildList(RTDXF0, "POINT", 67, 1, 10, p, 0));
    ASSERT_EQ(acdbEntMake(model.rb), RTNORM);
    ASSERT_EQ(acdbEntMake(paper.rb), RTNORM);
    ads_name set;
    ASSERT_EQ(acedSSGet("X", nullptr, nullptr, nullptr, set), RTNORM);
    set_sysvar_short("TILEMODE", 0);
    cadhost::force_sysvar("CVPORT", *Chain(acutBuildList(RTSHORT, 1, 0)).rb);
    // Counted while the original set exists, so an equal count afterwards means one set was
    // replaced by one other.
    const size_t setsBefore = cadhost::selection_set_count();
    EXPECT_EQ(ss_keep_current_space(&set), 1);
    EXPECT_EQ(cadhost::selection_set_count(), setsBefore);  // the old set was freed
    long length = 0;
    ASSERT_EQ(acedSSLength(set, &length), RTNORM);
    EXPECT_EQ(length, 1);
    ads_name kept;
    acedSSName(set, 0, kept);
    EXPECT_EQ(cadhost::current_space(), cadhost::Space::Paper);
    Chain data(acdbEntGet(kept));
    EXPECT_EQ(data.integer(67), 1);
    acedSSFree(set);
}

// A name of exactly 79 characters is only upper-cased, with no warning; one of 80 loses its last
// character, and the warning shows the full upper-cased name first. A list without a layer group
// gives null.
TEST_F(PointLayers, LayerNamesInDataListsAreCutTo79)
{
    const std::string exact(79, 'a'), longer(80, 'b');
    Chain a(acutBuildList(RTDXF0, "LINE", 8, exact.c_str(), 0));
    resbuf* item = check_layer_name_length(a.rb);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item->resval.rstring), std::string(79, 'A'));
    EXPECT_FALSE(printed("truncated"));
    Chain b(acutBuildList(RTDXF0, "LINE", 8, longer.c_str(), 0));
    item = check_layer_name_length(b.rb);
    EXPECT_EQ(std::string(item->resval.rstring), std::string(79, 'B'));
    EXPECT_TRUE(printed("\nWarning: layer name " + std::string(80, 'B') + " truncated to" + std::string(79, 'B')));
    Chain none(acutBuildList(RTDXF0, "LINE", 0));
    EXPECT_EQ(check_layer_name_length(none.rb), nullptr);
}

}  // namespace
