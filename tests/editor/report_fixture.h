// The reports under test: the editor's fixture with field points made by hand, the settings
// library and the report library found where the tests put them.
#pragma once
#include "editor_fixture.h"

#include "common/text_file.h"
#include "editor/report_dialog.h"
#include "editor/report_library.h"
#include "editor/report_writer.h"
#include "util/companion_libraries.h"
#include "util/safe_rewrite.h"

#include "cadhost/lisp.h"

#include <cstring>

class ReportTest : public EditorTest {
protected:
    FieldPoint* last = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        report_library_free();
        report_library_host_folder_for_tests(nullptr);
        report_options = ReportOptions();
        rons = "";
        bounded_copy(lowest_point, "1");
        bounded_copy(highest_point, "0");
        last = nullptr;
        num_base_pnts = 0;
    }
    void TearDown() override
    {
        rewrite_reset_faults();
        report_library_free();
        report_library_host_folder_for_tests(nullptr);
        settings_library.Release();
        lspdir[0] = '\0';
        rons = "";
        EditorTest::TearDown();
    }
    // Appends a field point; its code text is the first word of the description.
    FieldPoint* add_point(const char* name, double north, double east, double elev, const char* desc,
                          const char* note = "")
    {
        FieldPoint* p = new_field_point();
        bounded_copy(p->name, name);
        p->y = north;
        p->x = east;
        p->z = elev;
        bounded_copy(p->desc, desc);
        bounded_copy(p->origDesc, desc);
        bounded_copy(p->note, note);
        std::string code = desc;
        code = code.substr(0, code.find(' '));
        bounded_copy(p->codeText, code.c_str());
        (last ? last->next : pt_root) = p;
        last = p;
        ++num_pnts;
        ++num_base_pnts;
        return p;
    }
    // Definitions with a full name ("@name" makes a category row).
    static FieldCodeDef* def_of(const char* code)
    {
        for (FieldCodeDef* d = rooter; d; d = d->next)
            if (std::strcmp(d->code, code) == 0) return d;
        return nullptr;
    }
    // The settings library as the module finds it: companions.arx under its name in the program folder.
    void install_settings_library()
    {
        std::filesystem::create_symlink(bin_path("companions.arx"), dir / kSettingsLibraryName);
    }
    std::string report_file() const { return read_text((dir / "moltrprt.tmp").string()); }
    // The report file with "\n" line ends.
    std::string report_text() const
    {
        std::string s = report_file();
        std::string out;
        for (char c : s)
            if (c != '\r') out += c;
        return out;
    }
};
