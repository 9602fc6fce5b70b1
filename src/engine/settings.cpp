// The settings file: key=value layout after "Field=Tarnex", the older positional layout after
// "Field to Tarnex" (or without a header), and the fallback "settings.txt".
//
// State: the 77 settings of settings.h, defined here with their values at load. The reader
// keeps the stored coordinate file and point range in locals of one read; settings_file_refused
// tells whether the last read refused its file, settings_values_refused how many of its values.
#include "engine/settings.h"

#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include "cadhost/console.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps the drawing settings as module-wide variables and moves them between memory and the
// settings file. The table kKeys ties each variable to its file key, kind and default, and it
// drives the reset, the key=value reader and the writer; the positional reader goes by line order
// instead. A read first resets the variables, then refuses binary data, picks the layout by the
// first line, fills special-code texts left empty and finally decides on the stored point range.
// Values that cannot be parsed leave their variable as it was and are counted, so one bad line
// does not end a read.
char DefName[kSettingPathSize] = "";
// Set to 1 for binary data or for a first line that holds '|' and no header. A file that cannot be
// opened leaves it 0.
int settings_file_refused = 0;
int settings_values_refused = 0;
char ac[kSettingCodeSize] = "*";
char pc[kSettingCodeSize] = "+";
char mc[kSettingCodeSize] = "-";
char dc[kSettingCodeSize] = "/";
char pc_str[kSettingCodeSize] = "PC";
char pt_str[kSettingCodeSize] = "PT";
char uc[kSettingCodeSize] = "_";
char str7a[kSettingCodeSize] = "BEG";
char str7b[kSettingCodeSize] = "END";
char clo_str[kSettingCodeSize] = "CLO";
char ofl_str[kSettingCodeSize] = "OFL";
char ofb_str[kSettingCodeSize] = "OFB";
char azi_str[kSettingCodeSize] = "AZI";
char dist_str[kSettingCode4Size] = "DIST";
char rect_str[kSettingCode4Size] = "RECT";
char mult_str[kSettingCode4Size] = "MULT";
char ne_str[kSettingCodeSize] = "NE";
char oh_str[kSettingCodeSize] = "OH";
char ov_str[kSettingCodeSize] = "OV";
char sz_str[kSettingCodeSize] = "SZ";
char rot_str[kSettingCodeSize] = "ROT";
char third_point_str[kSettingCodeSize] = "3RD";
char smo_str[kSettingCodeSize] = "SMO";
char jpn_str[kSettingCode4Size] = "JPN";
char gszEPCode[kSettingCodeSize] = ".";
char gszEPLineEnd[kSettingCodeSize] = "!";
char gszEPArc[kSettingCodeSize] = "-";
char gszEPDescriptionInserter[kSettingCodeSize] = "*";
char gszEPClose[kSettingCodeSize] = "+";
char gszEPParallelogram[kSettingParallelogramSize] = "#";
char gszJog[kSettingCodeSize] = "JOG";
char second_point_str[kSettingCodeSize] = "2ND";
int curve_mode = 1;
double max_len = 5000.0;
int notes_on = 0;
int gbMultipleCodesAreLineworkOnly = 0;
int erase_old = 1;
// Not reset by read_settings: a file without this value leaves the one from before.
int giRealZMode_Points = 2;
int is_zoom = 0;
int use_plus = 0;
int use_minus = 1;
int label0 = 1;
char layer_prefix[kLayerPrefixSize] = "";
int pause_on_undefined_code = 0;
int is_flip = 1;
int eagle_point_toggle = 0;
int gSuffixMeansPointsOnly = 0;
int bUseParenths = 0;
int giRealZMode_Lines = 2;
double max_dz = 1000.0;
int CAiCE_toggle = 0;
int drawing_mode = 15;
// A read never writes this name; it compares the name stored in the file with it to decide about
// rons.
char CRDName[kSettingPathSize] = "";
qlString rons;
int start_codemode = 0;
int erase_old_in_range = 1;
char gszFace3D[kSetting3DSize] = "FACE3D";
char gszHole3D[kSetting3DSize] = "HOLE3D";
char gszBlock3D[kSetting3DSize] = "BLOCK3D";
char gszWall3D[kSetting3DSize] = "WALL3D";
int fix_overlaps = 0;
char ns_str[kSettingCodeSize] = "NOS";
char cir_str[kSettingCodeSize] = "CIR";
int elev_prefix_by_code = 0;
int auto_point_groups = 0;
int auto_point_groups_ignore_suffix = 0;
char point_groups_prefix[kPointGroupsPrefixSize] = "";
int point_groups_by_def = 1;
int bPrntNmbr = 1;
int bPrntDesc = 1;
int bPrntElev = 1;
char elev_prefix[kElevAffixSize] = "";
char elev_suffix[kElevAffixSize] = "";
char addFieldCodeDesc[kSettingCodeSize] = "//";
int is_desc_note = 0;
int is_code_note = 0;

