// AutoLISP variables and system variables by type, object snap, companion module names and
// result-buffer chains.
//
// State:
//   remembered_osmode  OSMODE before osnap_off cleared it; -1 when nothing is remembered.
#include "util/lisp_vars.h"

#include "util/cstring_helpers.h"
#include "util/qlstring.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "cadhost/version.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

// 0 cannot serve as the empty mark, because it is a real OSMODE value (no snaps on).
int remembered_osmode = -1;

// Capacity of a companion module's file name.
constexpr size_t kModuleNameSize = 260;

// The value of an AutoLISP variable (owned; null when unset or nil), with the "lspdir$"
// fallback to "cc_lspdir$".
resbuf* symbol_value(const char* symbol)
{
    // Folds a failed read, an unset symbol and nil into null, so callers test only the pointer;
    // the buffer of a nil value is released here.
    auto read = [](const char* name) -> resbuf* {
        resbuf* v = nullptr;
        if (!name || acedGetSym(name, &v) != RTNORM || (v && v->restype == RTNIL)) {
            acutRelRb(v);
            return nullptr;
        }
        return v;
    };
    resbuf* v = read(symbol);
    if (!v && symbol && std::strcmp(symbol, "lspdir$") == 0) v = read("cc_lspdir$");
    return v;
}

// The text form of a symbol's value; false for a type without one.
bool value_as_text(const resbuf* v, qlString& out)
{
    if (!v) return false;
    // Numbers take the C formats, so a real 1.5 becomes "1.500000". Lists, points and other types
    // have no text form and count as a failure.
    switch (v->restype) {
    case RTSTR: out = v->resval.rstring; return true;
    case RTSHORT: out.Format("%d", v->resval.rint); return true;
    case RTREAL: out.Format("%f", v->resval.rreal); return true;
    case RTLONG: out.Format("%ld", static_cast<long>(v->resval.rlong)); return true;
    default: return false;
    }
}

// Reads a system variable into a fresh result buffer (released by the caller); null on failure.
resbuf* sysvar_value(const char* name)
{
    // The buffer starts without a type; acedGetVar fills in type and value, which is why each
    // caller checks restype before it reads resval.
    resbuf* rb = acutNewRb(RTNONE);
    if (!rb) return nullptr;
    if (!name || acedGetVar(name, rb) != RTNORM) {
        acutRelRb(rb);
        return nullptr;
    }
    return rb;
}

// Takes over value and releases it on success and on failure alike, so callers can pass a freshly
// built list straight in. A null value, from a failed build, gives 0.
int set_sysvar(const char* name, resbuf* value)
{
    int ok = value && name && acedSetVar(name, value) == RTNORM;
    acutRelRb(value);
    return ok ? 1 : 0;
}

void invoke_pointsnap(int on)
{
    // The list is a function call in host form: the function's name first, then its argument. Both
    // the call and the answer belong to this function and are released here.
    resbuf* call = acutBuildList(RTSTR, "vx:set_pointsnap", RTSHORT, on, 0);
    resbuf* answer = nullptr;
    acedInvoke(call, &answer);
    acutRelRb(answer);
    acutRelRb(call);
}

bool ends_with_nocase(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    // The size test comes first because s.size() - n is unsigned and would wrap for a text shorter
    // than the tail.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

std::string file_name_part(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    const char* fwd = std::strrchr(path, '/');
    // The later of the two separators wins, so "C:\apps/geom.arx" gives "geom.arx"; a name without
    // a separator comes back whole.
    if (fwd > slash) slash = fwd;
    return slash ? slash + 1 : path;
}

// Group 1000 is the string type of extended data, so long texts stored there can be joined as well
// as plain string buffers.
bool is_string_piece(const resbuf* rb) { return rb && (rb->restype == RTSTR || rb->restype == 1000); }

}  // namespace

int get_lisp_str(char* out, size_t outSize, const char* symbol)
{
    if (!out || outSize == 0) return 0;
    out[0] = '\0';
    qlString text;
    resbuf* v = symbol_value(symbol);
    bool ok = value_as_text(v, text);
    acutRelRb(v);
    // The full text is built in the qlString first; only this copy cuts it to the caller's size.
    // The result is still 1 when the text was cut.
    if (ok) bounded_copy(out, outSize, text.buffer);
    return ok ? 1 : 0;
}

