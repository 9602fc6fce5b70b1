// The report editor window: the save prompt on closing, saving the temporary report elsewhere, the
// line breaks of a save, the owner and the keep-focus query.
#include "editor/report_edit_window.h"

#include "editor_fixture.h"
#include "common/text_file.h"

#include <memory>

namespace {

// Opens the report editor over an owner window and drives it with window messages, checking what
// closing and saving do to the files, the owner and the shared globals. A test writes and opens a
// file, replaces the text, then closes the window or calls AskSave. The question this raises
// reaches the box answerer, which logs it in asked and returns answer.
class ReportEditor : public EditorTest {
protected:
    std::vector<std::string> asked;
    // Read by the answerer at the moment of each question, so a test can change it between two
    // closes.
    int answer = IDNO;
    std::unique_ptr<CWnd> owner;
    std::unique_ptr<ReportEditWindow> editor;

    void SetUp() override
    {
        EditorTest::SetUp();
        owner = std::make_unique<CWnd>();
        ASSERT_TRUE(owner->CreateEx(0, "Owner", "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        bounded_copy(tmpdir, (dir.string() + "/").c_str());
        answer_boxes();
    }
    void TearDown() override
    {
        // The editor goes before the owner it was opened on. Closing an editor can write to the
        // two globals, so they are reset once both windows are gone.
        editor.reset();
        owner.reset();
        current_report_editor = nullptr;
        report_editor_slots.clear();
        tmpdir[0] = '\0';
        EditorTest::TearDown();
    }
    void answer_boxes()
    {
        cadhost::set_message_box_answerer([this](const std::string& caption, const std::string& text, UINT type) {
            // A box with other buttons or another icon gets a suffix, so the comparison of the
            // logged text fails.
            asked.push_back(caption + ": " + text + (type == (MB_YESNOCANCEL | MB_ICONEXCLAMATION) ? "" : " (other buttons)"));
            return answer;
        });
    }
    // An editor open on a file of the test's folder holding text.
    void open(const std::string& name, const std::string& text)
    {
        write_text((dir / name).string(), text);
        editor = std::make_unique<ReportEditWindow>();
        ASSERT_TRUE(editor->Open(owner.get(), (dir / name).string().c_str(), "Report"));
    }
    void type(const char* text) { editor->Edit()->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    bool open_now() const { return editor->GetSafeHwnd() != nullptr; }
};

TEST_F(ReportEditor, UnchangedTextClosesWithoutAsking)
{
    open("codes.txt", "CURB,Curb\n");
    EXPECT_EQ(editor->GetWindowText(), "Report Edit : " + (dir / "codes.txt").string());
    EXPECT_EQ(editor->Edit()->GetWindowText(), "CURB,Curb\n");
    EXPECT_FALSE(owner->IsWindowEnabled()) << "the owner waits while the editor is open";
    // Closing must empty just the editor's own slot and keep the list's length, so the other entry
    // holds its position.
    report_editor_slots = {editor.get(), owner.get()};
    editor->SendMessage(WM_CLOSE);
    EXPECT_FALSE(open_now());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(owner->IsWindowEnabled());
    EXPECT_EQ(report_editor_slots, (std::vector<CWnd*>{nullptr, owner.get()}));
    EXPECT_NE(read_text((dir / "dialogs.ini").string()).find("mtedit,"), std::string::npos) << "placement saved";
}

TEST_F(ReportEditor, NoClosesWithoutWritingAndCancelStays)
{
    open("codes.txt", "CURB,Curb\n");
    type("changed");
    ASSERT_TRUE(editor->Modified());
    answer = IDCANCEL;
    editor->SendMessage(WM_CLOSE);
    EXPECT_TRUE(open_now()) << "Cancel keeps the editor open";
    answer = IDNO;
    editor->SendMessage(WM_CLOSE);
    EXPECT_FALSE(open_now());
    // Both closes ask the same question: Cancel leaves the text modified, so the second close asks
    // again.
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Confirm Exit: Save Changes to Report?")));
    EXPECT_EQ(read_text((dir / "codes.txt").string()), "CURB,Curb\n");
}

TEST_F(ReportEditor, YesSavesTheTemporaryReportWhereTheUserSays)
{
    // The name matters: a save of moltrprt.tmp asks for a file, while codes.txt in the next test
    // is saved in place.
    open("moltrprt.tmp", "report\n");
    // Mixes the three kinds of line break and ends without one; the saved file gets a line end
    // after "four" too.
    type("one\r\ntwo\rthree\nfour");
    answer = IDYES;
    const std::string chosen = (dir / "kept.txt").string();
    // The first close uses up the cancelled choice and AskSave takes the second.
    answers("file \"File to Save As\" cancel\nfile \"File to Save As\" " + chosen + "\n");
    // Installed again after answers, so that the test's own answerer is in force for the closes
    // below.
    answer_boxes();
    editor->SendMessage(WM_CLOSE);
    EXPECT_TRUE(open_now()) << "a cancelled choice of file keeps the editor open";
    EXPECT_EQ(editor->AskSave(), 1);
    EXPECT_EQ(editor->GetWindowText(), "Report Edit : " + chosen);
    editor->SendMessage(WM_CLOSE);
    EXPECT_FALSE(open_now()) << "saved: nothing more to ask";
    // One question from the first close and one from AskSave. The last close finds the text
    // unmodified and asks nothing.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(read_text(chosen), "one\ntwo\nthree\nfour\n") << "CR, LF and CR LF each end one line";
    EXPECT_EQ(read_text((dir / "moltrprt.tmp").string()), "report\n");
}

TEST_F(ReportEditor, YesSavesAnyOtherFileInPlace)
{
    open("codes.txt", "old\n");
    type("new");
    answer = IDYES;
    EXPECT_EQ(editor->AskSave(), 1);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(read_text((dir / "codes.txt").string()), "new\n");
}

TEST_F(ReportEditor, KeepFocusQueryAndMinimumSize)
{
    open("codes.txt", "x\n");
    EXPECT_EQ(editor->SendMessage(WM_ACAD_KEEPFOCUS), 0);
    editor->keepFocus = true;
    EXPECT_EQ(editor->SendMessage(WM_ACAD_KEEPFOCUS), 1);
    editor->ShowWindow(SW_MINIMIZE);
    EXPECT_EQ(editor->SendMessage(WM_ACAD_KEEPFOCUS), 0) << "not while minimised";
    editor->SetMinTrackSize(300, 200);
    // Five points in the order of the Win32 MINMAXINFO. The handler writes through the raw
    // address, so minTrackSize must stay fourth.
    struct {
        POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
    } info{};
    editor->SendMessage(0x0024, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.minTrackSize.x, 300);
    EXPECT_EQ(info.minTrackSize.y, 200);
    // Here the editor is the current one and already closing, so the close clears the global and
    // writes no dialogs.ini, unlike in the first test.
    current_report_editor = editor.get();
    editor->closing = true;
    editor->SendMessage(WM_CLOSE);
    EXPECT_EQ(current_report_editor, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "dialogs.ini")) << "the current editor keeps no placement";
}

}  // namespace
