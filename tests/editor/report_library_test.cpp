// The binding of the report library: the four places, the failure messages, the optional entry
// points, the order of a formatted report's calls and the GIS step.
#include "report_fixture.h"

#include "cadhost/arx.h"

namespace {

namespace fs = std::filesystem;

// Checks which copy of the report library is bound, what a failed binding leaves behind and in
// which order a formatted report hands over its values. SetUp points the host folder at an empty
// one and clears lspdir$, so a test starts without a library to find there. A binding is kept
// until it is freed, which is why bind_now frees before report_start makes the next one. A report
// runs from report_start through entries and tokens to report_show_formatted, whose files the
// tests read back.
class ReportLibraryTest : public ReportTest {
protected:
    fs::path empty;  // a host folder without the library
    void SetUp() override
    {
        ReportTest::SetUp();
        empty = dir / "host";
        fs::create_directories(empty);
        host((empty.string() + "/").c_str());
        set_lisp_text("lspdir$", "");
    }
    void TearDown() override
    {
        // The GIS test loads this module; unloading it keeps a later test from finding it already
        // there.
        arx_unload("gisprt");
        ReportTest::TearDown();
    }
    static void host(const std::string& folder) { report_library_host_folder_for_tests(folder.c_str()); }
    static std::string variant(const char* name) { return bin_path(std::string("reportlib_without_") + name) + "/"; }
    // A folder holding the complete library.
    std::string library_folder(const char* name)
    {
        // Links to one and the same library under different folders, so loadedFrom tells which
        // place was used.
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        fs::create_symlink(bin_path(kReportLibraryName), folder / kReportLibraryName);
        return folder.string() + "/";
    }
    void bind_now()
    {
        report_library_free();
        report_start("probe");
    }
};

TEST_F(ReportLibraryTest, FailuresAndOptionalEntryPoints)
{
    struct Case {
        std::string hostFolder;
        std::vector<std::string> boxes;
        int usable;
    };
    // A library without its version check counts as out of date, and one without dump_report as
    // not loaded. The display entry point is optional: without it there is no message and the page
    // is still written.
    const Case cases[] = {
        {empty.string() + "/", {"Failed to load report library DLL"}, 0},
        {variant("version_check"), {"ERROR: ZUDORARO.DLL out of date"}, 0},
        {variant("dump_report"), {"Failed to load report library DLL"}, 0},
        {variant("display"), {}, 1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        host(c.hostFolder);
        bind_now();
        ASSERT_NE(report_library, nullptr);
        EXPECT_EQ(report_library->usable, c.usable) << c.hostFolder;
        // After a failed binding these calls must do nothing and add no second message.
        report_start_entry();
        report_show_formatted("FLD2TNX", 0, "FLD2TNX");
        EXPECT_EQ(boxes, c.boxes) << c.hostFolder << ": one message, the failed binding is not retried";
        EXPECT_EQ(fs::exists(dir / "FLD2TNX.html"), c.usable == 1) << c.hostFolder;
        // Removed so that a page from one case can't pass for the next one's.
        fs::remove(dir / "FLD2TNX.html");
    }
}

TEST_F(ReportLibraryTest, PlacesInOrder)
{
    // Both folders are set before the first binding, so the program folder has to win over lspdir$
    // and not merely be found.
    const std::string program = library_folder("program");
    const std::string lisp = library_folder("lisp");
    bounded_copy(lspdir, program.c_str());
    set_lisp_text("lspdir$", lisp);
    bind_now();
    EXPECT_EQ(report_library->loadedFrom, program + kReportLibraryName) << "the program folder of vx:tarnex";
    lspdir[0] = '\0';
    bind_now();
    EXPECT_EQ(report_library->loadedFrom, lisp + kReportLibraryName) << "lspdir$";
    // The host's copy is unusable, yet the search stops there and doesn't go on to the complete
    // copy that lspdir$ still names.
    host(variant("version_check"));
    bind_now();
    EXPECT_EQ(report_library->loadedFrom, variant("version_check") + kReportLibraryName) << "the host's copy wins";
    EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: ZUDORARO.DLL out of date"});
}

TEST_F(ReportLibraryTest, FormattedCodeReportCallsInOrder)
{
    host(bin_path(""));
    // The code pattern EP leaves TREE out, so the key list below comes from a single entry.
    make_table({"@Roads", "EP", "@Other", "TREE"});
    FieldCodeDef* ep = def_of("EP");
    ep->entityType = 3;
    ep->hardBreakline = 1;
    ReportOptions o;
    o.is_format = 1;
    bounded_copy(o.fcm, "EP");
    // A formatted report returns no text: its values are in the library until
    // report_show_formatted writes them out.
    EXPECT_EQ(code_report_text(o), "");
    ReportLibrary* bound = report_library;
    report_show_formatted("FLD2TNX", 0, "FLD2TNX");
    EXPECT_EQ(report_library, bound) << "the bound library is reused";
    const std::string xml = read_text((dir / "acad_report.xml").string());
    EXPECT_NE(xml.find("<report title=\"Code Table\">\n  <text>Code Table: " + defFile + "</text>\n  <entry>\n"),
              std::string::npos)
        << xml;
    std::string keys;
    // The match key=" is five characters long, so the name starts at at + 5 and runs to the next
    // quote. For key="CODE" that gives CODE.
    for (size_t at = xml.find("key=\""); at != std::string::npos; at = xml.find("key=\"", at + 1))
        keys += xml.substr(at + 5, xml.find('"', at + 5) - at - 5) + " ";
    // LAYER is expected on both sides of TIE, so repeats and order count.
    EXPECT_EQ(keys, "CATEGORY CODE FULLNAME SYMBOL SYMSIZE ENTITY LAYER TIE LAYER DESCRIPTION LINETYPE LTWIDTH "
                    "HARDPL SMOOTHPL SEPARATE DISTINCT TEXTSIZE REALZ CONNECT ");
    EXPECT_NE(xml.find("key=\"HARDPL\" label=\"Hard\">Yes<"), std::string::npos);
    EXPECT_NE(xml.find("key=\"CONNECT\" label=\"Connect\">Sequencial<"), std::string::npos);
    const std::string page = read_text((dir / "FLD2TNX.html").string());
    EXPECT_NE(page.find("<tr><th>Category</th><th>Code</th><th>Full Name</th><th>Symbol</th><th>Sym Size</th>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<td>Roads</td><td>EP</td>"), std::string::npos);
    EXPECT_FALSE(printed("gisprt")) << "no GIS links, no GIS step";
}

TEST_F(ReportLibraryTest, GisStepWithAndWithoutItsModule)
{
    host(bin_path(""));
    set_lisp_text("lspdir$", dir.string() + "/");
    // The version becomes part of the module's file name, hence gisprt15.arx below.
    set_lisp_text("moltver", "15");
    auto report_with_link = [] {
        report_start("Links");
        report_start_entry();
        report_add_string_token("GISLINK", "Link", "MH-12", 0, 0);
        report_end_entry();
        report_show_formatted("FLD2TNX", 0, "FLD2TNX");
    };
    report_with_link();
    // The missing module is reported, but the links file has been written all the same.
    EXPECT_TRUE(printed("\nError, could not load gisprt.\n")) << cadhost::transcript();
    EXPECT_TRUE(fs::exists(dir / "gis_links.xml"));

    fs::create_symlink(bin_path("companions.arx"), dir / "gisprt15.arx");
    report_with_link();
    const std::string links = dir.string() + "/gis_links.xml";
    EXPECT_TRUE(printed("vx:gis_smart_prompting 23: 1 GIS links in " + links)) << cadhost::transcript();
    EXPECT_FALSE(printed("Error in calling vx:gisprt #23."));
    report_with_link();
    EXPECT_TRUE(printed("vx:moltutil 113: " + dir.string() + "/FLD2TNX.html")) << "the library's callback";

    // A report without links must not leave the links of the one before it.
    report_start("No links");
    report_show_formatted("FLD2TNX", 0, "FLD2TNX");
    EXPECT_FALSE(fs::exists(dir / "gis_links.xml")) << "the earlier links file was deleted first";
}

}  // namespace
