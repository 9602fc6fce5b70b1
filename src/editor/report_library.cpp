// Binding of the report library and its wrappers.
//
// State:
//   report_library, report_folder_block  see report_library.h
//   exedir_text       the value of "exedir$" that report_folder_block shows; read before each
//                     completed report
//   host_folder_hook  the test's stand-in for the executable's folder; empty when unset
#include "editor/report_library.h"

#include "engine/tarnex.h"
#include "util/companion_libraries.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/windows.h"

#include <unistd.h>

#include <cstdio>
#include <string>

// Binds a report library at run time and forwards report calls to it. The first wrapper called
// creates the ReportLibrary, whose constructor searches the folders, resolves the entry points and
// hands over report_folder_block; later wrappers go through library(), which yields null when the
// binding failed. A report is built by start, entry and token calls and completed by
// report_show_formatted, which may pass a links file on to a second module. report_library_free
// ends the binding, and the next wrapper would bind anew.
ReportLibrary* report_library = nullptr;
ReportFolderBlock report_folder_block{};

namespace {

constexpr short kUtilShowReport = 113;
constexpr short kGisSmartPrompting = 23;

// The library keeps the address of this buffer through report_folder_block, so it must live as
// long as the binding and be changed in place.
char exedir_text[kFolderSize] = "";
std::string host_folder_hook;

std::string executable_folder()
{
    if (!host_folder_hook.empty()) return host_folder_hook;
    char path[kPathSize] = "";
    // readlink adds no terminating zero, hence the byte held back. A result that fills the whole
    // space may have been cut and counts as no folder.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path - 1)) return "";
    path[n] = '\0';
    char folder[kPathSize] = "";
    get_file_folder(path, folder, sizeof folder);
    return folder;
}

HMODULE load_from(const std::string& folder, std::string* loadedFrom)
{
    // No separator is added, so a folder passed in must already end with one. An empty folder
    // leaves the bare library name.
    const std::string path = folder + kReportLibraryName;
    if (path.size() >= static_cast<size_t>(kPathSize)) return nullptr;
    HMODULE module = LoadLibraryA(native_path(path.c_str()).c_str());
    // Written only on success, so a failed attempt leaves loadedFrom empty for the next place.
    if (module) *loadedFrom = path;
    return module;
}

// A missing entry point gives a null pointer, which the constructor checks later. The cast is not
// verified: Fn must match the signature the library really has.
template <typename Fn>
void bind(HMODULE module, const char* name, Fn* out)
{
    *out = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

ReportLibrary* library()
{
    // The object is kept even when binding failed, so the search and its message box are not
    // repeated with every token of a report.
    if (!report_library) report_library = new ReportLibrary;
    return report_library->usable ? report_library : nullptr;
}

}  // namespace

ReportLibrary::ReportLibrary()
{
    char lispFolder[kFolderSize] = "";
    get_lisp_str(lispFolder, sizeof lispFolder, "lspdir$");
    const std::string places[] = {executable_folder(), lspdir, lispFolder};
    for (const std::string& folder : places) {
        // Stops at the first folder that loads, so the order of places is the priority. Empty
        // folders are skipped here because the bare name is tried last, after the loop.
        if (!folder.empty() && (module = load_from(folder, &loadedFrom))) break;
    }
    if (!module) module = load_from("", &loadedFrom);
    report_folder_block = {usrdir, tmpdir, psname, lspdir, exedir_text, report_util_callback, acutPrintf};
    usable = 0;
    if (module) {
        bind(module, "ReportVersionCheck", &ReportVersionCheck);
        // Without this entry point nothing else is bound. The early return leaves usable at 0 and
        // avoids a second message box.
        if (!ReportVersionCheck) {
            message_box("ERROR: ZUDORARO.DLL out of date");
            return;
        }
        ReportVersionCheck();
        bind(module, "StartReport", &StartReport);
        bind(module, "StartEntry", &StartEntry);
        bind(module, "AddStringToken", &AddStringToken);
        bind(module, "AddDoubleToken", &AddDoubleToken);
        bind(module, "AddTextEntry", &AddTextEntry);
        bind(module, "DumpEntry", &DumpEntry);
        bind(module, "FinishEntry", &FinishEntry);
        bind(module, "FinishReport", &FinishReport);
        bind(module, "DumpReport", &DumpReport);
        bind(module, "ProcessReportLine", &ProcessReportLine);
        bind(module, "LoadUserAttr", &LoadUserAttr);
        bind(module, "ReportUserAttr", &ReportUserAttr);
        bind(module, "FreeUserAttr", &FreeUserAttr);
        bind(module, "LoadReport", &LoadReport);
        bind(module, "GetReportToken", &GetReportToken);
        bind(module, "GetCurrentReport", &GetCurrentReport);
        bind(module, "SetVars", &SetVars);
        bind(module, "SetVarsPtr", &SetVarsPtr);
        bind(module, "ReportCompleteAsUniRecs", &ReportCompleteAsUniRecs);
        bind(module, "DisplaySavedReport", &DisplaySavedReport);
        // ReportCompleteAsUniRecs and DisplaySavedReport are left out of the test, so either may
        // be null in a usable library; check them before a call.
        usable = StartReport && StartEntry && AddStringToken && AddDoubleToken && AddTextEntry && DumpEntry &&
                 FinishEntry && FinishReport && DumpReport && ProcessReportLine && LoadUserAttr && ReportUserAttr &&
                 FreeUserAttr && LoadReport && GetReportToken && GetCurrentReport && SetVars && SetVarsPtr;
    }
    // The block was filled above, before the library gets its address, and SetVarsPtr is known to
    // be bound only when usable is set.
    if (usable) SetVarsPtr(&report_folder_block);
    else message_box("Failed to load report library DLL");
}

ReportLibrary::~ReportLibrary()
{
    if (module) FreeLibrary(module);
}

// The wrappers keep no state of their own, so callers must keep the order: report_start first,
// then for each entry report_start_entry, its tokens and report_end_entry, as format_entry does.
void report_start(const char* title)
{
    if (ReportLibrary* l = library()) l->StartReport(title);
}

void report_start_entry()
{
    if (ReportLibrary* l = library()) l->StartEntry();
}

void report_add_string_token(const char* key, const char* label, const char* value, int a, int b)
{
    if (ReportLibrary* l = library()) l->AddStringToken(key, label, value, a, b);
}

void report_add_text_entry(const char* text)
{
    if (ReportLibrary* l = library()) l->AddTextEntry(text);
}

void report_end_entry()
{
    if (ReportLibrary* l = library()) l->FinishEntry();
}

void report_show_formatted(const char* name, int flag, const char* name2)
{
    ReportLibrary* l = library();
    if (!l) return;
    const std::string gisLinks = std::string(usrdir) + "gis_links.xml";
    // Removed before the report is finished, so that finding the file afterwards means this run
    // wrote it; a leftover would send old links to the other module.
    std::remove(native_path(gisLinks.c_str()).c_str());
    std::remove(native_path((std::string(usrdir) + "acad_report.xml").c_str()).c_str());
    // A failed read empties the text, so the folder from an earlier report is not used again.
    if (!get_lisp_str(exedir_text, sizeof exedir_text, "exedir$")) exedir_text[0] = '\0';
    // The folders are handed over before FinishReport, so it runs with the values just read.
    l->SetVars(usrdir, tmpdir, psname, lspdir, exedir_text);
    l->FinishReport(name, flag, name2);
    // No links file means there is nothing to pass on; the report itself is already finished.
    if (!file_exists(gisLinks.c_str())) return;
    if (!arx_load("gisprt")) {
        acutPrintf("\nError, could not load gisprt.\n");
        return;
    }
    resbuf* args = acutBuildList(RTSTR, "vx:gis_smart_prompting", RTSHORT, kGisSmartPrompting, RTSTR,
                                 gisLinks.c_str(), 0);
    resbuf* result = nullptr;
    if (acedInvoke(args, &result) != RTNORM) acutPrintf("\nError in calling vx:gisprt #23.\n");
    // Both lists belong to this function and are released whether or not the call succeeded.
    acutRelRb(args);
    acutRelRb(result);
}

void report_util_callback(const char* text)
{
    // A null text is sent as an empty string, since an RTSTR item needs a string to point to.
    resbuf* args = acutBuildList(RTSTR, "vx:moltutil", RTSTR, usrdir, RTSHORT, kUtilShowReport, RTSTR,
                                 text ? text : "", 0);
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    acutRelRb(args);
    acutRelRb(result);
}

void report_library_free()
{
    delete report_library;
    // Set to null so that the next wrapper binds again and does not use entry points of an
    // unloaded module.
    report_library = nullptr;
}

// The folder is read only while a ReportLibrary is constructed, so set it before the first wrapper
// or after report_library_free.
void report_library_host_folder_for_tests(const char* folder) { host_folder_hook = folder ? folder : ""; }

namespace {
// Frees the library when the module is unloaded.
struct ReportLibraryRelease {
    ~ReportLibraryRelease() { report_library_free(); }
} report_library_release;
}  // namespace
