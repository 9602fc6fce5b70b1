// The pickers and previews of the Edit dialog: layers, symbol, typed linetype, colour and template,
// answered through the companion stand-ins and the host's colour dialog.
#include "editor/edit_pickers.h"

#include "editor_fixture.h"
#include "dialogs/cdraw.h"
#include "dialogs/dwg_preview_button.h"
#include "dialogs/pop_dialog.h"
#include "editor/edit_dialog.h"
#include "editor/edit_subdialogs.h"
#include "engine/deffile.h"
#include "common/text_file.h"

#include "cadhost/arx.h"

#include <string>

namespace {

// Checks what the dialog's picker buttons do with an accepted, cancelled, missing or unusable
// answer. Each test loads a companion module, and chooser and file lines in the script supply the
// answers. edit_row runs a complete scripted dialog that must end in OK, while open_row only
// builds and fills one so that a callback can be called directly. Layer picks go into a tile,
// whereas symbol and colour picks are in the record as soon as the callback returns. What the
// pickers print is read from the transcript, which the tests clear before each case.
class EditPickers : public EditorTest {
protected:
    cadhost::Module* companions = nullptr;
    PopDialog* dlg = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        ASSERT_NE(companions, nullptr) << error;
    }
    void TearDown() override
    {
        // After open_row this global points at the same dialog as dlg, so it is cleared before the
        // dialog is deleted and never left dangling.
        edit_dialog = nullptr;
        delete dlg;
        dlg = nullptr;
        delete edit_backup;
        edit_backup = nullptr;
        // TearDown also runs when the load assertion in SetUp failed, so the module can be null
        // here. It is unloaded only after the dialog is gone.
        if (companions) cadhost::unload_module(companions);
        EditorTest::TearDown();
    }
    // Row 0 of a one-row table, edited in the dialog run by the answers.
    FieldCodeDef* edit_row(const std::string& script)
    {
        edit_def = def_at_row(0);
        edit_backup = new FieldCodeDef(*edit_def);
        answers(script);
        // The script has to finish with OK; any other ending returns a different value and fails
        // here.
        EXPECT_EQ(edit_definition_dialog(), 1);
        edit_backup = nullptr;  // destroyed by OK
        return def_at_row(0);
    }
    // The dialog over row 0, built and filled but not run; actions are called directly.
    void open_row()
    {
        edit_def = def_at_row(0);
        edit_backup = new FieldCodeDef(*edit_def);
        dlg = build_edit_dialog();
        // The callbacks run outside edit_definition_dialog in these tests, so the global dialog
        // pointer is set by hand.
        edit_dialog = dlg;
        fill_edit_dialog(dlg, *edit_def);
    }
    COLORREF swatch_pixel()
    {
        auto* swatch = dynamic_cast<CDraw*>(dlg->GetTileWindow("image"));
        // If the tile's window is missing or not a CDraw, the cast yields null and the invalid
        // colour matches none of the expected swatches.
        return swatch ? swatch->PicturePixel(12, 12) : CLR_INVALID;
    }
};

