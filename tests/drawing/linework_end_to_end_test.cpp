// The README's main command end to end: cadhost loads the module, runs examples/start.lsp over the
// bundled coordinate and definition files and saves the drawing; a second run over the saved
// drawing replaces the earlier output instead of doubling it.
#include "common/dxf_audit.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include "drawing/point_xdata.h"
#include "util/qlstring.h"

#include "cadhost/db.h"
#include "cadhost/dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// (type, layer, coordinate file, point text) -> how many.
using Drawn = std::map<std::tuple<std::string, std::string, std::string, std::string>, int>;

class MainJobTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fresh_test_folder("tarnex_main_job_");
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
    }
    void TearDown() override
    {
        cadhost::reset_drawing();
        fs::remove_all(dir);
    }
    CommandResult run_main_job(bool openSaved)
    {
        const std::string bin = bin_path("cadhost");
        std::string cmd = "cd " + dir.string() + " && " + bin + " --module " + bin_path("tarnex.arx") + " --module " +
                          bin_path("companions.arx") + (openSaved ? " --open site.dxf" : "") + " --save site.dxf " +
                          source_path("examples/start.lsp");
        return run_command(cmd);
    }
    Drawn drawn()
    {
        std::string error;
        EXPECT_TRUE(cadhost::load_dxf((dir / "site.dxf").string(), &error)) << error;
        Drawn out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            resbuf* data = acdbEntGet(e);
            std::string layer;
            for (const resbuf* rb = data; rb; rb = rb->rbnext)
                if (rb->restype == 8) layer = rb->resval.rstring;
            acutRelRb(data);
            qlString crd, points;
            read_tarnex_xdata(e, &crd, &points, nullptr, nullptr);
            ++out[{cadhost::entity_type(e), layer, crd.buffer ? crd.buffer : "", points.buffer ? points.buffer : ""}];
        }
        return out;
    }
    // The vertex counts of the closed LWPOLYLINEs of the layer in the saved drawing, smallest first.
    std::vector<int> closed_vertex_counts(const std::string& layer)
    {
        std::string error;
        EXPECT_TRUE(cadhost::load_dxf((dir / "site.dxf").string(), &error)) << error;
        std::vector<int> out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            if (cadhost::entity_type(e) != "LWPOLYLINE") continue;
            resbuf* data = acdbEntGet(e);
            bool onLayer = false, closed = false;
            int vertices = 0;
            for (const resbuf* rb = data; rb; rb = rb->rbnext) {
                if (rb->restype == 8) onLayer = layer == rb->resval.rstring;
                if (rb->restype == 70) closed = rb->resval.rint & 1;
                vertices += rb->restype == 10;
            }
            acutRelRb(data);
            if (onLayer && closed) out.push_back(vertices);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The non-zero bulges of every LWPOLYLINE on the layer in the saved drawing, one list each.
    std::vector<std::vector<double>> polyline_bulges(const std::string& layer)
    {
        std::string error;
        EXPECT_TRUE(cadhost::load_dxf((dir / "site.dxf").string(), &error)) << error;
        std::vector<std::vector<double>> out;
        for (uint64_t h : cadhost::entity_handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            if (cadhost::entity_type(e) != "LWPOLYLINE") continue;
            resbuf* data = acdbEntGet(e);
            std::vector<double> bulges;
            bool onLayer = false;
            for (const resbuf* rb = data; rb; rb = rb->rbnext) {
                if (rb->restype == 8) onLayer = layer == rb->resval.rstring;
                if (rb->restype == 42 && rb->resval.rreal != 0) bulges.push_back(rb->resval.rreal);
            }
            acutRelRb(data);
            if (onLayer) out.push_back(bulges);
        }
        return out;
    }
    static int count(const Drawn& d, const std::string& type, const std::string& layer)
    {
        int n = 0;
        for (const auto& [key, k] : d)
            if (std::get<0>(key) == type && std::get<1>(key) == layer) n += k;
        return n;
    }
};

