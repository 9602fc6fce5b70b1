/*
 * Checks the file dialogs that cadhost answers from a script: acedGetFileD, the Windows open and
 * save dialogs, and the Lisp function c:getfiled. Each test loads file answers, and message box
 * answers where a replace question is expected, then calls the dialog and checks the path, status
 * and transcript. The answers and transcript are process-wide and are cleared before each test.
 * The paths point into a test folder with two real files, since opening needs an existing file and
 * saving asks about one.
 */
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/filedialogs.h"
#include "cadhost/lisp.h"
#include "common/test_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        dir = fresh_test_folder("ui_filedialogs_");
        // Both files must exist: a.crd is opened and offered for replacing, b.fld is reached
        // through the extension added to "b".
        std::ofstream(dir / "a.crd") << "x";
        std::ofstream(dir / "b.fld") << "x";
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        fs::remove_all(dir);
    }
    void load(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    bool has(const std::string& s) const { return cadhost::transcript().find(s) != std::string::npos; }
    fs::path dir;
};

// Runs acedGetFileD; the chosen path or "" with the status in rc.
std::string get_file(const char* title, const char* ext, int flags, int& rc)
{
    resbuf* r = acutNewRb(RTSTR);
    rc = acedGetFileD(title, "", ext, flags, r);
    // The string is copied before the buffer is released. "" stands for any failure, so callers
    // look at rc to tell a cancel from an error.
    std::string s = rc == RTNORM && r->restype == RTSTR ? r->resval.rstring : "";
    acutRelRb(r);
    return s;
}

}  // namespace

TEST_F(FileDialogTest, GetFileDTakesTheAnswerOfItsTitle)
{
    // Answers are chosen by title, not by position: the first call takes the second line, Open
    // Coordinate File falls through to *, and Save Report takes the first line last.
    load("file \"Save*\" " + path("out.crd") + "\nfile \"Specify Field Code*\" " + path("b") + "\nfile * cancel\n");
    int rc = 0;
    // 33 is 1, a file to save, plus 32, no replace question. So the existing b.fld is accepted
    // without a message box answer.
    EXPECT_EQ(get_file("Specify Field Code Definition File", "fld", 33, rc), path("b.fld")) << "default extension added";
    EXPECT_EQ(rc, RTNORM);
    EXPECT_EQ(get_file("Open Coordinate File", "crd", 0, rc), "");
    EXPECT_EQ(rc, RTCAN);
    EXPECT_EQ(get_file("Save Report", "txt", 1, rc), path("out.crd")) << "an extension given is kept";
    EXPECT_EQ(get_file("Anything", "txt", 0, rc), "");
    EXPECT_EQ(rc, RTCAN);
    EXPECT_TRUE(has("\n[no answer] file dialog [Anything]\n"));
    EXPECT_TRUE(has("\n[file dialog] Specify Field Code Definition File -> " + path("b.fld") + "\n"));
    EXPECT_EQ(acedGetFileD("t", "", "", 0, nullptr), RTERROR);
}

TEST_F(FileDialogTest, OpeningRefusesMissingFilesAndSavingAsksBeforeReplacing)
{
    // The open call refuses missing.crd and takes the next answer. The save call uses a.crd, No,
    // a.crd, Yes. The last a.crd is for the call with flag 32, which must not ask.
    load("file * " + path("missing.crd") + "\nfile * " + path("a.crd") + "\n"
         "file * " + path("a.crd") + "\nmsgbox no\nfile * " + path("a.crd") + "\nmsgbox yes\n"
         "file * " + path("a.crd") + "\n");
    int rc = 0;
    EXPECT_EQ(get_file("Open", "crd", 0, rc), path("a.crd"));
    EXPECT_TRUE(has("File not found."));
    EXPECT_EQ(get_file("Save", "crd", 1, rc), path("a.crd")) << "No, then Yes to the same file";
    EXPECT_TRUE(has(path("a.crd") + " already exists.\nDo you want to replace it? -> No"));
    EXPECT_EQ(get_file("Save", "crd", 1 | 32, rc), path("a.crd")) << "flag 32: no question";
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}

TEST_F(FileDialogTest, OpenDialogFillsTheStructure)
{
    load("file \"Open Points\" " + path("a.crd") + "\n");
    char file[260] = "start.crd";
    char title[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of description and pattern, each ended by a zero byte, with an empty string closing
    // the list. a.crd matches the second pair, so the index, counted from 1, moves from 1 to 2.
    ofn.lpstrFilter = "Field files\0*.fld\0Points (*.crd;*.cgc)\0*.crd;*.cgc\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrTitle = "Open Points";
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::string(file), path("a.crd"));
    EXPECT_STREQ(title, "a.crd");
    // Both offsets count characters from the start of the full path, so adding them to file gives
    // the name and the extension.
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "a.crd");
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "crd");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, CommonDialogFailures)
{
    // Two answers serve three calls: the one with the wrong structure size fails before it takes
    // any.
    load("file * " + path("a.crd") + "\nfile * cancel\n");
    // Eight bytes cannot hold the full path. The answer is used up all the same, and the next call
    // gets the cancel.
    char small[8];
    OPENFILENAME ofn{};
    ofn.lStructSize = 76;
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn.lStructSize = sizeof ofn;
    EXPECT_FALSE(GetOpenFileNameA(&ofn)) << "the path does not fit";
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    // The cancel also clears the FNERR_BUFFERTOOSMALL of the call before; 0 is how a caller tells
    // a cancel from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
    EXPECT_TRUE(has("[save dialog] Save As -> cancel"));
}

TEST_F(FileDialogTest, SaveDialogAddsTheDefaultExtensionAndAsks)
{
    // "a" becomes a.crd through lpstrDefExt. That file exists, so OFN_OVERWRITEPROMPT raises the
    // question, and its answer is matched by the dialog's title, Export.
    load("file * " + path("a") + "\nmsgbox yes \"Export\"\n");
    char file[260] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Export";
    ofn.lpstrDefExt = "crd";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), path("a.crd"));
    EXPECT_TRUE(cadhost::leftover_answers().empty()) << "the replace question took its answer";
}

TEST_F(FileDialogTest, FamilyGetfiledAnswersAPathOrNil)
{
    cadhost::define_getfiled_function();
    load("file \"Specify*\" " + path("b.fld") + "\nfile * cancel\n");
    // The 0 ends the list. The caller keeps ownership: the same list goes into both calls and is
    // released once at the end.
    resbuf* args = acutBuildList(RTSTR, "u", RTSTR, "Specify Field Code Definition File", RTSTR, "", RTSTR, "fld", RTSHORT, 33, 0);
    resbuf* result = nullptr;
    ASSERT_EQ(cadhost::invoke("c:getfiled", args, &result), RTNORM);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->restype, RTSTR);
    EXPECT_EQ(std::string(result->resval.rstring), path("b.fld"));
    acutRelRb(result);
    // result still holds the released pointer here, so the null below must have been written by
    // invoke(). A cancel is nil with RTNORM, not an error.
    ASSERT_EQ(cadhost::invoke("c:getfiled", args, &result), RTNORM);
    EXPECT_EQ(result, nullptr);
    acutRelRb(args);
    // The definition is process-wide and would otherwise outlive this test.
    cadhost::undefine_native("c:getfiled");
}
