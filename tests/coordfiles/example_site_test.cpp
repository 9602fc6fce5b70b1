// The bundled example coordinate file examples/site.crd: a small site written with the module's own
// writer. The test builds the site again and compares it byte for byte with the bundled file;
// with TARNEX_REGENERATE_EXAMPLES=1 in the environment it writes the bundled file instead.
//
// The site: a street running east that turns north through a 90-degree curve (PC to PT), with the
// edge of pavement (EP1, EP2) and the top back of curb (CURB1, CURB2) on both sides; a fence
// (FENCE1) along the south line; a rectangular building shot on its front wall and closed by its
// depth (BLDG1 RECT12); an L-shaped building whose obstructed corner is closed from the two walls
// that meet there (BLDG2 ... RECT); trees, one with its canopy drawn as a circle (TREE CIR4),
// manholes, iron pins and a concrete pad (PAD BLOCK3D).
#include "coordfiles/crd_fixture.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 50.0;  // centreline radius of the curve
constexpr double kStartE = 1000.0, kStartN = 5000.0, kCurveE = 1300.0;

struct SitePoint {
    double e, n, z;
    std::string desc;
};

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// One street line at offset d (positive to the left of the direction of travel).
void street_line(std::vector<SitePoint>* out, const char* code, double d, double rise)
{
    auto z_at = [&](double chainage) { return 100.0 + 0.012 * chainage + rise; };
    for (double s = 0; s < kCurveE - kStartE; s += 15.0)
        out->push_back({kStartE + s, kStartN + d, z_at(s), code});
    double r = kRadius - d;
    for (int deg = 0; deg <= 90; deg += 15) {
        double t = deg * kPi / 180.0;
        std::string desc = code;
        if (deg == 0) desc += " PC";
        if (deg == 90) desc += " PT";
        double chainage = (kCurveE - kStartE) + kRadius * t;
        out->push_back({kCurveE + r * std::sin(t), kStartN + kRadius - r * std::cos(t), z_at(chainage), desc});
    }
    double arcEnd = (kCurveE - kStartE) + kRadius * kPi / 2;
    for (double t = 15.0; t <= 120.0; t += 15.0)
        out->push_back({kCurveE + r, kStartN + kRadius + t, z_at(arcEnd + t), code});
}

std::vector<SitePoint> site_points()
{
    std::vector<SitePoint> pts;
    street_line(&pts, "EP1", 3.6, -0.07);
    street_line(&pts, "CURB1", 4.1, 0.08);
    street_line(&pts, "EP2", -3.6, -0.07);
    street_line(&pts, "CURB2", -4.1, 0.08);
    for (double e = 1020.0; e <= 1280.0; e += 20.0) pts.push_back({e, 4975.0, 99.6 + 0.01 * (e - 1000.0), "FENCE1"});
    pts.push_back({1060.0, 4990.0, 100.9, "BLDG1"});
    pts.push_back({1078.0, 4990.0, 100.9, "BLDG1 RECT12"});
    const double l[][2] = {{1158, 5030}, {1170, 5030}, {1170, 5040}, {1160, 5040},
                           {1160, 5050}, {1150, 5050}, {1150, 5041}};
    for (size_t i = 0; i < std::size(l); ++i)
        pts.push_back({l[i][0], l[i][1], 102.35, i + 1 == std::size(l) ? "BLDG2 RECT" : "BLDG2"});
    for (double e = 1020.0; e <= 1120.0; e += 20.0)
        pts.push_back({e, 5016.5, 100.4 + 0.012 * (e - 1000.0), e == 1060.0 ? "TREE CIR4" : "TREE"});
    const double yard[][2] = {{1105, 4981}, {1118, 4979}, {1131, 4983}, {1146, 4978}, {1162, 4982},
                              {1177, 4980}, {1203, 4984}, {1229, 4979}, {1255, 4983}};
    for (const auto& t : yard) pts.push_back({t[0], t[1], 100.2 + 0.011 * (t[0] - 1000.0), "TREE"});
    const double mh[][2] = {{1050, 5000}, {1150, 5000}, {1250, 5000}, {1350, 5120}};
    for (const auto& m : mh) pts.push_back({m[0], m[1], 100.05 + 0.012 * (m[0] - 1000.0), "MH"});
    // Iron pins at the property corners; two were found without an elevation.
    pts.push_back({1010.0, 4970.0, 99.62, "IP"});
    pts.push_back({1290.0, 4970.0, 0.0, "IP"});
    pts.push_back({1290.0, 4992.0, 0.0, "IP"});
    pts.push_back({1010.0, 4992.0, 99.88, "IP"});
    // A concrete pad 0.3 high shot on three corners (the fourth completes the parallelogram).
    pts.push_back({1195.0, 5025.0, 102.2, "PAD BLOCK3D0.3"});
    pts.push_back({1207.0, 5025.0, 102.2, "PAD"});
    pts.push_back({1207.0, 5033.0, 102.2, "PAD"});
    for (SitePoint& p : pts) {
        p.e = round3(p.e);
        p.n = round3(p.n);
        if (p.z != 0.0) p.z = round3(p.z);
    }
    return pts;
}

