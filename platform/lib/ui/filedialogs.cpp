// File choosers answered from the answers file, else on the screen when it is open.
//
// State: `lastError` (the common-dialog error of the last GetOpenFileNameA/GetSaveFileNameA).
#include "cadhost/filedialogs.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/mfc_dialogs.h"
#include "cadhost/msgbox.h"
#include "cadhost/screen.h"
#include "typed_input.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

DWORD& last_error()
{
    static DWORD e = 0;
    return e;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

size_t name_start(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension (after the dot) in the file-name part; npos when none.
size_t extension_start(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < name_start(path)) return std::string::npos;
    return dot + 1;
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// What a chooser needs to decide on an answer.
struct Chooser {
    std::string kind;        // shown in the transcript
    std::string title;
    std::string defaultExt;  // without the dot; empty or "*" for none
    bool mustExist = false;
    bool askReplace = false;
    // On the screen: the folder listed first, the name in the edit, the patterns of the files listed
    // (none: every file).
    std::string folder;
    std::string name;
    std::vector<std::string> patterns;
};

// The folder and name a dialog starts with from a default path: a folder alone, or a file in one.
void start_at(Chooser& c, const std::string& path)
{
    std::error_code ec;
    if (path.empty()) return;
    if (std::filesystem::is_directory(path, ec)) {
        c.folder = path;
        return;
    }
    const size_t ns = name_start(path);
    if (ns > 0) c.folder = path.substr(0, ns);
    c.name = path.substr(ns);
}

// Asks before an existing file is replaced; true to go on.
bool replace_allowed(const Chooser& c, const std::string& path)
{
    std::string text = path + " already exists.\nDo you want to replace it?";
    return MessageBoxA(nullptr, text.c_str(), c.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The path with the default extension where it has none; false (after saying why) when the
// dialog refuses it: a missing file that must exist, or an existing one not to be replaced.
bool acceptable(const Chooser& c, std::string& path, bool onScreen)
{
    if (extension_start(path) == std::string::npos && !c.defaultExt.empty() && c.defaultExt != "*")
        path += "." + c.defaultExt;
    if (c.mustExist && !file_exists(path)) {
        const std::string text = path + "\nFile not found.";
        if (onScreen) MessageBoxA(nullptr, text.c_str(), c.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        else cadhost::print("\n[" + c.kind + "] " + c.title + ": " + text + "\n");
        return false;
    }
    return !(c.askReplace && file_exists(path) && !replace_allowed(c, path));
}

constexpr int kEditId = 1152, kListId = 1120;

class FileWindow : public CDialog {
public:
    bool ok = false, cancelled = false, picked = false, doubled = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && lParam != 0) {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDOK && code == BN_CLICKED) ok = true;
            if (id == IDCANCEL && code == BN_CLICKED) cancelled = true;
            if (id == kListId && code == LBN_SELCHANGE) picked = true;
            if (id == kListId && code == LBN_DBLCLK) doubled = true;
            return 1;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override { cancelled = true; }
};

// One line of the folder's list: "../" (the folder above), "NAME/" for a folder, or a file's name.
struct Entry {
    std::string name;
    bool folder = false;
};

bool listed(const Chooser& c, const std::string& name)
{
    if (c.patterns.empty()) return true;
    return std::any_of(c.patterns.begin(), c.patterns.end(),
                       [&](const std::string& p) { return cadhost::title_matches(p, name); });
}

std::vector<Entry> folder_entries(const Chooser& c, const std::filesystem::path& folder)
{
    std::vector<Entry> folders, files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (it->is_directory(kind)) folders.push_back({name + "/", true});
        else if (listed(c, name)) files.push_back({name, false});
    }
    auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<Entry> out;
    if (folder.has_relative_path()) out.push_back({"../", true});
    out.insert(out.end(), folders.begin(), folders.end());
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

// A folder's path without a trailing separator.
std::filesystem::path tidy(const std::filesystem::path& p)
{
    std::filesystem::path n = p.lexically_normal();
    return !n.has_filename() && n.has_relative_path() ? n.parent_path() : n;
}

constexpr int kWidth = 440, kMargin = 10, kLine = 16, kEditHeight = 21, kListHeight = 244, kButtonWidth = 75,
              kButtonHeight = 23;

// The dialog on the screen: the folder, a path edit and the list of the folder. A click on a file
// puts its name into the edit; a double click (or Enter on the list) enters a folder or picks a
// file; Enter or OK takes the edit's path (a folder is entered); Esc, Cancel and the close box
// cancel. Nothing when cancelled or when the screen shows nothing.
std::optional<std::string> choose_on_screen(const Chooser& c)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = tidy(fs::absolute(c.folder.empty() ? "." : c.folder, ec));
    const int listTop = kMargin + kLine + 4 + kEditHeight + 6;
    const int buttonsTop = listTop + kListHeight + 10;
    const int height = buttonsTop + kButtonHeight + kMargin;
    FileWindow box;
    if (!box.CreatePopup(WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, height + GetSystemMetrics(SM_CYCAPTION), nullptr))
        return std::nullopt;
    box.SetWindowText(c.title.c_str());
    CStatic where;
    CEdit edit;
    CListBox list;
    CButton ok, cancel;
    where.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{kMargin, kMargin, kWidth - kMargin, kMargin + kLine}, &box);
    const int editTop = kMargin + kLine + 4;
    edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", c.name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                  RECT{kMargin, editTop, kWidth - kMargin, editTop + kEditHeight}, &box, kEditId);
    list.CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY,
                  RECT{kMargin, listTop, kWidth - kMargin, listTop + kListHeight}, &box, kListId);
    const int okLeft = kWidth - kMargin - 2 * kButtonWidth - 6;
    ok.Create("OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
              RECT{okLeft, buttonsTop, okLeft + kButtonWidth, buttonsTop + kButtonHeight}, &box, IDOK);
    cancel.Create("Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                  RECT{okLeft + kButtonWidth + 6, buttonsTop, okLeft + 2 * kButtonWidth + 6, buttonsTop + kButtonHeight},
                  &box, IDCANCEL);
    std::vector<Entry> entries;
    auto enter = [&](const fs::path& to) {
        folder = to;
        entries = folder_entries(c, folder);
        list.ResetContent();
        for (const Entry& e : entries) list.AddString(e.name.c_str());
        where.SetWindowText(folder.string().c_str());
    };
    enter(folder);
    box.CenterWindow(nullptr);
    box.ShowWindow(SW_SHOW);
    edit.SetFocus();

    std::optional<std::string> chosen;
    bool cancelled = false;
    // A path typed or picked: a folder is entered, a file ends the dialog when it is acceptable.
    auto take = [&](const std::string& typed) {
        if (typed.empty()) return;
        fs::path p(typed);
        if (p.is_relative()) p = folder / p;
        if (fs::is_directory(p, ec)) {
            enter(tidy(p));
            edit.SetWindowText("");
            return;
        }
        std::string path = p.lexically_normal().string();
        if (acceptable(c, path, true)) chosen = path;
    };
    auto line_chosen = [&](bool open) {
        const int i = list.GetCurSel();
        if (i < 0 || i >= static_cast<int>(entries.size())) return;
        const Entry& e = entries[static_cast<size_t>(i)];
        if (!open) {
            if (!e.folder) edit.SetWindowText(e.name.c_str());
        } else if (e.folder) {
            enter(e.name == "../" ? folder.parent_path() : folder / e.name.substr(0, e.name.size() - 1));
        } else {
            take(e.name);
        }
    };
    while (!chosen && !cancelled) {
        const bool taking = cadhost::take_screen_input(box.GetSafeHwnd(), [&](const MSG& m) {
            if (chosen || cancelled) return;
            if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
                if (CWnd::GetFocus() == &list) line_chosen(true);
                else take(edit.GetWindowText());
                return;
            }
            if (m.message == WM_KEYDOWN && m.wParam != VK_UP && m.wParam != VK_DOWN) {
                MSG key = m;
                box.IsDialogMessage(&key);  // Tab, Shift+Tab and Esc
            } else {
                DispatchMessage(&m);
            }
            if (box.picked) line_chosen(false);
            if (box.doubled) line_chosen(true);
            if (box.ok) take(edit.GetWindowText());
            cancelled = box.cancelled;
            box.picked = box.doubled = box.ok = false;
        });
        if (!taking) break;
    }
    return chosen;
}

