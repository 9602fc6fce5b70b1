/*
 * Fixes, in pixels, where a dialog puts its tiles and how large it makes its window. Each layout
 * test adds tiles row by row, calls Show() and reads the rectangles only after that. The expected
 * numbers rest on a line height L of 13, a character width C of 6 and a margin M of 4, which the
 * first test checks; when it fails, look there before the others.
 */
#include "dialog_fixture.h"

namespace {

using EZLayout = DialogTest;

void expect_rect(const RECT& r, int left, int top, int width, int height, const char* what)
{
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right - r.left, width) << what;
    EXPECT_EQ(r.bottom - r.top, height) << what;
}

TEST_F(EZLayout, UnitsComeFromTheDialogFont)
{
    EXPECT_EQ(dlg->LineHeight(), 13);
    EXPECT_EQ(dlg->CharWidth(), 6);
    EXPECT_EQ(dlg->Margin(), 4);
}

TEST_F(EZLayout, RowsOfTilesAndTheWindowSizedToThem)
{
    dlg->AddText("t1", 10, 0, "one");
    dlg->AddButton("b1", 8, "Two", nullptr);
    dlg->AddEdit("e1", 5, nullptr);
    dlg->EndRow();
    dlg->AddText("t2", 10, 0, "three");
    dlg->AddText("t3", 20, 0, "four");
    dlg->Show(1, 0);
    // Widths are characters times 6, so 10 give 60, and the next tile starts one margin further: 4
    // + 60 + 4 = 68. A text is one line of 13 high, an edit 13 + 4 = 17 and a button 13 + 6 = 19.
    expect_rect(place("t1"), 4, 4, 60, 13, "t1");
    expect_rect(place("b1"), 68, 4, 48, 19, "b1");
    expect_rect(place("e1"), 120, 4, 30, 17, "e1");
    expect_rect(place("t2"), 4, 27, 60, 13, "t2");    // M + tallest of row 1 + M
    expect_rect(place("t3"), 68, 27, 120, 13, "t3");
    RECT w;
    dlg->GetWindowRect(&w);
    EXPECT_EQ(w.right - w.left, 188 + 2 * 4);  // right edge of the longer row + 2 M
    // Row 2 ends at 27 + 13 = 40. The 44 is one margin below that, and another margin and the
    // caption bar come on top.
    EXPECT_EQ(w.bottom - w.top, 44 + 4 + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(EZLayout, ARowEndFirstStartsTheSecondRow)
{
    dlg->EndRow();
    dlg->AddText("t", 5, 0, "x");
    dlg->Show(1, 0);
    // The empty first row still counts as one line of 13 pixels.
    EXPECT_EQ(place("t").top, 4 + 13 + 4);
}

TEST_F(EZLayout, ToggleIsWiderByTwentyFive)
{
    dlg->AddToggle("tg", 5, "Toggle", 1);
    dlg->Show(1, 0);
    expect_rect(place("tg"), 4, 4, 30 + 25, 13, "toggle");
}

TEST_F(EZLayout, WidthZeroEditEndsFlushWithTheWiderRow)
{
    dlg->AddText("wide", 20, 0, "wide text");
    dlg->EndRow();
    dlg->AddEdit("e", 0, nullptr);
    dlg->Show(1, 0);
    // The wide text runs from 4 to 124, so the edit is stretched from nothing to 120 pixels.
    EXPECT_EQ(place("e").right, place("wide").right);
    EXPECT_EQ(place("e").left, 4);
}

TEST_F(EZLayout, WidthZeroTileInTheWidestRowStaysZero)
{
    dlg->AddEdit("e", 0, nullptr);
    dlg->AddText("t", 5, 0, "x");
    dlg->Show(1, 0);
    // Its own row sets the width of the dialog, so there is no spare width to give it.
    EXPECT_EQ(place("e").right - place("e").left, 0);
}

TEST_F(EZLayout, StretchedTilesShareTheSpareWidth)
{
    dlg->AddText("wide", 23, 0, "wide");  // 138 px: row 2 has 100 spare pixels
    dlg->EndRow();
    dlg->AddEdit("e1", 0, nullptr);
    dlg->AddEdit("e2", 0, nullptr);
    dlg->AddText("t", 5, 0, "x");
    dlg->Show(1, 0);
    // Unstretched, row 2 takes 0 + 4 + 0 + 4 + 30 = 38 of the 138 pixels, and the remaining 100
    // are split into 50 and 50. So e2 starts at 4 + 50 + 4 = 58 and t at 112, which ends at 142
    // like the wide text.
    expect_rect(place("e1"), 4, 21, 50, 17, "e1");
    expect_rect(place("e2"), 58, 21, 50, 17, "e2");
    EXPECT_EQ(place("t").left, 12 + 100);
    EXPECT_EQ(place("t").right, place("wide").right);
}

TEST_F(EZLayout, FramedColumnStandsAsOneCell)
{
    dlg->BeginColumn("col", "Frame");
    dlg->AddText("a", 10, 0, "a");
    dlg->EndRow();
    dlg->AddText("b", 5, 0, "b");
    dlg->EndColumn();
    dlg->AddButton("after", 5, "After", nullptr);
    dlg->Show(1, 0);
    expect_rect(place("a"), 10, 17, 60, 13, "a");     // C inside the frame, L below its top
    expect_rect(place("b"), 10, 34, 30, 13, "b");
    expect_rect(place("col"), 4, 4, 76, 51, "frame");  // C right of the widest row, M below the last
    // The outer row goes on one margin right of the frame: 4 + 76 + 4 = 84.
    EXPECT_EQ(place("after").left, 84);
}

TEST_F(EZLayout, UnframedColumnIsAsWideAsItsWidestRow)
{
    dlg->BeginColumn(nullptr, nullptr);
    dlg->AddText("a", 10, 0, "a");
    dlg->EndRow();
    dlg->AddText("b", 5, 0, "b");
    dlg->EndColumn();
    dlg->AddText("after", 5, 0, "c");
    dlg->Show(1, 0);
    expect_rect(place("a"), 4, 4, 60, 13, "a");
    // A row end inside a column ends only the column's row: b goes below a, at 4 + 13 + 4 = 21,
    // while the tile added after the column stands to its right.
    expect_rect(place("b"), 4, 21, 30, 13, "b");
    EXPECT_EQ(place("after").left, 4 + 60 + 4);
}

TEST_F(EZLayout, RadioClusterFramesItsLines)
{
    dlg->AddRadioGroup("rg", "Pick");
    dlg->AddRadio("r1", 5, "One");
    dlg->AddRadio("r2", 5, "Two");
    dlg->EndRow();
    dlg->AddRadio("r3", 5, "Three");
    dlg->Show(1, 0);
    // Like a toggle, a radio gets 25 pixels more than its characters: 5 x 6 + 25 = 55. The second
    // one then starts at 10 + 55 + 4 = 69.
    expect_rect(place("r1"), 10, 17, 55, 13, "r1");
    expect_rect(place("r2"), 69, 17, 55, 13, "r2");
    expect_rect(place("r3"), 10, 34, 55, 13, "r3");  // L + M below the first line
    expect_rect(place("rg"), 4, 4, 71, 47, "frame");
}

TEST_F(EZLayout, CreatedWithASizeKeepsIt)
{
    PopDialog* sized = new PopDialog(nullptr, nullptr);
    // A dialog with a given size needs its own Create call, as the fixture's was created with
    // zeros and fits itself to its tiles. The test has to delete it.
    sized->Create(131, 5, 0, 1, 0, 0, 1);
    sized->AddText("t", 5, 0, "x");
    sized->Show(1, 0);
    RECT w;
    sized->GetWindowRect(&w);
    // The one short text does not shrink the window: 131 characters of 6 pixels make 786.
    EXPECT_EQ(w.right - w.left, 131 * 6);
    EXPECT_EQ(w.bottom - w.top, 5 * 13 + GetSystemMetrics(SM_CYCAPTION) - 18);
    delete sized;
}

TEST_F(EZLayout, DialogIsCentredOverTheFrame)
{
    dlg->AddText("t", 10, 0, "x");
    dlg->Show(1, 0);
    RECT w;
    dlg->GetWindowRect(&w);
    // Only the horizontal centre is compared, and with the middle of the screen.
    EXPECT_EQ(w.left + (w.right - w.left) / 2, GetSystemMetrics(SM_CXSCREEN) / 2);
}

}  // namespace
