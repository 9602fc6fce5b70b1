// glview_viewer: opens a scene over the 3D faces of a saved drawing (or a TIN file) in a view
// window of the window model and writes the window's picture as PNG from given camera angles.
//
//   glview_viewer (--dxf FILE | --tin FILE) --out PREFIX [--size WxH] [--angles "X,Y,Z;..."]
//                 [--zscale F] [--no-grid] [--no-legend]
//
// Angles are the scene's rotations in degrees about x, y and z; each writes PREFIX-N.png.
#include "cadhost/painter.h"
#include "glview/face_scene.h"
#include "glview/grid_legend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QLNGL;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: glview_viewer (--dxf FILE | --tin FILE) --out PREFIX [--size WxH] "
                         "[--angles \"X,Y,Z;...\"] [--zscale F] [--no-grid] [--no-legend]\n");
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

}  // namespace

int main(int argc, char** argv)
{
    std::string dxf, tin, prefix, angleText = "0,0,0;-55,0,-30;-80,0,90";
    int width = 960, height = 720;
    double zscale = 0;
    bool grid = true, legend = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--no-grid") grid = false;
        else if (a == "--no-legend") legend = false;
        else if (!(v = next())) return usage();
        else if (a == "--dxf") dxf = v;
        else if (a == "--tin") tin = v;
        else if (a == "--out") prefix = v;
        else if (a == "--angles") angleText = v;
        else if (a == "--zscale") zscale = std::atof(v);
        else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 || height > 4096) {
                std::fprintf(stderr, "glview_viewer: --size %s: expected WxH from 16 to 4096\n", v);
                return 2;
            }
        } else return usage();
    }
    std::vector<Vector3D> angles;
    if (prefix.empty() || dxf.empty() == tin.empty()) return usage();
    if (!parseAngles(angleText, &angles)) {
        std::fprintf(stderr, "glview_viewer: --angles %s: expected X,Y,Z triples separated by ';'\n", angleText.c_str());
        return 2;
    }
    std::vector<Face3> faces;
    std::string error;
    if (!(dxf.empty() ? ReadTinFaces(tin, &faces, &error) : ReadDxfFaces(dxf, &faces, &error))) {
        std::fprintf(stderr, "glview_viewer: %s\n", error.c_str());
        return 1;
    }
    if (!GLAvailable()) {
        std::fprintf(stderr, "glview_viewer: no OpenGL (Mesa's surfaceless EGL) on this machine\n");
        return 1;
    }
    FaceScene scene(std::move(faces));
    double b[6];
    scene.GetExtents(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    const double plan = std::max(b[1] - b[0], b[3] - b[2]), relief = b[5] - b[4];
    // Surveys are flat beside their extent: by default the relief is drawn at a fifth of it.
    scene.zScale = zscale > 0 ? zscale : (relief > 0 && relief < plan * 0.2 ? plan * 0.2 / relief : 1.0);
    scene.showGrid = grid;
    scene.showLegends = legend;
    scene.FitToExtents();

    CWnd frame;
    const RECT frameRect{40, 40, 40 + width, 40 + height + GetSystemMetrics(SM_CYCAPTION)};
    if (!frame.CreateEx(0, "SceneFrame", "Scene", WS_POPUP | WS_CAPTION | WS_VISIBLE, frameRect, nullptr, 0)) {
        std::fprintf(stderr, "glview_viewer: the window could not be made\n");
        return 1;
    }
    CSceneView view(&scene);
    if (!view.CreateTile(&frame, RECT{0, 0, width, height}, 100)) {
        std::fprintf(stderr, "glview_viewer: no rendering context\n");
        return 1;
    }
    view.litMode = 1;
    view.perspective = 0;  // the screen grid is drawn at the scene's own perspective scale
    view.fieldOfView = RadiansToDegrees(scene.halfAngle * 2);
    view.nearOverride = view.farOverride = 1;
    view.clipReference = 4;
    std::unique_ptr<ColourLegend> ramp;
    {
        GLStep step(&scene);
        ramp.reset(new ColourLegend(scene.ZMin(), scene.ZMax(), 2, 0, 0, &view));
    }
    view.legend1 = ramp.get();
    std::printf("glview_viewer: %zu faces, elevations %.2f to %.2f, relief drawn x%.1f\n", scene.FaceCount(),
                scene.ZMin(), scene.ZMax(), scene.zScale);
    int n = 0;
    for (const Vector3D& a : angles) {
        scene.angleX = a.x;
        scene.angleY = a.y;
        scene.angleZ = a.z;
        view.nearValue = scene.distance;
        view.farValue = scene.distance + scene.radius;
        view.Redraw(true);
        const std::string path = prefix + "-" + std::to_string(++n) + ".png";
        if (!cadhost::write_png(cadhost::paint_window_picture(frame.m_hWnd), path, &error)) {
            std::fprintf(stderr, "glview_viewer: %s\n", error.c_str());
            return 1;
        }
        std::printf("glview_viewer: angles %g, %g, %g -> %s\n", a.x, a.y, a.z, path.c_str());
    }
    {
        GLStep step(&scene);
        ramp.reset();
    }
    view.DestroyWindow();
    return 0;
}