// The chosen path, or nothing on cancel or no answer. Refused answers are reported and skipped.
std::optional<std::string> choose(const Chooser& c)
{
    if (cadhost::screen_is_open() && !cadhost::answer_waiting(cadhost::AnswerKind::File)) {
        std::optional<std::string> chosen = choose_on_screen(c);
        cadhost::print("\n[" + c.kind + "] " + c.title + " -> " + (chosen ? *chosen : "cancel") + "\n");
        return chosen;
    }
    for (;;) {
        auto a = cadhost::take_answer(cadhost::AnswerKind::File, [&](const cadhost::Answer& e) {
            return cadhost::title_matches(e.words[0], c.title);
        });
        if (!a) {
            cadhost::report_unanswered(c.kind + " [" + c.title + "]");
            return std::nullopt;
        }
        std::string path = a->words[1];
        if (lower(path) == "cancel") {
            cadhost::print("\n[" + c.kind + "] " + c.title + " -> cancel\n");
            return std::nullopt;
        }
        if (!acceptable(c, path, false)) continue;
        cadhost::print("\n[" + c.kind + "] " + c.title + " -> " + path + "\n");
        return path;
    }
}

std::string first_extension(const char* ext)
{
    std::string e = ext ? ext : "";
    size_t cut = e.find_first_of(";,");
    e = e.substr(0, cut);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
}

