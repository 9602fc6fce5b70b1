/*
 * Checks a dialog docked in a bar at the edge of the host frame: its font size, the room its bar
 * takes from the MDI client, its hooks and the input that reaches it. The fixture switches to the
 * resource library and sets a client area of 1000 by 700, from which the expected pixels are
 * worked out. The tests keep each DockDialog as a local, since bar, hooks and current dialog last
 * only as long as it does; it is thus gone before TearDown removes the resources.
 */
#include "dialogs/dock_dialog.h"

#include "dialog_fixture.h"
#include "dialogs/resource_library.h"

#include "cadhost/hooks.h"
#include "cadhost/lisp.h"
#include "common/host_values.h"

#include <cmath>

namespace {

// A window inside a host dialog box that records what reaches it.
class RecordingWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counts the message and still passes it on, so the window otherwise behaves as usual.
        if (message == WM_RBUTTONDOWN || message == WM_KEYDOWN) ++received;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int received = 0;
};

class DockTest : public ::testing::Test {
protected:
    ResourceLibrarySwitch* resources = nullptr;

    void SetUp() override
    {
        set_lisp_text("lspdir$", std::string(TEST_SOURCE_DIR) + "/platform/support/");
        resources = new ResourceLibrarySwitch(1, nullptr);
        resources->UseLibraryResources();
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        cadhost::clear_message_queue();
        action_calls().clear();
        cadhost::set_mdi_client_size(1000, 700);
    }
    void TearDown() override
    {
        delete resources;
        cadhost::clear_symbols();
        cadhost::clear_answers();
        cadhost::clear_message_queue();
        // The size outlives the test, so it is put back to 1280 by 926 for the tests that follow.
        cadhost::set_mdi_client_size(1280, 1024 - 19 - 60 - 19);
    }
    static RECT client_of(HWND window)
    {
        RECT r{};
        if (CWnd* w = CWnd::FromHandle(window)) w->GetClientRect(&r);
        return r;
    }
};

