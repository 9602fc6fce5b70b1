/*
 * Exercises the host's window, control, drawing and resource calls against the behaviour Win32 and
 * MFC code relies on. In the window tests controls are created on a recording parent dialog,
 * changed directly or through queued input, and judged by their own state and by the notifications
 * the parent has stored. Queued input has no effect until the messages are pumped. The drawing and
 * resource tests need no dialog and work on memory device contexts and a small library file.
 */
#include "cadhost/mfc_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A parent that records the notifications of its children.
class Recorder : public CDialog {
public:
    struct Event {
        int id;
        int code;
    };
    std::vector<Event> events;
    // The low word of wParam is the control id, the high word the code. Going through int16_t
    // keeps the sign of negative codes: 0xFFFE is stored as -2, not 65534.
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        events.push_back({LOWORD(w), static_cast<int16_t>(HIWORD(w))});
        return TRUE;
    }
    // The header's code is unsigned although list view codes lie below zero, so the cast gives
    // back the negative number that the LVN constants compare equal to.
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT*) override
    {
        auto* n = reinterpret_cast<NMHDR*>(l);
        events.push_back({static_cast<int>(n->idFrom), static_cast<int>(n->code)});
        return TRUE;
    }
};

struct WinModel : ::testing::Test {
    Recorder dlg;
    void SetUp() override
    {
        // The queue outlives a test, so messages left in it could otherwise reach this test's
        // windows.
        cadhost::clear_message_queue();
        ASSERT_TRUE(dlg.CreatePopup(WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 200, acedGetAcadFrame()));
    }
    void TearDown() override { cadhost::clear_message_queue(); }
    RECT r{0, 0, 100, 13};
    // Dispatches until the queue is empty; posted input must pass through here before its result
    // is checked.
    void pump()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
};

TEST_F(WinModel, ChildrenLiveAndDieWithTheirParent)
{
    // The fixture's dialog is already alive, so the count is compared with a starting value and
    // not with zero.
    int before = cadhost::live_windows();
    {
        Recorder parent;
        parent.CreatePopup(WS_POPUP, 50, 50, nullptr);
        auto* kid = new CButton;
        kid->Create("x", WS_CHILD | WS_VISIBLE, r, &parent, 7);
        EXPECT_EQ(parent.GetDlgItem(7), kid);
        EXPECT_TRUE(parent.IsChild(kid));
        EXPECT_EQ(cadhost::live_windows(), before + 2);
        parent.DestroyWindow();
        EXPECT_EQ(kid->GetSafeHwnd(), nullptr);
        // Destroying the parent ended the button's window but not the C++ object, which the test
        // still owns.
        delete kid;
    }
    EXPECT_EQ(cadhost::live_windows(), before);
    CButton orphan;
    EXPECT_FALSE(orphan.Create("x", WS_CHILD, r, nullptr, 1));
}

TEST_F(WinModel, EditTextAndFocusNotifyTheParent)
{
    CWnd edit, other;
    edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, &dlg, 10);
    other.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, &dlg, 11);
    edit.SetWindowText("abc");
    ASSERT_EQ(dlg.events.size(), 1u);
    EXPECT_EQ(dlg.events[0].code, EN_CHANGE);
    EXPECT_EQ(edit.GetWindowText(), "abc");
    // The size counts the terminator: three bytes hold "ab" and the null, and the return value is
    // 2.
    char small[3];
    EXPECT_EQ(edit.GetWindowText(small, 3), 2);
    EXPECT_STREQ(small, "ab");

    dlg.events.clear();
    edit.SetFocus();
    other.SetFocus();
    // Gaining the focus is not reported here; the single event comes from the first edit losing it
    // to the second.
    ASSERT_EQ(dlg.events.size(), 1u);
    EXPECT_EQ(dlg.events[0].id, 10);
    EXPECT_EQ(dlg.events[0].code, EN_KILLFOCUS);

    other.EnableWindow(FALSE);  // a disabled window loses and refuses the focus
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    other.SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

TEST_F(WinModel, QueuedClicksCheckAndNotify)
{
    CButton box, radio, push;
    box.Create("&Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, r, &dlg, 20);
    radio.Create("R", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, r, &dlg, 21);
    push.Create("P", WS_CHILD | WS_VISIBLE | WS_DISABLED, r, &dlg, 22);
    // The box goes from unchecked to checked and back, while a second click leaves the radio
    // button set. Two clicks on each make the four events expected below.
    for (HWND h : {box.m_hWnd, box.m_hWnd, radio.m_hWnd, radio.m_hWnd, push.m_hWnd})
        cadhost::post_input(h, WM_LBUTTONUP, 0, 0);
    pump();
    EXPECT_EQ(box.GetCheck(), 0);  // clicked twice
    EXPECT_EQ(radio.GetCheck(), 1);
    ASSERT_EQ(dlg.events.size(), 4u);  // the disabled button took no click
    EXPECT_EQ(dlg.events[3].id, 21);
    EXPECT_EQ(dlg.events[3].code, BN_CLICKED);
}

TEST_F(WinModel, ListBoxesSortAndSelect)
{
    CListBox sorted, multi;
    sorted.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, r, &dlg, 30);
    multi.CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, r, &dlg, 31);
    for (const char* t : {"pear", "Apple", "fig"}) {
        sorted.AddString(t);
        multi.AddString(t);
    }
    std::string s;
    sorted.GetText(0, &s);
    EXPECT_EQ(s, "Apple");
    // The valid indexes are 0 to 2, and a refused index leaves nothing selected.
    EXPECT_EQ(sorted.SetCurSel(5), LB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), LB_ERR);
    // SetCurSel is for single-selection lists; a multiple-selection list takes SetSel.
    EXPECT_EQ(multi.SetCurSel(1), LB_ERR);
    multi.SetSel(2);
    multi.SetSel(0);
    int out[4];
    // The indexes come back in list order, 0 then 2, although 2 was selected first.
    ASSERT_EQ(multi.GetSelItems(4, out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);
    // The text names the item to select, and this replaces the earlier selection of 0 and 2. The
    // double click below carries its item, 2, in wParam.
    cadhost::post_input(multi.m_hWnd, WM_HOST_SELECT, 0, 0, "1");
    cadhost::post_input(sorted.m_hWnd, WM_LBUTTONDBLCLK, 2, 0);
    pump();
    EXPECT_EQ(multi.GetSelCount(), 1);
    EXPECT_EQ(multi.GetSel(1), 1);
    EXPECT_EQ(sorted.GetCurSel(), 2);
    ASSERT_EQ(dlg.events.size(), 3u);
    EXPECT_EQ(dlg.events[2].code, LBN_DBLCLK);
}