// "*.EXT" for each extension of a list "ext;ext"; none for "" or "*".
std::vector<std::string> extension_patterns(const char* ext)
{
    std::vector<std::string> out;
    std::string all = ext ? ext : "";
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find_first_of(";,", start);
        if (end == std::string::npos) end = all.size();
        std::string e = all.substr(start, end - start);
        if (!e.empty() && e[0] == '.') e.erase(0, 1);
        if (e == "*") return {};
        if (!e.empty()) out.push_back("*." + e);
        start = end + 1;
    }
    return out;
}

int get_file(const char* title, const char* start, const char* ext, int flags, std::string& path)
{
    Chooser c;
    c.kind = "file dialog";
    c.title = title && *title ? title : "Select File";
    c.defaultExt = (flags & GETFILED_ANYEXT) ? "" : first_extension(ext);
    bool create = flags & GETFILED_NEW;
    c.mustExist = !create;
    c.askReplace = create && !(flags & GETFILED_NOWARN);
    start_at(c, start ? start : "");
    c.patterns = extension_patterns(ext);
    auto chosen = choose(c);
    if (!chosen) return RTCAN;
    path = *chosen;
    return RTNORM;
}

// Filter patterns of the common dialog: "name\0pattern\0...\0".
std::vector<std::string> filter_patterns(const char* filter)
{
    std::vector<std::string> out;
    if (!filter) return out;
    for (int i = 0; *filter; ++i) {
        std::string item = filter;
        filter += item.size() + 1;
        if (i % 2 == 1) out.push_back(item);
    }
    return out;
}

