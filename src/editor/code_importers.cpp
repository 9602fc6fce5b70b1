/*
 * Reads code lists in five foreign formats and adds their entries to the linked table that starts
 * at rooter. Each importer loads its file whole, cuts it into fields, and uses a TableAppender to
 * look up codes and append records; an ImportResult carries back the count, the refused lines and
 * any failure. The C&G table is read as fixed binary records and the others as text lines, the
 * description key database being first converted to text by a Lisp function. Codes already in the
 * table are skipped by three formats, but updated by the Tolvik and Eagle Point ones. The button
 * actions at the end share run_import, which picks the file, runs the importer, reloads the data
 * file and refreshes the list.
 */
#include "editor/code_importers.h"

#include "coordfiles/crd_loader.h"
#include "editor/code_table_lookup.h"
#include "editor/code_table_settings.h"
#include "editor/load_data_file.h"
#include "editor/main_dialog.h"
#include "engine/codetable.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBinaryRun = 64 * 1024;  // this many bytes without a line end: not a text list

// Loads the file unchanged, without line end translation. On failure it fills r->failure and
// returns false; an empty file is a success with no bytes.
bool read_whole(const char* path, std::string* bytes, ImportResult* r)
{
    // Cleared so that the message below can't quote an error left by some earlier call.
    errno = 0;
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
        r->failure = std::string("The file ") + (path ? path : "") + " could not be opened: " +
                     (errno ? std::strerror(errno) : "unknown reason") + ".";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        r->failure = std::string("The file ") + path + " could not be read.";
        return false;
    }
    return true;
}

// The lines of a text code list (line ends removed), or false when it is binary data.
bool text_lines(const char* path, std::vector<std::string>* lines, ImportResult* r)
{
    std::string bytes;
    if (!read_whole(path, &bytes, r)) return false;
    size_t run = 0;
    for (char c : bytes) {
        // The run counts bytes since the last '\n'. A zero byte, or 65536 bytes without a line
        // end, marks the file as binary before any line is taken from it.
        run = c == '\n' ? 0 : run + 1;
        if (c == '\0' || run >= kBinaryRun) {
            r->failure = std::string("The file ") + path + " is not a code list: it holds binary data.";
            return false;
        }
    }
    std::string line;
    std::istringstream in(bytes);
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Blank lines are kept, so that index + 1 is the line number in the file that refuse
        // reports.
        lines->push_back(line);
    }
    return true;
}

// Records the refusal and prints it at once; the import goes on with the next line. The line
// number counts from 1.
void refuse(ImportResult* r, const char* path, size_t line, const std::string& why)
{
    r->refused.push_back(std::string(path) + " line " + std::to_string(line) + ": " + why + "; the line is skipped.");
    acutPrintf("\n%s", r->refused.back().c_str());
}

// The fields with their widths; the first one too long is refused.
struct Field {
    const char* name;
    const std::string* text;
    size_t size;  // capacity with the terminator
};
// Run before a record is created or changed, so an overlong text is reported rather than cut, and
// no record is left half written. The size includes the terminator: a field of size 32 accepts 31
// characters and refuses 32.
bool fields_fit(ImportResult* r, const char* path, size_t line, std::initializer_list<Field> fields)
{
    for (const Field& f : fields)
        if (f.text->size() >= f.size) {
            refuse(r, path, line, std::string("the ") + f.name + " is longer than " + std::to_string(f.size - 1) +
                                      " characters");
            return false;
        }
    return true;
}

bool line_fits(ImportResult* r, const char* path, size_t line, const std::string& text, size_t maxChars)
{
    if (text.size() <= maxChars) return true;
    refuse(r, path, line, "the line is longer than " + std::to_string(maxChars) + " characters");
    return false;
}

// Empty fields are kept, so an index always means the same column: "a,,b" gives three fields, "a,"
// gives two, and an empty string gives one empty field.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::string trim_right(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for the negative values
    // that accented characters can have as plain char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Appends new records at the end of rooter and keeps the lookup current.
