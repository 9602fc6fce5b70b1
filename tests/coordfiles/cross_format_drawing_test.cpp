// The main job drawn from the example's points in three formats: the own CRD file, a C&G file and a
// ".zak" store (through the moltdb stand-in) give the same entities.
#include "coordfiles/crd_fixture.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/run_command.h"
#include "common/text_file.h"

#include "drawing/point_xdata.h"
#include "host/pending.h"
#include "util/qlstring.h"

#include "cadhost/db.h"
#include "cadhost/dxf.h"

#include <map>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// (type, layer, point names, rounded first coordinates) -> how many.
using Drawn = std::map<std::tuple<std::string, std::string, std::string, std::string>, int>;

class CrossFormatDrawing : public CrdTest {
protected:
    void SetUp() override
    {
        start_fresh_host();
        CrdTest::SetUp();
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        // The companion under the name the module loads when no release is set.
        fs::create_symlink(bin_path("companions.arx"), dir / "moltdb");
        set_lisp_text("lspdir$", dir.string() + "/");
    }
    void TearDown() override
    {
        arx_unload("moltdb");
        cadhost::reset_drawing();
        CrdTest::TearDown();
        reset_host();
    }
    // The example's points copied into a new file of the format.
    void convert(const std::string& file, int format)
    {
        CrdFile from, to;
        ASSERT_EQ(from.Open(path("site.crd").c_str(), 0, -1), 1);
        ASSERT_EQ(to.Open(path(file).c_str(), 1, format), 1) << file;
        from.SetRange(nullptr);
        CrdPoint p;
        while (from.Next(&p)) ASSERT_EQ(to.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 1) << file << " " << p.name;
    }
    // Runs the bundled main job over file and reads back what it drew.
    Drawn draw(const std::string& file)
    {
        std::string script = read_text(source_path("examples/start.lsp"));
        const std::string quoted = "\"" + file + "\"";
        for (size_t at = script.find("\"site.crd\""); at != std::string::npos;
             at = script.find("\"site.crd\"", at + quoted.size()))
            script.replace(at, 10, quoted);
        write_text(path("start.lsp"), script);
        const std::string cmd = "cd " + dir.string() + " && " + bin_path("cadhost") + " --module " +
                                bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") + " --save " +
                                file + ".dxf start.lsp";
        const CommandResult r = run_command(cmd);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Drawing linework ..."), std::string::npos) << file << ": " << r.output;
        std::string error;
        EXPECT_TRUE(cadhost::load_dxf(path(file + ".dxf"), &error)) << error;
        Drawn out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            resbuf* data = acdbEntGet(e);
            std::string layer, where;
            for (const resbuf* rb = data; rb; rb = rb->rbnext) {
                if (rb->restype == 8) layer = rb->resval.rstring;
                if (rb->restype == 10 && where.empty()) {
                    char text[64];
                    snprintf(text, sizeof text, "%.3f,%.3f,%.3f", rb->resval.rpoint[0], rb->resval.rpoint[1],
                             rb->resval.rpoint[2]);
                    where = text;
                }
            }
            acutRelRb(data);
            qlString crd, points;
            read_tarnex_xdata(e, &crd, &points, nullptr, nullptr);
            if (crd.buffer && *crd.buffer) {
                EXPECT_STREQ(crd.buffer, file.c_str()) << "tagged with its own file";
            }
            ++out[{cadhost::entity_type(e), layer, points.buffer ? points.buffer : "", where}];
        }
        cadhost::reset_drawing();
        return out;
    }
};

TEST_F(CrossFormatDrawing, CrdCgAndZakDrawTheSameEntities)
{
    convert("site.cgc", kCrdFormatCgc);
    convert("site.zak", kCrdFormatZak);
    const Drawn fromCrd = draw("site.crd");
    ASSERT_GT(fromCrd.size(), 100u);
    EXPECT_EQ(draw("site.cgc"), fromCrd);
    EXPECT_EQ(draw("site.zak"), fromCrd);
}

}  // namespace