void write_site(const std::string& path)
{
    std::filesystem::remove(path);
    CrdFile file;
    ASSERT_EQ(file.Open(path.c_str(), 1, 1), 1);
    int number = 1;
    for (const SitePoint& s : site_points()) {
        char name[16];
        snprintf(name, sizeof name, "%d", number++);
        CrdPoint p = make_point(name, s.e, s.n, s.z, s.desc.c_str());
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0) << name << ": " << crd_error_text(file.GetErrorCode());
    }
    ASSERT_NE(file.SetHeaderText("Example site survey"), 0);
    ASSERT_NE(file.SetHeaderNumber("1"), 0);
    ASSERT_NE(file.SetHeaderDate("06/15/2026"), 0);  // fixed, so the file is the same on every build
}

using ExampleSite = CrdTest;

TEST_F(ExampleSite, BundledFileIsWhatTheWriterMakes)
{
    std::string fresh = path("site.crd");
    write_site(fresh);
    std::string bundled = std::string(TEST_SOURCE_DIR) + "/examples/site.crd";
    const char* regenerate = getenv("TARNEX_REGENERATE_EXAMPLES");
    if (regenerate && std::string(regenerate) == "1") std::filesystem::copy_file(fresh, bundled, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(file_bytes(bundled), file_bytes(fresh))
        << "examples/site.crd differs from the writer's output; run the test with TARNEX_REGENERATE_EXAMPLES=1";
}

TEST_F(ExampleSite, ReadsBackAsASmallSite)
{
    std::string bundled = std::string(TEST_SOURCE_DIR) + "/examples/site.crd";
    std::string copy = path("site.crd");
    std::filesystem::copy_file(bundled, copy);
    CrdFile file;
    ASSERT_EQ(file.Open(copy.c_str(), 0, -1), 1);
    EXPECT_EQ(file.GetFormat(), 1);
    std::vector<SitePoint> expected = site_points();
    int count = file.CountPoints(nullptr);
    EXPECT_GE(count, 150);
    EXPECT_LE(count, 300);
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    std::set<std::string> codes;
    int pc = 0, pt = 0, rect = 0, noZ = 0;
    file.SetRange(nullptr);
    CrdPoint p;
    while (file.Next(&p)) {
        const SitePoint& s = expected[static_cast<size_t>(atoi(p.name) - 1)];
        EXPECT_EQ(p.x, s.e) << p.name;
        EXPECT_EQ(p.y, s.n) << p.name;
        EXPECT_EQ(p.z, s.z) << p.name;
        EXPECT_EQ(std::string(p.description), s.desc) << p.name;
        std::string d = p.description;
        std::string code = d.substr(0, d.find(' '));
        while (!code.empty() && isdigit(static_cast<unsigned char>(code.back()))) code.pop_back();
        codes.insert(code);
        pc += d.find(" PC") != std::string::npos;
        pt += d.find(" PT") != std::string::npos;
        rect += d.find(" RECT") != std::string::npos;
        noZ += p.z == 0.0;
    }
    EXPECT_EQ(codes, (std::set<std::string>{"BLDG", "CURB", "EP", "FENCE", "IP", "MH", "PAD", "TREE"}));
    EXPECT_EQ(pc, 4);
    EXPECT_EQ(pt, 4);
    EXPECT_EQ(rect, 2);
    EXPECT_EQ(noZ, 2);
}

}  // namespace