class TableAppender {
public:
    // The tail is looked up once and then followed, so appending doesn't walk the list for each
    // record. Nothing else may append to the table while this object lives.
    TableAppender() : rows_(rooter), tail_(table_tail()) {}
    const std::vector<FieldCodeDef*>* Find(const std::string& code) const { return rows_.Find(code.c_str()); }
    // With an empty table there is no tail and the record becomes rooter itself. It is also added
    // to rows_, so a later line of the same file with that code finds it.
    void Append(FieldCodeDef* d)
    {
        (tail_ ? tail_->next : rooter) = d;
        tail_ = d;
        rows_.Add(d);
    }
    // Rebuilds the shared index once, when the importer returns, instead of after each record.
    // Until then only Find on this object is current.
    ~TableAppender() { build_def_index(); }

private:
    CodeRows rows_;
    FieldCodeDef* tail_;
};

// Only a capital Y at the start means yes. "Yes" gives 1, "N" and an empty string give 0, and "2"
// gives 2.
int yes_or_number(const std::string& s) { return !s.empty() && s[0] == 'Y' ? 1 : std::atoi(s.c_str()); }

// A C&G text field: cut at its first zero byte, trailing white space removed.
std::string cg_field(const char* record, size_t offset, size_t length)
{
    // The scan stops at the length as well as at a zero byte, since a field that fills its width
    // has no terminator. The caller must keep offset + length within the record.
    const char* p = record + offset;
    size_t n = 0;
    while (n < length && p[n]) ++n;
    return trim_right(std::string(p, n));
}

// Accepts printable ASCII (32 to 126) plus tab and line ends. cg_field has already trimmed the
// text, so a field of blanks arrives empty and fails.
bool cg_code_ok(const std::string& code)
{
    if (code.empty()) return false;
    for (char ch : code) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 32 || c > 126) && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace

ImportResult import_cg_table(const char* path)
{
    constexpr size_t kRecord = 300;
    ImportResult r;
    std::string bytes;
    if (!read_whole(path, &bytes, &r)) return r;
    TableAppender table;
    // Starts at the second record, so the first 300 bytes are never read as a code, and a partial
    // record at the end is ignored. A file of 1000 bytes gives the records at 300 and 600.
    for (size_t at = kRecord; at + kRecord <= bytes.size(); at += kRecord) {
        const char* rec = bytes.data() + at;
        const std::string code = cg_field(rec, 4, 100);
        if (!cg_code_ok(code)) continue;
        // Codes are stored and looked up in capitals; the description keeps the spelling of the
        // file.
        const std::string key = upper(code);
        if (table.Find(key)) continue;
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, key.c_str());
        bounded_copy(d->description, code.c_str());
        bounded_copy(d->layer, cg_field(rec, 104, 31).c_str());
        bounded_copy(d->symbol, cg_field(rec, 141, 31).c_str());
        bounded_copy(d->numberLayer, cg_field(rec, 206, 31).c_str());
        bounded_copy(d->descLayer, cg_field(rec, 237, 31).c_str());
        bounded_copy(d->elevLayer, cg_field(rec, 268, 31).c_str());
        // Separate layers are turned on only when the number, description and elevation layers are
        // all named.
        if (d->numberLayer[0] && d->descLayer[0] && d->elevLayer[0]) d->separateLayers = 1;
        table.Append(d);
        ++r.count;
    }
    return r;
}

ImportResult import_tds_codes(const char* path)
{
    ImportResult r;
    std::vector<std::string> lines;
    if (!text_lines(path, &lines, &r)) return r;
    TableAppender table;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // An overlong line is reported, while one under three characters, too short for a code, a
        // blank and a text, is passed over silently.
        if (!line_fits(&r, path, i + 1, line, 525) || line.size() < 3) continue;
        // The first blank ends the code: "EP EDGE OF ROAD" gives the code "EP" and the text "EDGE
        // OF ROAD". A line that begins with a blank has no code and is skipped.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        const std::string code = line.substr(0, blank);
        const std::string text = line.substr(blank + 1);
        if (text.empty()) continue;
        // The text is checked twice because it is also used as the layer name, which has its own
        // size limit.
        if (!fields_fit(&r, path, i + 1,
                        {{"code", &code, kCodeTextSize}, {"text", &text, kCodeTextSize}, {"layer", &text, kDefLayerSize}}))
            continue;
        // The existing record wins, whether it was in the table before or came from an earlier
        // line, and the line isn't counted.
        if (table.Find(code)) continue;
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, code.c_str());
        bounded_copy(d->fullName, text.c_str());
        bounded_copy(d->description, text.c_str());
        bounded_copy(d->layer, text.c_str());
        bounded_copy(d->symbol, "SPT10");
        table.Append(d);
        ++r.count;
    }
    return r;
}

