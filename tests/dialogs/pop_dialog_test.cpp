/*
 * Plays scripted gestures against a dialog and checks how it ended, which actions ran and for what
 * reason. A typical test adds tiles to dlg, queues a script with answers(), and calls run(), whose
 * return value is the number the dialog ended with. The action functions log their calls through
 * record_action, and the tests compare that log, the script failures and the transcript
 * afterwards. Two tests show the dialog without running it and hand it key messages directly, to
 * look at focus and mnemonics.
 */
#include "dialog_fixture.h"

#include "cadhost/msgbox.h"

namespace {

using PopDialogLoop = DialogTest;

// Shows a question and keeps the dialog open.
int keep_open_action(CWnd* dialog, char* key, int reason)
{
    record_action(dialog, key, reason);
    // The answer is ignored and DoneDialog is not called, so the dialog stays open after Yes as
    // well as No. A script that triggers this action needs a msgbox step of its own.
    MessageBoxA(dialog->GetSafeHwnd(), "Really?", "Test Dialog", MB_YESNO);
    return 0;
}

// Reads the name when accepted; refuses an empty one and stays open.
int accept_name(CWnd* dialog, char* key, int reason)
{
    // The call is logged before the name is checked, so a refused click counts as well.
    record_action(dialog, key, reason);
    EZDialog* d = DialogOf(dialog);
    char name[16];
    d->GetTile("name", name, sizeof name);
    // Returning without DoneDialog is what keeps the dialog open; the return value is 0 on both
    // paths.
    if (!*name) return 0;
    // The result shows which text was read: "xyz" ends the dialog with 9, "abc" with 1.
    d->DoneDialog(name[0] == 'x' ? 9 : 1);
    return 0;
}

// The buttons go on a new row below the tiles added so far. Since ok runs accept_name, a dialog
// that is to be closed with ok needs a tile called "name"; it may be added after this call,
// because it is looked up only at the click.
void add_ok_cancel(PopDialog* d)
{
    d->EndRow();
    d->AddButton("ok", 8, "OK", accept_name);
    d->AddButton("cancel", 8, "Cancel", CancelAction);
}

// Carries the measurement from the action out to the test, which sets it to 0 before each run.
size_t bytes_while_running = 0;

int ok_measuring_buffers(CWnd* dialog, char* key, int reason)
{
    // Measured before ok_action ends the dialog, because after the run the buffers are expected to
    // be gone.
    bytes_while_running = cadhost::window_buffer_bytes();
    return ok_action(dialog, key, reason);
}

// After a run no window of the dialog is left, and no paint buffer: neither the dialog's own nor
// a full-screen one of the host's frame that the dialog had repainted.
TEST_F(PopDialogLoop, NoWindowOrPaintBufferOutlivesTheRun)
{
    // The fixture's own dialog would otherwise be counted in the baseline. Its pointer is cleared
    // so that nothing uses the deleted object later.
    delete dlg;
    dlg = nullptr;
    // Fetching the frame before counting puts it in the baseline, whether or not this call is the
    // one that creates it.
    acedGetAcadFrame();
    const int windowsBefore = cadhost::live_windows();
    for (const char* script : {"click ok\nexpect done 1", "close\nexpect done 0"}) {
        SCOPED_TRACE(script);
        auto* d = new PopDialog(nullptr, nullptr);
        ASSERT_EQ(d->Create(0, 0, 0, 1, 0, 0, 1), 1);
        d->SetWindowTextA("Test Dialog");
        d->AddImage("img", 200, 100, 0);
        d->SetImageBrush("img", new CBrush(RGB(255, 0, 0)));
        d->FillImageRect("img", 0, 0, 200, 100);
        d->AddButton("ok", 8, "OK", ok_measuring_buffers);
        answers(script);
        bytes_while_running = 0;
        RunPopDialog(d, true);
        EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
        // This tests whether the script begins with "click". Only that script reaches the
        // measuring action; with "close" the value stays 0. The picture needs at least 200 * 100 *
        // 4 = 80,000 bytes.
        if (std::string(script).rfind("click", 0) == 0) {
            EXPECT_GE(bytes_while_running, 200u * 100u * sizeof(COLORREF)) << "the picture was shown";
        }
        // The test does not delete d itself, so a count back at the baseline shows that the run
        // removed the dialog's windows.
        EXPECT_EQ(cadhost::live_windows(), windowsBefore);
        EXPECT_EQ(cadhost::window_buffer_bytes(), 0u);
    }
    acedGetAcadFrame()->RedrawWindow();
    EXPECT_EQ(cadhost::window_buffer_bytes(), 0u) << "a frame painted with its background holds no buffer";
}

TEST_F(PopDialogLoop, AnsweredBothWays)
{
    for (const char* script : {"type name \"abc\"\nclick ok\nexpect done 1", "esc\nexpect done 0",
                               "type name xyz\nclick ok\nexpect done 9"}) {
        // A dialog is used up by its run, so each script gets a new one through SetUp and TearDown
        // called by hand.
        SetUp();
        dlg->AddEdit("name", 10, nullptr);
        add_ok_cancel(dlg);
        answers(script);
        // The expected result is the last character of the script: "expect done 9" gives '9' - '0'
        // = 9. A script added here must therefore end in a single digit with no line feed after
        // it.
        int want = std::string(script).back() - '0';
        EXPECT_EQ(run(), want) << script;
        EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
        EXPECT_TRUE(cadhost::leftover_answers().empty()) << script;
        TearDown();
    }
    // The test framework calls TearDown once more after the body, and it must not find the dialog
    // of the last pass.
    dlg = nullptr;
}

TEST_F(PopDialogLoop, BadInputKeepsTheDialogOpen)
{
    dlg->AddEdit("name", 10, nullptr);
    add_ok_cancel(dlg);
    // The first click meets an empty name and is refused, which the next step proves by still
    // finding the tile. The second reads "Joe" and ends with 1, so ok is logged twice.
    answers("dialog \"Test*\" has name\nclick ok\nexpect tile name \"\"\ntype name Joe\nclick ok\nexpect done 1");
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(action_calls().size(), 2u);
    EXPECT_EQ(action_calls()[0].key, "ok");
    EXPECT_EQ(action_calls()[0].reason, REASON_CLICKED);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(PopDialogLoop, EditChangedOnlyInLetterCaseIsAChange)
{
    dlg->AddEdit("e", 10, "abc");
    dlg->ActionTile("e", record_action, kDefaultReasonMask);
    add_ok_cancel(dlg);
    // Going from "abc" to "ABC" must count as a change, so the comparison has to respect letter
    // case. The second "type e ABC" finds the same text and adds no call.
    answers("type e ABC\nexpect tile e ABC\ntype e ABC\nesc");
    EXPECT_EQ(run(), 0);
    ASSERT_GE(action_calls().size(), 1u);
    EXPECT_EQ(action_calls()[0].key, "e");
    EXPECT_EQ(action_calls()[0].reason, REASON_CHANGED);
    // typing the same text again is no change
    EXPECT_EQ(action_calls().size(), 1u);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(PopDialogLoop, ReasonMasksChooseTheGesturesThatAct)
{
    dlg->AddEdit("left", 10, nullptr);
    dlg->ActionTile("left", record_action, REASON_ENTER | REASON_FOCUS_LOST);  // 68
    dlg->AddEdit("other", 10, nullptr);
    add_ok_cancel(dlg);
    // Typing into left is a change, which its mask leaves out, so nothing is logged for it.
    // Leaving logs the first lost focus and Enter the second entry. The third shows that the focus
    // had returned to left for the Enter and then moved away again.
    answers("type left abc\nleave left\nenter left\ntype other x\nesc");
    EXPECT_EQ(run(), 0);
    std::vector<int> reasons;
    for (const ActionCall& c : action_calls())
        if (c.key == "left") reasons.push_back(c.reason);
    EXPECT_EQ(reasons, (std::vector<int>{REASON_FOCUS_LOST, REASON_ENTER, REASON_FOCUS_LOST}));
}

TEST_F(PopDialogLoop, EnterWithoutFourInTheMaskDoesNothing)
{
    dlg->AddEdit("e", 10, nullptr);
    dlg->ActionTile("e", record_action, REASON_CHANGED);
    add_ok_cancel(dlg);
    // The step after Enter shows the dialog still open. The empty log also rules out that Enter
    // pressed the ok button instead, since accept_name would have logged it.
    answers("enter e\nexpect enabled ok 1\nesc\nexpect done 0");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(action_calls().empty());
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(PopDialogLoop, ListsTogglesAndRadiosThroughGestures)
{
    dlg->AddCombo("c", 10);
    dlg->AddListBox("l", 10, 4, 1, 0);
    dlg->AddToggle("t", 5, "Toggle", 0);
    dlg->AddRadioGroup("rg", "Pick");
    dlg->AddRadio("r1", 5, "One");
    dlg->AddRadio("r2", 5, "Two");
    for (const char* k : {"c", "l", "t", "r1", "r2"}) dlg->ActionTile(k, record_action, kDefaultReasonMask);
    for (const char* item : {"a", "b", "c"}) {
        dlg->AddListItem("c", item);
        dlg->AddListItem("l", item);
    }
    add_ok_cancel(dlg);
    // Added only so that accept_name has something to read: "n" is not empty and does not start
    // with x, so ok ends with 1.
    dlg->AddEdit("name", 5, "n");
    // The value of a combo or list is the index of its item, so choosing "b" reads 1. The value of
    // the radio group is the key of the button that is on, and turning on r2 sets r1 back to 0.
    answers("choose c b\nexpect tile c 1\nselect l 0 2\nclick t\nexpect tile t 1\nclick r2\n"
            "expect tile rg r2\nexpect tile r1 0\ndclick l 1\nclick ok\nexpect done 1");
    EXPECT_EQ(run(), 1);
    std::vector<std::pair<std::string, int>> want = {{"c", 32}, {"l", 32}, {"t", 2}, {"r2", 2}, {"l", 32}, {"ok", 2}};
    std::vector<std::pair<std::string, int>> got;
    for (const ActionCall& c : action_calls()) got.push_back({c.key, c.reason});
    EXPECT_EQ(got, want);  // the double click waited behind the selection change and was dropped
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(PopDialogLoop, EscWithoutCancelDoesNothingAndCloseDestroys)
{
    dlg->AddEdit("e", 10, nullptr);
    // The dialog has no cancel or exit button and no Esc accelerator, so Esc finds nothing to run.
    // The expect step after it would fail if the dialog had closed.
    answers("esc\nexpect tile e \"\"\nclose\nexpect done 0");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}

TEST_F(PopDialogLoop, EscRunsExitOrTheEscAccelerator)
{
    for (int variant = 0; variant < 2; ++variant) {
        SetUp();
        dlg->AddEdit("name", 10, nullptr);
        if (variant == 0) {
            dlg->AddButton("exit", 5, "Exit", CancelAction);
        } else {
            // The key "quit" means nothing to Esc by itself; the accelerator below links the two.
            // The result 1 from ok_action shows that this button ran and not some cancel rule.
            dlg->AddButton("quit", 5, "Quit", ok_action);
            dlg->AddAccelerator("quit", VK_ESCAPE);
        }
        answers("esc");
        EXPECT_EQ(run(), variant == 0 ? 0 : 1);
        // An unanswered dialog is ended by the Esc rule as well, so this count has to be 0 to show
        // that the scripted "esc" did the work.
        EXPECT_EQ(cadhost::unanswered_requests(), 0);
        TearDown();
    }
    dlg = nullptr;
}

TEST_F(PopDialogLoop, CloseWhoseCancelKeepsTheDialogOpen)
{
    dlg->AddEdit("name", 10, nullptr);
    dlg->AddButton("ok", 5, "OK", accept_name);
    dlg->AddButton("cancel", 5, "Cancel", keep_open_action);
    // Closing the window runs the cancel action, whose question is answered with No. The dialog
    // survives, takes a name and ends through ok, so the log holds cancel and then ok.
    answers("close\nmsgbox no\ntype name a\nclick ok\nexpect done 1");
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(action_calls().size(), 2u);
    EXPECT_EQ(action_calls()[0].key, "cancel");
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

TEST_F(PopDialogLoop, NoAnswerLeftRunsTheEscRule)
{
    // No script is loaded, so the first request for a gesture goes unanswered. It is counted once,
    // noted in the transcript, and the dialog is cancelled with 0.
    dlg->AddEdit("name", 10, nullptr);
    add_ok_cancel(dlg);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cadhost::unanswered_requests(), 1);
    EXPECT_TRUE(printed("[no answer] dialog \"Test Dialog\""));
}

TEST_F(PopDialogLoop, NoAnswerEndsEvenADialogThatRefusesToClose)
{
    dlg->AddEdit("name", 10, nullptr);
    // This cancel action never calls DoneDialog, so cancelling alone cannot end the dialog. The
    // run must still return, with 0, instead of asking forever.
    dlg->AddButton("cancel", 5, "Cancel", keep_open_action);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(printed("stays open; stopped"));
}

TEST_F(PopDialogLoop, GesturesThatCannotBeDoneFailTheScript)
{
    dlg->AddEdit("name", 10, "x");
    dlg->AddButton("gone", 5, "Gone", record_action);
    dlg->EnableTile("gone", 0);
    add_ok_cancel(dlg);
    // Six of the seven steps fail: the missing tile, the disabled button, the wrong name, the
    // wrong enabled state, choosing in an edit, and the final result. A failed step does not stop
    // the script, so "click ok" still works and ends with 9, because the name "x" starts with x.
    answers("click missing\nclick gone\nexpect tile name y\nexpect enabled gone 1\nchoose name 3\nclick ok\nexpect done 2");
    EXPECT_EQ(run(), 9);
    EXPECT_EQ(cadhost::script_failures(), 6);
    EXPECT_TRUE(printed("answers:1: click: dialog \"Test Dialog\" has no tile missing"));
    EXPECT_TRUE(printed("answers:2: click: tile gone is disabled or hidden"));
    EXPECT_TRUE(printed("answers:3: expect: tile name is \"x\", expected \"y\""));
    EXPECT_TRUE(printed("answers:7: expect: dialog \"Test Dialog\" ended with 9, expected 2"));
    // The one logged call is ok; the click on the disabled button did not reach its action.
    EXPECT_TRUE(action_calls().size() == 1u);
}

TEST_F(PopDialogLoop, TheWrongDialogOnTopFailsAndIsClosed)
{
    dlg->AddEdit("name", 10, nullptr);
    add_ok_cancel(dlg);
    // The title does not match the pattern, so the script fails once and the dialog is closed with
    // 0 instead of waiting.
    answers("dialog \"Other*\"\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cadhost::script_failures(), 1);
    EXPECT_TRUE(printed("expected dialog \"Other*\", the dialog on top is \"Test Dialog\""));
}

TEST_F(PopDialogLoop, OwnerIsDisabledWhileRunningAndWhileShownOnly)
{
    struct Probe {
        static int act(CWnd* dialog, char* key, int reason)
        {
            record_action(dialog, key, reason);
            CWnd* frame = acedGetAcadFrame();
            // These checks have to sit inside the action, because the frame is disabled only while
            // the dialog is running and shown. Hiding the dialog must enable the frame at once,
            // and showing it must disable it again.
            EXPECT_FALSE(frame->IsWindowEnabled());
            dialog->ShowWindow(SW_HIDE);  // a pick in the drawing
            EXPECT_TRUE(frame->IsWindowEnabled());
            dialog->ShowWindow(SW_SHOW);
            EXPECT_FALSE(frame->IsWindowEnabled());
            dialog->ShowWindow(SW_MINIMIZE);  // takes the frame along
            EXPECT_TRUE(frame->IsIconic());
            dialog->ShowWindow(SW_RESTORE);
            EXPECT_FALSE(frame->IsIconic());
            return 0;
        }
    };
    dlg->AddButton("probe", 5, "Probe", Probe::act);
    add_ok_cancel(dlg);
    answers("click probe\nesc");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(action_calls().size(), 1u);
    EXPECT_TRUE(acedGetAcadFrame()->IsWindowEnabled());
}

TEST_F(PopDialogLoop, TabWrapsOverFocusableTiles)
{
    dlg->AddEdit("a", 5, nullptr);
    dlg->AddListBox("l", 5, 2, 0, 0);
    dlg->AddEdit("b", 5, nullptr);
    dlg->Show(1, 0);
    // Focus starts on the last of the three tiles, so Tab has to wrap round to "a". Shift+Tab from
    // there must wrap the other way, back to "b".
    dlg->FocusTile("b");
    EXPECT_TRUE(dlg->TranslateKey(dlg->GetTileWindow("b")->GetSafeHwnd(), WM_KEYDOWN, VK_TAB));
    EXPECT_EQ(CWnd::GetFocus(), dlg->GetTileWindow("a"));
    cadhost::post_input(dlg->GetTileWindow("a")->GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0, {}, true);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // holds Shift while it is handled
    EXPECT_TRUE(dlg->PreTranslateMessage(&m));
    EXPECT_EQ(CWnd::GetFocus(), dlg->GetTileWindow("b"));
}

TEST_F(PopDialogLoop, AltMnemonicsReachTheControlAfterTheirLabel)
{
    dlg->AddText("t1", 5, 0, "&Alpha");
    dlg->AddEdit("e1", 5, nullptr);
    dlg->EndRow();
    dlg->AddText("t2", 5, 0, "&another");
    dlg->AddEdit("e2", 5, nullptr);
    dlg->AddToggle("tg", 5, "&Box", 0);
    dlg->Show(1, 0);
    HWND target = dlg->GetSafeHwnd();
    // Both labels carry the mnemonic A, one as a capital and one in lower case. The first Alt+A
    // goes to the edit after the first label, and the second continues from there to the next
    // match.
    EXPECT_TRUE(dlg->TranslateKey(target, WM_SYSKEYDOWN, 'A'));  // reason 2 is in the edit's mask
    EXPECT_EQ(CWnd::GetFocus(), dlg->GetTileWindow("e1"));
    dlg->TranslateKey(target, WM_SYSKEYDOWN, 'A');
    EXPECT_EQ(CWnd::GetFocus(), dlg->GetTileWindow("e2"));
    // A toggle carries its mnemonic itself, so Alt+B switches it on, giving the value "1", and
    // leaves its action pending rather than only moving the focus.
    dlg->TranslateKey(target, WM_SYSKEYDOWN, 'B');
    qlString v;
    dlg->GetTileString("tg", &v);
    EXPECT_STREQ(v.buffer, "1");
    EXPECT_EQ(dlg->PendingTile(), dlg->FindTile("tg", 1));
}

}  // namespace

namespace {

TEST_F(PopDialogLoop, ListControlGesturesAndTheInsertionMark)
{
    dlg->AddListCtrl("lc", 20, 4, LVS_SINGLESEL);
    dlg->ActionTile("lc", record_action, kDefaultReasonMask | REASON_CHANGED);
    // The rows go in through the control itself and not through AddListItem, which is why the
    // insertions leave traces in the reasons checked at the end.
    CListCtrl* list = dlg->GetListCtrl("lc");
    list->InsertColumn(0, "Code");
    for (int r = 0; r < 3; ++r) list->InsertItem(r, ("C" + std::to_string(r)).c_str());
    add_ok_cancel(dlg);
    dlg->AddEdit("name", 5, "n");
    answers("choose lc 1\nexpect tile lc 1\nselect lc 0 2\nexpect tile lc \"0 2\"\ndclick lc 2\nesc");
    EXPECT_EQ(run(), 0);
    std::vector<int> reasons;
    for (const ActionCall& c : action_calls()) reasons.push_back(c.reason);
    // The insertions left an action (2) pending; the first change right after them counts as a
    // text change (1); then a selection change and a double click.
    EXPECT_EQ(reasons, (std::vector<int>{REASON_CLICKED, REASON_CHANGED, REASON_SELECTION, REASON_DOUBLE_CLICK}));
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
}

}  // namespace
