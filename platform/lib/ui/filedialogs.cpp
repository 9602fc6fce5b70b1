// File choosers answered from the answers file.
//
// State: `lastError` (the common-dialog error of the last GetOpenFileNameA/GetSaveFileNameA).
#include "cadhost/filedialogs.h"
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"
#include "typed_input.h"

#include <cctype>
#include <filesystem>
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
};

// Asks before an existing file is replaced; true to go on.
bool replace_allowed(const Chooser& c, const std::string& path)
{
    std::string text = path + " already exists.\nDo you want to replace it?";
    return MessageBoxA(nullptr, text.c_str(), c.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The chosen path, or nothing on cancel or no answer. Refused answers are reported and skipped.
std::optional<std::string> choose(const Chooser& c)
{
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
        if (extension_start(path) == std::string::npos && !c.defaultExt.empty() && c.defaultExt != "*")
            path += "." + c.defaultExt;
        if (c.mustExist && !file_exists(path)) {
            cadhost::print("\n[" + c.kind + "] " + c.title + ": " + path + "\nFile not found.\n");
            continue;
        }
        if (c.askReplace && file_exists(path) && !replace_allowed(c, path)) continue;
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

int get_file(const char* title, const char* ext, int flags, std::string& path)
{
    Chooser c;
    c.kind = "file dialog";
    c.title = title && *title ? title : "Select File";
    c.defaultExt = (flags & GETFILED_ANYEXT) ? "" : first_extension(ext);
    bool create = flags & GETFILED_NEW;
    c.mustExist = !create;
    c.askReplace = create && !(flags & GETFILED_NOWARN);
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

int acedGetFileD(const char* title, const char*, const char* ext, int flags, struct resbuf* result)
{
    if (!result) return RTERROR;
    std::string path;
    int rc = get_file(title, ext, flags, path);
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
        if (get_file(title.c_str(), ext.c_str(), arg_int(a[4]), path) == RTNORM)
            *result = acutBuildList(RTSTR, path.c_str(), 0);
        return RTNORM;
    });
}

}  // namespace cadhost
