// glview_viewer: opens a scene over the 3D faces of a saved drawing (or a TIN file) in a view
// window of the window model and writes the window's picture as PNG from given camera angles.
//
//   glview_viewer (--dxf FILE | --tin FILE) --out PREFIX [--size WxH] [--angles "X,Y,Z;..."]
//                 [--zscale F] [--no-grid] [--no-legend]
//   glview_viewer --make-survey SHOTS FILE.tin [--seed N]
//
// Angles are the scene's rotations in degrees about x, y and z; each writes PREFIX-N.png.
// --make-survey writes the TIN of a synthetic survey of SHOTS shots (10,000 to 5,000,000;
// terrain_survey.h) as a binary TIN file.
#include "glview/face_viewer.h"
#include "terrain_survey.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace QLNGL;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: glview_viewer (--dxf FILE | --tin FILE) --out PREFIX [--size WxH] "
                         "[--angles \"X,Y,Z;...\"] [--zscale F] [--no-grid] [--no-legend]\n"
                         "       glview_viewer --make-survey SHOTS FILE.tin [--seed N]\n");
    return 2;
}

bool parseAngles(const std::string& text, std::vector<Vector3D>* out)
{
    std::stringstream all(text);
    std::string one;
    while (std::getline(all, one, ';')) {
        double a[3];
        char extra;
        if (std::sscanf(one.c_str(), "%lf,%lf,%lf%c", &a[0], &a[1], &a[2], &extra) != 3) return false;
        out->push_back(Vector3D(a[0], a[1], a[2]));
    }
    return !out->empty();
}

bool parseCount(const char* text, long low, long high, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < low || v > high) return false;
    *out = v;
    return true;
}

int makeSurvey(long shots, long seed, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    MtTIN tin;
    tin.quiet = 1;
    const int added = terrain_survey::AddSurvey(&tin, static_cast<int>(shots), static_cast<uint64_t>(seed));
    if (!tin.Triangulate(1, 0, 1, 0)) {
        std::fprintf(stderr, "glview_viewer: the survey's %d shots could not be triangulated\n", added);
        return 1;
    }
    if (tin.SaveAs(path.c_str(), 1, 1, 1, 1, 3) != 1) {
        std::fprintf(stderr, "glview_viewer: %s: the TIN could not be written\n", path.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("glview_viewer: %d shots, %d triangles -> %s (%.1f s)\n", added, tin.triangles.count, path.c_str(),
                seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ViewerOptions o;
    std::string angleText = "0,0,0;-55,0,-30;-80,0,90", surveyPath;
    long shots = 0, seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--no-grid") o.grid = false;
        else if (a == "--no-legend") o.legend = false;
        else if (!(v = next())) return usage();
        else if (a == "--dxf") o.dxf = v;
        else if (a == "--tin") o.tin = v;
        else if (a == "--out") o.prefix = v;
        else if (a == "--angles") angleText = v;
        else if (a == "--zscale") o.zscale = std::atof(v);
        else if (a == "--seed") {
            if (!parseCount(v, 0, 1L << 30, &seed)) {
                std::fprintf(stderr, "glview_viewer: --seed %s: expected a whole number\n", v);
                return 2;
            }
        } else if (a == "--make-survey") {
            const char* file = next();
            if (!file) return usage();
            if (!parseCount(v, 10000, 5000000, &shots)) {
                std::fprintf(stderr, "glview_viewer: --make-survey %s: expected a shot count from 10000 to 5000000\n", v);
                return 2;
            }
            surveyPath = file;
        } else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 || o.width > 4096 ||
                o.height > 4096) {
                std::fprintf(stderr, "glview_viewer: --size %s: expected WxH from 16 to 4096\n", v);
                return 2;
            }
        } else return usage();
    }
    if (!surveyPath.empty()) return makeSurvey(shots, seed, surveyPath);
    if (o.prefix.empty() || o.dxf.empty() == o.tin.empty()) return usage();
    if (!parseAngles(angleText, &o.angles)) {
        std::fprintf(stderr, "glview_viewer: --angles %s: expected X,Y,Z triples separated by ';'\n", angleText.c_str());
        return 2;
    }
    std::string error;
    if (!RunViewer(o, nullptr, &error)) {
        std::fprintf(stderr, "glview_viewer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
