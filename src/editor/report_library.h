// The family's report library "ZUDORARO.DLL", bound at run time on the first call of a wrapper:
// found in four places, checked for its entry points, handed the module's folders and two
// callbacks. The formatted code report is built through the wrappers below; a library that cannot
// be bound makes every wrapper do nothing (after one message box).
//
// State (module-wide):
//   report_library       the one ReportLibrary, null until a wrapper first runs; freed by
//                        report_library_free (at module unload). A failed binding is kept and
//                        never retried while it lives.
//   report_folder_block  the block handed to the library once at binding (SetVarsPtr).
#pragma once
#include "cadhost/win32types.h"

#include <string>

constexpr char kReportLibraryName[] = "ZUDORARO.DLL";

// What the library may read and call while one of its entry points runs. The four folder texts are
// the module-wide buffers of "vx:tarnex", so the library always sees their current values.
struct ReportFolderBlock {
    const char* userFolder;
    const char* tempFolder;
    const char* symbolDrawing;  // psname
    const char* programFolder;  // lspdir$
    const char* exeFolder;      // the text of "exedir$", read by report_show_formatted
    void (*utilCallback)(const char* text);
    int (*print)(const char* format, ...);
};
extern ReportFolderBlock report_folder_block;

class ReportLibrary {
public:
    // Entry points (standard call on the family's platform; plain C calls here).
    using VersionFn = const char* (*)();
    using TitleFn = void (*)(const char*);
    using VoidFn = void (*)();
    using StringTokenFn = void (*)(const char*, const char*, const char*, int, int);
    using DoubleTokenFn = void (*)(const char*, const char*, double, int, int);
    using FinishReportFn = void (*)(const char*, int, const char*);
    using LoadFn = int (*)(const char*);
    using TokenFn = const char* (*)(const char*);
    using CurrentFn = const char* (*)();
    using SetVarsFn = void (*)(const char*, const char*, const char*, const char*, const char*);
    using SetVarsPtrFn = void (*)(ReportFolderBlock*);

    // Finds, loads and checks the library; message boxes on failure (see report_library.cpp).
    ReportLibrary();
    ~ReportLibrary();  // frees the library
    ReportLibrary(const ReportLibrary&) = delete;
    ReportLibrary& operator=(const ReportLibrary&) = delete;

    int usable = 0;
    VersionFn ReportVersionCheck = nullptr;
    TitleFn StartReport = nullptr;
    VoidFn StartEntry = nullptr;
    StringTokenFn AddStringToken = nullptr;
    DoubleTokenFn AddDoubleToken = nullptr;
    TitleFn AddTextEntry = nullptr;
    VoidFn DumpEntry = nullptr;
    VoidFn FinishEntry = nullptr;
    FinishReportFn FinishReport = nullptr;
    VoidFn DumpReport = nullptr;
    TitleFn ProcessReportLine = nullptr;
    LoadFn LoadUserAttr = nullptr;
    TitleFn ReportUserAttr = nullptr;
    VoidFn FreeUserAttr = nullptr;
    LoadFn LoadReport = nullptr;
    TokenFn GetReportToken = nullptr;
    CurrentFn GetCurrentReport = nullptr;
    SetVarsFn SetVars = nullptr;
    SetVarsPtrFn SetVarsPtr = nullptr;
    LoadFn ReportCompleteAsUniRecs = nullptr;  // optional
    LoadFn DisplaySavedReport = nullptr;       // optional
    HMODULE module = nullptr;
    std::string loadedFrom;  // the path that loaded; empty when none did
};
extern ReportLibrary* report_library;

// Wrappers: each creates report_library when needed and does nothing when it is not usable.
void report_start(const char* title);
void report_start_entry();
void report_add_string_token(const char* key, const char* label, const char* value, int a, int b);
void report_add_text_entry(const char* text);
void report_end_entry();
// Completes a formatted report: clears "gis_links.xml" and "acad_report.xml" in the user folder,
// hands the library its folders, finishes the report and, when the library wrote "gis_links.xml",
// passes it to "vx:gis_smart_prompting" of the companion module "gisprt".
void report_show_formatted(const char* name, int flag, const char* name2);
// The library's callback: "vx:moltutil" with (user folder, 113, text); the answer is not examined.
void report_util_callback(const char* text);
// Frees the library and forgets the binding (module unload; tests).
void report_library_free();

// Test hook: the folder taken for the host program's (the first place looked at); null goes back
// to the folder of the running executable.
void report_library_host_folder_for_tests(const char* folder);
