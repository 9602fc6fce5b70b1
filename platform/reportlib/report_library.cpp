// Stand-in of the family's report library "ZUDORARO.DLL": collects a report (title, text entries,
// entries of key/label/value tokens) and FinishReport writes it to the user folder as
// "acad_report.xml" (the data) and "<name>.html", a self-contained page with one table per
// report whose headers are the tokens' labels. An entry with a token "GISLINK" also gives a line of
// "gis_links.xml". After writing, the page's path goes to the module's callback.
//
// Built in variants for tests (REPORTLIB_WITHOUT_VERSION_CHECK, REPORTLIB_WITHOUT_DUMP_REPORT,
// REPORTLIB_WITHOUT_DISPLAY): the same library with one export left out.
//
// State:
//   g_report  the report being built (one at a time); cleared by StartReport
//   g_block   the module's folder block from SetVarsPtr (not owned)
//   g_vars    the folders of the last SetVars
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds one report in memory from a run of exported calls and renders it as XML and HTML text.
// The folders come first, through SetVars or SetVarsPtr, then StartReport, then tokens and texts,
// then FinishReport. Tokens go to the last entry of the shared g_report, while messages and the
// final callback go through g_block. FinishReport leaves the report in place, so it can still be
// dumped or queried until the next StartReport.
struct Token {
    std::string key, label, value;
};

struct Report {
    std::string title;
    std::vector<std::string> texts;
    std::vector<std::vector<Token>> entries;
    // When false, the next token starts a new entry; the finished one stays last in entries until
    // then.
    bool entryOpen = false;
};

// The module passes a pointer to this block, so the order and types of the members must match its
// own. Only userFolder, utilCallback and print are read here.
struct FolderBlock {
    const char* userFolder;
    const char* tempFolder;
    const char* symbolDrawing;
    const char* programFolder;
    const char* exeFolder;
    void (*utilCallback)(const char* text);
    int (*print)(const char* format, ...);
};

struct Vars {
    std::string userFolder, tempFolder, symbolDrawing, programFolder, exeFolder;
};

Report g_report;
FolderBlock* g_block = nullptr;
Vars g_vars;