TEST_F(WinModel, ListControlRowsNotifyInsertionsAndStateChanges)
{
    CListCtrl list;
    list.CreateEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, r, &dlg, 40);
    list.InsertColumn(0, "Name");
    list.InsertItem(0, "b");
    list.InsertItem(1, "a");
    list.SetItemData(0, 100);
    list.SetItemData(1, 200);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notification
    // Two insertions and one change of state; setting item data sends nothing.
    ASSERT_EQ(dlg.events.size(), 3u);
    EXPECT_EQ(dlg.events[0].code, LVN_INSERTITEM);
    EXPECT_EQ(dlg.events[2].code, LVN_ITEMCHANGED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // The callback receives item data, not row numbers, and sorts it downwards: 200 comes before
    // 100, so "a" moves to row 0 and takes its selected state along.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : (a < b ? 1 : 0); }, 0);
    EXPECT_EQ(list.GetItemText(0, 0), "a");
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
}

TEST_F(WinModel, DialogManagerTurnsEscIntoCancel)
{
    // The overrides count and do not call the base class, so the dialog stays open for all three
    // messages.
    struct Dlg : CDialog {
        int cancels = 0, oks = 0;
        void OnCancel() override { ++cancels; }
        void OnOK() override { ++oks; }
    } d;
    d.CreatePopup(WS_POPUP | WS_VISIBLE, 10, 10, nullptr);
    MSG esc{d.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0}, enter{d.m_hWnd, WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_TRUE(d.IsDialogMessage(&esc));
    EXPECT_TRUE(d.IsDialogMessage(&enter));
    // Closing also ends in OnCancel, which makes two cancels with the Esc above.
    d.SendMessage(WM_CLOSE);
    EXPECT_EQ(d.cancels, 2);
    EXPECT_EQ(d.oks, 1);
}

TEST(WinGdi, FontMetricIsFixed)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE s;
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    EXPECT_EQ(s.cy, 13);
    // The usual dialog base unit formula, rounding the average letter width: widths from 286 to
    // 337 give 6.
    EXPECT_EQ((s.cx / 26 + 1) / 2, 6);
    HFONT big = CreateFontA(26, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(big));
    GetTextExtentPoint32A(dc, "Ab", 2, &s);
    // Twice the height of 13 doubles the width too: two characters of 12 pixels.
    EXPECT_EQ(s.cx, 24);
    EXPECT_EQ(s.cy, 26);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(big)));
    DeleteDC(dc);
}

TEST(WinGdi, RectanglesFollowWin32Edges)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 6, 5);
    HGDIOBJ oldBmp = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    RECT all{0, 0, 6, 5};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(red));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(red)));  // still selected
    // The right and bottom edges are exclusive: the shape covers pixels 0 to 3, with its border on
    // 3, and pixel 4 keeps the white background.
    Rectangle(dc, 0, 0, 4, 4);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 6, 0), CLR_INVALID);
    // Both objects must be out of the device context before they can be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBmp);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(red)));
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(bmp)));
    DeleteDC(dc);
}

TEST(WinResources, LibrariesHoldTheirBitmapsAndIcons)
{
    std::string path = std::string(::testing::TempDir()) + "win_resources_test.dll";
    // A library is a text file with one resource per line; a bitmap has id, width and height. The
    // unknown last line does not stop the loading.
    std::ofstream(path) << "icon 129\nbitmap 223 20 18\njunk\n";
    EXPECT_EQ(LoadLibraryA((path + ".missing").c_str()), nullptr);
    HMODULE lib = LoadLibraryA(path.c_str());
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(LoadIconA(lib, 129), nullptr);
    EXPECT_EQ(LoadIconA(lib, 130), nullptr);
    HBITMAP b = LoadBitmapA(lib, 223);
    EXPECT_EQ(bitmap_size(b).cx, 20);
    EXPECT_EQ(bitmap_size(b).cy, 18);
    EXPECT_EQ(LoadBitmapA(acedGetAcadResourceInstance(), 223), nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    AfxSetResourceHandle(lib);
    EXPECT_EQ(AfxGetResourceHandle(), lib);
    // Freeing the library that is the current resource source switches back to the host's own
    // resources, so no dead handle remains. A second free is refused.
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(AfxGetResourceHandle(), acedGetAcadResourceInstance());
    EXPECT_FALSE(FreeLibrary(lib));
    std::remove(path.c_str());
}

}  // namespace