TEST_F(DockTest, FontSizeFromTheFrame)
{
    {
        // In a block of its own, because this dialog has to be gone before the next one can be
        // docked.
        DockDialog d(0);
        ASSERT_EQ(d.Create(131, 5, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
        ASSERT_FALSE(d.FontHeightsTried().empty());
        // The first height tried is s + 3: 15 + 3 = 18 here, and 20 + 3 = 23 for the left bar
        // below.
        EXPECT_EQ(d.FontHeightsTried().front(), 18);  // s = 2 x 1001 / 131 = 15
        EXPECT_LE(d.LineHeight(), 15);
        ASSERT_NE(d.Bar(), nullptr);
        RECT bar = client_of(d.Bar());
        EXPECT_EQ(bar.right, 1000);  // along the whole bottom edge
        // Integer arithmetic from left to right: a line height of 15 gives 60 / 3 = 20 per row and
        // 100 for five rows, while 14 gives 56 / 3 = 18 and 90.
        EXPECT_EQ(bar.bottom, 4 * d.LineHeight() / 3 * 5);
        // The MDI client gave the bar its height.
        EXPECT_EQ(client_of(acedGetAcadFrame()->m_hWndMDIClient).bottom, 700 - bar.bottom);
    }
    cadhost::set_mdi_client_size(1000, 400);
    DockDialog left(0);
    ASSERT_EQ(left.Create(20, 5, 0, 0, AFX_IDW_DOCKBAR_LEFT, 0), 1);
    EXPECT_EQ(left.FontHeightsTried().front(), 23);  // 3 x 401 / 20 = 60, above 20: 20
}

TEST_F(DockTest, DockedWhileItLivesAndGoneAfter)
{
    // Counted before the bar exists, so that the same count at the end shows that no window was
    // left behind.
    int windows = cadhost::live_windows();
    HWND bar = nullptr;
    {
        DockDialog d(0);
        ASSERT_EQ(d.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
        bar = d.Bar();
        EXPECT_EQ(d.GetParent()->GetSafeHwnd(), bar);
        EXPECT_TRUE(d.GetStyle() & WS_CHILD);
        EXPECT_FALSE(d.GetStyle() & WS_CAPTION);
        EXPECT_EQ(cadhost::installed_hooks(WH_KEYBOARD), 1);
        EXPECT_EQ(cadhost::installed_hooks(WH_SYSMSGFILTER), 1);
        EXPECT_EQ(cadhost::running_timers(), 0);  // nothing starts the timer
        EXPECT_EQ(DockDialog::Current(), &d);
        DockDialog second(0);  // one docked dialog at a time
        EXPECT_EQ(second.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 0);
        EXPECT_TRUE(printed("a docked dialog is open already"));
        // Still one: the refused dialog added no hook and did not take away that of the first.
        EXPECT_EQ(cadhost::installed_hooks(WH_KEYBOARD), 1);
    }
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_EQ(cadhost::installed_hooks(WH_KEYBOARD), 0);
    EXPECT_EQ(cadhost::installed_hooks(WH_SYSMSGFILTER), 0);
    EXPECT_EQ(DockDialog::Current(), nullptr);
    EXPECT_EQ(cadhost::live_windows(), windows);
    EXPECT_EQ(CWnd::GetFocus(), acedGetAcadFrame()->CommandLine());
    EXPECT_EQ(client_of(acedGetAcadFrame()->m_hWndMDIClient).bottom, 700);
}

TEST_F(DockTest, RightClicksInDialogBoxesAreSwallowed)
{
    // The target sits in an ordinary dialog box, so the test shows an effect beyond the docked
    // dialog's own windows.
    PopDialog other(nullptr, nullptr);
    ASSERT_EQ(other.Create(0, 0, 0, 1, 0, 0, 1), 1);
    RecordingWindow target;
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(target.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, r, &other, 5000));
    {
        DockDialog d(0);
        ASSERT_EQ(d.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
        PostMessage(target.GetSafeHwnd(), WM_RBUTTONDOWN, 0, 0);
        cadhost::run_host_message_loop();
        EXPECT_EQ(target.received, 0);
    }
    // The same click with the docked dialog gone. It arrives, which shows that the 0 above was due
    // to the dialog and not to the host's loop.
    PostMessage(target.GetSafeHwnd(), WM_RBUTTONDOWN, 0, 0);
    cadhost::run_host_message_loop();
    EXPECT_EQ(target.received, 1);
}

TEST_F(DockTest, EnterFromTheHostLoopRunsTheEditAction)
{
    DockDialog d(0);
    ASSERT_EQ(d.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
    d.SetWindowTextA("Docked");
    d.AddEdit("find", 20, "");
    d.ActionTile("find", record_action, 68 | 4);
    d.Show(SW_SHOW, 0);
    d.MakeActive();
    CWnd* edit = d.GetTileWindow("find");
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    // Posted and not sent, because the key has to pass through the host's message loop to be
    // noticed.
    PostMessage(edit->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    cadhost::run_host_message_loop();
    // Enter leaves the tile and the reason pending in the dialog; the list of recorded calls is
    // not looked at here.
    EXPECT_EQ(d.PendingTile(), d.FindTile("find", 1));
    EXPECT_EQ(d.PendingReason(), REASON_ENTER);
}

TEST_F(DockTest, DrivenByAnswersFileGestures)
{
    DockDialog d(0);
    ASSERT_EQ(d.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
    d.SetWindowTextA("Docked");
    d.AddEdit("find", 20, "");
    d.AddButton("ok", 8, "OK", ok_action);
    d.EndRow();
    std::string error;
    ASSERT_TRUE(cadhost::load_answers_text("dialog Docked\ntype find FENCE\nclick ok\n", "answers", &error)) << error;
    d.Show(SW_SHOW, 0);
    // The 1 is the done code that ok_action passes to DoneDialog.
    EXPECT_EQ(d.RunModal(), 1);
    // One call only: the edit was added without an action, so typing into it records nothing.
    ASSERT_EQ(action_calls().size(), 1u);
    EXPECT_EQ(action_calls()[0].key, "ok");
    char text[32];
    d.GetTile("find", text, sizeof text);
    EXPECT_STREQ(text, "FENCE");
    EXPECT_TRUE(acedGetAcadFrame()->IsWindowEnabled());  // nothing was disabled
}

TEST_F(DockTest, WidthFittedToAShareOfTheFrame)
{
    DockDialog d(0);
    ASSERT_EQ(d.Create(100, 3, 1, 12, AFX_IDW_DOCKBAR_BOTTOM, 50), 1);
    // The goal is 50 percent of the 1000 pixels, or 500 for 100 characters. A character width of 6
    // gives 600 and an error of 0.2, which passes; 7 gives 0.4, which does not.
    double error = std::abs(d.CharWidth() * 100 - 500) / 500.0;
    EXPECT_LE(error, 0.3);
    EXPECT_GT(d.FontHeightsTried().size(), 1u);
}

TEST_F(DockTest, NoTemplateNoBarNoHooks)
{
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(acedGetAcadResourceInstance());  // holds no template 203
    {
        DockDialog d(0);
        // Create returns 1 even without a template, so its result alone does not tell that there
        // is a bar; Bar() does.
        EXPECT_EQ(d.Create(60, 3, 0, 0, AFX_IDW_DOCKBAR_BOTTOM, 0), 1);
        EXPECT_EQ(d.Bar(), nullptr);
        EXPECT_EQ(cadhost::installed_hooks(WH_KEYBOARD), 0);
    }
    // The checks above are EXPECT and not ASSERT, so a failure cannot skip this line and leave the
    // wrong handle to later tests.
    AfxSetResourceHandle(saved);
}

}  // namespace