TEST_F(EditPickers, LayerPickersPutAnAcceptedNameIntoTheirTile)
{
    // The longest layer name accepted is 31 characters, so these two lie on either side of the
    // limit.
    const std::string n31(31, 'L'), n32(32, 'L');
    const struct {
        const char* button;
        const char* tile;
        std::string answer;  // the chooser line; empty = none
        std::string shown;   // the tile afterwards
        const char* said;    // printed, or null
    } cases[] = {
        {"set_eb_layer", "eb_Layer", "chooser \"Select Layer\" V-NEW", "V-NEW", nullptr},
        {"set_pt_layer", "pt_layer", "chooser \"Select Layer\" PTS", "PTS", nullptr},
        {"set_dual_layer", "eb_Additional3DLayer", "chooser \"Select Layer\" DUAL", "DUAL", nullptr},
        {"set_eb_layer", "eb_Layer", "chooser \"Select Layer\" cancel", "L_A", nullptr},
        {"set_eb_layer", "eb_Layer", "", "L_A", "[no answer] chooser Select Layer"},
        {"set_eb_layer", "eb_Layer", "chooser \"Select Layer\" " + n31, n31, nullptr},
        {"set_eb_layer", "eb_Layer", "chooser \"Select Layer\" " + n32, "L_A",
         "The layer name chosen is longer than 31 characters; the layer is not changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.answer);
        free_defs_and_points();
        make_table({"A"});
        def_at_row(0)->distinctLayerOn = 1;  // "pt_layer" enabled
        // All three layer tiles start as L_A, the name make_table also gives the row's own layer.
        // A cancelled, unanswered or refused pick must therefore show L_A again.
        bounded_copy(def_at_row(0)->distinctPointLayer, "L_A");
        bounded_copy(def_at_row(0)->add3DLayer, "L_A");
        // Without this, output from an earlier case could satisfy the printed checks of this one.
        cadhost::clear_transcript();
        // The tile is examined before OK is clicked, because a picked layer goes into the tile
        // first. An empty answer leaves a blank line, so the chooser finds none, logs that and
        // changes nothing.
        edit_row("dialog \"Edit Field Code Definition\"\nclick " + std::string(c.button) + "\n" + c.answer +
                 "\nexpect tile " + c.tile + " \"" + c.shown + "\"\nclick ok\n");
        if (c.said) {
            EXPECT_TRUE(printed(c.said)) << cadhost::transcript();
        }
        EXPECT_TRUE(printed("[Select Layer]\n  0\n")) << "the stand-in lists the drawing's layers";
        expect_script_done();
    }
}

TEST_F(EditPickers, SymbolButtonsStoreTheSymbolAndRedrawThePreview)
{
    // One character more than the 255 a symbol name may have.
    const std::string long256(256, 'S');
    const struct {
        const char* symbolBefore;
        const char* button;
        std::string answer;
        const char* symbolAfter;
        const char* said;
    } cases[] = {
        {"", "btn_Symbol", "TREE", "TREE", nullptr},
        {"MH", "img_Symbol", "TREE", "TREE", nullptr},
        {"MH", "btn_Symbol", "cancel", "MH", nullptr},
        {"", "img_Symbol", "cancel", "", nullptr},
        {"", "btn_Symbol", "NOSUCH", "NOSUCH", "Warning: Symbol"},  // stored; the preview says it is missing
        {"MH", "btn_Symbol", long256, "MH", "The symbol name chosen is longer than 255 characters; the symbol is not changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbolBefore) + " " + c.button + " " + c.answer.substr(0, 8));
        free_defs_and_points();
        make_table({"A"});
        bounded_copy(def_at_row(0)->symbol, c.symbolBefore);
        open_row();
        DwgPreviewButton* preview = symbol_preview_of(dlg);
        ASSERT_NE(preview, nullptr);
        cadhost::clear_transcript();
        answers("chooser \"Select Symbol\" " + c.answer + "\n");
        // The callback gets the key in a writable buffer, so the constant name is copied; 16 bytes
        // hold either button key with its terminator.
        char key[16];
        bounded_copy(key, c.button);
        symbol_button_cb(dlg, key, REASON_CLICKED);
        // The symbol is in the record at once, with no OK pressed. An unknown name such as NOSUCH
        // is stored too, while a cancelled or overlong one leaves the old symbol.
        EXPECT_STREQ(edit_def->symbol, c.symbolAfter);
        if (c.said) {
            // Nothing has been painted by hand yet, so the message must come out during the
            // callback.
            EXPECT_TRUE(printed(c.said));
        }
        EXPECT_TRUE(printed("[Select Symbol]\n")) << cadhost::transcript();
        EXPECT_TRUE(printed("  TREE\n")) << "the symbol drawings of the symbol folders are listed";
        // This holds for every case, so even a cancelled or refused pick marks the preview for
        // redrawing.
        EXPECT_FALSE(preview->Drawn()) << "the preview is drawn again at its next paint";
        preview->SendMessage(WM_PAINT, 0, 0);  // the dialog is not shown: painted by hand
        EXPECT_TRUE(preview->Drawn());
        // The caption names whatever the record now holds, including the empty name when a pick
        // was cancelled on a row without a symbol.
        EXPECT_EQ(preview->Caption()->GetWindowText(), c.symbolAfter);
        expect_script_done();
        // The next pass builds a new dialog and backup, so this pass's must be freed here;
        // TearDown would see only the last pair.
        edit_dialog = nullptr;
        delete dlg;
        dlg = nullptr;
        delete edit_backup;
        edit_backup = nullptr;
    }
}

TEST_F(EditPickers, TypedLinetypeIsStoredOnEnterOrLeaveWhenTheTableHoldsIt)
{
    // One character more than the 79 allowed for a typed linetype.
    const std::string long80(80, 'x');
    const struct {
        std::string typed;
        const char* gesture;  // after the typing: enter, leave, or nothing
        const char* stored;
        const char* said;
    } cases[] = {
        {"hidden2", "enter", "hidden2", nullptr},
        {"Phantom", "leave", "Phantom", nullptr},
        {"userdash5-15", "enter", "userdash5-15", nullptr},
        {"dashed", "", "BYLAYER", nullptr},
        {"NOSUCH", "enter", "BYLAYER", "Linetype 'NOSUCH' is not in the linetype table; the linetype stays BYLAYER."},
        {long80, "leave", "BYLAYER", "The linetype typed is longer than 79 characters; the linetype stays BYLAYER."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 12) + " " + c.gesture);
        free_defs_and_points();
        make_table({"A"});
        cadhost::clear_transcript();
        std::string script = "dialog \"Edit Field Code Definition\"\ntype txt_LineType " + c.typed + "\n";
        // The case without a gesture types dashed and goes straight to OK. The row keeps BYLAYER,
        // so OK does not pick up linetype text that was never confirmed.
        if (c.gesture[0]) script += std::string(c.gesture) + " txt_LineType\n";
        // A refused name must also leave the tile, which goes back to the stored linetype before
        // OK is clicked.
        if (c.said) script += "expect tile txt_LineType BYLAYER\n";
        FieldCodeDef* row = edit_row(script + "click ok\n");
        // The comparison is case-sensitive: an accepted name is stored as it was typed, so Phantom
        // keeps its capital.
        EXPECT_STREQ(row->linetype, c.stored);
        if (c.said) {
            EXPECT_TRUE(printed(c.said)) << cadhost::transcript();
        }
        expect_script_done();
    }
}

TEST_F(EditPickers, LinetypeBitmapFollowsTheTableRow)
{
    make_table({"A"});
    bounded_copy(def_at_row(0)->linetype, "dashed");
    open_row();
    CWnd* button = dlg->GetTileWindow("img_LineType");
    ASSERT_NE(button, nullptr);
    const SIZE dashed = bitmap_size(static_cast<CButton*>(button)->GetBitmap());
    EXPECT_GT(dashed.cx, 0);
    // Writing to the record directly gets round the table check, which would refuse this name if
    // it were typed.
    bounded_copy(edit_def->linetype, "NOSUCH");
    HBITMAP before = static_cast<CButton*>(button)->GetBitmap();
    // The refresh must cope with a linetype that the table does not hold; the changed bitmap
    // handle shows that the old picture was not simply left in place.
    refresh_previews(dlg);
    EXPECT_NE(static_cast<CButton*>(button)->GetBitmap(), before) << "row 0's picture replaces it";
}

TEST_F(EditPickers, ColourDialogSetsTheColourAndItsSwatch)
{
    // Indexes 0 to 256 are accepted, with black for 0 and white for 256 as the swatches at the two
    // ends. Both cancel and the out-of-range 300 must leave colour 5 and its blue swatch alone.
    const struct {
        const char* answer;
        int colour;
        COLORREF swatch;
        const char* said;
    } cases[] = {
        {"1", 1, RGB(255, 0, 0), nullptr},
        {"0", 0, RGB(0, 0, 0), nullptr},
        {"256", 256, RGB(255, 255, 255), nullptr},
        {"cancel", 5, RGB(0, 0, 255), nullptr},
        {"300", 5, RGB(0, 0, 255), "Select Color: 300 is no colour index (0-256)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        free_defs_and_points();
        make_table({"A"});
        def_at_row(0)->color = 5;
        open_row();
        // Filling the dialog already paints the swatch from the record, before any colour is
        // picked.
        EXPECT_EQ(swatch_pixel(), RGB(0, 0, 255));
        cadhost::clear_transcript();
        answers(std::string("chooser \"Select Color\" ") + c.answer + "\n");
        color_cb(dlg, nullptr, REASON_CLICKED);
        EXPECT_EQ(edit_def->color, c.colour);
        EXPECT_EQ(swatch_pixel(), c.swatch);
        // The chooser must be opened with the row's present colour, whatever answer follows.
        EXPECT_TRUE(printed("  current 5\n"));
        if (c.said) {
            EXPECT_TRUE(printed(c.said));
        }
        expect_script_done();
        edit_dialog = nullptr;
        delete dlg;
        dlg = nullptr;
        delete edit_backup;
        edit_backup = nullptr;
    }
}

TEST_F(EditPickers, TemplateButtons)
{
    const std::string tpl = (dir / "curbs.tpl").string();
    // The chosen template exists on disk, in the test's own directory.
    write_text(tpl, "template\n");
    // Cancel means different things for the two buttons: after tpl it clears the template, after
    // edit_tpl it keeps OLD.TPL and opens no editor. A name that is too long also keeps the old
    // one.
    const struct {
        const char* button;
        std::string fileAnswer;
        std::string stored;
        bool editorCalled;
    } cases[] = {
        {"tpl", tpl, tpl, false},
        {"tpl", "cancel", "", false},
        {"edit_tpl", "cancel", "OLD.TPL", false},
        {"edit_tpl", tpl, tpl, true},
        {"edit_tpl", "/" + std::string(300, 't') + ".tpl", "OLD.TPL", false},  // too long: refused, named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.fileAnswer);
        free_defs_and_points();
        make_table({"A"});
        def_at_row(0)->entityType = 3;  // the template buttons are enabled
        bounded_copy(def_at_row(0)->templateFile, "OLD.TPL");
        cadhost::clear_transcript();
        std::string script = "dialog \"Edit Field Code Definition\"\nclick " + std::string(c.button) + "\nfile \"Select Template*\" " +
                             c.fileAnswer + "\n";
        // The editor needs an answer only when a file was accepted through edit_tpl.
        if (c.editorCalled) script += "chooser \"Template Editor\" close\n";
        // An empty template name is displayed as NONE, although the record holds an empty text.
        if (c.stored.empty()) script += "expect tile tplfil NONE\n";
        FieldCodeDef* row = edit_row(script + "click ok\n");
        EXPECT_EQ(std::string(row->templateFile), c.stored);
        // Compared as a boolean, so an editor that opens when it should not fails as surely as one
        // that stays shut. The chosen path must be handed to it.
        EXPECT_EQ(printed("[Template Editor]\n  template " + tpl), c.editorCalled) << cadhost::transcript();
        // The overlong name has 305 characters, one slash, 300 letters and the extension, against
        // a limit of 259. Every other answer must stay free of this message.
        EXPECT_EQ(printed("Error: Chosen file name is too long"), c.fileAnswer.size() > 259);
        expect_script_done();
    }
}

TEST_F(EditPickers, CancelAfterEveryPickerRestoresTheRecord)
{
    make_table({"A"});
    const std::string before = format_definition_line(*def_at_row(0));
    edit_def = def_at_row(0);
    edit_backup = new FieldCodeDef(*edit_def);
    // Symbol, colour and linetype have all been accepted by the time Cancel is clicked; the tile
    // check confirms that the typed linetype was taken. Cancel therefore has real changes to undo.
    answers(R"(dialog "Edit Field Code Definition"
click btn_Symbol
chooser "Select Symbol" TREE
click color
chooser "Select Color" 3
type txt_LineType dashed
enter txt_LineType
expect tile txt_LineType dashed
click cancel
)");
    EXPECT_EQ(edit_definition_dialog(), 0);
    // Cancel has used up the backup, so TearDown must find no pointer to delete.
    edit_backup = nullptr;
    expect_script_done();
    // Matching text shows that the symbol, colour and linetype are all back to their old values.
    EXPECT_EQ(format_definition_line(*def_at_row(0)), before);
}

}  // namespace