// 1-based index of the first filter whose patterns match the file; 0 when none.
DWORD filter_index_of(const std::vector<std::string>& patterns, const std::string& path)
{
    std::string name = path.substr(name_start(path));
    for (size_t i = 0; i < patterns.size(); ++i) {
        size_t start = 0;
        const std::string& p = patterns[i];
        for (;;) {
            size_t semi = p.find(';', start);
            if (cadhost::title_matches(p.substr(start, semi - start), name)) return DWORD(i + 1);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    }
    return 0;
}

BOOL common_dialog(LPOPENFILENAMEA ofn, bool save)
{
    last_error() = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        last_error() = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        last_error() = CDERR_INITIALIZATION;
        return FALSE;
    }
    Chooser c;
    c.kind = save ? "save dialog" : "open dialog";
    c.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    c.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    c.mustExist = !save && (ofn->Flags & OFN_FILEMUSTEXIST);
    c.askReplace = save && (ofn->Flags & OFN_OVERWRITEPROMPT);
    start_at(c, std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)));
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) c.folder = ofn->lpstrInitialDir;
    const std::vector<std::string> filters = filter_patterns(ofn->lpstrFilter);
    if (!filters.empty()) {
        const std::string& shown = filters[ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters.size() ? ofn->nFilterIndex - 1 : 0];
        for (size_t start = 0; start <= shown.size();) {
            size_t semi = shown.find(';', start);
            if (semi == std::string::npos) semi = shown.size();
            const std::string p = shown.substr(start, semi - start);
            if (p == "*.*" || p == "*") {
                c.patterns.clear();
                break;
            }
            if (!p.empty()) c.patterns.push_back(p);
            start = semi + 1;
        }
    }
    auto chosen = choose(c);
    if (!chosen) return FALSE;
    const std::string& path = *chosen;
    if (path.size() + 1 > ofn->nMaxFile) {
        last_error() = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    cadhost::copy_bounded(ofn->lpstrFile, ofn->nMaxFile, path);
    size_t ns = name_start(path), es = extension_start(path);
    ofn->nFileOffset = WORD(ns);
    ofn->nFileExtension = WORD(es == std::string::npos ? 0 : es);
    if (ofn->lpstrFileTitle) cadhost::copy_bounded(ofn->lpstrFileTitle, ofn->nMaxFileTitle, path.substr(ns));
    if (DWORD i = filter_index_of(filter_patterns(ofn->lpstrFilter), path)) ofn->nFilterIndex = i;
    return TRUE;
}

std::string arg_text(const resbuf* rb)
{
    return rb && rb->restype == RTSTR && rb->resval.rstring ? rb->resval.rstring : "";
}

int arg_int(const resbuf* rb)
{
    if (!rb) return 0;
    if (rb->restype == RTSHORT) return rb->resval.rint;
    if (rb->restype == RTLONG) return rb->resval.rlong;
    if (rb->restype == RTREAL) return int(rb->resval.rreal);
    return 0;
}

}  // namespace

int acedGetFileD(const char* title, const char* defawlt, const char* ext, int flags, struct resbuf* result)
{
    if (!result) return RTERROR;
    std::string path;
    int rc = get_file(title, defawlt, ext, flags, path);
    if (rc != RTNORM) return rc;
    result->restype = RTSTR;
    result->resval.rstring = acad_strdup(path.c_str());
    return RTNORM;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return common_dialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return common_dialog(ofn, true); }
DWORD CommDlgExtendedError() { return last_error(); }

namespace cadhost {

void define_getfiled_function()
{
    define_native("c:getfiled", [](const resbuf* args, resbuf** result) {
        // (c:getfiled userFolder title default ext flags)
        const resbuf* a[5] = {};
        for (int i = 0; i < 5 && args; ++i, args = args->rbnext) a[i] = args;
        std::string path;
        std::string title = arg_text(a[1]), ext = arg_text(a[3]);
        std::string start = arg_text(a[2]).empty() ? arg_text(a[0]) : arg_text(a[2]);
        if (get_file(title.c_str(), start.c_str(), ext.c_str(), arg_int(a[4]), path) == RTNORM)
            *result = acutBuildList(RTSTR, path.c_str(), 0);
        return RTNORM;
    });
}

}  // namespace cadhost
