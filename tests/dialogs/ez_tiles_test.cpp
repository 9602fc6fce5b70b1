/*
 * Checks how tiles are found by key, written, read back and refused at their limits, without
 * running the dialog. The tests add tiles to the fixture's dialog and then reach them by key:
 * SetTile() takes a text, a state or a line number, depending on the kind of tile, and the Get
 * calls return what became of it. Several failures also print a message, so some tests clear the
 * transcript just before the call whose message they check.
 */
#include "dialog_fixture.h"

#include "dialogs/cdraw.h"

#include <cstring>

namespace {

using EZTiles = DialogTest;

TEST_F(EZTiles, UnknownKeysPrintAndFail)
{
    // Filled beforehand, to show that a failed read leaves the caller's buffer and number as they
    // were.
    char buf[8] = "keep";
    int n = 7;
    qlString s;
    EXPECT_EQ(dlg->GetTile("nope", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(dlg->GetTileInt("nope", &n), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(dlg->GetListItem("nope", 0, &s), -1);
    EXPECT_EQ(dlg->GetListSelection("nope", &n, 1), -1);
    EXPECT_EQ(dlg->GetTileWindow("nope"), nullptr);
    // The whole transcript is compared below, so anything printed by the calls above has to go
    // first.
    cadhost::clear_transcript();
    dlg->SetTile("nope", "x");
    EXPECT_EQ(cadhost::transcript(), "Tile nope is not found");
    EXPECT_EQ(dlg->FindTile("nope", 1), -1);
}

TEST_F(EZTiles, DuplicateKeysReachTheFirstTile)
{
    dlg->AddText("k", 5, 0, "first");
    dlg->AddButton("k", 5, "&Second", nullptr);
    dlg->SetTile("k", "changed");
    // Both tiles stay in the list and can be reached by index; only the search by key stops at the
    // first.
    EXPECT_EQ(dlg->Tile(0).value == "changed", 1);
    EXPECT_EQ(dlg->Tile(1).value == "&Second", 1);
    ASSERT_EQ(dlg->KeyCount(), 1);
    EXPECT_EQ(dlg->Tile(0).controlId, kFirstControlId);  // the mnemonic of the second binds the first
}

TEST_F(EZTiles, ControlIdsCountTheTilesThatTookOne)
{
    dlg->AddText("a", 5, 0, nullptr);
    dlg->EndRow();
    dlg->BeginColumn(nullptr, nullptr);
    dlg->EndColumn();
    dlg->AddEdit("b", 5, nullptr);
    // The text takes the first number, 2022. The row end and the two column tiles take none, so
    // the edit, fifth in the list, gets 2023.
    EXPECT_EQ(dlg->Tile(0).controlId, 2022);
    EXPECT_EQ(dlg->Tile(1).controlId, 0);
    EXPECT_EQ(dlg->Tile(4).controlId, 2023);
}

TEST_F(EZTiles, ComboReadsEmptyUntilSelected)
{
    dlg->AddCombo("c", 10);
    for (const char* t : {"a", "b", "c"}) dlg->AddListItem("c", t);
    char buf[8];
    dlg->GetTile("c", buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    // The -5 shows that the number is really written: an empty value reads as 0.
    int n = -5;
    dlg->GetTileInt("c", &n);
    EXPECT_EQ(n, 0);
    dlg->SetTile("c", "2");
    qlString item;
    EXPECT_EQ(dlg->GetListItem("c", -2, &item), 1);
    EXPECT_STREQ(item.buffer, "c");
    EXPECT_EQ(dlg->GetListSelection("c", &n, 1), -1);  // not for drop-down lists
}

TEST_F(EZTiles, MultipleListBoxSelectionBySetTile)
{
    dlg->AddListBox("l", 10, 5, 1, 0);
    for (const char* t : {"a", "b", "c", "d", "e"}) dlg->AddListItem("l", t);
    int sel[8];
    // In a multiple list SetTile adds to the selection: after 3 and 1 both lines are selected, and
    // they come back in ascending order. A negative number takes a line out, so -3 leaves only 1,
    // and an empty text clears the selection.
    dlg->SetTile("l", "3");
    dlg->SetTile("l", "1");
    ASSERT_EQ(dlg->GetListSelection("l", sel, 8), 2);
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(sel[1], 3);
    dlg->SetTile("l", "-3");
    ASSERT_EQ(dlg->GetListSelection("l", sel, 8), 1);
    EXPECT_EQ(sel[0], 1);
    dlg->SetTile("l", "");
    EXPECT_EQ(dlg->GetListSelection("l", sel, 8), 0);
}

TEST_F(EZTiles, SingleListBoxAndItems)
{
    dlg->AddListBox("l", 10, 5, 0, 1);
    for (const char* t : {"pear", "apple", ""}) dlg->AddListItem("l", t);
    qlString s;
    // Sorted, the lines are the empty one, apple and pear, so index 1 is apple.
    EXPECT_EQ(dlg->GetListItem("l", 1, &s), 1);
    EXPECT_STREQ(s.buffer, "apple");
    EXPECT_EQ(dlg->GetListItem("l", 0, &s), 0);  // the empty line sorted first
    int sel = -1;
    EXPECT_EQ(dlg->GetListSelection("l", &sel, 1), 0);
    dlg->SetTile("l", "2");
    EXPECT_EQ(dlg->GetListSelection("l", &sel, 1), 1);
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(dlg->GetListSelection("l", &sel, 0), 0);
    dlg->ClearList("l");
    // A missing line gives 0 just as the empty line did above, so the result does not tell the two
    // apart.
    EXPECT_EQ(dlg->GetListItem("l", 0, &s), 0);
}

TEST_F(EZTiles, GetTileIsBoundedBySize)
{
    dlg->AddEdit("e", 10, "abcdef");
    // The size includes the closing zero: 4 leaves room for three letters, 6 loses the last one,
    // and 7 is the first that holds all six.
    const struct {
        int size;
        const char* text;
    } cases[] = {{1, ""}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {20, "abcdef"}};
    for (const auto& c : cases) {
        char buf[32];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(dlg->GetTile("e", buf, c.size), 1);
        EXPECT_STREQ(buf, c.text) << c.size;
        // The byte just behind the given size must still hold the filler. The buffer of 32 keeps
        // this index inside it even for the size 20.
        EXPECT_EQ(buf[c.size], 'x') << c.size;
    }
}

TEST_F(EZTiles, RadioClustersReadTheCheckedKey)
{
    for (const char* label : {"Framed", ""}) {
        // Without this the second round would find the tiles of the first, as a key leads to the
        // first tile that has it.
        dlg->RemoveAllTiles();
        dlg->AddRadioGroup("rg", label);
        dlg->AddRadio("r1", 5, "One");
        dlg->EndRow();
        dlg->AddRadio("r2", 5, "Two");
        dlg->AddText("t", 5, 0, "after");
        // Only a cluster with a label gets a control of its own, the frame. Reading and disabling
        // have to work the same without it.
        EXPECT_EQ(dlg->Tile(0).control != nullptr, label[0] != '\0');
        qlString v;
        dlg->GetTileString("rg", &v);
        EXPECT_STREQ(v.buffer, "") << label;
        dlg->SetTile("r2", "1");
        dlg->GetTileString("rg", &v);
        EXPECT_STREQ(v.buffer, "r2") << label;
        dlg->SetTile("r1", "1");  // unchecks r2
        dlg->GetTileString("rg", &v);
        EXPECT_STREQ(v.buffer, "r1") << label;
        dlg->GetTileString("r2", &v);
        EXPECT_STREQ(v.buffer, "0");
        // Disabling the cluster reaches both radios, across the row end between them, and stops at
        // the first tile that is not a radio.
        dlg->EnableTile("rg", 0);
        EXPECT_FALSE(dlg->GetTileWindow("r1")->IsWindowEnabled());
        EXPECT_FALSE(dlg->GetTileWindow("r2")->IsWindowEnabled());
        EXPECT_TRUE(dlg->GetTileWindow("t")->IsWindowEnabled());
    }
}

TEST_F(EZTiles, RadiosStartAGroupAfterOtherTiles)
{
    dlg->AddRadio("r1", 5, "One");
    dlg->AddRadio("r2", 5, "Two");
    dlg->AddEdit("e", 5, nullptr);
    dlg->AddRadio("r3", 5, "Three");
    // The style marks the start of a group, within which Windows keeps one radio checked. r2
    // continues the group of r1, while the edit in between makes r3 start another.
    EXPECT_TRUE(dlg->GetTileWindow("r1")->GetStyle() & WS_GROUP);
    EXPECT_FALSE(dlg->GetTileWindow("r2")->GetStyle() & WS_GROUP);
    EXPECT_TRUE(dlg->GetTileWindow("r3")->GetStyle() & WS_GROUP);
}

TEST_F(EZTiles, ClientDataByName)
{
    EXPECT_EQ(dlg->GetTileData("never"), 0u);
    dlg->SetTileData("ptr", 4000000000u);
    // Setting a name again replaces its value.
    dlg->SetTileData("ptr", 17);
    EXPECT_EQ(dlg->GetTileData("ptr"), 17u);
    dlg->SetTileData("zero", 0);
    // A stored 0 reads the same as a name that was never set.
    EXPECT_EQ(dlg->GetTileData("zero"), 0u);
}

TEST_F(EZTiles, TheThreeHundredFirstTileIsRefused)
{
    for (int i = 0; i < kMaxTiles; ++i) ASSERT_EQ(dlg->AddText(("t" + std::to_string(i)).c_str(), 1, 0, nullptr), 1);
    EXPECT_EQ(dlg->TileCount(), kMaxTiles);
    cadhost::clear_transcript();
    EXPECT_EQ(dlg->AddButton("one_more", 5, "More", nullptr), 0);
    // A row end takes up a tile as well, so it is refused too.
    EXPECT_EQ(dlg->EndRow(), 0);
    EXPECT_EQ(dlg->TileCount(), kMaxTiles);
    EXPECT_TRUE(printed("Too many tiles (300) for tile one_more"));
    // Each text took one number, so the last has 2022 + 300 - 1 = 2321.
    EXPECT_EQ(dlg->Tile(kMaxTiles - 1).controlId, kFirstControlId + kMaxTiles - 1);
}

TEST_F(EZTiles, TheThreeHundredFirstKeyIsRefused)
{
    dlg->AddButton("b", 5, "&B", nullptr);
    // Counts from 1, because the mnemonic of the button already took the first key.
    for (int i = 1; i < kMaxKeys; ++i) dlg->AddAccelerator("b", VK_PRIOR);
    EXPECT_EQ(dlg->KeyCount(), kMaxKeys);
    cadhost::clear_transcript();
    dlg->AddAccelerator("b", VK_NEXT);
    // The mnemonic of the label needs a key too, and the message names the tile that asked for it.
    dlg->AddToggle("t", 5, "&Toggle", 0);
    EXPECT_EQ(dlg->KeyCount(), kMaxKeys);
    EXPECT_TRUE(printed("Too many keys (300) for tile b"));
    EXPECT_TRUE(printed("Too many keys (300) for tile t"));
}

TEST_F(EZTiles, FailedControlShowsItsMessageAndStaysCounted)
{
    cadhost::fail_window_creation(1);
    dlg->AddEdit("e", 5, "text");
    cadhost::fail_window_creation(0);
    // The tile stays in the list with its value but without a window, so GetTileWindow may return
    // null for a key that exists. Reading then falls back on the stored text.
    EXPECT_EQ(dlg->TileCount(), 1);
    EXPECT_TRUE(printed("Bad edit"));
    EXPECT_EQ(dlg->GetTileWindow("e"), nullptr);
    dlg->EnableTile("e", 0);  // nothing to do
    qlString v;
    dlg->GetTileString("e", &v);
    EXPECT_STREQ(v.buffer, "text");
}

// Returns the first row whose text in column 0 differs, or -1 if all agree. The wanted list needs
// at least as many entries as there are rows.
int compare_column(CListCtrl* list, std::vector<std::string> want)
{
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItemText(r, 0) != want[r]) return r;
    return -1;
}

TEST_F(EZTiles, ListControlSortsByTheClickedColumn)
{
    dlg->AddListCtrl("lc", 30, 5, 0);
    CListCtrl* list = dlg->GetListCtrl("lc");
    ASSERT_NE(list, nullptr);
    list->InsertColumn(0, "Name");
    list->InsertColumn(1, "Code");
    const char* rows[][2] = {{"P10", "b"}, {"P2", "c"}, {"P1", "a"}};
    for (int r = 0; r < 3; ++r) {
        list->InsertItem(r, rows[r][0]);
        list->SetItemText(r, 1, rows[r][1]);
        // Marks the rows 100 to 102 in their first order, to see whether the data moves with the
        // text: P1 comes last here, so 102 has to be in row 0 after sorting.
        list->SetItemData(r, 100 + r);
    }
    // Builds the notice of a click on a column header and sends it to the dialog, because a
    // control reports to its parent.
    auto click_header = [&](int column) {
        NMLISTVIEW n{};
        n.hdr.hwndFrom = list->GetSafeHwnd();
        n.hdr.idFrom = static_cast<UINT_PTR>(list->GetDlgCtrlID());
        n.hdr.code = static_cast<UINT>(LVN_COLUMNCLICK);
        n.iSubItem = column;
        dlg->SendMessage(WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
    };
    click_header(0);
    // The digits are compared as numbers; plain text order would put P10 before P2.
    EXPECT_EQ(compare_column(list, {"P1", "P2", "P10"}), -1);
    EXPECT_EQ(list->GetItemData(0), 102);
    // A second click on the same column turns the order round.
    click_header(0);
    EXPECT_EQ(compare_column(list, {"P10", "P2", "P1"}), -1);
    // Another column starts in ascending order again: a, b, c belong to P1, P10 and P2.
    click_header(1);
    EXPECT_EQ(compare_column(list, {"P1", "P10", "P2"}), -1);
    // The dialog deals with the click itself and leaves no tile waiting for its action.
    EXPECT_EQ(dlg->PendingTile(), -1);

    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Adds row 0 to the selected row 2. The value then lists both in ascending order, separated by
    // a space.
    dlg->SetTile("lc", "0");
    qlString v;
    dlg->GetTileString("lc", &v);
    EXPECT_STREQ(v.buffer, "0 2");
}

TEST_F(EZTiles, ImageTileKeepsAPictureAndShowsItsSwatch)
{
    dlg->AddImage("img", 40, 20, 0);
    auto* draw = static_cast<CDraw*>(dlg->GetTileWindow("img"));
    ASSERT_NE(draw, nullptr);
    // The point 40, 20 still belongs to the picture, so x runs from 0 to 40 and 41 lies outside.
    // An untouched picture is white.
    EXPECT_EQ(draw->PicturePixel(40, 20), RGB(255, 255, 255));
    EXPECT_EQ(draw->PicturePixel(41, 0), CLR_INVALID);
    // The brush is handed over to the dialog, so the test keeps no pointer and deletes nothing.
    dlg->SetImageBrush("img", new CBrush(AciToColorRef(1)));
    dlg->FillImageRect("img", 0, 0, 40, 20);
    dlg->Show(1, 0);
    HWND h = draw->GetSafeHwnd();
    // The swatch has a black edge one pixel wide: the corners are black, while 1, 1 already shows
    // the fill.
    EXPECT_EQ(cadhost::window_pixel(h, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(cadhost::window_pixel(h, 39, 19), RGB(0, 0, 0));
    EXPECT_EQ(cadhost::window_pixel(h, 20, 10), RGB(255, 0, 0));
    EXPECT_EQ(cadhost::window_pixel(h, 1, 1), RGB(255, 0, 0));
    dlg->SetImageBrush("nope", new CBrush(0));  // freed, not leaked
}

TEST(AciToColorRef, KnownColours)
{
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue. The indexes
    // -1 and 256 lie just outside the range 0 to 255 and give white.
    const struct {
        int index;
        COLORREF colour;
    } cases[] = {{0, 0x000000}, {1, 0x0000FF}, {5, 0xFF0000}, {8, 0xFFFFFF}, {10, 0x0000FF},
                 {11, 0x7F7FFF}, {12, 0x0000A5}, {20, 0x003FFF}, {30, 0x007FFF}, {249, 0x171326},
                 {250, 0x545454}, {251, 0x767676}, {254, 0xDCDCDC}, {255, 0xFFFFFF}, {-1, 0xFFFFFF},
                 {256, 0xFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(AciToColorRef(c.index), c.colour) << c.index;
}

}  // namespace