std::string native(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Works on one source character at a time, so an inserted ampersand is not escaped again: a<b&c
// becomes a&lt;b&amp;c. Apostrophes pass unchanged, which is why attributes in the output must
// stay in double quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Blank values stay blank cells; trailing blanks of fixed-width values are dropped.
std::string cell(const std::string& value)
{
    // Leading blanks are kept: "  7 " becomes "  7".
    const size_t end = value.find_last_not_of(' ');
    return end == std::string::npos ? "" : escaped(value.substr(0, end + 1));
}

// The text is an argument of "%s", not the format, so a percent sign in a report value is printed
// as it is. Without a block or print function the text is dropped.
void print(const std::string& text)
{
    if (g_block && g_block->print) g_block->print("%s", text.c_str());
}

// Writes a ".new" file beside the target and renames it afterwards, so a write that fails leaves
// the earlier target as it was.
bool write_file(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".new";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string xml_text()
{
    std::string x = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<report title=\"" + escaped(g_report.title) + "\">\n";
    for (const std::string& t : g_report.texts) x += "  <text>" + escaped(t) + "</text>\n";
    for (const auto& entry : g_report.entries) {
        x += "  <entry>\n";
        for (const Token& t : entry)
            x += "    <token key=\"" + escaped(t.key) + "\" label=\"" + escaped(t.label) + "\">" + escaped(t.value) +
                 "</token>\n";
        x += "  </entry>\n";
    }
    return x + "</report>\n";
}

std::string html_text(const std::string& name)
{
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"ISO-8859-1\"><title>" + escaped(name) + ": " +
                    escaped(g_report.title) +
                    "</title>\n<style>\n"
                    "body{font-family:sans-serif;margin:16px;color:#111}\n"
                    "h1{font-size:20px;margin:0 0 4px}\n"
                    "p{margin:2px 0 10px;color:#333}\n"
                    "table{border-collapse:collapse;font-size:12px}\n"
                    "th{background:#2f4f6f;color:#fff;text-align:left;padding:3px 6px;border:1px solid #2f4f6f}\n"
                    "td{padding:2px 6px;border:1px solid #bbb;white-space:nowrap}\n"
                    "tr:nth-child(even) td{background:#eef2f6}\n"
                    "</style></head>\n<body>\n<h1>" +
                    escaped(g_report.title) + "</h1>\n";
    for (const std::string& t : g_report.texts) h += "<p>" + escaped(t) + "</p>\n";
    // The headers: the labels of the entry with the most tokens.
    const std::vector<Token>* widest = nullptr;
    // The strict comparison keeps the first of several equally long entries. With no entries,
    // widest stays null and the header row is left out.
    for (const auto& entry : g_report.entries)
        if (!widest || entry.size() > widest->size()) widest = &entry;
    h += "<table>\n";
    if (widest) {
        h += "<tr>";
        for (const Token& t : *widest) h += "<th>" + escaped(t.label) + "</th>";
        h += "</tr>\n";
    }
    // Cells follow token order, not keys: an entry of three tokens under five headers fills the
    // first three columns. Tokens must therefore be added in the same order in each entry to stand
    // under their labels.
    for (const auto& entry : g_report.entries) {
        h += "<tr>";
        for (const Token& t : entry) h += "<td>" + cell(t.value) + "</td>";
        h += "</tr>\n";
    }
    h += "</table>\n<p>" + std::to_string(g_report.entries.size()) + " entries</p>\n</body></html>\n";
    return h;
}

// An empty result tells FinishReport that there is no links file to write.
std::string gis_links_text()
{
    std::string x;
    for (const auto& entry : g_report.entries)
        for (const Token& t : entry)
            if (t.key == "GISLINK") x += "  <link>" + escaped(t.value) + "</link>\n";
    return x.empty() ? "" : "<?xml version=\"1.0\"?>\n<gis_links>\n" + x + "</gis_links>\n";
}

}  // namespace

extern "C" {

#ifndef REPORTLIB_WITHOUT_VERSION_CHECK
const char* ReportVersionCheck() { return "report library stand-in 1.0"; }
#endif

void StartReport(const char* title)
{
    g_report = Report();
    g_report.title = title ? title : "";
}

void StartEntry()
{
    g_report.entries.emplace_back();
    g_report.entryOpen = true;
}

void AddStringToken(const char* key, const char* label, const char* value, int, int)
{
    // Covers a token that comes before StartEntry or after FinishEntry, and guarantees that back()
    // below has an entry.
    if (!g_report.entryOpen) StartEntry();
    // The texts are copied, so the caller may reuse its buffers at once; null becomes an empty
    // text.
    g_report.entries.back().push_back({key ? key : "", label ? label : "", value ? value : ""});
}

void AddDoubleToken(const char* key, const char* label, double value, int, int)
{
    char text[64];
    // Three decimals, so 2.5 becomes "2.500"; text beyond 63 characters is cut.
    std::snprintf(text, sizeof text, "%.3f", value);
    AddStringToken(key, label, text, 0, 0);
}

void AddTextEntry(const char* text) { g_report.texts.push_back(text ? text : ""); }

// Prints the last entry, whether open or finished, as label=value pairs.
void DumpEntry()
{
    if (g_report.entries.empty()) return;
    std::string line = "\n";
    for (const Token& t : g_report.entries.back()) line += t.label + "=" + t.value + " ";
    print(line);
}

void FinishEntry() { g_report.entryOpen = false; }

void FinishReport(const char* name, int, const char*)
{
    // A folder from SetVars wins over the block's. File names are appended without a separator, so
    // the folder must end with one: "C:\out\" gives "C:/out/report.html" when no name is passed.
    const std::string folder = native(g_vars.userFolder.empty() && g_block && g_block->userFolder ? g_block->userFolder
                                                                                                   : g_vars.userFolder);
    const std::string base = name && *name ? name : "report";
    const std::string page = folder + base + ".html";
    // The XML goes first, and if it fails the page is not attempted. Returning here also keeps the
    // callback from getting the path of a page that was not written.
    if (!write_file(folder + "acad_report.xml", xml_text()) || !write_file(page, html_text(base))) {
        print("\nThe report could not be written to " + folder + ".");
        return;
    }
    const std::string links = gis_links_text();
    if (!links.empty()) write_file(folder + "gis_links.xml", links);
    print("\nReport " + base + " (" + std::to_string(g_report.entries.size()) + " entries): " + page);
    // The pointer belongs to a local string, so the callback must copy the path if it needs it
    // later.
    if (g_block && g_block->utilCallback) g_block->utilCallback(page.c_str());
}

#ifndef REPORTLIB_WITHOUT_DUMP_REPORT
void DumpReport() { print("\n" + xml_text()); }
#endif

void ProcessReportLine(const char* text) { AddTextEntry(text); }
int LoadUserAttr(const char*) { return 0; }
void ReportUserAttr(const char*) {}
void FreeUserAttr() {}
int LoadReport(const char*) { return 0; }

// Searches the last entry only, and the first of several equal keys wins. The pointer refers to
// the stored token, so use or copy it before adding tokens or entries or starting another report.
// A blank value gives an empty text, a missing key null.
const char* GetReportToken(const char* key)
{
    if (!key || g_report.entries.empty()) return nullptr;
    for (const Token& t : g_report.entries.back())
        if (t.key == key) return t.value.c_str();
    return nullptr;
}

const char* GetCurrentReport() { return g_report.title.c_str(); }

// Copies the texts, unlike SetVarsPtr. A null or empty user folder lets FinishReport fall back to
// the block's.
void SetVars(const char* userFolder, const char* tempFolder, const char* symbolDrawing, const char* programFolder,
             const char* exeFolder)
{
    g_vars = {userFolder ? userFolder : "", tempFolder ? tempFolder : "", symbolDrawing ? symbolDrawing : "",
              programFolder ? programFolder : "", exeFolder ? exeFolder : ""};
}

// Only the pointer is kept, so the block must stay alive while reports are made; changes the
// module makes to it later are seen. Null turns off printing and the callback.
void SetVarsPtr(FolderBlock* block) { g_block = block; }

int ReportCompleteAsUniRecs(const char*) { return 0; }

#ifndef REPORTLIB_WITHOUT_DISPLAY
// Only prints the path; the file is neither opened nor checked.
int DisplaySavedReport(const char* path)
{
    print(std::string("\nSaved report: ") + (path ? path : ""));
    return 1;
}
#endif

}  // extern "C"