namespace {

// Longest line the reader keeps, and the size of its line buffer.
constexpr int kLineSize = 512;

// The variable's own name becomes the file key, so renaming a variable changes the file format.
// cut is the number of characters kept, with 0 for the whole field; the defaults here repeat the
// initial values above and have to change with them.
#define TEXT(name, cut, def) {#name, SettingKind::Text, name, sizeof(name), cut, def, 0.0, true}
#define INT(name, def) {#name, SettingKind::Int, &name, 0, 0, nullptr, def, true}
#define REAL(name, def) {#name, SettingKind::Real, &name, 0, 0, nullptr, def, true}
// The last member, false, makes reset_settings pass over the entry, so its 0.0 is never used as a
// default.
#define KEPT_INT(name) {#name, SettingKind::Int, &name, 0, 0, nullptr, 0.0, false}

// The order is the order of the written file. An entry missing against kSettingCount would leave a
// record with a null key at the end, which find_key would hand to strcmp.
const SettingKey kKeys[kSettingCount] = {
    TEXT(DefName, 0, ""),
    TEXT(ac, 2, "*"),
    TEXT(pc, 2, "+"),
    TEXT(mc, 2, "-"),
    TEXT(dc, 2, "/"),
    TEXT(pc_str, 3, "PC"),
    TEXT(pt_str, 3, "PT"),
    TEXT(uc, 2, "_"),
    TEXT(str7a, 3, "BEG"),
    TEXT(str7b, 3, "END"),
    TEXT(clo_str, 3, "CLO"),
    TEXT(ofl_str, 3, "OFL"),
    TEXT(ofb_str, 3, "OFB"),
    TEXT(azi_str, 3, "AZI"),
    TEXT(dist_str, 4, "DIST"),
    TEXT(rect_str, 4, "RECT"),
    TEXT(mult_str, 4, "MULT"),
    TEXT(ne_str, 3, "NE"),
    TEXT(oh_str, 3, "OH"),
    TEXT(ov_str, 3, "OV"),
    TEXT(sz_str, 3, "SZ"),
    TEXT(rot_str, 3, "ROT"),
    TEXT(third_point_str, 3, "3RD"),
    TEXT(smo_str, 3, "SMO"),
    TEXT(jpn_str, 4, "JPN"),
    TEXT(gszEPCode, 0, "."),
    TEXT(gszEPLineEnd, 0, "!"),
    TEXT(gszEPArc, 0, "-"),
    TEXT(gszEPDescriptionInserter, 0, "*"),
    TEXT(gszEPClose, 0, "+"),
    TEXT(gszEPParallelogram, 0, "#"),
    TEXT(gszJog, 0, "JOG"),
    TEXT(second_point_str, 3, "2ND"),
    INT(curve_mode, 1),
    REAL(max_len, 5000.0),
    INT(notes_on, 0),
    INT(gbMultipleCodesAreLineworkOnly, 0),
    INT(erase_old, 1),
    KEPT_INT(giRealZMode_Points),
    INT(is_zoom, 0),
    INT(use_plus, 0),
    INT(use_minus, 1),
    INT(label0, 1),
    TEXT(layer_prefix, 0, ""),
    INT(pause_on_undefined_code, 0),
    INT(is_flip, 1),
    INT(eagle_point_toggle, 0),
    INT(gSuffixMeansPointsOnly, 0),
    KEPT_INT(bUseParenths),
    KEPT_INT(giRealZMode_Lines),
    REAL(max_dz, 1000.0),
    INT(CAiCE_toggle, 0),
    INT(drawing_mode, 15),
    {"CRDName", SettingKind::CrdName, CRDName, sizeof(CRDName), 0, "", 0.0, false},
    {"rons", SettingKind::Range, &rons, 0, 0, "", 0.0, false},
    INT(start_codemode, 0),
    INT(erase_old_in_range, 1),
    TEXT(gszFace3D, 0, "FACE3D"),
    TEXT(gszHole3D, 0, "HOLE3D"),
    TEXT(gszBlock3D, 0, "BLOCK3D"),
    TEXT(gszWall3D, 0, "WALL3D"),
    INT(fix_overlaps, 0),
    TEXT(ns_str, 0, "NOS"),
    TEXT(cir_str, 0, "CIR"),
    INT(elev_prefix_by_code, 0),
    INT(auto_point_groups, 0),
    INT(auto_point_groups_ignore_suffix, 0),
    TEXT(point_groups_prefix, 0, ""),
    INT(point_groups_by_def, 1),
    INT(bPrntNmbr, 1),
    INT(bPrntDesc, 1),
    INT(bPrntElev, 1),
    TEXT(elev_prefix, 0, ""),
    TEXT(elev_suffix, 0, ""),
    TEXT(addFieldCodeDesc, 0, "//"),
    INT(is_desc_note, 0),
    INT(is_code_note, 0),
};

#undef TEXT
#undef INT
#undef REAL
#undef KEPT_INT

// What one read keeps apart from the settings, and the file it reads (for its messages).
struct StoredTexts {
    // Kept apart from CRDName because take_stored_range has to compare the two.
    char crdName[kSettingPathSize] = "";
    qlString range;
    std::string file;
};

// These three accessors rely on kind matching the variable behind value; a wrong kind in kKeys
// would write through the wrong type.
char* text_of(const SettingKey& k) { return static_cast<char*>(k.value); }
int& int_of(const SettingKey& k) { return *static_cast<int*>(k.value); }
double& real_of(const SettingKey& k) { return *static_cast<double*>(k.value); }

// Copies value into a text setting, cut to cut characters (0 = the setting's width).
void set_text_setting(char* dest, int size, const char* value, int cut)
{
    // One byte more than cut, for the terminator, but never more than the field has. With cut 3,
    // "BEGIN" gets room 4 and becomes "BEG".
    int room = cut > 0 && cut + 1 < size ? cut + 1 : size;
    bounded_copy(dest, static_cast<size_t>(room), value);
}

// The value without blanks around it.
std::string trimmed(const char* value)
{
    std::string text(value);
    size_t start = text.find_first_not_of(" \t");
    // A value of blanks only becomes empty, which both number parsers refuse.
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// An integer setting's value: the whole text one decimal number within the range of int.
bool parse_int(const char* value, int* out)
{
    std::string text = trimmed(value);
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The text must be used up: "12" passes, "12a" and "1.5" do not. The int limits matter where
    // long is wider than int. *out is written only after this test, which is why callers may pass
    // the setting itself.
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// A real setting's value: the whole text one finite number.
bool parse_real(const char* value, double* out)
{
    std::string text = trimmed(value);
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // isfinite refuses the texts "inf" and "nan" as well as an overflow such as "1e999", for which
    // strtod answers infinity.
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

void report_bad_number(const char* key, const char* value, const StoredTexts& stored)
{
    ++settings_values_refused;
    acutPrintf("\nWarning: Setting '%s' in %s ignored: \"%s\" is not a valid number.", key, stored.file.c_str(),
               value);
}

// Sets an integer setting from a value of the file; a value that is no number keeps the setting.
void take_int(const char* key, int& setting, const char* value, const StoredTexts& stored)
{
    if (!parse_int(value, &setting)) report_bad_number(key, value, stored);
}

void take_real(const char* key, double& setting, const char* value, const StoredTexts& stored)
{
    if (!parse_real(value, &setting)) report_bad_number(key, value, stored);
}

// A path setting takes the value only whole: a path too long for the field keeps the setting.
void take_path(const char* key, char* dest, size_t size, const char* value, const StoredTexts& stored)
{
    std::string what = std::string("Setting '") + key + "' in " + stored.file;
    // A refused path counts in settings_values_refused just like a bad number.
    if (!copy_path_field(dest, size, value, what.c_str())) ++settings_values_refused;
}

void set_from_text(const SettingKey& k, const char* value, StoredTexts& stored)
{
    switch (k.kind) {
    case SettingKind::Text:
        // DefName is told apart by its address, since it is a path and may not be shortened like
        // the other texts.
        if (k.value == DefName) take_path(k.key, DefName, sizeof DefName, value, stored);
        else set_text_setting(text_of(k), k.size, value, k.cut);
        break;
    case SettingKind::Int: take_int(k.key, int_of(k), value, stored); break;
    case SettingKind::Real: take_real(k.key, real_of(k), value, stored); break;
    // The name goes to stored, not to CRDName, and the range below waits there too until the whole
    // file is read.
    case SettingKind::CrdName: take_path(k.key, stored.crdName, sizeof stored.crdName, value, stored); break;
    case SettingKind::Range: stored.range = value; break;
    }
}

const SettingKey* find_key(const char* key)
{
    for (const SettingKey& k : kKeys)
        if (std::strcmp(k.key, key) == 0) return &k;
    // Null makes the reader skip the line, so keys that are not in the table do no harm to a read.
    return nullptr;
}

// key=value lines up to the end of the file; keys compared exactly, case included.
void read_key_value_lines(FILE* fp, StoredTexts& stored)
{
    char line[kLineSize];
    while (read_setting_line(fp, line, kLineSize)) {
        // Signs before the key are skipped, so "=ac=*" reads like "ac=*".
        char* key = line;
        while (*key == '=') ++key;
        // The first '=' after the key divides the line and later ones belong to the value: "pc=="
        // sets pc to "=".
        char* equals = std::strchr(key, '=');
        if (!*key || !equals) continue;
        *equals = '\0';
        const char* value = equals + 1;
        if (!*value) continue;  // an empty value keeps the default
        if (const SettingKey* k = find_key(key)) set_from_text(*k, value, stored);
    }
}

// One field of line C: the setting and how many characters it keeps (0 = all, only when set).
struct PositionalField {
    char* dest;
    int size;
    int cut;
};

// Splits line C at its commas and gives the parts to the fields in order. The order of this array
// is the file format; ofl_str, ofb_str and mult_str have no place in it and keep their defaults.
void read_special_line(const char* line)
{
    const PositionalField fields[] = {
        {ac, sizeof ac, 2},
        {pc, sizeof pc, 2},
        {mc, sizeof mc, 2},
        {dc, sizeof dc, 2},
        {pc_str, sizeof pc_str, 3},
        {pt_str, sizeof pt_str, 3},
        {uc, sizeof uc, 2},
        {str7a, sizeof str7a, 3},
        {str7b, sizeof str7b, 3},
        {clo_str, sizeof clo_str, 3},
        {azi_str, sizeof azi_str, 3},
        {dist_str, sizeof dist_str, 4},
        {rect_str, sizeof rect_str, 4},
        {ne_str, sizeof ne_str, 3},
        {oh_str, sizeof oh_str, 3},
        {ov_str, sizeof ov_str, 3},
        {sz_str, sizeof sz_str, 3},
        {rot_str, sizeof rot_str, 3},
        {third_point_str, sizeof third_point_str, 3},
        {smo_str, sizeof smo_str, 3},
        {jpn_str, sizeof jpn_str, 4},
        {gszEPCode, sizeof gszEPCode, 0},
        {gszEPLineEnd, sizeof gszEPLineEnd, 0},
        {gszEPArc, sizeof gszEPArc, 0},
        {gszEPDescriptionInserter, sizeof gszEPDescriptionInserter, 0},
        {gszEPClose, sizeof gszEPClose, 0},
        {gszEPParallelogram, sizeof gszEPParallelogram, 0},
        {gszJog, sizeof gszJog, 0},
        {second_point_str, sizeof second_point_str, 3},
    };
    std::string text = line;
    size_t start = 0;
    for (const PositionalField& f : fields) {
        // start passes the end only after a part without a comma. "*,+" has size 3: ac takes "*",
        // pc takes "+", start becomes 4 and the loop ends. "*," leaves start at 2, its size, so pc
        // still gets an empty part.
        if (start > text.size()) break;
        size_t comma = text.find(',', start);
        std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        // An empty part for a field with a cut is copied, and fill_empty_code_texts may replace it
        // later.
        if (f.cut == 0 && field.empty()) continue;  // designators and JOG only when given
        set_text_setting(f.dest, f.size, field.c_str(), f.cut);
    }
}

// One numeric or text line of the positional layout, named for the messages by its setting;
// false at the end of the file. A line that is no number keeps the setting.
#define READ_INT_LINE(fp, setting, stored) read_int_line(fp, #setting, setting, stored)
#define READ_REAL_LINE(fp, setting, stored) read_real_line(fp, #setting, setting, stored)

bool read_int_line(FILE* fp, const char* key, int& out, const StoredTexts& stored)
{
    char line[kLineSize];
    if (!read_setting_line(fp, line, kLineSize)) return false;
    // A bad number still uses up its line and answers true, so the lines after it stay matched to
    // their settings.
    take_int(key, out, line, stored);
    return true;
}

bool read_real_line(FILE* fp, const char* key, double& out, const StoredTexts& stored)
{
    char line[kLineSize];
    if (!read_setting_line(fp, line, kLineSize)) return false;
    take_real(key, out, line, stored);
    return true;
}

bool read_text_line(FILE* fp, char* dest, int size, int width)
{
    char line[kLineSize];
    // The limit is width characters, and the rest of the line is dropped: with width 3, "NOSE"
    // becomes "NOS". width must stay below kLineSize, the size of the buffer. At the end of the
    // file dest is untouched, while an empty line empties it.
    if (!read_setting_line(fp, line, width + 1)) return false;
    bounded_copy(dest, static_cast<size_t>(size), line);
    return true;
}

// The header form's lines from max_len on; false when the file ended before giRealZMode_Points.
void read_header_values(FILE* fp, StoredTexts& stored)
{
    // Each call takes the next line, so the order of the calls is the layout; inserting or moving
    // one shifts every setting behind it.
    if (!READ_REAL_LINE(fp, max_len, stored)) return;
    if (!READ_INT_LINE(fp, notes_on, stored)) return;
    if (!READ_INT_LINE(fp, gbMultipleCodesAreLineworkOnly, stored)) return;
    if (!READ_INT_LINE(fp, erase_old, stored)) return;
    if (!READ_INT_LINE(fp, giRealZMode_Points, stored)) return;
    // From here a missing line keeps its setting and the next line is tried.
    READ_INT_LINE(fp, is_zoom, stored);
    READ_INT_LINE(fp, use_plus, stored);
    READ_INT_LINE(fp, use_minus, stored);
    READ_INT_LINE(fp, label0, stored);
    read_text_line(fp, layer_prefix, sizeof layer_prefix, kLayerPrefixSize - 1);
    READ_INT_LINE(fp, pause_on_undefined_code, stored);
    // This layout has no line for is_flip, which stands before eagle_point_toggle in kKeys, so it
    // keeps its default.
    READ_INT_LINE(fp, eagle_point_toggle, stored);
    READ_INT_LINE(fp, gSuffixMeansPointsOnly, stored);
    READ_INT_LINE(fp, bUseParenths, stored);
    READ_INT_LINE(fp, giRealZMode_Lines, stored);
    READ_REAL_LINE(fp, max_dz, stored);
    READ_INT_LINE(fp, CAiCE_toggle, stored);
    READ_INT_LINE(fp, drawing_mode, stored);
    char line[kLineSize];
    // Read by hand rather than with the macros, because name and range go to stored and not into a
    // setting.
    if (read_setting_line(fp, line, kLineSize)) take_path("CRDName", stored.crdName, sizeof stored.crdName, line, stored);
    if (read_setting_line(fp, line, kLineSize)) stored.range = line;
    READ_INT_LINE(fp, start_codemode, stored);
    READ_INT_LINE(fp, erase_old_in_range, stored);
}

// The fixed-width lines that both positional forms end with.
void read_fixed_lines(FILE* fp, const StoredTexts& stored)
{
    char faces[4][kSetting3DSize];
    bool all = true;
    // The four texts are collected first, so they are replaced together or not at all.
    for (auto& f : faces) all = all && read_text_line(fp, f, kSetting3DSize, kSetting3DSize - 1);
    if (all) {
        bounded_copy(gszFace3D, faces[0]);
        bounded_copy(gszHole3D, faces[1]);
        bounded_copy(gszBlock3D, faces[2]);
        bounded_copy(gszWall3D, faces[3]);
    } else {
        // A file that ends before the fourth text keeps the 3D texts and gets bit 8 in
        // drawing_mode: 7 becomes 15, and 15 stays 15.
        drawing_mode |= 8;
    }
    READ_INT_LINE(fp, fix_overlaps, stored);
    read_text_line(fp, ns_str, sizeof ns_str, 3);
    read_text_line(fp, cir_str, sizeof cir_str, 3);
    READ_INT_LINE(fp, elev_prefix_by_code, stored);
    READ_INT_LINE(fp, auto_point_groups, stored);
    READ_INT_LINE(fp, auto_point_groups_ignore_suffix, stored);
    read_text_line(fp, point_groups_prefix, sizeof point_groups_prefix, kPointGroupsPrefixSize - 1);
    READ_INT_LINE(fp, point_groups_by_def, stored);
    READ_INT_LINE(fp, bPrntNmbr, stored);
    READ_INT_LINE(fp, bPrntDesc, stored);
    READ_INT_LINE(fp, bPrntElev, stored);
    read_text_line(fp, elev_prefix, sizeof elev_prefix, kElevAffixSize - 1);
    read_text_line(fp, elev_suffix, sizeof elev_suffix, kElevAffixSize - 1);
    // An older file without this line gets the note marker dc doubled, so "/" gives "//". dc has
    // to be read before this point, which line C sees to.
    if (!read_text_line(fp, addFieldCodeDesc, sizeof addFieldCodeDesc, 2)) {
        std::string twice = std::string(dc) + dc;
        bounded_copy(addFieldCodeDesc, twice.c_str());
    }
}

// Lines D, C, X and the rest of the positional layout; D is already in firstLine.
void read_positional_lines(FILE* fp, const char* lineD, bool withHeader, StoredTexts& stored)
{
    take_path("DefName", DefName, sizeof DefName, lineD, stored);
    char line[kLineSize];
    if (read_setting_line(fp, line, kLineSize)) {
        // A line without a comma changes no special code but still counts as line C.
        if (std::strchr(line, ',')) read_special_line(line);
        // The third line is read in both forms to keep the place in the file, but only the header
        // form uses it, as curve_mode. Without a header the fixed lines follow right after it.
        if (read_setting_line(fp, line, kLineSize)) {
            if (withHeader) {
                take_int("curve_mode", curve_mode, line, stored);
                read_header_values(fp, stored);
            }
        }
    }
    read_fixed_lines(fp, stored);
}

// Second defaults of special-code texts left empty by a malformed file.
void fill_empty_code_texts()
{
    struct Fill {
        char* dest;
        size_t size;
        const char* text;
    };
    // str7a and str7b get "-7" and "+7" here, not the "BEG" and "END" of kKeys. ac, pc, mc, dc and
    // uc have no entry, so an empty part in line C leaves them empty.
    const Fill fills[] = {
        {ne_str, sizeof ne_str, "NE"},
        {oh_str, sizeof oh_str, "OH"},
        {ov_str, sizeof ov_str, "OV"},
        {jpn_str, sizeof jpn_str, "JPN"},
        {sz_str, sizeof sz_str, "SZ"},
        {pc_str, sizeof pc_str, "PC"},
        {pt_str, sizeof pt_str, "PT"},
        {rot_str, sizeof rot_str, "ROT"},
        {third_point_str, sizeof third_point_str, "3RD"},
        {second_point_str, sizeof second_point_str, "2ND"},
        {smo_str, sizeof smo_str, "SMO"},
        {clo_str, sizeof clo_str, "CLO"},
        {ofb_str, sizeof ofb_str, "OFB"},
        {ofl_str, sizeof ofl_str, "OFL"},
        {azi_str, sizeof azi_str, "AZI"},
        {dist_str, sizeof dist_str, "DIST"},
        {rect_str, sizeof rect_str, "RECT"},
        {mult_str, sizeof mult_str, "MULT"},
        {addFieldCodeDesc, sizeof addFieldCodeDesc, "//"},
        {cir_str, sizeof cir_str, "CIR"},
        {ns_str, sizeof ns_str, "NOS"},
        {gszEPCode, sizeof gszEPCode, "."},
        {gszEPLineEnd, sizeof gszEPLineEnd, "!"},
        {gszEPArc, sizeof gszEPArc, "-"},
        {gszEPDescriptionInserter, sizeof gszEPDescriptionInserter, "*"},
        {gszEPClose, sizeof gszEPClose, "+"},
        {gszEPParallelogram, sizeof gszEPParallelogram, "#"},
        {gszJog, sizeof gszJog, "JOG"},
        {gszFace3D, sizeof gszFace3D, "FACE3D"},
        {gszHole3D, sizeof gszHole3D, "HOLE3D"},
        {gszBlock3D, sizeof gszBlock3D, "BLOCK3D"},
        {gszWall3D, sizeof gszWall3D, "WALL3D"},
        {str7a, sizeof str7a, "-7"},
        {str7b, sizeof str7b, "+7"},
    };
    for (const Fill& f : fills)
        if (!*f.dest) bounded_copy(f.dest, f.size, f.text);
}

void take_stored_range(StoredTexts& stored)
{
    qlString crd(stored.crdName);
    crd.TrimRight();
    stored.range.TrimRight();
    // The range is taken only when it was stored for the current coordinate file; otherwise rons
    // stays as it was. The comparison heeds case, and two empty names match as well.
    if (std::strcmp(crd.buffer, CRDName) == 0) rons = stored.range;
}

// The number of the first line that holds a control character other than a tab, a line end or
// the end-of-file mark of old editors (binary data, no settings text), 0 when there is none; the
// file is read from its start and left there again.
int first_binary_line(FILE* fp)
{
    // Lines count from 1, which leaves 0 free to mean that nothing was found.
    int line = 1;
    int c;
    while ((c = std::fgetc(fp)) != EOF) {
        if (c == '\n') ++line;
        else if (c < 0x20 && c != '\t' && c != '\r' && c != 0x1A) break;
    }
    // The loop ends with EOF in c only when no byte broke it off.
    const int found = c == EOF ? 0 : line;
    std::rewind(fp);
    return found;
}

// Opens the file or the fallback; stored.file names the one opened.
FILE* open_settings(const char* path, StoredTexts& stored)
{
    // Binary mode leaves the carriage returns in, and read_setting_line takes them off. The
    // fallback also serves a path that is given but cannot be opened.
    FILE* fp = path ? std::fopen(path, "rb") : nullptr;
    if (fp) {
        stored.file = path;
        return fp;
    }
    qlString fallback;
    // The name is joined on directly, so usrdir has to end with its separator.
    fallback.Format("%ssettings.txt", usrdir);
    stored.file = fallback.buffer;
    return std::fopen(fallback.buffer, "rb");
}

std::string value_text(const SettingKey& k)
{
    char number[64];
    switch (k.kind) {
    case SettingKind::Text:
        // While a definition name is pending, that name goes to the file instead of the one in
        // DefName.
        if (k.value == DefName && pending_def_name) return pending_def_name;
        return text_of(k);
    case SettingKind::Int: std::snprintf(number, sizeof number, "%d", int_of(k)); return number;
    case SettingKind::Real:
        // max_dz keeps five decimals and other real settings two, so a max_len of 12.346 is
        // written as 12.35 and read back so.
        std::snprintf(number, sizeof number, k.value == &max_dz ? "%.5f" : "%.2f", real_of(k));
        return number;
    // The current name is written together with the current range, so the next read with the same
    // coordinate file accepts the pair.
    case SettingKind::CrdName: return CRDName;
    case SettingKind::Range: return rons.buffer;
    }
    return "";
}

void report_write_failure()
{
    acutPrintf("\nCould not write to 'fld2tnx.ini'.");
}

}  // namespace

const SettingKey* setting_keys() { return kKeys; }

void reset_settings()
{
    for (const SettingKey& k : kKeys) {
        // Passes over the three KEPT_INT settings, CRDName and rons. The last two kinds in the
        // switch are therefore never reached with the present table.
        if (!k.reset) continue;
        switch (k.kind) {
        case SettingKind::Text: bounded_copy(text_of(k), static_cast<size_t>(k.size), k.text); break;
        case SettingKind::Int: int_of(k) = static_cast<int>(k.number); break;
        case SettingKind::Real: real_of(k) = k.number; break;
        case SettingKind::CrdName:
        case SettingKind::Range: break;
        }
    }
}

// Takes one whole line, whatever its length, and stores at most size - 1 characters, so the tail
// of a long line is not mistaken for the next one. An empty line and a last line without a line
// end both answer 1; at the end of the file the answer is 0 and dst is unchanged.
int read_setting_line(FILE* fp, char* dst, int size)
{
    if (!fp) return 0;
    int c = std::fgetc(fp);
    if (c == EOF) return 0;
    std::string line;
    while (c != EOF && c != '\n') {
        line += static_cast<char>(c);
        c = std::fgetc(fp);
    }
    // Only one carriage return is removed, the one of a CR LF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (size > 0) bounded_copy(dst, static_cast<size_t>(size), line.c_str());
    return 1;
}

int read_settings(const char* path)
{
    // The reset comes before the file is opened, so after a failed or refused read the settings
    // with a reset default hold that default.
    reset_settings();
    DefName[0] = '\0';
    settings_file_refused = 0;
    settings_values_refused = 0;
    StoredTexts stored;
    FILE* fp = open_settings(path, stored);
    if (!fp) return 0;
    // Tested before any line is used, so a binary file cannot change a setting.
    if (const int bad = first_binary_line(fp)) {
        acutPrintf("\nError: %s is not a settings file: line %d holds binary data.", stored.file.c_str(), bad);
        settings_file_refused = 1;
        std::fclose(fp);
        return 0;
    }
    char first[kLineSize];
    if (read_setting_line(fp, first, kLineSize)) {
        // The header may stand anywhere in the first line. A line with neither header nor '|' is
        // itself the definition file name, which is why the '|' test has to come before the last
        // branch.
        if (std::strstr(first, "Field to Tarnex")) {
            // Empty from the start, in case the file ends after its header.
            char lineD[kLineSize] = "";
            read_setting_line(fp, lineD, kLineSize);
            read_positional_lines(fp, lineD, true, stored);
        } else if (std::strstr(first, "Field=Tarnex")) {
            read_key_value_lines(fp, stored);
        } else if (std::strchr(first, '|')) {
            // A definition file or another table: no path of a definition file.
            acutPrintf("\nError: %s is not a settings file: line 1 is neither a header nor a file name.",
                       stored.file.c_str());
            settings_file_refused = 1;
            std::fclose(fp);
            return 0;
        } else {
            read_positional_lines(fp, first, false, stored);
        }
    }
    std::fclose(fp);
    // Has to follow the reading, since line C can leave special-code texts empty.
    fill_empty_code_texts();
    // An answer about multiple codes from an earlier run is replaced by the stored start value on
    // each completed read.
    code_split_mode = start_codemode;
    take_stored_range(stored);
    // 0 means only that no definition file is named; the other settings stay as read.
    return DefName[0] != '\0';
}

int read_settings_ini()
{
    qlString path;
    // When this file cannot be opened, read_settings goes on to settings.txt in the same folder.
    path.Format("%sfld2tnx.ini", usrdir);
    return read_settings(path.buffer);
}

int write_settings(const char* path)
{
    if (!path || !*path) {
        report_write_failure();
        return EOF;
    }
    // With nothing pending the pointer is set to DefName, so value_text finds the current name
    // through it.
    if (def_name_pending == 0) pending_def_name = DefName;
    SafeRewrite out(path);
    bool ok = out.Write("Field=Tarnex\r\n");
    // After the first failed write ok stays false, the remaining keys are not written and Commit
    // is not called.
    for (const SettingKey& k : kKeys)
        ok = ok && out.Write(std::string(k.key) + "=" + value_text(k) + "\r\n");
    if (!ok || !out.Commit()) {
        report_write_failure();
        return EOF;
    }
    return 0;
}

int write_settings_ini()
{
    // The file name has 11 characters and needs 12 bytes with its terminator, so the 16 extra
    // bytes hold it.
    char path[kFolderSize + 16];
    std::snprintf(path, sizeof path, "%sfld2tnx.ini", usrdir);
    return write_settings(path);
}
