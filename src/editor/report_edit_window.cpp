// The report editor window.
//
// State: current_report_editor and report_editor_slots (report_edit_window.h) are defined here.
#include "editor/report_edit_window.h"

#include "dialogs/resource_library.h"
#include "engine/tarnex.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include "cadhost/adscodes.h"
#include "cadhost/msgbox.h"

#include <cstring>
#include <fstream>
#include <sstream>

// Runs a window that loads a report file into one edit control and writes it back when a changed
// text is closed. Open builds the frame and the control, fills it and disables the owner; from
// then on WindowProc sizes the control, notes changes in modified_ and routes a close to OnClose.
// modified_ joins the steps: AskSave and SaveTo clear it when the text is saved or given up, and
// OnClose destroys the window only once it is clear.
ReportEditWindow* current_report_editor = nullptr;
std::vector<CWnd*> report_editor_slots;

namespace {

constexpr UINT kWmDestroy = 0x0002;
constexpr UINT kWmGetMinMaxInfo = 0x0024;
constexpr UINT kWmHelp = 0x0053;
constexpr UINT kWmRButtonDown = 0x0204;
constexpr UINT kEditId = 1001;

// The layout of the host's WM_GETMINMAXINFO answer.
struct MinMaxInfo {
    // The members must keep this order, because WindowProc casts the message's lParam to this
    // struct and writes minTrackSize through it.
    POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

std::string title_of(const std::string& name, const std::string& path) { return name + " Edit : " + path; }

}  // namespace

BOOL ReportEditWindow::Open(CWnd* owner, const char* path, const char* displayName)
{
    path_ = path ? path : "";
    displayName_ = displayName ? displayName : "";
    owner_ = owner;
    const RECT frame{0, 0, 640, 480};
    if (!CreateEx(0, "ReportEditWindow", title_of(displayName_, path_).c_str(),
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, frame, owner, 0))
        return FALSE;
    const RECT inside{0, 0, 640, 480};
    if (!edit_.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, inside, this,
                        kEditId)) {
        // The frame already exists here, so it is destroyed to keep a FALSE result from leaving a
        // window behind.
        DestroyWindow();
        return FALSE;
    }
    // Binary mode keeps the line breaks as stored. A file that cannot be opened yields an empty
    // text, not a failure.
    std::ifstream in(native_path(path_.c_str()), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    edit_.SetWindowText(text.str().c_str());
    // Cleared after the text is set, since an EN_CHANGE raised by the loading would have marked it
    // as modified.
    modified_ = false;
    // Done after the last failure return, so a failed Open never leaves the owner disabled;
    // OnClose enables it again.
    if (owner_) owner_->EnableWindow(FALSE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void ReportEditWindow::Layout(int width, int height)
{
    // A WM_SIZE can arrive while the frame is being created, before the edit control exists.
    if (edit_.GetSafeHwnd()) edit_.MoveWindow(0, 0, width, height);
}

LRESULT ReportEditWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kWmDestroy: return Default(message, wParam, lParam);
    case WM_SIZE:
        // The width is the low word and the height the high word: 0x01E00280 gives 640 by 480.
        Layout(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
        return 0;
    case WM_PAINT: {
        const LRESULT r = Default(message, wParam, lParam);
        if (edit_.GetSafeHwnd()) edit_.RedrawWindow();
        return r;
    }
    case kWmHelp: open_help(); return TRUE;
    case WM_CLOSE: OnClose(); return 0;
    case kWmGetMinMaxInfo: {
        const LRESULT r = Default(message, wParam, lParam);
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        // Set after the default handling so that it is not overwritten; a zero width or height
        // leaves the default limits.
        if (info && minTrack_.cx > 0 && minTrack_.cy > 0) info->minTrackSize = {minTrack_.cx, minTrack_.cy};
        return r;
    }
    case WM_ACAD_KEEPFOCUS: return keepFocus && !IsIconic() ? TRUE : FALSE;
    case WM_COMMAND:
        if (static_cast<UINT>(wParam & 0xFFFF) == kEditId && static_cast<int>((wParam >> 16) & 0xFFFF) == EN_CHANGE)
            modified_ = true;
        return 0;
    case WM_SHOWWINDOW:
    case kWmRButtonDown:
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void ReportEditWindow::OnClose()
{
    if (modified_) {
        AskSave();
        // The flag, not AskSave's result, decides: Cancel and a failed write both leave it set,
        // and the window stays open.
        if (modified_) return;
    }
    if (current_report_editor != this) SaveDialogPlacement(m_hWnd, "mtedit");
    // Slots are set to null and not erased, so the positions of the others do not shift.
    for (CWnd*& slot : report_editor_slots)
        if (slot == this) slot = nullptr;
    // The owner is enabled before the window goes, so that Windows can hand the activation back to
    // it.
    if (owner_) owner_->EnableWindow(TRUE);
    if (closing && current_report_editor == this) current_report_editor = nullptr;
    DestroyWindow();
}

int ReportEditWindow::AskSave()
{
    const int answer = MessageBoxA(m_hWnd, "Save Changes to Report?", "Confirm Exit", MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return 0;
    if (answer == IDNO) {
        modified_ = false;
        return 1;
    }
    // write_report_file overwrites this file with the next report, so an edited text needs a name
    // of its own.
    if (path_.find("moltrprt.tmp") != std::string::npos) {
        const std::string suggested = std::string(tmpdir) + "report.txt";
        char chosen[kPathSize] = "";
        resbuf result{};
        result.restype = RTSTR;
        result.resval.rstring = chosen;
        if (my_getfiled("File to Save As", suggested.c_str(), "txt", 1, &result) != RTNORM || !chosen[0]) return 0;
        if (!SaveTo(chosen)) return 0;
        // Path and title change only after the write succeeded; on failure the editor still
        // belongs to the old file.
        path_ = chosen;
        SetWindowText(title_of(displayName_, path_).c_str());
        return 1;
    }
    return SaveTo(path_.c_str()) ? 1 : 0;
}

int ReportEditWindow::SaveTo(const char* path)
{
    int start = 0, end = 0;
    edit_.GetSel(&start, &end);
    const std::string text = edit_.GetWindowText();
    edit_.SetSel(start, end);
    std::string lines;
    size_t at = 0;
    // Each pass adds one line ended by "\n": "a\r\nb" becomes "a\nb\n", while "a\n" gains no extra
    // line and an empty text stays empty.
    while (at < text.size()) {
        const size_t brk = text.find_first_of("\r\n", at);
        lines += text.substr(at, brk == std::string::npos ? std::string::npos : brk - at) + "\n";
        if (brk == std::string::npos) break;
        at = brk + (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1);
    }
    SafeRewrite file(path);
    if (!file.Write(lines) || !file.Commit()) return 0;
    modified_ = false;
    return 1;
}
