// Files and paths: the path shim, path splitting, file copy, the per-drawing ini file, symbol
// drawings and the family's file chooser. The fallback choosers are in file_choosers.cpp.
#include "util/files.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "cadhost/filedialogs.h"
#include "cadhost/msgbox.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"
#include "util/qlstring.h"
#include "util/safe_rewrite.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kCopyBlockSize = 4096;

// Tests the entry itself without following a symbolic link, so a link whose target is gone still
// counts. resolve_case then keeps its name as given, and remove_file can delete it.
bool entry_exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without case; empty when none.
std::string find_entry_without_case(const std::string& folder, const std::string& name)
{
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return "";
    std::string found;
    // The caller has already ruled out an exact match. If several entries differ only in case, the
    // first one readdir returns is taken, so the choice depends on the order of the directory.
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Slashes, drive letter and UNC prefix mapped; no lookup yet.
std::string mapped_text(const char* path)
{
    std::string p(path);
    // Backslashes must go first, because the UNC test below looks only for '/'.
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':' && isalpha(static_cast<unsigned char>(p[0]))) p.erase(0, 2);
    if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
        // The whole run of leading slashes shrinks to one: "//server/share" becomes
        // "/server/share", and a path of slashes alone becomes "/".
        size_t i = p.find_first_not_of('/');
        p = "/" + (i == std::string::npos ? std::string() : p.substr(i));
    }
    return p;
}

// Matches every existing component of p regardless of case.
std::string resolve_case(const std::string& p)
{
    std::string out;
    size_t i = 0;
    if (!p.empty() && p[0] == '/') {
        out = "/";
        i = p.find_first_not_of('/');
        if (i == std::string::npos) return out;
    }
    // Turns false at the first component without a match, which saves searching below a folder
    // that does not exist. With only "/JOBS" on disk, "/jobs/new/a.crd" becomes "/JOBS/new/a.crd".
    bool resolving = true;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        if (!comp.empty()) {
            std::string candidate = out + comp;
            // The exact name is tried before the directory is read, so an entry spelled as given
            // wins over one that differs in case, and the usual path costs one lstat per
            // component.
            if (resolving && comp != "." && comp != ".." && !entry_exists(candidate)) {
                std::string folder = out.empty() ? "." : out;
                std::string entry = find_entry_without_case(folder, comp);
                if (entry.empty())
                    resolving = false;
                else
                    candidate = out + entry;
            }
            out = candidate;
        }
        // The separator is added even after an empty component, so doubled slashes inside the path
        // and a trailing slash survive.
        if (j < p.size()) out += '/';
        i = j + 1;
    }
    return out;
}

std::string lisp_string(const char* symbol)
{
    qlString value;
    get_lisp_qlstring(&value, symbol);
    return value.buffer;
}

std::string sysvar_text(const char* name)
{
    qlString value;
    get_sysvar_qlstring(&value, name);
    return value.buffer;
}

int sysvar_integer(const char* name)
{
    int value = 0;
    get_sysvar_int(&value, name);
    return value;
}

