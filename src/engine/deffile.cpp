// The definition file: field splitter, line reader and writer, file reader and writer, and the
// reload of the code table with its symbol check.
//
// State of this unit:
//   splitter            the walk of next_field (its place and the separator it cut).
//   bad_symbol_mode     what the symbol check does with an unknown symbol (BadSymbolMode); set
//                       by every reload (0 interactive, 2 not), then by the bad-symbol dialog.
//   bad_symbol_chooser  the bad-symbol dialog (tests may install their own).
// Reads and writes the module globals DefName, defs_changed, def_name_pending and
// pending_def_name, and the code table (rooter, num_defs, def_index).
#include "engine/deffile.h"

#include "dialogs/bad_symbol_dialog.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "drawing/linetype_table.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "host/pending.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// write_all puts this line first in the file. It begins with '#', so the reader passes over it,
// and neither its wording nor its column order affects how the records below it are read.
const char kDefFileHeader[] =
    "### Code | Full Name| Symbol| Symbol Size| Layer| Entity Type| Tie| Linetype| Text Size| "
    "Line Width| Processing On| Nearest Found| Description| Distinct Pt Layer| Separate Layers| "
    "Smooth| Hard| Color| Precision| Real Z";

int bad_symbol_mode = kChooseNewSymbol;

namespace {

// Serves next_field alone. read_definition_line walks with a splitter of its own, so reading a
// definition does not disturb a next_field walk that is under way.
FieldSplitter splitter;

// Option numbers sent as the second argument of the kMoltutil call. Start and end bracket the
// symbol queries of one check_definition_symbols run.
constexpr int kMoltutilStartCheck = 57;
constexpr int kMoltutilCheckSymbol = 58;
constexpr int kMoltutilChooseSymbol = 8;
constexpr int kMoltutilEndCheck = 59;
constexpr const char* kMoltutil = "vx:moltutil";

bool is_single_blank(const char* f)
{
    return f[0] == ' ' && f[1] == '\0';
}

// Integer of a field like atoi, saturating instead of overflowing.
int to_int(const char* f)
{
    // Text without leading digits gives 0. The limits below matter where long is wider than int;
    // with a 32-bit long, strtol itself already stops at them.
    const long v = std::strtol(f, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A short field keeps the low 16 bits, as a stored int read into a short does.
short to_short(const char* f)
{
    // The upper bits are dropped rather than limited: 65537 becomes 1.
    return static_cast<short>(to_int(f));
}

// The capacity comes from the array type, so the cut follows the field when its size constant
// changes. A field that is a single blank is stored as an empty text.
template <size_t N>
void take_text(char (&dest)[N], const char* f)
{
    bounded_copy(dest, is_single_blank(f) ? "" : f);
}

// An empty field leaves dest as it was, while a single blank clears it. The two are therefore
// different inputs here.
template <size_t N>
void take_text_if_present(char (&dest)[N], const char* f)
{
    if (f[0]) take_text(dest, f);
}

// A linetype field: a row number 1-108 or "0" names that row; a text of 80 characters or more
// gives the empty linetype; then a single blank gives empty.
void take_linetype(FieldCodeDef& d, const char* f)
{
    // Only one to three digits count as a row number, so "7" and "007" both name row 7. A number
    // above kLastLinetypeRow, such as "999", fails the range test below and is kept as a linetype
    // name.
    bool digits = f[0] != '\0' && std::strlen(f) <= 3;
    for (const char* p = f; *p && digits; ++p) digits = *p >= '0' && *p <= '9';
    const int row = digits ? std::atoi(f) : -1;
    if (row >= 0 && row <= kLastLinetypeRow) bounded_copy(d.linetype, LinetypeTable[row].name);
    else if (std::strlen(f) < sizeof d.linetype) bounded_copy(d.linetype, f);
    else d.linetype[0] = '\0';
    // Tested on the stored result, so it covers a name taken from the table as well as one taken
    // from the field.
    if (is_single_blank(d.linetype)) d.linetype[0] = '\0';
}

// The walk over the fields of one line.
struct LineFields {
    // The walk must be started with split.next(line, comma), as read_head_fields does, before
    // next() can continue it. Its place carries over from the head fields to the tail and label
    // fields.
    FieldSplitter split;
    int comma;
    char* next() { return split.next(nullptr, comma); }
};

// Needs a local f and in, and a function returning void. Leaving at the first missing field is
// what lets short lines work: every later field keeps the value the definition already had.
#define NEXT_OR_RETURN \
    if (!(f = in.next())) return

// Fields 62 to 108: read only after a line spacing was read.
void read_label_fields(LineFields& in, FieldCodeDef& d)
{
    char* f;
    // The order of this and the following pointer arrays is the column order of the file and has
    // to match format_definition_line.
    short* shows[] = {&d.showNumber, &d.showNorthing, &d.showEasting, &d.showElev, &d.showDesc};
    for (short* s : shows) {
        NEXT_OR_RETURN;
        *s = to_short(f);
    }
    NEXT_OR_RETURN;
    d.textPosition = to_int(f);
    char* affixes[] = {d.numberPrefix,   d.numberSuffix,   d.northingPrefix, d.northingSuffix,
                       d.eastingPrefix,  d.eastingSuffix,  d.elevTextPrefix, d.elevTextSuffix,
                       d.descPrefix,     d.descSuffix};
    // The array elements are plain pointers, so the capacity is passed by hand. A single blank is
    // stored as a blank here, unlike the fields that go through take_text.
    for (char* a : affixes) {
        NEXT_OR_RETURN;
        bounded_copy(a, kAffixSize, f);
    }
    NEXT_OR_RETURN;
    d.elevDecimals = to_int(f);
    NEXT_OR_RETURN;
    d.neDecimals = to_int(f);
    NEXT_OR_RETURN;
    bounded_copy(d.numberTextLayer, f);
    NEXT_OR_RETURN;
    d.attributeFormat = to_short(f);
    NEXT_OR_RETURN;
    bounded_copy(d.textStyle, f);
    char* layers[] = {d.northingTextLayer, d.eastingTextLayer, d.elevTextLayer, d.descTextLayer};
    for (char* l : layers) {
        NEXT_OR_RETURN;
        bounded_copy(l, kDefLayerSize, f);
    }
    NEXT_OR_RETURN;
    d.mtextOn = to_short(f);
    NEXT_OR_RETURN;
    bounded_copy(d.mtextLayer, f);
    // The file has five fixed tag and value slots. AddAttribute ignores an empty tag, so unused
    // slots add no pair to the list.
    for (int i = 0; i < 5; ++i) {
        NEXT_OR_RETURN;
        // The tag has to be copied before the next field is fetched, because the splitter then
        // puts the cut separator back: in "A|B|", the pointer to "A" would read "A|B" once "B" is
        // cut.
        std::string tag = f;
        NEXT_OR_RETURN;
        d.AddAttribute(tag.c_str(), f);
    }
    int* ints[] = {&d.elevDigits, &d.rotateToLine, &d.fixedParam1, &d.fixedParam2, &d.fixedParam3};
    for (int* v : ints) {
        NEXT_OR_RETURN;
        *v = to_int(f);
    }
    double* angles[] = {&d.numberAngle, &d.northingAngle, &d.eastingAngle, &d.elevAngle,
                        &d.descAngle};
    for (double* a : angles) {
        NEXT_OR_RETURN;
        *a = std::atof(f);
    }
}

// Fields 9 to 61 (and on); the line may end anywhere. *spacingRead tells whether field 61 held
// a value.
void read_tail_fields(LineFields& in, FieldCodeDef& d, bool* spacingRead)
{
    char* f;
    // A line that ends after the linetype has no text size, and the symbol size stands in for it:
    // a symbol size of 0.2 gives text size 0.2 instead of the default 0.1.
    if (!(f = in.next())) {
        d.textSize = d.symbolSize;
        return;
    }
    d.textSize = std::atof(f);
    NEXT_OR_RETURN;
    d.lineWidth = std::atof(f);
    NEXT_OR_RETURN;
    d.processingOn = to_short(f);
    NEXT_OR_RETURN;
    d.connection = to_short(f);
    NEXT_OR_RETURN;
    take_text(d.fullName, f);
    // These flags are set even from an empty field, which gives 0.
    short* flags[] = {&d.distinctLayerOn, &d.separateLayers, &d.smooth, &d.hardBreakline};
    for (short* s : flags) {
        NEXT_OR_RETURN;
        *s = to_short(f);
    }
    // An empty field must not become 0 here, since the defaults are not zero: color 256, decimals
    // 2 and realZ 1 stay.
    int* ints[] = {&d.color, &d.decimals, &d.realZ};
    for (int* v : ints) {
        NEXT_OR_RETURN;
        if (f[0]) *v = to_int(f);
    }
    NEXT_OR_RETURN;
    take_text_if_present(d.distinctPointLayer, f);
    NEXT_OR_RETURN;
    take_text_if_present(d.symbolLayer, f);
    NEXT_OR_RETURN;
    if (f[0]) d.isSequence = to_short(f);
    for (auto& seq : d.sequenceCodes) {
        NEXT_OR_RETURN;
        take_text_if_present(seq, f);
    }
    NEXT_OR_RETURN;
    if (f[0]) d.zorro = to_int(f);
    NEXT_OR_RETURN;
    if (f[0]) bounded_copy(d.templateFile, f);
    NEXT_OR_RETURN;
    d.randomRotate = to_short(f);
    char* descs[] = {d.pointDesc1, d.pointDesc2, d.pointDesc3};
    for (char* p : descs) {
        NEXT_OR_RETURN;
        bounded_copy(p, kPointDescSize, f);
    }
    // kUnsetPlacement survives only when the line ends before the field or holds that number
    // itself; an empty field is read as 0.0.
    double* places[] = {&d.placeX1, &d.placeY1, &d.placeX2, &d.placeY2, &d.placeX3, &d.placeY3};
    for (double* p : places) {
        NEXT_OR_RETURN;
        *p = std::atof(f);
    }
    NEXT_OR_RETURN;
    d.unitSymbol = to_int(f);
    NEXT_OR_RETURN;
    d.spareReal = std::atof(f);
    NEXT_OR_RETURN;
    trim_string(f, 0, nullptr, nullptr);
    // Only text left after the trim replaces the block number; otherwise the value already in the
    // definition stays.
    if (f[0]) d.attributeBlock = to_int(f);
    char* whole[] = {d.numberLayer, d.elevLayer, d.descLayer};
    for (char* l : whole) {
        NEXT_OR_RETURN;
        bounded_copy(l, kDefLayerSize, f);
    }
    NEXT_OR_RETURN;
    bounded_copy(d.companionCodes, f);
    NEXT_OR_RETURN;
    take_text(d.add3DLayer, f);
    NEXT_OR_RETURN;
    // Only the first character counts, so any text that does not begin with '1' gives 0.
    d.nonSurface = f[0] == '1' ? 1 : 0;
    NEXT_OR_RETURN;
    if (!is_single_blank(f)) bounded_copy(d.elevPrefix, f);
    NEXT_OR_RETURN;
    if (!is_single_blank(f)) bounded_copy(d.elevSuffix, f);
    NEXT_OR_RETURN;
    if (!is_single_blank(f)) bounded_copy(d.pointGroups, f);
    trim_string(d.pointGroups, 0, nullptr, nullptr);
    NEXT_OR_RETURN;
    if (f[0]) d.lineTextSize = std::atof(f);
    NEXT_OR_RETURN;
    // An empty line spacing ends the walk even if more fields follow. The label fields then keep
    // their defaults, and the flag stays false, which makes read_definition_line derive the line
    // sizes from the linetype.
    if (!f[0]) return;
    d.lineSpacing = std::atof(f);
    *spacingRead = true;
    read_label_fields(in, d);
}

#undef NEXT_OR_RETURN

// Fields 1 to 8; false when one of the fields 1-4 or 6-8 is missing.
bool read_head_fields(LineFields& in, char* line, FieldCodeDef& d, int* changed)
{
    // Passing the line starts the walk; all later calls pass null and go on from there.
    char* f = in.split.next(line, in.comma);
    if (!f) return false;
    take_text(d.code, f);
    // The code MT_DFLT is taken over as DEFAULT, the name get_default_def looks for. Reporting a
    // change lets read_definitions mark the table as unsaved, so the new name can reach the file.
    if (!std::strcmp(d.code, "MT_DFLT")) {
        bounded_copy(d.code, "DEFAULT");
        if (changed) *changed = 1;
    }
    if (!(f = in.next())) return false;
    take_text(d.description, f);
    if (!(f = in.next())) return false;
    take_text(d.symbol, f);
    if (!(f = in.next())) return false;
    d.symbolSize = std::atof(f);
    // A line that ends after the symbol size gets the layer "none", and false stops the reading,
    // so all later fields keep their defaults.
    if (!(f = in.next())) {
        bounded_copy(d.layer, "none");
        return false;
    }
    take_text(d.layer, f);
    if (!(f = in.next())) return false;
    d.entityType = to_short(f);
    // Entity type 5 becomes type 2 with smooth set. The flag set here lasts only for lines that
    // end before field 16, because read_tail_fields then stores that field's own value.
    if (d.entityType == 5) {
        d.entityType = 2;
        d.smooth = 1;
    }
    if (!(f = in.next())) return false;
    d.tie = to_short(f);
    if (!(f = in.next())) return false;
    take_linetype(d, f);
    return true;
}

int count_char(const char* s, char c)
{
    int n = 0;
    for (; *s; ++s) n += *s == c;
    return n;
}

// Reads one line of any length into line (without "\r" before the line feed). False at the end.
bool read_whole_line(FILE* in, std::vector<char>& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // A blank line still holds its line feed, so an empty buffer means that nothing was left to
    // read.
    if (line.empty()) return false;
    const size_t n = line.size();
    // "abc\r\n" becomes "abc\n"; the line feed stays and is removed later by the splitter. The
    // other branch handles a last line that ends in "\r" without a line feed.
    if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') line.erase(line.end() - 2);
    else if (line.back() == '\r') line.pop_back();
    line.push_back('\0');
    return true;
}

// A field that is empty, a single blank, or one number read whole (integer: digits only).
bool number_field(const std::string& f, bool integer)
{
    if (f.empty() || f == " ") return true;
    const char* s = f.c_str();
    char* end = nullptr;
    if (integer) std::strtol(s, &end, 10);
    else std::strtod(s, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // end equal to s means no digits were found. Trailing blanks and tabs are allowed, other
    // trailing text is not: "0.1 " passes, "0.1in" fails, and "2.0" fails as an integer.
    return end != s && end && *end == '\0';
}

// A line the reader takes as a record: a definition or category row of at least its code,
// description, symbol and symbol size (older and shorter lines end anywhere after those), with
// a number for the symbol size and, where the line holds them, the entity type and the tie.
// A description and a symbol that are both numbers make a line of points, no definition.
bool definition_line(const char* line)
{
    // Has to be the same separator rule as in read_definition_line, or a line would be checked
    // with other fields than those later read.
    const char sep = count_char(line, '|') >= 2 ? '|' : ',';
    std::vector<std::string> f;
    std::string field;
    for (const char* p = line; *p && *p != '\n'; ++p) {
        if (*p == sep) {
            f.push_back(field);
            field.clear();
            if (f.size() == 7) break;  // the fields checked are in
        } else {
            field += *p;
        }
    }
    // Adds the last field, which no separator follows: "A|B|C|0.1" gives four fields. After the
    // break at seven fields it adds an empty eighth, which no check below looks at.
    f.push_back(field);
    if (f.size() < 4 || f[0].empty() || !number_field(f[3], false)) return false;
    if (f.size() > 5 && !number_field(f[5], true)) return false;
    if (f.size() > 6 && !number_field(f[6], true)) return false;
    // A line such as "1,5000.0,2000.0,100.5" passes the checks above, but its second and third
    // fields are both numbers, so it is taken for a point with coordinates.
    const bool numbers = f[1] != "" && f[1] != " " && number_field(f[1], false) && f[2] != "" &&
                         f[2] != " " && number_field(f[2], false);
    // Category rows are exempt because the writer puts 0 in their symbol field; a category named
    // "100" would otherwise be refused.
    return f[0][0] == '@' || !numbers;
}

// The end-of-file mark of old editors (Ctrl-Z) is text as well.
constexpr unsigned char kEndOfFileMark = 0x1A;

bool holds_control_character(const char* line)
{
    // The bytes are read as unsigned so that characters above 0x7F do not turn negative and fall
    // below 0x20. A "\r" inside the line counts as a control character, since read_whole_line
    // removes only the one at its end.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; ++p)
        if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != kEndOfFileMark) return true;
    return false;
}

// Blanks, tabs and end-of-file marks only: a line to skip like a short one.
bool blank_line(const char* line)
{
    return line[std::strspn(line, " \t\n\x1a")] == '\0';
}

void show_dialog_message(PopDialog* dialog, const char* text)
{
    // The dialog's "message" tile; the command line until dialogs exist.
    (void)dialog;
    acutPrintf("\n%s", text);
}

// Returns the answer list, which the caller releases with acutRelRb, or null when the call fails.
// A null text leaves the last argument out, as the start and end options need.
resbuf* invoke_moltutil(const char* usrdir, int option, const char* text)
{
    resbuf* args = text ? acutBuildList(RTSTR, kMoltutil, RTSTR, usrdir, RTSHORT, option, RTSTR,
                                        text, 0)
                        : acutBuildList(RTSTR, kMoltutil, RTSTR, usrdir, RTSHORT, option, 0);
    resbuf* result = nullptr;
    const int rc = acedInvoke(args, &result);
    acutRelRb(args);
    if (rc != RTNORM) {
        acutRelRb(result);
        return nullptr;
    }
    return result;
}

// Steps over an opening list mark, so a bare value and a list are handled alike; an empty list
// gives null. The result points into rb and is valid only until that list is released.
const resbuf* first_element(const resbuf* rb)
{
    if (rb && rb->restype == RTLB) rb = rb->rbnext;
    if (rb && rb->restype == RTLE) return nullptr;
    return rb;
}

bool is_integer_zero(const resbuf* rb)
{
    return rb && ((rb->restype == RTSHORT && rb->resval.rint == 0) ||
                  (rb->restype == RTLONG && rb->resval.rlong == 0));
}

// Asks "vx:moltutil" 58 about the symbol; may rename it. True when the symbol is unknown.
bool symbol_unknown(FieldCodeDef& d, const char* usrdir)
{
    resbuf* answer = invoke_moltutil(usrdir, kMoltutilCheckSymbol, d.symbol);
    const resbuf* first = first_element(answer);
    bool unknown = false;
    // An integer 0 in first place means unknown. Otherwise a string in second place that differs
    // from the symbol is its replacement, so an answer of 1 and "TREE2" renames the symbol. A
    // failed call gives no answer, and the symbol counts as known.
    if (is_integer_zero(first)) {
        unknown = true;
    } else if (first && first->rbnext && first->rbnext->restype == RTSTR &&
               first->rbnext->resval.rstring &&
               std::strcmp(first->rbnext->resval.rstring, d.symbol)) {
        // Printed before the copy, which overwrites the old name.
        acutPrintf("Replaced symbol '%s' by '%s'.\n", d.symbol, first->rbnext->resval.rstring);
        bounded_copy(d.symbol, first->rbnext->resval.rstring);
    }
    acutRelRb(answer);
    return unknown;
}

// Mode 0: the symbol chosen through "vx:moltutil" 8, emptied when nothing new was chosen.
void choose_new_symbol(FieldCodeDef& d, const char* usrdir, const char* lspdir)
{
    // The old name is kept to see whether anything new was chosen. This is reached only for an
    // unknown symbol, so a failed call or the same name again ends with an empty symbol.
    const std::string old = d.symbol;
    resbuf* answer = invoke_moltutil(usrdir, kMoltutilChooseSymbol, lspdir);
    const resbuf* first = first_element(answer);
    if (first && first->restype == RTSTR && first->resval.rstring)
        bounded_copy(d.symbol, first->resval.rstring);
    acutRelRb(answer);
    if (old == d.symbol) d.symbol[0] = '\0';
}

// Gives 0 at the first write that fails, which keeps write_definition_file_at from committing a
// partial list.
int write_all(SafeRewrite& out, const FieldCodeDef* list)
{
    if (!out.Write(std::string(kDefFileHeader) + "\r\n")) return 0;
    for (const FieldCodeDef* d = list; d; d = d->next)
        if (!out.Write(format_definition_line(*d) + "\r\n")) return 0;
    return 1;
}

}  // namespace

BadSymbolChooser bad_symbol_chooser = run_bad_symbol_dialog;

// Cuts the fields in place: the separator becomes the terminator of the returned field and is put
// back by the next call. "A||B" gives "A", "", "B" and then null. A returned field is properly
// ended only until the next call on the same walk.
char* FieldSplitter::next(char* line, int commaSeparated)
{
    if (line) {
        pos_ = line;
        // Forgets the cut of an earlier line without restoring it, because that line's buffer may
        // no longer exist.
        cut_ = nullptr;
    } else if (!pos_) {
        return nullptr;
    } else if (cut_) {
        *cut_ = cutChar_;
        pos_ = cut_ + 1;
        cut_ = nullptr;
    }
    char* start = pos_;
    char* sep = std::strchr(start, commaSeparated == 1 ? ',' : '|');
    if (sep) {
        cutChar_ = *sep;
        *sep = '\0';
        cut_ = sep;
        pos_ = sep;
    } else {
        // The last field leaves the walk at the terminating NUL, so the following call finds an
        // empty text with no separator and returns null.
        pos_ = start + std::strlen(start);
    }
    const size_t n = std::strlen(start);
    if (n && start[n - 1] == '\n') start[n - 1] = '\0';
    // An empty field counts as present only when a separator follows it. A line ending in '|'
    // therefore has no further empty field after that separator.
    return (sep || start[0]) ? start : nullptr;
}

// All callers share one walk, so a line must be finished before another is started.
char* next_field(char* line, int commaSeparated)
{
    return splitter.next(line, commaSeparated);
}

// Fields missing from the line keep what def holds, and attributes are appended to its list, so
// def should be freshly created. The line is modified during the walk.
void read_definition_line(char* line, FieldCodeDef* def, int* changed)
{
    // Two or more bars make a bar-separated line, in which commas are ordinary text. With fewer,
    // the line is split at commas.
    LineFields in{FieldSplitter{}, count_char(line, '|') >= 2 ? 0 : 1};
    FieldCodeDef& d = *def;
    if (!read_head_fields(in, line, d, changed)) return;
    bool spacingRead = false;
    read_tail_fields(in, d, &spacingRead);
    if (!spacingRead)
        linetype_default_sizes(nullptr, d.linetype, d.textSize, &d.lineSpacing, &d.lineTextSize,
                               nullptr);
    char* descs[] = {d.pointDesc1, d.pointDesc2, d.pointDesc3};
    for (char* p : descs)
        if (is_single_blank(p)) p[0] = '\0';
    // Any other number counts as switched on: 2 becomes 1.
    if (d.processingOn != 0 && d.processingOn != 1) d.processingOn = 1;
}

std::string format_definition_line(const FieldCodeDef& d)
{
    // A category row keeps only its name. The nine zeros fill fields 3 to 11, and any text after
    // the '@' in the code is not written.
    if (d.code[0] == '@') return std::string("@|") + d.description + "|0|0|0|0|0|0|0|0|0";
    std::string s;
    char num[64];
    // Each helper ends its field with the separator. Texts are written without escaping, so they
    // must not contain '|', which would shift all later fields when the line is read back.
    auto text = [&s](const char* t) { s += t; s += '|'; };
    auto integer = [&](long v) { std::snprintf(num, sizeof num, "%ld|", v); s += num; };
    auto real4 = [&](double v) { std::snprintf(num, sizeof num, "%.4f|", v); s += num; };
    auto real2 = [&](double v) { std::snprintf(num, sizeof num, "%.2f|", v); s += num; };

    // The sequence of calls from here on is the file format. A change needs the same change in the
    // read functions and in definition_field_names.
    text(d.code); text(d.description); text(d.symbol); real4(d.symbolSize); text(d.layer);
    integer(d.entityType); integer(d.tie); text(d.linetype); real4(d.textSize);
    real4(d.lineWidth); integer(d.processingOn); integer(d.connection); text(d.fullName);
    integer(d.distinctLayerOn); integer(d.separateLayers); integer(d.smooth);
    integer(d.hardBreakline); integer(d.color); integer(d.decimals); integer(d.realZ);
    text(d.distinctPointLayer); text(d.symbolLayer); integer(d.isSequence);
    for (const auto& seq : d.sequenceCodes) text(seq);
    integer(d.zorro); text(d.templateFile); integer(d.randomRotate);
    text(d.pointDesc1); text(d.pointDesc2); text(d.pointDesc3);
    for (double v : {d.placeX1, d.placeY1, d.placeX2, d.placeY2, d.placeX3, d.placeY3}) real4(v);
    integer(d.unitSymbol); real2(d.spareReal); integer(d.attributeBlock);
    text(d.numberLayer); text(d.elevLayer); text(d.descLayer); text(d.companionCodes);
    text(d.add3DLayer); integer(d.nonSurface); text(d.elevPrefix); text(d.elevSuffix);
    text(d.pointGroups); real4(d.lineTextSize); real4(d.lineSpacing);
    for (short v : {d.showNumber, d.showNorthing, d.showEasting, d.showElev, d.showDesc})
        integer(v);
    integer(d.textPosition);
    for (const char* a : {d.numberPrefix, d.numberSuffix, d.northingPrefix, d.northingSuffix,
                          d.eastingPrefix, d.eastingSuffix, d.elevTextPrefix, d.elevTextSuffix,
                          d.descPrefix, d.descSuffix})
        text(a);
    integer(d.elevDecimals); integer(d.neDecimals); text(d.numberTextLayer);
    integer(d.attributeFormat); text(d.textStyle);
    for (const char* l : {d.northingTextLayer, d.eastingTextLayer, d.elevTextLayer,
                          d.descTextLayer})
        text(l);
    integer(d.mtextOn); text(d.mtextLayer);
    const AttributePair* pair = d.attributes;
    // All five slots are written, empty ones included, so that the fields after them keep their
    // column numbers. Pairs beyond the fifth are not written.
    for (int i = 0; i < 5; ++i) {
        text(pair ? pair->tag.buffer : "");
        text(pair ? pair->value.buffer : "");
        if (pair) pair = pair->next;
    }
    for (int v : {d.elevDigits, d.rotateToLine, d.fixedParam1, d.fixedParam2, d.fixedParam3})
        integer(v);
    for (double v : {d.numberAngle, d.northingAngle, d.eastingAngle, d.elevAngle, d.descAngle})
        real2(v);
    s.pop_back();  // the separator after the last field
    return s;
}

// The caller owns the returned list. Null means either that the file could not be opened or that
// it held no records; *count is 0 in both cases.
FieldCodeDef* read_definition_file_at(const char* path, int* count, int* changed)
{
    if (count) *count = 0;
    if (changed) *changed = 0;
    // Binary mode leaves "\r" to read_whole_line and, on Windows, keeps a Ctrl-Z byte from ending
    // the file early.
    FILE* in = path && path[0] ? std::fopen(path, "rb") : nullptr;
    if (!in) return nullptr;
    FieldCodeDef* head = nullptr;
    // tail is the address of the link to fill next, which keeps the list in file order without a
    // special case for the first record.
    FieldCodeDef** tail = &head;
    std::vector<char> line;
    while (read_whole_line(in, line)) {
        if (line[0] == '#' || std::strlen(line.data()) < kDefMinLineLength) continue;
        // Each remaining line makes a record, even one that read_definition_line gives up on
        // early. read_definitions therefore runs definition_file_sound beforehand.
        auto* d = new FieldCodeDef;
        *tail = d;
        tail = &d->next;
        if (count) ++*count;
        read_definition_line(line.data(), d, changed);
    }
    // The definitions before a read error are kept; the command line says the file is not whole.
    if (std::ferror(in)) acutPrintf("\nError: Field code definition file %s could not be read to its end.", path);
    std::fclose(in);
    return head;
}

int definition_file_sound(const char* path)
{
    if (!path || !path[0]) return 1;
    FILE* in = std::fopen(path, "rb");
    if (!in) return 1;  // definition_file_opens says so
    std::vector<char> line;
    int number = 0, bad = 0, records = 0, others = 0;
    // bad holds the number of the first refused line, which also ends the loop; 0 means none so
    // far.
    while (!bad && read_whole_line(in, line)) {
        ++number;
        const char* text = line.data();
        // A NUL inside the line ends the text before the line's end: binary data as well.
        const bool cut = std::strlen(text) + 1 != line.size();
        if (cut || holds_control_character(text)) bad = number;
        else if (text[0] == '#') continue;
        else if (std::strlen(text) < kDefMinLineLength || blank_line(text)) ++others;
        else if (definition_line(text)) ++records;
        else bad = number;
    }
    std::fclose(in);
    if (bad) {
        acutPrintf("\nError: %s is not a field code definition file: line %d is no definition line.", path, bad);
        return 0;
    }
    // A file that is empty or has only '#' lines passes as an empty table. One with only short or
    // blank lines besides them is refused.
    if (records == 0 && others > 0) {
        acutPrintf("\nError: %s holds no field code definition.", path);
        return 0;
    }
    return 1;
}

// An empty path passes without a message, because a table need not have a file yet.
int definition_file_opens(const char* path)
{
    if (!path || !path[0]) return 1;
    if (FILE* in = std::fopen(path, "rb")) {
        std::fclose(in);
        return 1;
    }
    acutPrintf("\nError: Field code definition file %s could not be opened.", path);
    return 0;
}

FieldCodeDef* read_definition_file(int* count, int* changed)
{
    return read_definition_file_at(DefName, count, changed);
}

int write_definition_file_at(const char* path, const FieldCodeDef* list)
{
    if (!path || !path[0]) return 0;
    SafeRewrite out(path);
    // Commit is reached only after every line has been written.
    return write_all(out, list) && out.Commit() ? 1 : 0;
}

int write_definitions(PopDialog* dialog)
{
    // On failure defs_changed keeps its value, so unsaved edits are still known as such.
    if (!write_definition_file_at(DefName, rooter)) {
        show_dialog_message(dialog, "Error: unable to open file for saving!");
        return RTERROR;
    }
    write_settings_ini();
    if (dialog) {
        char text[kDefPathSize + 16];
        std::snprintf(text, sizeof text, "Saved %s", DefName);
        show_dialog_message(dialog, text);
    }
    defs_changed = 0;
    return RTNORM;
}

// Returns 1 when a symbol was erased or went through a new choice, so that the caller can mark the
// table as unsaved.
int check_definition_symbols(FieldCodeDef* list, const char* usrdir, const char* lspdir,
                             int interactive)
{
    int changed = 0;
    acutRelRb(invoke_moltutil(usrdir, kMoltutilStartCheck, nullptr));
    // Set anew on each run, so an answer given for all symbols in an earlier reload does not carry
    // over.
    bad_symbol_mode = interactive == 1 ? kChooseNewSymbol : kEraseAllBadSymbols;
    for (FieldCodeDef* d = list; d; d = d->next) {
        if (!d->symbol[0] || d->code[0] == '@') continue;
        // After "skip all" no more queries are sent. "Erase all" still needs them, because only
        // unknown symbols may be emptied.
        if (bad_symbol_mode == kSkipAllBadSymbols || !symbol_unknown(*d, usrdir)) continue;
        // The dialog may change the mode, so the tests below must come after it.
        if (bad_symbol_mode != kEraseAllBadSymbols) bad_symbol_chooser(*d, &bad_symbol_mode);
        if (bad_symbol_mode == kSkipThisSymbol || bad_symbol_mode == kSkipAllBadSymbols) continue;
        if (bad_symbol_mode == kChooseNewSymbol) choose_new_symbol(*d, usrdir, lspdir);
        else d->symbol[0] = '\0';
        changed = 1;
    }
    acutRelRb(invoke_moltutil(usrdir, kMoltutilEndCheck, nullptr));
    return changed;
}

int read_definitions(int interactive)
{
    char usrdir[kDefPathSize] = "";
    char lspdir[kDefPathSize] = "";
    read_environment(usrdir, lspdir);

    // The save question comes before the pending file name is taken over below: write_definitions
    // writes to DefName, and the edits belong to the old file.
    if (defs_changed == 1) {
        editor_state = ask_save_definitions(nullptr);
        free_code_table();
    } else {
        retire_def_list(rooter);  // may still be referenced; freed with the table
        rooter = nullptr;
        // With rooter null this empties the index, so no lookup can reach the retired list.
        build_def_index();
    }
    rooter = nullptr;
    num_defs = 0;
    defs_changed = 0;
    if (def_name_pending == 1) {
        copy_path_field(DefName, pending_def_name, "Field code definition file name");
        def_name_pending = 0;
    }
    // A refused file leaves an empty table with defs_changed 0, so the table is not marked for
    // saving over that file. definition_file_opens goes first because the second check passes a
    // file it cannot open.
    if (!definition_file_opens(DefName) || !definition_file_sound(DefName)) return 0;
    int changed = 0;
    rooter = read_definition_file(&num_defs, &changed);
    defs_changed = changed;
    build_def_index();  // the old index pointed into the list just replaced

    // Only ever sets the flag, so a change reported by the reader above is not lost when the
    // symbols are all known.
    if (check_definition_symbols(rooter, usrdir, lspdir, interactive)) defs_changed = 1;
    if (main_dialog) refresh_code_list(main_dialog, 1);
    return 1;
}

// Entry i names file column i + 1: names[35] is "zorro", column 36. The table is static, so the
// pointer stays valid.
const char* const* definition_field_names()
{
    static const char* const names[] = {
        "code", "description", "symbol", "symbolSize", "layer", "entityType", "tie", "linetype",
        "textSize", "lineWidth", "processingOn", "connection", "fullName", "distinctLayerOn",
        "separateLayers", "smooth", "hardBreakline", "color", "decimals", "realZ",
        "distinctPointLayer", "symbolLayer", "isSequence", "sequenceCode1", "sequenceCode2",
        "sequenceCode3", "sequenceCode4", "sequenceCode5", "sequenceCode6", "sequenceCode7",
        "sequenceCode8", "sequenceCode9", "sequenceCode10", "sequenceCode11", "sequenceCode12",
        "zorro", "templateFile", "randomRotate", "pointDesc1", "pointDesc2", "pointDesc3",
        "placeX1", "placeY1", "placeX2", "placeY2", "placeX3", "placeY3", "unitSymbol",
        "spareReal", "attributeBlock", "numberLayer", "elevLayer", "descLayer", "companionCodes",
        "add3DLayer", "nonSurface", "elevPrefix", "elevSuffix", "pointGroups", "lineTextSize",
        "lineSpacing", "showNumber", "showNorthing", "showEasting", "showElev", "showDesc",
        "textPosition", "numberPrefix", "numberSuffix", "northingPrefix", "northingSuffix",
        "eastingPrefix", "eastingSuffix", "elevTextPrefix", "elevTextSuffix", "descPrefix",
        "descSuffix", "elevDecimals", "neDecimals", "numberTextLayer", "attributeFormat",
        "textStyle", "northingTextLayer", "eastingTextLayer", "elevTextLayer", "descTextLayer",
        "mtextOn", "mtextLayer", "attributeTag1", "attributeValue1", "attributeTag2",
        "attributeValue2", "attributeTag3", "attributeValue3", "attributeTag4", "attributeValue4",
        "attributeTag5", "attributeValue5", "elevDigits", "rotateToLine", "fixedParam1",
        "fixedParam2", "fixedParam3", "numberAngle", "northingAngle", "eastingAngle", "elevAngle",
        "descAngle"};
    // Checks the number of names only; their order has to be kept in step with the reader and
    // writer by hand.
    static_assert(sizeof names / sizeof names[0] == kDefFieldCount);
    return names;
}
