// A window for editing a report file: a frame with one edit control filling it, the file's path and
// a display name; closing a changed text asks whether to save it. Nothing in the module opens one
// (text reports go to "vx:mtedit"); it is here so that its behaviour is known and tested.
//
// State (module-wide):
//   current_report_editor  the remembered current editor, null when none; cleared when that
//                          window closes with its closing flag set.
//   report_editor_slots    windows of the module that may point to an editor; a closing editor
//                          clears the slots that point to it.
#pragma once
#include "cadhost/mfc_dialogs.h"

#include <string>
#include <vector>

constexpr UINT WM_ACAD_KEEPFOCUS = 28929;  // the host's query: may the window keep the focus?

class ReportEditWindow : public CWnd {
public:
    ReportEditWindow() = default;
    ~ReportEditWindow() override = default;

    // Shows path's text under the title "%s Edit : %s" (display name, path); the owner is disabled
    // while the editor is open. FALSE when the window cannot be made.
    BOOL Open(CWnd* owner, const char* path, const char* displayName);

    // The close of the window (WM_CLOSE): a changed text asks first (AskSave); a cancelled
    // question keeps the window open. Then the placement is saved under "mtedit" (not for the
    // current editor), the slots pointing here are cleared, the owner enabled and the window
    // destroyed.
    void OnClose();
    // "Save Changes to Report?": 0 on Cancel or a cancelled choice of file (stay open), 1 on No, and
    // on Yes once the text was saved (the temporary report "moltrprt.tmp" to a file the user picks).
    int AskSave();
    // Writes the text, one line a piece between CR, LF or CR LF breaks, through the rewrite helper;
    // clears the modified flag. 1 when written, else 0.
    int SaveTo(const char* path);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Lays the edit control over the client area (WM_SIZE).
    virtual void Layout(int width, int height);

    CEdit* Edit() { return &edit_; }
    const std::string& Path() const { return path_; }
    bool Modified() const { return modified_; }
    void SetMinTrackSize(int width, int height) { minTrack_ = {width, height}; }

    bool keepFocus = false;  // the host may not take the focus away while this is set
    bool closing = false;    // the close of the window ends the current editor

private:
    CEdit edit_;
    std::string path_;
    std::string displayName_;
    CWnd* owner_ = nullptr;
    SIZE minTrack_{0, 0};
    bool modified_ = false;
};

extern ReportEditWindow* current_report_editor;
extern std::vector<CWnd*> report_editor_slots;
