// Code pages and font character sets.
#include "cadhost/codepage.h"

#include <cstdint>
#include <cstring>

namespace {

// Keeps the process's ANSI code page and maps between code pages and font character sets through
// one fixed table. GetACP returns what set_ansi_code_page last stored, 1252 before that.
// TranslateCharsetInfo searches the table in either direction and does not look at the current
// page.
UINT g_code_page = 1252;

struct CodePageCharset {
    UINT codePage;
    UINT charset;
};

constexpr CodePageCharset kTable[] = {
    {1252, ANSI_CHARSET},       {1250, EASTEUROPE_CHARSET}, {1251, RUSSIAN_CHARSET},
    {1253, GREEK_CHARSET},      {1254, TURKISH_CHARSET},    {1255, HEBREW_CHARSET},
    {1256, ARABIC_CHARSET},     {1257, BALTIC_CHARSET},     {874, THAI_CHARSET},
    {932, SHIFTJIS_CHARSET},    {936, GB2312_CHARSET},      {949, HANGEUL_CHARSET},
    {950, CHINESEBIG5_CHARSET},
};

}  // namespace

UINT GetACP()
{
    return g_code_page;
}

// Code page 1251 with TCI_SRCCODEPAGE gives RUSSIAN_CHARSET. An unlisted value or another flag
// gives FALSE and leaves info untouched.
BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* info, DWORD flags)
{
    if (info == nullptr) return FALSE;
    // As on Windows, the value itself travels in the pointer argument.
    auto value = static_cast<UINT>(reinterpret_cast<uintptr_t>(src));
    for (const CodePageCharset& row : kTable) {
        bool hit = (flags == TCI_SRCCODEPAGE && row.codePage == value) ||
                   (flags == TCI_SRCCHARSET && row.charset == value);
        if (!hit) continue;
        // Members other than the two ids reach the caller as zero.
        std::memset(info, 0, sizeof *info);
        info->ciCharset = row.charset;
        info->ciACP = row.codePage;
        return TRUE;
    }
    return FALSE;
}

namespace cadhost {

void set_ansi_code_page(UINT codePage)
{
    g_code_page = codePage;
}

}  // namespace cadhost