ImportResult import_tolvik_codes(const char* path)
{
    ImportResult r;
    std::vector<std::string> lines;
    if (!text_lines(path, &lines, &r)) return r;
    TableAppender table;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line_fits(&r, path, i + 1, line, 525) || line.size() < 3) continue;
        std::vector<std::string> f = split(line, ',');
        // The code, two flags and the layer are required; without a fifth field the full name is
        // the code.
        if (f.size() < 4 || f[0].empty()) continue;
        // Field 5 is the rest of the line, commas included.
        std::string fullName = f[0];
        if (f.size() > 4) {
            size_t at = 0;
            // Steps past four commas to find where the name starts: "EP,Y,N,ROAD,Edge, paved"
            // gives "Edge, paved".
            for (int k = 0; k < 4; ++k) at = line.find(',', at) + 1;
            fullName = line.substr(at);
        }
        const std::string& code = f[0];
        const std::string& layer = f[3];
        if (!fields_fit(&r, path, i + 1,
                        {{"code", &code, kCodeTextSize}, {"full name", &fullName, kCodeTextSize},
                         {"layer", &layer, kDefLayerSize}}))
            continue;
        const int lineFlag = yes_or_number(f[1]);
        const int flag3d = yes_or_number(f[2]);
        // Flags Y,N give 2 and Y,Y give 3. Without the line flag the result is 0 whatever the
        // second flag says.
        const short entity = lineFlag == 1 && flag3d == 0 ? 2 : lineFlag == 1 && flag3d == 1 ? 3 : 0;
        // Writes only what this format supplies, so a record that is updated keeps its symbol,
        // description and other settings.
        auto set = [&](FieldCodeDef* d) {
            bounded_copy(d->code, code.c_str());
            bounded_copy(d->fullName, fullName.c_str());
            bounded_copy(d->layer, layer.c_str());
            d->entityType = entity;
        };
        // One code can have several records, and all of them are updated. The count still rises by
        // one for the line.
        if (const std::vector<FieldCodeDef*>* rows = table.Find(code)) {
            for (FieldCodeDef* d : *rows) set(d);
        } else {
            auto* d = new FieldCodeDef;
            set(d);
            bounded_copy(d->description, code.c_str());
            bounded_copy(d->symbol, "SPT10");
            table.Append(d);
        }
        ++r.count;
    }
    return r;
}

