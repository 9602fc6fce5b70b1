// System variables with the defaults of a fresh release-15 drawing.
#include "cadhost/sysvar.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace {

// Holds the drawing's system variables in one hash table whose lookups ignore case. The table is
// filled with defaults when the program starts and again at each reset_sysvars. Both acedSetVar
// and force_sysvar convert values through assign, but the first respects read-only variables and
// fixed types, while the second overrides both and can add variables. A shared counter rises with
// these changes, so a caller can compare it to learn whether values it read earlier may be out of
// date.
struct SysVar {
    short type;             // RTSHORT, RTLONG, RTREAL, RTSTR, RTPOINT, RT3DPOINT
    ads_u_val value{};      // strings are kept in text
    std::string text;
    // Checked by acedSetVar alone; force_sysvar writes regardless.
    bool readOnly = false;
};

// The upper case of each byte (ASCII letters only, as toupper in the "C" locale).
struct UpperTable {
    unsigned char of[256];
    // Being constexpr, the table is ready before any static object is constructed. Bytes outside a
    // to z map to themselves.
    constexpr UpperTable() : of()
    {
        for (int c = 0; c < 256; ++c) of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
};
constexpr UpperTable kUpper;

char ascii_upper(char c) { return static_cast<char>(kUpper.of[static_cast<unsigned char>(c)]); }

// Names hashed and compared with case ignored, so that any spelling finds its variable uncopied.
struct NameHash {
    using is_transparent = void;
    // Must stay in step with NameEqual: names that compare equal have to hash alike, so "osmode"
    // and "OSMODE" are both hashed as upper case.
    size_t operator()(std::string_view s) const noexcept
    {
        uint64_t h = 14695981039346656037ull;  // FNV-1a of the upper-case name
        for (char c : s) {
            h ^= kUpper.of[static_cast<unsigned char>(c)];
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        if (a.size() != b.size()) return false;
        if (a == b) return true;  // names are mostly asked for as they are kept
        for (size_t i = 0; i < a.size(); ++i)
            if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
        return true;
    }
};
using VarTable = std::unordered_map<std::string, SysVar, NameHash, NameEqual>;

// The drawing's system variables, keyed by upper-case name; filled by reset_sysvars.
VarTable& vars()
{
    // Created on first use, so it is ready for the static object below that fills it.
    static VarTable v;
    return v;
}

// Every set, forced value and reset counts one (see sysvar_changes).
uint64_t g_changes = 0;

// Null is looked up as an empty name. The pointer survives later insertions, since an
// unordered_map does not move its elements, but reset_sysvars makes it invalid.
SysVar* find_var(const char* name)
{
    VarTable& v = vars();
    auto it = v.find(std::string_view(name ? name : ""));
    return it == v.end() ? nullptr : &it->second;
}

std::string upper(const char* s)
{
    std::string u = s ? s : "";
    for (char& c : u) c = ascii_upper(c);
    return u;
}

// Replaces the whole entry, the read-only flag included. The name is stored as written, so it
// should be given in upper case.
void def_short(const char* n, int v, bool ro = false)
{
    SysVar s;
    s.type = RTSHORT;
    s.value.rint = static_cast<short>(v);
    s.readOnly = ro;
    vars()[n] = s;
}
void def_long(const char* n, int v)
{
    SysVar s;
    s.type = RTLONG;
    s.value.rlong = v;
    vars()[n] = s;
}
void def_real(const char* n, double v)
{
    SysVar s;
    s.type = RTREAL;
    s.value.rreal = v;
    vars()[n] = s;
}
void def_str(const char* n, const std::string& v, bool ro = false)
{
    SysVar s;
    s.type = RTSTR;
    s.text = v;
    s.readOnly = ro;
    vars()[n] = s;
}
// With three set to false the variable becomes an RTPOINT, as for LIMMIN and LIMMAX.
void def_pt(const char* n, double x, double y, double z, bool three = true, bool ro = false)
{
    SysVar s;
    s.type = three ? RT3DPOINT : RTPOINT;
    s.value.rpoint[0] = x;
    s.value.rpoint[1] = y;
    s.value.rpoint[2] = z;
    s.readOnly = ro;
    vars()[n] = s;
}

// The result ends in exactly one added slash at most, so "/" stays "/". When getcwd fails, for
// instance on a path too long for the buffer, "./" is used.
std::string current_folder()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "./";
    std::string f = buf;
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

bool is_number(short t) { return t == RTSHORT || t == RTLONG || t == RTREAL; }

// Callers check is_number first, because any type other than the two integer ones is read as a
// real.
double number_of(const resbuf* v)
{
    if (v->restype == RTSHORT) return v->resval.rint;
    if (v->restype == RTLONG) return v->resval.rlong;
    return v->resval.rreal;
}

// Converts v to the variable's own type and returns false when it does not fit. The checks come
// before the writes, so a refused value leaves the variable as it was.
bool assign(SysVar& var, const resbuf* v)
{
    switch (var.type) {
    case RTSTR:
        if (v->restype != RTSTR) return false;
        var.text = v->resval.rstring ? v->resval.rstring : "";
        return true;
    case RTREAL:
        if (!is_number(v->restype)) return false;
        var.value.rreal = number_of(v);
        return true;
    case RTSHORT:
    case RTLONG: {
        if (!is_number(v->restype)) return false;
        double d = number_of(v);
        // Whole reals are accepted for integer variables and fractions are refused: 3.0 is stored
        // as 3, while 3.5 fails. A short also refuses 40000 instead of wrapping.
        if (d != std::floor(d)) return false;
        if (var.type == RTSHORT && (d < -32768 || d > 32767)) return false;
        if (var.type == RTSHORT) var.value.rint = static_cast<short>(d);
        else var.value.rlong = static_cast<int32_t>(d);
        return true;
    }
    case RTPOINT:
    case RT3DPOINT:
        if (v->restype != RTPOINT && v->restype != RT3DPOINT) return false;
        var.value.rpoint[0] = v->resval.rpoint[0];
        var.value.rpoint[1] = v->resval.rpoint[1];
        // The value's type decides, not the variable's: a two-dimensional point sets the third
        // coordinate to 0.
        var.value.rpoint[2] = v->restype == RT3DPOINT ? v->resval.rpoint[2] : 0.0;
        return true;
    default:
        return false;
    }
}

// Constructing this object fills the table at start-up, so variables can be read without a first
// reset.
struct Init {
    Init() { cadhost::reset_sysvars(); }
} init_sysvars;

}  // namespace

namespace cadhost {

void reset_sysvars()
{
    ++g_changes;
    // Also removes variables that force_sysvar added and any types it changed.
    vars().clear();
    def_str("ACADVER", "15.06s (LMS Tech)", true);
    def_str("ACADPREFIX", "", true);
    // Taken from the process's working folder at the moment of the reset.
    def_str("DWGPREFIX", current_folder(), true);
    def_str("DWGNAME", "Drawing1.dwg", true);
    def_short("DWGTITLED", 0, true);
    def_short("LUNITS", 2);
    def_short("LUPREC", 4);
    def_short("AUNITS", 0);
    def_short("AUPREC", 0);
    def_real("ANGBASE", 0.0);
    def_short("ANGDIR", 0);
    def_real("VIEWTWIST", 0.0);
    def_pt("VIEWCTR", 6.2288, 4.5, 0.0, true, true);
    def_real("VIEWSIZE", 9.0);
    // def_real takes no read-only argument, so the flag is set on the stored entry afterwards.
    SysVar& vs = vars()["VIEWSIZE"];
    vs.readOnly = true;
    def_str("CLAYER", "0");
    def_str("TEXTSTYLE", "Standard");
    def_real("TEXTSIZE", 0.2);
    def_real("LTSCALE", 1.0);
    def_real("CELTSCALE", 1.0);
    def_str("CELTYPE", "BYLAYER");
    def_str("CECOLOR", "BYLAYER");
    def_short("OSMODE", 4133);
    def_short("ATTREQ", 1);
    def_short("ATTDIA", 0);
    def_short("ATTMODE", 1);
    def_short("ERRNO", 0);
    def_short("CMDECHO", 1);
    def_short("CMDDIA", 1);
    def_short("FILEDIA", 1);
    def_short("EXPERT", 0);
    def_short("BLIPMODE", 0);
    def_short("HIGHLIGHT", 1);
    def_short("TILEMODE", 1);
    def_short("CVPORT", 2);
    def_short("PDMODE", 0);
    def_real("PDSIZE", 0.0);
    def_real("PLINEWID", 0.0);
    def_short("PLINEGEN", 0);
    def_short("PLINETYPE", 2);
    def_real("ELEVATION", 0.0);
    def_real("THICKNESS", 0.0);
    def_short("REGENMODE", 1);
    def_short("INSUNITS", 0);
    def_short("MEASUREMENT", 0);
    def_short("UCSICON", 3);
    def_short("WORLDUCS", 1, true);
    def_pt("UCSORG", 0, 0, 0, true, true);
    // The minimum lies above the maximum, which marks an empty box: extending it by a first point
    // gives just that point.
    def_pt("EXTMIN", 1e20, 1e20, 1e20, true, true);
    def_pt("EXTMAX", -1e20, -1e20, -1e20, true, true);
    def_pt("LIMMIN", 0, 0, 0, false);
    def_pt("LIMMAX", 12, 9, 0, false);
    def_pt("LASTPOINT", 0, 0, 0);
    def_long("MAXSORT", 200);
    def_short("DIMZIN", 0);
    def_short("UNITMODE", 0);
    def_short("SDI", 0);
    def_short("DELOBJ", 1);
    def_short("PICKSTYLE", 1);
    def_short("SAVETIME", 120);
}

// Sets a variable whatever its read-only flag, and creates it when it does not exist. The change
// is counted even if the value stays the same.
void force_sysvar(const std::string& name, const resbuf& value)
{
    ++g_changes;
    SysVar* found = find_var(name.c_str());
    if (!found) {
        SysVar s;
        s.type = value.restype;
        found = &vars().emplace(upper(name.c_str()), s).first->second;
    }
    SysVar& v = *found;
    if (!assign(v, &value)) {
        // A value that does not fit changes the variable's type instead of failing: 3.5 forced on
        // a short variable turns it into a real.
        v.type = value.restype;
        v.value = value.resval;
        if (value.restype == RTSTR) v.text = value.resval.rstring ? value.resval.rstring : "";
    }
}

uint64_t sysvar_changes() { return g_changes; }

// The readers take the value in place, as acedGetVar would give it.
int sysvar_int(const std::string& name, int fallback)
{
    const SysVar* v = find_var(name.c_str());
    if (!v) return fallback;
    if (v->type == RTSHORT) return v->value.rint;
    if (v->type == RTLONG) return v->value.rlong;
    // Cuts the fraction off toward zero: 2.9 gives 2 and -2.9 gives -2. Strings and points give
    // the fallback.
    if (v->type == RTREAL) return static_cast<int>(v->value.rreal);
    return fallback;
}

double sysvar_real(const std::string& name, double fallback)
{
    const SysVar* v = find_var(name.c_str());
    if (!v) return fallback;
    if (v->type == RTSHORT) return v->value.rint;
    if (v->type == RTLONG) return v->value.rlong;
    if (v->type == RTREAL) return v->value.rreal;
    return fallback;
}

// Numbers are not turned into text; a variable of another type gives the fallback.
std::string sysvar_str(const std::string& name, const std::string& fallback)
{
    const SysVar* v = find_var(name.c_str());
    return v && v->type == RTSTR ? v->text : fallback;
}

}  // namespace cadhost

// Overwrites result without releasing what it held, and leaves its rbnext alone. A string is a
// fresh copy that the caller must release. An unknown name leaves result untouched.
int acedGetVar(const char* name, struct resbuf* result)
{
    if (!name || !result) return RTERROR;
    const SysVar* found = find_var(name);
    if (!found) return RTERROR;
    const SysVar& v = *found;
    result->restype = v.type;
    result->resval = v.value;
    if (v.type == RTSTR) {
        result->resval.rstring = acad_strdup(v.text.c_str());
        if (!result->resval.rstring) return RTERROR;
    }
    return RTNORM;
}

int acedSetVar(const char* name, const struct resbuf* value)
{
    if (!name || !value) return RTERROR;
    SysVar* found = find_var(name);
    if (!found || found->readOnly) return RTERROR;
    // The value is tried on a copy, so the stored variable changes, and the change is counted,
    // only after the conversion has succeeded.
    SysVar copy = *found;
    if (!assign(copy, value)) return RTERROR;
    *found = copy;
    ++g_changes;
    return RTNORM;
}
