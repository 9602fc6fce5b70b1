// Code pages and font character sets (the Win32 calls the module names).
// The host runs with the Western European ANSI code page 1252.
#pragma once
#include "cadhost/win32types.h"

// Font character sets.
enum {
    ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129,
    GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
    HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238
};

// What TranslateCharsetInfo's source argument is.
enum { TCI_SRCCHARSET = 1, TCI_SRCCODEPAGE = 2 };

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct CHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};

// The current ANSI code page.
UINT GetACP();
// TCI_SRCCODEPAGE: src is a code page (passed as a pointer-sized value, as on Windows);
// TCI_SRCCHARSET: src is a character set. Fills the other half of info; FALSE when unknown.
BOOL TranslateCharsetInfo(DWORD* src, CHARSETINFO* info, DWORD flags);

namespace cadhost {

// Sets the code page GetACP answers (tests); 1252 by default.
void set_ansi_code_page(UINT codePage);

}  // namespace cadhost