int get_lisp_qlstring(qlString* out, const char* symbol)
{
    if (!out) return 0;
    *out = "";
    resbuf* v = symbol_value(symbol);
    bool ok = value_as_text(v, *out);
    acutRelRb(v);
    return ok ? 1 : 0;
}

int get_lisp_int(long* out, const char* symbol)
{
    if (!out) return 0;
    *out = 0;
    resbuf* v = symbol_value(symbol);
    int ok = 0;
    // A real is not rounded to an integer: it leaves 0 in out and returns 0. get_lisp_real is
    // wider and accepts both integer types.
    if (v && v->restype == RTSHORT) *out = v->resval.rint, ok = 1;
    else if (v && v->restype == RTLONG) *out = v->resval.rlong, ok = 1;
    acutRelRb(v);
    return ok;
}

int get_lisp_real(double* out, const char* symbol)
{
    if (!out) return 0;
    *out = 0.0;
    resbuf* v = symbol_value(symbol);
    int ok = 1;
    if (v && v->restype == RTREAL) *out = v->resval.rreal;
    else if (v && v->restype == RTSHORT) *out = v->resval.rint;
    else if (v && v->restype == RTLONG) *out = v->resval.rlong;
    else ok = 0;
    acutRelRb(v);
    return ok;
}

void set_lisp_str(const char* symbol, const char* text)
{
    resbuf* value = acutBuildList(RTSTR, text ? text : "", 0);
    if (!value || acedPutSym(symbol, value) != RTNORM) acutPrintf("Unable to set AutoLisp variable\n");
    acutRelRb(value);
}

int get_sysvar_str(char* out, size_t outSize, const char* name)
{
    if (!out || outSize == 0) return 0;
    resbuf* rb = sysvar_value(name);
    int ok = rb && rb->restype == RTSTR;
    if (ok) bounded_copy(out, outSize, rb->resval.rstring);
    acutRelRb(rb);
    return ok;
}

int get_sysvar_qlstring(qlString* out, const char* name)
{
    if (!out) return 0;
    resbuf* rb = sysvar_value(name);
    int ok = rb && rb->restype == RTSTR;
    if (ok) *out = rb->resval.rstring;
    acutRelRb(rb);
    return ok;
}

int set_sysvar_str(const char* name, const char* text) { return set_sysvar(name, acutBuildList(RTSTR, text ? text : "", 0)); }

int get_sysvar_real(double* out, const char* name)
{
    resbuf* rb = sysvar_value(name);
    int ok = rb && rb->restype == RTREAL;
    // A null out is allowed and turns the call into a test that the variable exists with this
    // type; the integer and point getters do the same.
    if (ok && out) *out = rb->resval.rreal;
    acutRelRb(rb);
    return ok;
}

int get_sysvar_int(int* out, const char* name)
{
    resbuf* rb = sysvar_value(name);
    int ok = rb && (rb->restype == RTSHORT || rb->restype == RTLONG);
    if (ok && out) *out = rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
    acutRelRb(rb);
    return ok;
}

int set_sysvar_short(const char* name, short value) { return set_sysvar(name, acutBuildList(RTSHORT, static_cast<int>(value), 0)); }

int get_sysvar_point(double out[3], const char* name)
{
    resbuf* rb = sysvar_value(name);
    int ok = rb && (rb->restype == RTPOINT || rb->restype == RT3DPOINT);
    if (ok && out)
        for (int i = 0; i < 3; ++i) out[i] = rb->resval.rpoint[i];
    acutRelRb(rb);
    return ok;
}

int get_windows_major_version()
{
    OSVERSIONINFOA info{};
    // GetVersionExA needs the structure size set beforehand and fails without it.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return 0;
    return static_cast<int>(info.dwMajorVersion);
}

void osnap_off()
{
    // Only the first of several calls remembers the mode. With OSMODE 37 it stores 37 and sets 0;
    // a second call would read that 0 and lose the user's setting. One osnap_restore therefore
    // undoes any number of calls.
    if (remembered_osmode == -1) {
        int mode = 0;
        if (get_sysvar_int(&mode, "osmode")) remembered_osmode = mode;
    }
    // Nothing is written when the mode was already 0 or could not be read (-1).
    if (remembered_osmode > 0) set_sysvar_short("osmode", 0);
    invoke_pointsnap(0);
}

void osnap_restore()
{
    if (remembered_osmode > 0) set_sysvar_short("osmode", static_cast<short>(remembered_osmode));
    // Forgetting the mode lets the next osnap_off read OSMODE afresh, including changes the user
    // made in between.
    remembered_osmode = -1;
    invoke_pointsnap(1);
}

