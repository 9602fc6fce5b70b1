// The two earlier layouts of the Edit dialog: built with the current layout's keys, their own tiles,
// widths and actions, and the linetype picture frame.
#include "editor/edit_dialog_layouts.h"

#include "editor_fixture.h"
#include "dialogs/pop_dialog.h"
#include "editor/edit_dialog.h"
#include "editor/edit_subdialogs.h"

#include <memory>
#include <utility>
#include <set>

namespace {

// Compares two alternative builds of the edit dialog with the one that build_edit_dialog returns.
// keys_of reduces a dialog to the set of its non-empty tile keys, so that layouts can be compared
// by set difference, and the fixture builds all three dialogs anew for each of its tests. Tiles
// are inspected just as the builders leave them, without filling or running a dialog. The last
// test needs no dialog and checks how a linetype row number maps to a picture rectangle.
std::set<std::string> keys_of(PopDialog* d)
{
    std::set<std::string> keys;
    for (int i = 0; i < d->TileCount(); ++i)
        if (d->Tile(i).key.GetLength() > 0) keys.insert(d->Tile(i).key.buffer);
    return keys;
}

class EditLayouts : public EditorTest {
protected:
    std::unique_ptr<PopDialog> current, framed, images;
    void SetUp() override
    {
        EditorTest::SetUp();
        current.reset(build_edit_dialog());
        framed.reset(build_edit_dialog_framed());
        images.reset(build_edit_dialog_images());
    }
    void TearDown() override
    {
        // The dialogs go before the base TearDown runs; left to the members' own destructors they
        // would outlive it.
        current.reset();
        framed.reset();
        images.reset();
        EditorTest::TearDown();
    }
    static const TileRecord& tile(PopDialog* d, const char* key)
    {
        const int i = d->FindTile(key, 1);
        EXPECT_GE(i, 0) << key;
        // A missing key records a failure without ending the test, so tile 0 stands in to keep the
        // index valid. Comparisons made on the result may then fail as well, with tile 0's values.
        return d->Tile(i < 0 ? 0 : i);
    }
};

TEST_F(EditLayouts, SharedTilesHaveTheCurrentKeys)
{
    const std::set<std::string> now = keys_of(current.get());
    const std::pair<PopDialog*, std::set<std::string>> layouts[] = {
        {framed.get(), {"ElevOn", "spc1", "sym_layer"}},
        {images.get(), {"ElevOn", "spc1", "sym_layer", "txt_symbol"}},
    };
    for (const auto& [d, ownTiles] : layouts) {
        EXPECT_EQ(d->GetWindowText(), "Edit Field Code Definition");
        // The difference runs one way: it finds keys this layout has and the current one lacks. A
        // key that disappeared from this layout would go unnoticed here, which is why absent and
        // shared keys are also listed by name below.
        std::set<std::string> own;
        for (const std::string& k : keys_of(d))
            if (!now.count(k)) own.insert(k);
        EXPECT_EQ(own, ownTiles) << "the tiles the current layout does not have";
        for (const char* missing : {"param_setup", "point_group", "listAttrVsText", "btnAttributesAsText", "attr_id",
                                    "digitsElev", "dec", "elev_prefix", "elev_suffix", "realz", "noncontourable",
                                    "btn_CustomAttributes", "tpl", "tplfil", "edit_tpl", "set_eb_layer",
                                    "set_pt_layer", "set_dual_layer", "set_layers"})
            EXPECT_LT(d->FindTile(missing, 1), 0) << missing;
        for (const char* shared : {"cat", "eb_on", "template", "define", "companion", "eb_Code", "print_name",
                                   "eb_Layer", "eb_Additional3DLayer", "eb_pt_layer", "pt_layer", "chg_layer",
                                   "eb_Full", "use_code", "btn_LineType", "btn_Symbol", "symbol_pts", "color",
                                   "image", "unit_symbol", "img_LineType", "txt_LineType", "img_Symbol",
                                   "eb_text_size", "eb_Size", "eb_lwidth", "eb_line_spacing", "eb_line_text_size",
                                   "3d", "3d2d", "2d", "line", "point", "is_nearest", "is_open", "smooth", "ok",
                                   "cancel", "help"})
            EXPECT_GE(d->FindTile(shared, 1), 0) << shared;
    }
    // The two layouts disagree on this key, so it can stand in neither list of the loop above.
    EXPECT_LT(images->FindTile("hard", 1), 0) << "the image layout has no hard breakline toggle";
    EXPECT_GE(framed->FindTile("hard", 1), 0);
}

TEST_F(EditLayouts, OwnTilesWidthsAndActions)
{
    // One row gives the expected width of the same key in both layouts, for example 7 and 15 for
    // eb_Full.
    struct Width {
        const char* key;
        int framed, images;
    };
    const Width widths[] = {{"template", 12, 12},         {"t_eb_Layer", 10, 10},  {"t_eb_Additional3DLayer", 20, 30},
                            {"eb_Full", 7, 15},           {"eb_pt_layer", 15, 20}, {"t_eb_text_size", 10, 15},
                            {"t_eb_Size", 12, 15},        {"t_eb_lwidth", 11, 10}, {"t_eb_line_spacing", 14, 25},
                            {"t_eb_line_text_size", 15, 26}, {"color", 19, 19},    {"t_is_nearest", 16, 20},
                            {"is_open", 12, 15}};
    for (const Width& w : widths) {
        EXPECT_EQ(tile(framed.get(), w.key).width, w.framed) << w.key;
        EXPECT_EQ(tile(images.get(), w.key).width, w.images) << w.key;
    }
    EXPECT_EQ(tile(framed.get(), "img_LineType").type, TILE_BUTTON);
    EXPECT_EQ(tile(framed.get(), "img_Symbol").type, TILE_BUTTON);
    EXPECT_EQ(tile(images.get(), "img_LineType").type, TILE_IMAGE);
    EXPECT_EQ(tile(images.get(), "img_LineType").width, 100);
    EXPECT_EQ(tile(images.get(), "img_Symbol").type, TILE_IMAGE);
    EXPECT_EQ(tile(images.get(), "companion").type, TILE_BUTTON);
    EXPECT_EQ(tile(framed.get(), "chg_layer").type, TILE_TOGGLE) << "a toggle, not the current drop-down";
    EXPECT_EQ(tile(current.get(), "chg_layer").type, TILE_COMBO);
    EXPECT_EQ(tile(framed.get(), "ElevOn").label, "&Elevation Attribute");
    for (int i = 0; i < framed->TileCount(); ++i) {
        // A tile without a key can have a null buffer, and a std::string must not be built from a
        // null pointer.
        const std::string key = framed->Tile(i).key.buffer ? framed->Tile(i).key.buffer : "";
        // In the framed layout two keys carry an action, and every other tile must have none, so
        // an action attached to a further tile fails here.
        const TileAction expected =
            key == "img_Symbol" ? symbol_button_cb : key == "random" ? random_rotate_cb : nullptr;
        EXPECT_EQ(framed->Tile(i).action, expected) << key;
    }
    for (int i = 0; i < images->TileCount(); ++i) EXPECT_EQ(images->Tile(i).action, nullptr) << images->Tile(i).key.buffer;
}

TEST(LinetypeBitmapFrame, ShapeRowsShowAWiderPart)
{
    struct Case {
        int row;
        short x, y, w, h;
    };
    // Rows 51 to 108 get the wide frame; 50 and 109 pin both edges of that range, and -1 falls
    // back to the plain frame. The wide frame runs from x = -57 to 133, which is 57 beyond the
    // plain 0 to 76 on each side.
    const Case cases[] = {{0, 0, 0, 76, 52},       {50, 0, 0, 76, 52},       {51, -57, -37, 190, 78},
                          {108, -57, -37, 190, 78}, {109, 0, 0, 76, 52},     {-1, 0, 0, 76, 52}};
    for (const Case& c : cases) {
        // No case expects a 1, so an output that the call leaves unwritten fails its comparison.
        short x = 1, y = 1, w = 1, h = 1;
        linetype_bitmap_frame(c.row, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.row;
        EXPECT_EQ(y, c.y) << c.row;
        EXPECT_EQ(w, c.w) << c.row;
        EXPECT_EQ(h, c.h) << c.row;
    }
}

}  // namespace