ImportResult import_eagle_point_codes(const char* path)
{
    ImportResult r;
    std::vector<std::string> lines;
    if (!text_lines(path, &lines, &r)) return r;
    TableAppender table;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line_fits(&r, path, i + 1, line, 529) || line.size() < 3) continue;
        // Commas inside the first pair of braces become blanks, or they would shift the columns
        // after them: "{A,B}" stays one field as "{A B}". The replacement keeps the line's length
        // and stops 499 characters after the brace.
        const size_t open = line.find('{');
        if (open != std::string::npos) {
            const size_t close = line.find('}', open);
            if (close != std::string::npos)
                for (size_t k = open + 1; k < close && k <= open + 499; ++k)
                    if (line[k] == ',') line[k] = ' ';
        }
        std::vector<std::string> f = split(line, ',');
        if (f.size() < 14) continue;
        // Drops one leading blank from each field, so "EP, Edge" compares and stores as "Edge".
        for (std::string& s : f)
            if (!s.empty() && std::isspace(static_cast<unsigned char>(s[0]))) s.erase(0, 1);
        const std::string code = upper(trim_right(f[0]));
        const std::string description = trim_right(f[1]);
        const std::string& name = f[2];
        const std::string layer = trim_right(f[4]);
        // Five shape names are translated to symbols of this program; any other name is stored as
        // it stands.
        const std::string symbol = name == "X"       ? "SPT10"
                                   : name == "CIR"   ? "SPT4"
                                   : name == "DOT"   ? "SPT0"
                                   : name == "PLUS"  ? "SPT9"
                                   : name == "DTREE" ? "SPT59"
                                                     : name;
        if (code.empty()) continue;
        if (!fields_fit(&r, path, i + 1,
                        {{"code", &code, kCodeTextSize}, {"description", &description, kCodeTextSize},
                         {"symbol name", &symbol, kDefPathSize}, {"layer", &layer, kDefLayerSize}}))
            continue;
        const std::vector<FieldCodeDef*>* rows = table.Find(code);
        // Unlike the Tolvik import, only the first record with the code is updated. A new one is
        // created only now, after the checks, so a refused line allocates nothing.
        FieldCodeDef* d = rows ? rows->front() : new FieldCodeDef;
        bounded_copy(d->code, code.c_str());
        bounded_copy(d->description, description.c_str());
        bounded_copy(d->symbol, symbol.c_str());
        bounded_copy(d->layer, layer.c_str());
        // The number fields are not checked: atof and atoi give 0 for text that is no number, and
        // the line is still imported.
        d->symbolSize = d->textSize = std::atof(f[3].c_str());
        d->color = std::atoi(f[5].c_str());
        d->nonSurface = static_cast<short>(std::atoi(f[8].c_str()));
        d->entityType = std::atoi(f[10].c_str()) != 0 ? 2 : 0;
        d->attributeBlock = 5;
        // A record that was found is already linked; appending it again would corrupt the list.
        if (!rows) table.Append(d);
        ++r.count;
    }
    return r;
}

ImportResult import_converted_desc_keys(const char* path, const char* symbolFolder)
{
    ImportResult r;
    std::vector<std::string> lines;
    if (!text_lines(path, &lines, &r)) return r;
    const std::string folder = symbolFolder ? symbolFolder : "";
    // Turns a field of one blank back into an empty one, undoing the filling of empty columns
    // below.
    auto blank_empty = [](std::string s) { return s == " " ? std::string() : s; };
    TableAppender table;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line_fits(&r, path, i + 1, line, 1025) || line.size() < 7 || line[0] == '#') continue;
        // Puts a blank between adjacent bars, repeating until none are left: "A|||B" becomes "A| |
        // |B". The length limit was tested before this, on the line as read.
        for (size_t at; (at = line.find("||")) != std::string::npos;) line.insert(at + 1, " ");
        const std::vector<std::string> f = split(line, '|');
        // Field 21, the symbol layer, is the last one used, so at least 22 are needed.
        if (f.size() < 22) continue;
        const std::string code = blank_empty(f[0]);
        if (code.empty()) continue;
        std::string description = f[1];
        // Cuts the description at its first "$" parameter, in two steps. The first also removes
        // the blank before it; the second catches a "$" that has none: "Hyd$2 $3" becomes "Hyd$2"
        // and then "Hyd".
        size_t cut = description.find(" $");
        if (cut != std::string::npos) description.erase(cut);
        cut = description.find('$');
        if (cut != std::string::npos) description.erase(cut);
        description = blank_empty(description);
        std::string symbol = blank_empty(f[2]);
        // The folder is joined without a separator, so symbolFolder must end with one. An empty
        // symbol and "SPT10" are not files in that folder and stay as they are.
        if (!symbol.empty() && symbol != "SPT10") symbol = folder + symbol;
        const std::string layer = blank_empty(f[4]);
        const std::string symbolLayer = blank_empty(f[21]);
        if (!fields_fit(&r, path, i + 1,
                        {{"code", &code, kCodeTextSize}, {"description", &description, kCodeTextSize},
                         {"symbol", &symbol, kDefPathSize}, {"layer", &layer, kDefLayerSize},
                         {"symbol layer", &symbolLayer, kDefLayerSize}}))
            continue;
        if (table.Find(code)) continue;
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, code.c_str());
        bounded_copy(d->fullName, description.c_str());
        bounded_copy(d->description, description.c_str());
        bounded_copy(d->symbol, symbol.c_str());
        bounded_copy(d->layer, layer.c_str());
        d->separateLayers = static_cast<short>(std::atoi(f[14].c_str()));
        bounded_copy(d->symbolLayer, symbolLayer.c_str());
        table.Append(d);
        ++r.count;
    }
    return r;
}

