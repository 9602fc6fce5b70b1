// The module's settings and the settings file "fld2tnx.ini".
//
// State (module-wide, named after their keys in the file; written by read_settings, by the
// options dialogs and by the start-up; read everywhere). Text settings are NUL-terminated arrays
// one byte wider than the most characters they hold; every value is copied in bounded.
//   Special characters typed in the field: ac '*', pc '+', mc '-', dc '/', uc '_'.
//   Special-code texts: pc_str PC, pt_str PT, str7a BEG, str7b END, clo_str CLO, ofl_str OFL,
//     ofb_str OFB, azi_str AZI, dist_str DIST, rect_str RECT, mult_str MULT, ne_str NE, oh_str OH,
//     ov_str OV, sz_str SZ, rot_str ROT, third_point_str 3RD, second_point_str 2ND, smo_str SMO,
//     jpn_str JPN, gszJog JOG, ns_str NOS, cir_str CIR, addFieldCodeDesc "//",
//     gszFace3D, gszHole3D, gszBlock3D, gszWall3D.
//   Eagle Point designators: gszEPCode ".", gszEPLineEnd "!", gszEPArc "-",
//     gszEPDescriptionInserter "*", gszEPClose "+", gszEPParallelogram "#".
//   Drawing options: see the key table in settings.cpp for each default.
//   giRealZMode_Points, bUseParenths, giRealZMode_Lines and rons are not reset by a read
//   (2, 0, 2 and empty at load); rons is emptied at every "vx:tarnex" call.
#pragma once
#include "util/qlstring.h"

#include <cstddef>
#include <cstdio>

constexpr int kSettingPathSize = 260;   // DefName, CRDName
constexpr int kSettingCodeSize = 4;     // three characters
constexpr int kSettingCode4Size = 5;    // four characters
constexpr int kSettingParallelogramSize = 8;
constexpr int kSetting3DSize = 12;      // the four 3D texts
constexpr int kLayerPrefixSize = 32;
constexpr int kPointGroupsPrefixSize = 24;
constexpr int kElevAffixSize = 12;      // elev_prefix, elev_suffix

extern char DefName[kSettingPathSize];
extern char ac[kSettingCodeSize];
extern char pc[kSettingCodeSize];
extern char mc[kSettingCodeSize];
extern char dc[kSettingCodeSize];
extern char pc_str[kSettingCodeSize];
extern char pt_str[kSettingCodeSize];
extern char uc[kSettingCodeSize];
extern char str7a[kSettingCodeSize];
extern char str7b[kSettingCodeSize];
extern char clo_str[kSettingCodeSize];
extern char ofl_str[kSettingCodeSize];
extern char ofb_str[kSettingCodeSize];
extern char azi_str[kSettingCodeSize];
extern char dist_str[kSettingCode4Size];
extern char rect_str[kSettingCode4Size];
extern char mult_str[kSettingCode4Size];
extern char ne_str[kSettingCodeSize];
extern char oh_str[kSettingCodeSize];
extern char ov_str[kSettingCodeSize];
extern char sz_str[kSettingCodeSize];
extern char rot_str[kSettingCodeSize];
extern char third_point_str[kSettingCodeSize];
extern char smo_str[kSettingCodeSize];
extern char jpn_str[kSettingCode4Size];
extern char gszEPCode[kSettingCodeSize];
extern char gszEPLineEnd[kSettingCodeSize];
extern char gszEPArc[kSettingCodeSize];
extern char gszEPDescriptionInserter[kSettingCodeSize];
extern char gszEPClose[kSettingCodeSize];
extern char gszEPParallelogram[kSettingParallelogramSize];
extern char gszJog[kSettingCodeSize];
extern char second_point_str[kSettingCodeSize];
extern int curve_mode;                      // 0 Bezier, 1 sequential arcs, 2 best fit
extern double max_len;                      // longest segment before a warning, drawing units
extern int notes_on;
extern int gbMultipleCodesAreLineworkOnly;
extern int erase_old;
extern int giRealZMode_Points;              // 1 on, 0 off, 2 by code
extern int is_zoom;
extern int use_plus;
extern int use_minus;
extern int label0;
extern char layer_prefix[kLayerPrefixSize];
extern int pause_on_undefined_code;
extern int is_flip;
extern int eagle_point_toggle;
extern int gSuffixMeansPointsOnly;
extern int bUseParenths;
extern int giRealZMode_Lines;               // 1 on, 0 off, 2 by code
extern double max_dz;                       // largest elevation step before a warning
extern int CAiCE_toggle;
extern int drawing_mode;                    // bits: 1 points, 2 lines, 4 symbols, 8 3D faces
extern char CRDName[kSettingPathSize];      // the current coordinate file; empty when none
extern qlString rons;                       // point range to draw; empty = all points
extern int start_codemode;                  // 0 prompt, 1 split all, -1 split none
extern int erase_old_in_range;
extern char gszFace3D[kSetting3DSize];
extern char gszHole3D[kSetting3DSize];
extern char gszBlock3D[kSetting3DSize];
extern char gszWall3D[kSetting3DSize];
extern int fix_overlaps;
extern char ns_str[kSettingCodeSize];
extern char cir_str[kSettingCodeSize];
extern int elev_prefix_by_code;
extern int auto_point_groups;
extern int auto_point_groups_ignore_suffix;
extern char point_groups_prefix[kPointGroupsPrefixSize];
extern int point_groups_by_def;
extern int bPrntNmbr;
extern int bPrntDesc;
extern int bPrntElev;
extern char elev_prefix[kElevAffixSize];
extern char elev_suffix[kElevAffixSize];
extern char addFieldCodeDesc[kSettingCodeSize];
extern int is_desc_note;
extern int is_code_note;

// Reads a settings file (or "<usrdir>settings.txt" when it cannot be opened) after resetting
// every setting to its default. 1 when DefName is set afterwards, else 0. A number setting whose
// value is not one number within its type's range, and a path (DefName, CRDName) too long for
// its field, keep their setting; the command line names the key and the file. A file that is no
// settings file (binary data, or a first line that is neither a header nor a file name) is
// named on the command line and not read: 0, with settings_file_refused 1 (else 0).
int read_settings(const char* path);
extern int settings_file_refused;
// How many values the last read could not take (numbers and paths kept as above).
extern int settings_values_refused;
int read_settings_ini();  // "<usrdir>fld2tnx.ini"
// Writes every setting in the key=value layout to a temporary file beside path and renames it
// over path. 0 on success; nonzero when the file could not be written (the old file stays and
// the failure is reported on the command line).
int write_settings(const char* path);
int write_settings_ini();
// Reads one line: its line end removed, at most size - 1 characters kept (the rest of a longer
// line is skipped), dst always terminated. 1 when a line was read, 0 at the end (dst untouched).
int read_setting_line(FILE* fp, char* dst, int size);

// The keys of the settings file in the order the writer writes them.
// CrdName and Range are written from CRDName and rons; the reader keeps what it reads of them
// apart and takes the range only when the stored coordinate file is the current one.
enum class SettingKind { Text, Int, Real, CrdName, Range };
struct SettingKey {
    const char* key;
    SettingKind kind;
    void* value;       // char[size], int, double, or the qlString rons
    int size;          // bytes of a text setting
    int cut;           // characters the key=value reader keeps; 0 = the whole width
    const char* text;  // default of a text setting
    double number;     // default of a number
    bool reset;        // set to the default before every read
};
constexpr int kSettingCount = 77;
const SettingKey* setting_keys();
// Sets every resettable setting to its default.
void reset_settings();