std::string upper_text(std::string s)
{
    // Bytes of 128 and above are left alone and the length never changes. improve_default depends
    // on that when it uses the length of an upper-cased folder as an offset into the original
    // text.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads one line without its line end ("\n" or "\r\n"); false at the end of the file.
bool read_text_line(FILE* f, std::string* line)
{
    line->clear();
    int c;
    // Tells an empty line from the end of the file: a lone "\n" gives true with an empty line, and
    // a last line without a line end is still returned before the next call gives false.
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The user folder: the module-wide usrdir of the current request, else the AutoLISP variable
// "usrdir$" outside a request.
std::string user_folder() { return usrdir[0] ? std::string(usrdir) : lisp_string("usrdir$"); }

// True when a symbol drawing exists at path (which ends in ".DWG"): the drawing itself, or the DXF
// file that stands for it on this system.
bool symbol_drawing_exists(const std::string& path)
{
    if (file_exists(path.c_str())) return true;
    std::string dxf = path.substr(0, path.size() - 4) + ".DXF";
    return file_exists(dxf.c_str()) != 0;
}

}  // namespace

// ---- The path shim -------------------------------------------------------------------------

std::string native_path(const char* path)
{
    if (!path || !*path) return "";
    return resolve_case(mapped_text(path));
}

FILE* open_file(const char* path, const char* mode)
{
    if (!path || !*path) return nullptr;
    return fopen(native_path(path).c_str(), mode);
}

// Follows symbolic links, unlike entry_exists: a link whose target is gone counts as absent here.
int file_exists(const char* path)
{
    if (!path || !*path) return 0;
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0 ? 1 : 0;
}

int folder_exists(const char* path)
{
    if (!path || !*path) return 0;
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// A folder also gives -1, while an empty file gives 0, so callers must test for a negative number
// and not for zero.
long long file_size(const char* path)
{
    if (!path || !*path) return -1;
    struct stat st;
    if (stat(native_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int remove_file(const char* path)
{
    if (!path || !*path) return 0;
    std::string p = native_path(path);
    // A missing entry counts as success, since the caller wants the name to be free. A link is
    // removed itself, not its target.
    if (!entry_exists(p)) return 1;
    return unlink(p.c_str()) == 0 ? 1 : 0;
}

int rename_file(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to) return 0;
    return rename(native_path(from).c_str(), native_path(to).c_str()) == 0 ? 1 : 0;
}

// The suffix is added after the extension, not put in its place, so "A.CRD" and "A.DTA" get
// different temporary names. The file also lies in the same folder, which matters because rename
// cannot cross file systems.
std::string temp_path_beside(const char* path) { return std::string(path ? path : "") + ".tmp"; }

// ---- Path fields -------------------------------------------------------------------------------

int copy_path_field(char* out, size_t outSize, const char* path, const char* what)
{
    if (!path) path = "";
    size_t length = strlen(path);
    // The terminator needs a byte too: a field of 260 bytes takes 259 characters and refuses 260.
    // The test for a size of 0 keeps the copy below from writing into a field without room.
    if (outSize == 0 || length >= outSize) {
        acutPrintf("\nError: %s is too long (%zu characters, at most %zu): %s\n", what ? what : "Path", length,
                   outSize ? outSize - 1 : 0, path);
        return 0;
    }
    memcpy(out, path, length + 1);
    return 1;
}

// ---- Path splitting ----------------------------------------------------------------------------

void get_file_ext(const char* path, char* out, size_t outSize)
{
    const char* dot = path ? strrchr(path, '.') : nullptr;
    bounded_copy(out, outSize, dot ? dot + 1 : "");
}

static const char* last_separator(const char* path)
{
    const char* a = strrchr(path, '\\');
    const char* b = strrchr(path, '/');
    // The later separator wins, so a mixed path such as "C:\JOBS/SITE.CRD" splits at the '/'. The
    // result is null when the path has neither kind.
    return a > b ? a : b;
}

void get_file_name(const char* path, char* out, size_t outSize)
{
    if (!path) path = "";
    const char* sep = last_separator(path);
    bounded_copy(out, outSize, sep ? sep + 1 : path);
}

void get_file_folder(const char* path, char* out, size_t outSize)
{
    if (!path) path = "";
    const char* sep = last_separator(path);
    // The + 1 keeps the separator, so the folder and the result of get_file_name join back to the
    // original path when neither was cut: "C:\JOBS\" and "SITE.CRD".
    std::string folder = sep ? std::string(path, static_cast<size_t>(sep - path) + 1) : std::string();
    bounded_copy(out, outSize, folder.c_str());
}

void slash_to_backslash(char* s)
{
    if (!s) return;
    for (; *s; ++s)
        if (*s == '/') *s = '\\';
}

// ---- Copying ---------------------------------------------------------------------------------

static void set_file_times(const struct stat& st, const char* dst)
{
    // The order is fixed by utimensat: access time first, then write time. Its result is ignored,
    // so a copy whose times cannot be set still counts as a copy.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, native_path(dst).c_str(), times, 0);
}

void copy_file_times(const char* src, const char* dst)
{
    struct stat st;
    if (stat(native_path(src).c_str(), &st) != 0) return;
    set_file_times(st, dst);
}

int copy_file(const char* src, const char* dst)
{
    if (!src || !dst || strcasecmp(src, dst) == 0) return 0;
    // The first test compares the texts, this one the mapped paths. It catches two spellings of
    // one file, such as "C:\JOBS\A.CRD" and "/JOBS/A.CRD", before the file would be rewritten from
    // itself.
    if (native_path(src) == native_path(dst)) return 0;
    struct stat before;  // the times src had before this copy read it
    if (stat(native_path(src).c_str(), &before) != 0) return 0;
    FILE* in = open_file(src, "rb");
    if (!in) return 0;
    // dst is replaced only by a whole copy: a failed read or write leaves it as it was.
    SafeRewrite out(dst);
    char block[kCopyBlockSize];
    bool complete = out.Ok();
    size_t n;
    while (complete && (n = fread(block, 1, sizeof block, in)) > 0) complete = out.Write(block, n);
    // fread returns 0 both at the end of the file and on an error. Without this test a read that
    // broke off halfway would be committed as a whole copy.
    if (ferror(in)) complete = false;
    fclose(in);
    if (!complete || !out.Commit()) return 0;
    // The times are set last because writing dst changes them. They come from the state taken
    // before src was opened, since reading src may move its access time; this is why
    // copy_file_times is not used here.
    set_file_times(before, dst);
    return 1;
}

// ---- Per-drawing ini file --------------------------------------------------------------------

std::string dwg_ini_path()
{
    if (sysvar_integer("DWGTITLED") == 0) return "";
    std::string name = sysvar_text("DWGPREFIX") + sysvar_text("DWGNAME");
    size_t sep = name.find_last_of("\\/");
    size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    size_t dot = name.rfind('.');
    // A dot counts as the start of an extension only inside the file name and not as its first
    // character. "C:\JOBS\SITE.dwg" gives "C:\JOBS\SITE.ini", but in "C:\JOBS.OLD\SITE" the dot
    // belongs to the folder and ".ini" is appended.
    if (dot != std::string::npos && dot > nameStart)
        name = name.substr(0, dot + 1) + "ini";
    else
        name += ".ini";
    return name;
}

void dwg_ini_folder(const char* extension, char* out, size_t outSize)
{
    // Emptied before anything can fail, so each early return below leaves a valid empty answer.
    bounded_copy(out, outSize, "");
    std::string ini = dwg_ini_path();
    if (ini.empty() || !extension) return;
    std::string key = upper_text(std::string(".") + extension);
    FILE* f = open_file(ini.c_str(), "rb");
    if (!f) return;
    std::string line;
    while (read_text_line(f, &line)) {
        line = upper_text(line);
        size_t eq = line.find('=');
        // For the extension "crd" the key is ".CRD", and the line "PROJECT=C:\JOBS\SITE.CRD"
        // yields "C:\JOBS\". The first matching line ends the search; as dwg_ini_record puts new
        // entries on top, that is the latest one recorded.
        if (eq == std::string::npos || !ends_with(line, key)) continue;
        std::string folder = line.substr(eq + 1);
        for (char& c : folder)
            if (c == '/') c = '\\';
        size_t sep = folder.rfind('\\');
        folder = sep == std::string::npos ? std::string() : folder.substr(0, sep + 1);
        bounded_copy(out, outSize, folder.c_str());
        break;
    }
    fclose(f);
}

// Overwrites the caller's buffer with the "PROJECT=" line even when nothing is recorded, so a
// caller that still needs the path must pass a copy, as choose_file does.
int dwg_ini_record(char* path)
{
    char trimmed[kPathSize];
    bounded_copy(trimmed, path);
    trim_string(trimmed, 0, nullptr, nullptr);
    std::string entry = std::string("PROJECT=") + trimmed;
    bounded_copy(path, kPathSize, entry.c_str());
    entry = path;  // as stored, cut to the buffer

    std::string ini = dwg_ini_path();
    if (ini.empty()) return 0;
    SafeRewrite out(ini.c_str());
    // The new entry goes first and the old lines follow without their equal, so a repeated choice
    // moves to the top: with lines A and B, recording B gives B, A. A missing ini file simply
    // leaves the new entry alone.
    bool ok = out.Write(entry + "\r\n");
    if (FILE* in = open_file(ini.c_str(), "rb")) {
        std::string line;
        while (ok && read_text_line(in, &line)) {
            char buf[kPathSize * 4];
            bounded_copy(buf, line.c_str());
            trim_string(buf, 0, nullptr, nullptr);
            // A failed write turns ok false, which ends the loop and skips Commit, so the old ini
            // file stays in use.
            if (strcasecmp(buf, entry.c_str()) != 0) ok = out.Write(std::string(buf) + "\r\n");
        }
        fclose(in);
    }
    return ok && out.Commit() ? 1 : 0;
}

void open_help()
{
    std::string usr = user_folder();
    // acedInvoke takes the function name from the head of the list and passes the rest as
    // arguments. Both the argument list and the result list belong to this function and are
    // released here.
    resbuf* args = acutBuildList(RTSTR, "vx:openhelp", RTSTR, usr.c_str(), 0);
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    acutRelRb(result);
    acutRelRb(args);
}

// ---- Symbol drawings -------------------------------------------------------------------------

void symbol_dwg_path(char* out, const char* name, int quiet, const char* folder)
{
    if (!name) name = "";
    // A name with a '\' ignores folder. Otherwise the two are joined without adding a separator,
    // so folder must end in one: "C:\PS\" and "tree" give "C:\PS\TREE.DWG", and out becomes
    // "C:\PS\TREE".
    std::string p = strchr(name, '\\') ? std::string(name) : std::string(folder ? folder : "") + name;
    // Upper case comes before the search for ".DWG", so a name ending in ".dwg" does not get a
    // second extension. The file test is not affected, because the path shim ignores case.
    p = upper_text(p);
    if (p.find(".DWG") == std::string::npos) p += ".DWG";
    if (symbol_drawing_exists(p)) {
        p.erase(p.find(".DWG"));
        bounded_copy(out, kPathSize, p.c_str());
        return;
    }
    if (!quiet) acutPrintf("\nWarning: Symbol '%s' does not exist.\n", p.c_str());
    bounded_copy(out, kPathSize, "");
}

void find_symbol_dwg(char* out, const char* name, int quiet)
{
    if (!name) name = "";
    std::string folder = lisp_string("psname");
    bounded_copy(psname, folder.c_str());  // the module-wide folder of the point blocks, refreshed
    // symbol_dwg_path either fills out or empties it, so out[0] tells after each try whether the
    // search is over. With quiet 0 each miss prints its own warning.
    symbol_dwg_path(out, name, quiet, psname);
    if (out[0]) return;

    if (!strchr(name, '\\')) {
        // The leading '\' ties the key to the start of a file name: "\TREE.DWG" is not found in
        // "\OAKTREE.DWG". Names that already hold a path skip the list.
        std::string key = "\\" + upper_text(name);
        if (key.find(".DWG") == std::string::npos) key += ".DWG";
        std::string list = lisp_string("usrdir$") + "symbols.dta";
        if (FILE* f = open_file(list.c_str(), "rb")) {
            std::string line;
            while (read_text_line(f, &line)) {
                line = upper_text(line);
                size_t bar = line.find('|');
                if (bar == std::string::npos || line.find(key) == std::string::npos) continue;
                // The text before the first '|' is the answer, in upper case and without a test
                // that the drawing exists.
                bounded_copy(out, kPathSize, line.substr(0, bar).c_str());
                break;
            }
            fclose(f);
            if (out[0]) return;
        }
    }

    std::string prefixes = sysvar_text("ACADPREFIX");
    size_t start = 0;
    // Walks the ';'-separated folders. The comparison includes the end of the text so that the
    // last folder, which has no ';' after it, goes through the same steps; empty pieces are
    // skipped.
    while (start <= prefixes.size()) {
        size_t end = prefixes.find(';', start);
        if (end == std::string::npos) end = prefixes.size();
        std::string folder = prefixes.substr(start, end - start);
        if (!folder.empty()) {
            // symbol_dwg_path joins folder and name as they are, so a missing '\' must be added
            // here.
            if (folder.back() != '\\') folder += '\\';
            symbol_dwg_path(out, name, quiet, folder.c_str());
            if (out[0]) return;
        }
        start = end + 1;
    }
}

// ---- The family's file chooser ---------------------------------------------------------------

int invoke_getfiled(const char* title, const char* defawlt, const char* extensions, short flags, char* out)
{
    std::string usr = user_folder();
    resbuf* args = acutBuildList(RTSTR, "c:getfiled", RTSTR, usr.c_str(), RTSTR, title ? title : "", RTSTR,
                                 defawlt ? defawlt : "", RTSTR, extensions ? extensions : "", RTSHORT,
                                 static_cast<int>(flags), 0);
    resbuf* result = nullptr;
    int status = acedInvoke(args, &result);
    acutRelRb(args);
    // RTERROR means that "c:getfiled" could not be called, so the fallback runs. Other outcomes
    // are judged by the answer below, and a cancel does not open a second chooser.
    if (status == RTERROR) {
        acutRelRb(result);
        // choose_file trims its default in place, so it gets a copy instead of the caller's
        // constant text.
        char start[kPathSize];
        bounded_copy(start, defawlt);
        char chosen[kPathSize] = "";
        resbuf rb;
        memset(&rb, 0, sizeof rb);
        rb.restype = RTSTR;
        // Pointing the result at a local buffer makes store_chosen_path write there instead of
        // allocating, so nothing has to be released afterwards.
        rb.resval.rstring = chosen;
        status = choose_file(title, start, extensions, flags, &rb);
        if (status == RTNORM) bounded_copy(out, kPathSize, chosen);
        return status;
    }
    const resbuf* value = result;
    // The answer may come wrapped in a list; the opening marker is skipped to reach its first
    // value.
    if (value && value->restype == RTLB) value = value->rbnext;
    // Cancel is assumed until a non-empty string has been copied whole, so nil, a number, "" and a
    // path too long for out all end as RTCAN.
    status = RTCAN;
    if (value && value->restype == RTSTR && value->resval.rstring && value->resval.rstring[0] &&
        copy_path_field(out, kPathSize, value->resval.rstring, "Chosen file name"))
        status = RTNORM;
    acutRelRb(result);
    return status;
}

int my_getfiled(const char* title, const char* defawlt, const char* extensions, int flags, resbuf* result)
{
    char path[kPathSize] = "";
    int status = invoke_getfiled(title, defawlt, extensions, static_cast<short>(flags), path);
    if (status != RTNORM || !result) return status;
    if (!result->resval.rstring) result->resval.rstring = static_cast<char*>(acad_malloc(kPathSize));
    bounded_copy(result->resval.rstring, kPathSize, path);
    double newFile = 0.0;
    // Read after the chooser has returned, so a value that "c:getfiled" sets during the call
    // counts.
    result->restype = get_lisp_real(&newFile, "molt_new_file") && newFile != 0.0 ? 1000 : RTSTR;
    return status;
}

// ---- Fallback choosers ---------------------------------------------------------------------------

namespace {

constexpr int kDialogFileSize = 255;  // the dialog's file buffer: 254 characters and a terminator
// The 128 extra bytes leave room for the fixed words around a path of full length.
constexpr int kMessageSize = kPathSize + 128;

// Writes path into the caller's buffer at result's string value (allocated when null).
void store_chosen_path(resbuf* result, const char* path)
{
    // A null result is accepted and ignored. If the allocation fails, the type is left as it was,
    // so no string is announced that does not exist.
    if (!result) return;
    if (!result->resval.rstring) result->resval.rstring = static_cast<char*>(acad_malloc(kPathSize));
    if (!result->resval.rstring) return;
    bounded_copy(result->resval.rstring, kPathSize, path);
    result->restype = RTSTR;
}

std::vector<std::string> split_extensions(const char* extensions, const char* separators)
{
    std::vector<std::string> list;
    std::string all(extensions ? extensions : "");
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find_first_of(separators, start);
        if (end == std::string::npos) end = all.size();
        // Empty pieces are dropped: "crd;;dta" split at ";" gives "crd" and "dta". Each character
        // of separators splits on its own.
        if (end > start) list.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// A better start than an empty default, a bare folder or one inside the temporary folder: the
// folder the per-drawing ini file records for the first of the extensions that has one.
void improve_default(char* defawlt, const char* extensions)
{
    char tmp[kPathSize];
    get_lisp_str(tmp, sizeof tmp, "tmpdir$");
    std::string upperTmp = upper_text(tmp);
    std::string upperDefault = upper_text(defawlt);
    size_t len = strlen(defawlt);
    bool insideTmp = !upperTmp.empty() && upperDefault.compare(0, upperTmp.size(), upperTmp) == 0;
    // The test for length 0 must stay first, since the following ones read the character at len -
    // 1.
    bool needsStart = len == 0 || defawlt[len - 1] == '\\' || defawlt[len - 1] == '/' || insideTmp ||
                      folder_exists(defawlt);
    if (!needsStart) return;
    for (const std::string& ext : split_extensions(extensions, ";")) {
        char folder[kPathSize];
        dwg_ini_folder(ext.c_str(), folder, sizeof folder);
        if (!folder[0]) continue;
        std::string start = folder;
        // Keeps what followed the temporary folder: with "C:\TMP\" as that folder,
        // "C:\TMP\SITE.CRD" and a recorded "C:\JOBS\" give "C:\JOBS\SITE.CRD". In the other cases
        // the recorded folder replaces the default whole.
        if (insideTmp) start += std::string(defawlt + upperTmp.size());
        bounded_copy(defawlt, kPathSize, start.c_str());
        return;
    }
}

bool dialog_answered(int status) { return status == RTNORM; }

}  // namespace

int win32_file_dialog(const char* title, const char* defawlt, const char* extensions, int flags, resbuf* result,
                      HWND owner)
{
    std::vector<std::string> exts = split_extensions(extensions, ",;");
    std::string filter;
    // The dialog wants pairs of label and pattern, each ended by a null, with one more null after
    // the last pair. For "crd;dta", flags 0 gives one pair with "*.crd;*.dta" twice; other flags
    // give a "*.crd" pair and a "*.dta" pair.
    if (flags == 0) {
        std::string patterns;
        for (const std::string& e : exts) patterns += (patterns.empty() ? "" : ";") + ("*." + e);
        filter = patterns + "|" + patterns + "||";
    } else {
        for (const std::string& e : exts) filter += "*." + e + "|*." + e + "|";
        filter += "|";
    }
    // The '|' marks become nulls only after the text is joined, as a null inside a literal would
    // end it early. filter must live until the dialog closes, because ofn holds just a pointer to
    // it.
    for (char& c : filter)
        if (c == '|') c = 0;
    std::string defaultExt = exts.empty() ? std::string() : exts.back();

    char file[kDialogFileSize];
    get_file_name(defawlt, file, sizeof file);
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = defawlt;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    // OFN_ENABLEHOOK requires a hook function; answering 0 leaves each message to the dialog's own
    // handling.
    ofn.lpfnHook = [](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR { return 0; };
    BOOL ok;
    if (flags == 0) {
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
        // The tests run from 0 to bit 32 to the rest: flags 33 opens without requiring the file to
        // exist, while flags 1 shows the save dialog with its overwrite prompt.
        ok = GetOpenFileNameA(&ofn);
    } else if (flags & 32) {
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
        ok = GetOpenFileNameA(&ofn);
    } else {
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
        ok = GetSaveFileNameA(&ofn);
    }
    if (ok) {
        store_chosen_path(result, file);
        return RTNORM;
    }
    // A cancelled dialog reports 0 here, so the message appears only for a real failure. Both
    // cases return RTCAN.
    DWORD error = CommDlgExtendedError();
    if (error != 0) {
        char text[kMessageSize];
        snprintf(text, sizeof text, "File selection open error: code = %d", static_cast<int>(error));
        message_box(text);
    }
    return RTCAN;
}

int choose_file(const char* title, char* defawlt, const char* extensions, int flags, resbuf* result)
{
    if (defawlt) trim_string(defawlt, 0, nullptr, nullptr);  // in place: the text only shrinks
    char start[kPathSize];
    bounded_copy(start, defawlt);
    improve_default(start, extensions);

    std::string ext(extensions ? extensions : "");
    char chosen[kPathSize] = "";
    // Several plain extensions with flags 0 go to the Windows dialog. A single extension, a '*' or
    // any flag goes to the host's own dialog.
    if (ext.find(';') != std::string::npos && ext.find('*') == std::string::npos && flags == 0) {
        resbuf rb;
        memset(&rb, 0, sizeof rb);
        rb.restype = RTSTR;
        rb.resval.rstring = chosen;
        int status = win32_file_dialog(title, start, extensions, flags, &rb, nullptr);
        if (!dialog_answered(status)) return status;
    } else {
        bool askBeforeReplacing = (flags & 1) && !(flags & 32);
        // Bit 32 together with bit 1 stops acedGetFileD from asking about an existing file, so the
        // question below is the only one. Flags 1 go out as 33; a caller that passes 33 itself is
        // not asked at all.
        int dialogFlags = askBeforeReplacing ? flags | 32 : flags;
        for (;;) {
            resbuf rb;
            memset(&rb, 0, sizeof rb);
            rb.restype = RTSTR;
            int status = acedGetFileD(title, start, extensions, dialogFlags, &rb);
            if (status != RTNORM) {
                // The host allocates the string in rb, so it is released on each way out of the
                // round, here and after the copy below.
                if (rb.restype == RTSTR) acad_free(rb.resval.rstring);
                return status;
            }
            const int fits = copy_path_field(chosen, rb.resval.rstring, "Chosen file name");  // never cut
            acad_free(rb.resval.rstring);
            if (!fits) return RTCAN;
            if (!askBeforeReplacing || !file_exists(chosen)) break;
            char text[kMessageSize];
            snprintf(text, sizeof text, "%s already exists.\nDo you want to replace it?", chosen);
            char caption[kCompanyNameSize + 16];
            snprintf(caption, sizeof caption, "%s Message", gszCompanyName);
            if (MessageBoxA(nullptr, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) break;
            // After a refusal the dialog opens again at the name just refused, so the user can
            // change it instead of starting over.
            bounded_copy(start, chosen);
        }
    }
    store_chosen_path(result, chosen);
    long doIni = 1;
    // The choice is recorded unless "do_ini" can be read and is 0; an unset variable leaves
    // recording on.
    if (!(get_lisp_int(&doIni, "do_ini") && doIni == 0)) {
        char line[kPathSize];
        bounded_copy(line, chosen);
        // The result is ignored on purpose of the flow: the choice stands with RTNORM even when an
        // unsaved drawing has no ini file.
        dwg_ini_record(line);
    }
    return RTNORM;
}
