// Drawing-database helpers: entities, selection sets, extended data, layer names, view and version.
//
// State: none.
#include "util/db_helpers.h"

#include "cadhost/codepage.h"
#include "cadhost/geometry.h"
#include "cadhost/selection.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The characters a layer name may not hold.
constexpr char kForbiddenLayerChars[] = "<>/\\\":?|,=`~*";

bool is_forbidden_layer_char(char c)
{
    return c != '\0' && std::strchr(kForbiddenLayerChars, c) != nullptr;
}

}  // namespace

int copy_selection_set(ads_name src, ads_name dst)
{
    long length = 0;
    if (acedSSLength(src, &length) != RTNORM) return RTERROR;
    acedSSAdd(nullptr, nullptr, dst);
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        if (acedSSName(src, i, ent) == RTNORM) acedSSAdd(ent, dst, dst);
    }
    return RTNORM;
}

int ssget_by_xdata_app(ads_name ss, const char* app)
{
    ads_name_clear(ss);
    resbuf* filter = acutBuildList(-3, 1001, app != nullptr ? app : "", 0);
    int status = acedSSGet("X", nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    return status == RTNORM ? 1 : 0;
}

int wcmatch_text(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr) return RTNONE;
    int status = acutWcMatch(text, pattern);
    if (status == RTNORM || std::strcmp(text, pattern) == 0) return RTNORM;
    return status;
}

int invalid_layer_name(char* name)
{
    if (name == nullptr) return 1;
    trim_string(name, 0, nullptr, nullptr);
    if (name[0] == '\0') return 1;
    for (const char* c = name; *c != '\0'; ++c)
        if (is_forbidden_layer_char(*c)) return 1;
    return 0;
}

int fix_layer_name(char* name)
{
    if (name == nullptr) return 0;
    trim_string(name, 0, nullptr, nullptr);
    if (name[0] == '\0') return 0;
    for (char* c = name; *c != '\0'; ++c)
        if (is_forbidden_layer_char(*c)) *c = '_';
    return 1;
}

double get_acadver_number()
{
    qlString version;
    if (!get_sysvar_qlstring(&version, "ACADVER")) return 0.0;
    return std::atof(version.buffer);
}

int get_ansi_charset()
{
    CHARSETINFO info{};
    auto codePage = static_cast<uintptr_t>(GetACP());
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE)) return DEFAULT_CHARSET;
    return static_cast<int>(info.ciCharset);
}
