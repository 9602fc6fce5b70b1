// Layers of figures: the automatic colour cycle, linetypes of new layers, the current layer, and
// names the drawing would refuse.
#include "linework_fixture.h"

#include "drawing/figure_layers.h"

#include <cstring>

namespace {

using FigureLayersTest = LineworkTest;

// Gives -1 for a missing layer or a missing colour group, which no expected colour here equals.
int layer_colour(const char* name)
{
    resbuf* r = acdbTblSearch("LAYER", name, 0);
    if (!r) return -1;
    const resbuf* c = group(r, 62);
    // Copied out before the list that holds it is released.
    const int colour = c ? c->resval.rint : -1;
    acutRelRb(r);
    return colour;
}

std::string layer_linetype(const char* name)
{
    resbuf* r = acdbTblSearch("LAYER", name, 0);
    if (!r) return "";
    const resbuf* c = group(r, 6);
    std::string lt = c ? c->resval.rstring : "";
    acutRelRb(r);
    return lt;
}

std::string current_layer()
{
    return cadhost::sysvar_str("CLAYER");
}

TEST_F(FigureLayersTest, NewLayersTakeTheColourCycleAndExistingOnesUseAColour)
{
    ASSERT_TRUE(cadhost::ensure_layer("OLD", 5));
    const char* names[] = {"L1", "L2", "OLD", "L3", "L4", "L5", "L6", "L7", "L8"};
    // The cycle starts at 7, then runs 1 to 7 again. OLD keeps its own 5 but uses up the turn of
    // 2, so L3 gets 3; L7 takes 7 and L8 wraps to 1.
    const int expected[] = {7, 1, 5, 3, 4, 5, 6, 7, 1};
    for (int i = 0; i < 9; ++i) {
        int result = 0;
        make_figure_layer(names[i], "BYLAYER", &result, 256, nullptr);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(layer_colour(names[i]), expected[i]) << names[i];
        EXPECT_EQ(current_layer(), names[i]);
    }
}

// A gets its own 4 yet still uses the first turn, 7. The values 255 and 0 lie outside the range,
// so B and C take the next turns, 1 and 2.
TEST_F(FigureLayersTest, ColourArgumentOneTo254ReplacesTheCycle)
{
    int result = 0;
    make_figure_layer("A", "BYLAYER", &result, 4, nullptr);
    make_figure_layer("B", "BYLAYER", &result, 255, nullptr);
    make_figure_layer("C", "BYLAYER", &result, 0, nullptr);
    EXPECT_EQ(layer_colour("A"), 4);
    EXPECT_EQ(layer_colour("B"), 1);
    EXPECT_EQ(layer_colour("C"), 2);
}

// The cases share one cycle, so their order matters: T2 is forced to 3 but uses the turn of 1,
// which leaves 2, 3 and 4 for T3, T4 and T5.
TEST_F(FigureLayersTest, LinetypeRulesOfNewLayers)
{
    struct Case {
        const char* layer;
        const char* linetype;
        const char* layerLinetype;
        int colour;
    } cases[] = {
        {"T1", "dashed", "DASHED", 7},          // loaded from acad.lin first
        {"T2", "treeline", "continuous", 3},    // green whatever the cycle
        {"T3", "userdash10-30", "continuous", 2},
        {"T4", "Gas", "continuous", 3},
        {"T5", "0", "CONTINUOUS", 4},           // "0" means BYLAYER: the layer keeps its default
    };
    for (const Case& c : cases) {
        int result = 0;
        make_figure_layer(c.layer, c.linetype, &result, 256, nullptr);
        EXPECT_STRCASEEQ(layer_linetype(c.layer).c_str(), c.layerLinetype) << c.layer;
        EXPECT_EQ(layer_colour(c.layer), c.colour) << c.layer;
    }
}

TEST_F(FigureLayersTest, CurrentLayerAndClayerAreLeftAlone)
{
    ASSERT_TRUE(cadhost::ensure_layer("HERE", 2));
    // The empty string stands for Enter and ends the LAYER command; the final 0 ends the argument
    // list.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_S", RTSTR, "HERE", RTSTR, "", 0), RTNORM);
    int result = 0;
    // Written in another case than the layer, which shows that the comparison with the current
    // layer ignores case.
    make_figure_layer("here", "dashed", &result, 256, nullptr);
    make_figure_layer("clayer", "BYLAYER", &result, 256, nullptr);
    // Neither call touched the result, which still has its starting value.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(next_layer_color, 7) << "no colour of the cycle was used";
    EXPECT_EQ(current_layer(), "HERE");
    EXPECT_TRUE(cadhost::table_has("LTYPE", "dashed")) << "the linetype is loaded all the same";
}

TEST_F(FigureLayersTest, RefusedNameGoesOnLayerZeroAndBreaksTheRun)
{
    ASSERT_TRUE(cadhost::ensure_layer("OTHER", 2));
    // Another layer is made current first, so that ending on "0" must come from the refused name.
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_S", RTSTR, "OTHER", RTSTR, "", 0), RTNORM);
    int result = 0;
    make_figure_layer("CURB/GUTTER", "BYLAYER", &result, 256, nullptr);
    EXPECT_EQ(current_layer(), "0");
    EXPECT_FALSE(cadhost::table_has("LAYER", "CURB_GUTTER"));
    EXPECT_NE(user_break_flag, 0);
    // Nobody answered the dialog: it ran its Esc rule (Cancel).
    EXPECT_NE(cadhost::transcript().find("[no answer] dialog \"Layer Name Error\""), std::string::npos);
}

// Unlike make_figure_layer, which refuses a bad name, mlayer replaces the forbidden character in
// the caller's own buffer and goes on with the result. The argument must therefore be a writable
// array, not a literal.
TEST_F(FigureLayersTest, MlayerFixesTheNameInPlace)
{
    char name[kFigureLayerNameSize] = "A*B";
    int result = 0;
    mlayer(name, "BYLAYER", &result, 256, nullptr);
    EXPECT_STREQ(name, "A_B");
    EXPECT_EQ(current_layer(), "A_B");
}

}  // namespace