// Refused lines are not in this text; refuse has already printed them to the console. A failure
// follows the count on its own line.
std::string import_message(const ImportResult& result)
{
    std::string text = "Imported " + std::to_string(result.count) + " codes";
    if (!result.failure.empty()) text += "\n" + result.failure;
    return text;
}

bool import_desc_keys_database(const char* databasePath, ImportResult* result)
{
    // The output file is emptied before the conversion, so codes left by an earlier run can't be
    // taken for the result of this one.
    const std::string output = std::string(usrdir) + "tmp.fld";
    { std::ofstream empty(output, std::ios::binary | std::ios::trunc); }
    char symbols[kPathSize] = "";
    get_lisp_str(symbols, sizeof symbols, "DscKeySymPath");
    // Without a DscKeySymPath value the symbols are looked for in psname.
    if (!symbols[0]) bounded_copy(symbols, psname);
    resbuf* list = acutBuildList(RTSTR, "vx:molt_convert_ldd_fld", RTSTR, usrdir, RTSTR, symbols, RTSTR,
                                 databasePath, RTSTR, output.c_str(), 0);
    resbuf* answer = nullptr;
    const int rc = list ? acedInvoke(list, &answer) : RTERROR;
    acutRelRb(list);
    // The function may answer with a list or a plain value; for a list, the first item after the
    // opening marker is the result code.
    const resbuf* value = answer && answer->restype == RTLB ? answer->rbnext : answer;
    if (rc != RTNORM || !value) {
        acutRelRb(answer);
        message_box("Error: conversion failed to run");
        return false;
    }
    // The code is copied out before the release below, since value points into answer. An answer
    // that is not an integer becomes 0 and is reported as a conversion error.
    const int code = value->restype == RTSHORT ? value->resval.rint : value->restype == RTLONG ? value->resval.rlong : 0;
    acutRelRb(answer);
    if (code != 1) {
        message_box(("Error: conversion error " + std::to_string(code)).c_str());
        return false;
    }
    *result = import_converted_desc_keys(output.c_str(), symbols);
    return true;
}

namespace {

// Runs one import from file choice to message; kind selects the importer, and a cancelled choice
// changes nothing.
int run_import(const char* title, const char* extension, int kind)
{
    char chosen[kPathSize] = "";
    resbuf picked{};
    picked.restype = RTSTR;
    picked.resval.rstring = chosen;
    if (my_getfiled(title, tmpdir, extension, 0, &picked) != RTNORM || !chosen[0]) return 0;
    ImportResult r;
    switch (kind) {
    case 0: r = import_cg_table(chosen); break;
    case 1:
        // The function has shown its own message when it fails, so no second one follows.
        if (!import_desc_keys_database(chosen, &r)) return 0;
        break;
    case 2: r = import_tds_codes(chosen); break;
    case 3: r = import_tolvik_codes(chosen); break;
    default: r = import_eagle_point_codes(chosen); break;
    }
    // The count includes updated records, so an import that adds no new code still marks the table
    // as changed.
    if (r.count > 0) {
        defs_changed = 1;
        if (CRDName[0]) {
            // The flag is raised only around this reload and lowered again, so that later loads
            // are not affected.
            read_named_crd = 1;
            load_data_file(main_dialog);
            read_named_crd = 0;
        }
    }
    message_box(import_message(r).c_str());
    if (main_dialog) refresh_code_list(main_dialog, 1);
    return 0;
}

}  // namespace

// The last argument of each action must match its case in run_import; a number without a case
// would run the Eagle Point importer.
int import_cg_table_cb(CWnd*, char*, int) { return run_import("C&G Description Table To Import", "tbl", 0); }
int import_desc_keys_cb(CWnd*, char*, int) { return run_import("LDD Desc Keys File To Import", "mdb", 1); }
int import_tds_cb(CWnd*, char*, int) { return run_import("TDS Code File To Import", "txt;*", 2); }
int import_tolvik_cb(CWnd*, char*, int) { return run_import("Tolvik Field Code List To Import", "fcl", 3); }
int import_eagle_point_cb(CWnd*, char*, int) { return run_import("Eagle Point Field Code List To Import", "txt", 4); }