void arx_version_suffix(char* name, size_t size)
{
    if (!name || size == 0) return;
    char release[16];
    // The match is on the exact text. An integer 16 is read as "16" and matches, but a real 16.0
    // is read as "16.000000" and leaves the name unchanged.
    if (!get_lisp_str(release, sizeof release, "moltver")) return;
    // A copy of the stem is needed because the result is written back over name.
    std::string stem = name;
    const char* suffix = nullptr;
    if (std::strcmp(release, "15") == 0) suffix = "15.arx";
    else if (std::strcmp(release, "16") == 0)
        suffix = ends_with_nocase(stem, "crdutil") || ends_with_nocase(stem, "poly3d") ? "160.arx" : "16.arx";
    else if (std::strcmp(release, "17") == 0) suffix = "17.arx";
    if (!suffix) return;
    bounded_copy(name, size, (stem + suffix).c_str());
}

int arx_is_loaded(const char* name)
{
    if (!name || !*name) return 0;
    char file[kModuleNameSize];
    bounded_copy(file, name);
    // A name with a dot is taken as complete. Otherwise the release suffix is added: "geom" is
    // looked up as "geom17.arx" when "moltver" is "17". Only file names are compared, so a name
    // passed with a folder finds nothing.
    if (!std::strchr(file, '.')) arx_version_suffix(file, sizeof file);
    resbuf* loaded = acedArxLoaded();
    int found = 0;
    for (resbuf* rb = loaded; rb && !found; rb = rb->rbnext)
        if (rb->restype == RTSTR && rb->resval.rstring)
            found = strcasecmp(file_name_part(rb->resval.rstring).c_str(), file) == 0;
    // Released from the saved head, since the loop variable may have stopped in the middle of the
    // chain.
    acutRelRb(loaded);
    return found;
}

struct resbuf* copy_resbuf_chain(const struct resbuf* src)
{
    // Every text and binary chunk is duplicated, so the copy and the source are released apart.
    return cadhost::copy_chain(src);
}

struct resbuf* rb_append_long_string(const char* text, struct resbuf* chain)
{
    if (!text) text = "";
    resbuf* head = nullptr;
    // tail holds the address of the link to fill next, first head and then the rbnext of the
    // latest piece, so the first piece needs no special case.
    resbuf** tail = &head;
    size_t left = std::strlen(text);
    char piece[kLongTextPiece + 2];
    for (;;) {
        resbuf* rb = nullptr;
        // 1100 characters give pieces of 502, 502 and 96. A rest of 503 still goes out whole, as
        // it is no longer than a marked piece.
        if (left < kLongTextPiece + 2) {
            rb = acutBuildList(RTSTR, text, 0);
        } else {
            std::memcpy(piece, text, kLongTextPiece);
            piece[kLongTextPiece] = kLongTextMark;
            piece[kLongTextPiece + 1] = '\0';
            rb = acutBuildList(RTSTR, piece, 0);
        }
        if (!rb) break;
        *tail = rb;
        tail = &rb->rbnext;
        if (left < kLongTextPiece + 2) break;
        text += kLongTextPiece;
        left -= kLongTextPiece;
    }
    if (!chain) return head;
    // The new pieces are linked in, not copied, so they are released together with chain. With a
    // null chain the pieces themselves are the result, so the caller must keep the returned
    // pointer.
    cadhost::chain_last(chain)->rbnext = head;
    return chain;
}

struct resbuf* rb_read_long_string(const struct resbuf* rb, qlString* out)
{
    // out may be null when the caller only wants to step over the text to the buffer behind it.
    if (out) *out = "";
    if (!is_string_piece(rb)) return nullptr;
    std::string text;
    for (;;) {
        const char* s = rb->resval.rstring ? rb->resval.rstring : "";
        size_t len = std::strlen(s);
        // The length test keeps index 502 inside the text. A piece of 503 characters without the
        // mark there is a last piece and is taken whole below.
        if (len > kLongTextPiece && s[kLongTextPiece] == kLongTextMark) {
            text.append(s, kLongTextPiece);
            rb = rb->rbnext;
            if (!is_string_piece(rb)) {
                // The part joined so far is still handed out. Null alone does not show a broken
                // text, because a complete one at the end of the chain returns null too.
                if (out) *out = text.c_str();
                return nullptr;
            }
            continue;
        }
        text += s;
        if (out) *out = text.c_str();
        return rb->rbnext;
    }
}