TEST_F(MainJobTest, DrawsTheExampleAndASecondRunReplacesIt)
{
    const CommandResult first = run_main_job(false);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("Drawing linework ..."), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("<Selection set"), std::string::npos) << first.output;
    const Drawn once = drawn();
    // FENCE: 14 points 20 apart drawn as LINEs, each replaced by its fence look: "X" every 4 (the
    // last one at the segment's end) in gaps, the line between as 2D polyline pieces.
    EXPECT_EQ(count(once, "LINE", "V-FENCE"), 0);
    EXPECT_EQ(count(once, "TEXT", "V-FENCE"), 13 * 5);
    EXPECT_EQ(count(once, "POLYLINE", "V-FENCE"), 13 * 5);
    EXPECT_EQ(count(once, "LWPOLYLINE", "V-CURB"), 2);       // CURB1, CURB2
    EXPECT_EQ(count(once, "LWPOLYLINE", "V-EP"), 2);         // EP1, EP2
    EXPECT_EQ(count(once, "LWPOLYLINE", "V-BLDG"), 2);       // BLDG1, BLDG2
    // RECT12 makes BLDG1 a rectangle; BLDG2's last corner is found from its two walls
    EXPECT_EQ(closed_vertex_counts("V-BLDG"), (std::vector<int>{4, 8}));
    int circles = 0;  // TREE CIR4, drawn on whatever layer is current
    for (const auto& [key, n] : once)
        if (std::get<0>(key) == "CIRCLE") {
            circles += n;
            EXPECT_EQ(std::get<3>(key), "166");
        }
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(once.count({"LWPOLYLINE", "V-CURB", "site.crd", "36-70"}), 1u);
    EXPECT_EQ(count(once, "POINT", "V-CURB"), 70);           // one point entity per curb point
    EXPECT_GT(count(once, "INSERT", "V-TREE"), 0);           // tree symbols
    EXPECT_EQ(once.count({"POINT", "V-UTIL-MH", "site.crd", "179"}), 1u);
    EXPECT_EQ(once.at({"POLYLINE", "V-FENCE", "site.crd", "141-142"}), 5);
    // The pad (BLOCK3D 0.3 on points 187-189): 8 sides, 2 bottom and 2 top faces, one tag.
    const auto pad = once.find({"3DFACE", "V-PAD", "site.crd", "187-189"});
    ASSERT_NE(pad, once.end());
    EXPECT_EQ(pad->second, 12);
    EXPECT_EQ(count(once, "3DFACE", "V-PAD"), 12);
    for (const auto& [key, n] : once) {
        EXPECT_EQ(std::get<2>(key), "site.crd") << std::get<0>(key) << " on " << std::get<1>(key) << " is untagged";
        EXPECT_FALSE(std::get<3>(key).empty()) << std::get<0>(key) << " on " << std::get<1>(key);
    }
    EXPECT_TRUE(cadhost::table_has("LTYPE", "dashed")) << "EP's linetype came from acad.lin";

    // The street's curve (PC, five points, PT over a quarter turn) is drawn with sequential arcs:
    // three arcs of 30 degrees on each edge of pavement and curb.
    for (const char* layer : {"V-EP", "V-CURB"}) {
        const auto bulges = polyline_bulges(layer);
        ASSERT_EQ(bulges.size(), 2u) << layer;
        for (const auto& b : bulges) {
            ASSERT_EQ(b.size(), 3u) << layer;
            for (double v : b) EXPECT_NEAR(std::fabs(v), std::tan(7.5 * 3.14159265358979323846 / 180), 1e-3) << layer;
        }
    }
    EXPECT_EQ(first.output.find("curves are not available"), std::string::npos) << first.output;

    expect_dxf_audit_clean((dir / "site.dxf").string());

    const CommandResult second = run_main_job(true);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(drawn(), once);
}

}  // namespace
