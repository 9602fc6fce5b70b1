// The viewer's frames.
#include "glview/face_viewer.h"

#include "glview/face_scene.h"
#include "glview/grid_legend.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace QLNGL {

// Renders a surface into one picture per camera angle. Faces are loaded, the vertical scale is
// settled and the scene is fitted before a frame window with one view tile is made; each angle
// then updates the scene's turns and the view's clip distances, redraws and captures the window.
// The legend is owned here and only lent to the view, so it is released and unlinked before the
// view is destroyed. A failed file write ends the loop but still passes through that cleanup.
bool RunViewer(const ViewerOptions& options, std::vector<cadhost::Picture>* pictures, std::string* error)
{
    std::vector<Face3> faces;
    if (!(options.dxf.empty() ? ReadTinFaces(options.tin, &faces, error) : ReadDxfFaces(options.dxf, &faces, error)))
        return false;
    // From here on error is written without a null test, so the caller has to supply a string.
    if (!GLAvailable()) {
        *error = "no OpenGL (Mesa's surfaceless EGL) on this machine";
        return false;
    }
    const int width = options.width, height = options.height;
    FaceScene scene(std::move(faces));
    double b[6];
    scene.GetExtents(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    // zScale is still 1 here, so this is the true relief. A plan extent of 1000 with a relief of
    // 20 gets 1000 * 0.2 / 20 = 10; a relief of a fifth or more keeps 1.
    const double plan = std::max(b[1] - b[0], b[3] - b[2]), relief = b[5] - b[4];
    // Surveys are flat beside their extent: by default the relief is drawn at a fifth of it.
    scene.zScale = options.zscale > 0 ? options.zscale : (relief > 0 && relief < plan * 0.2 ? plan * 0.2 / relief : 1.0);
    scene.showGrid = options.grid;
    scene.showLegends = options.legend;
    // Face edges only where the faces are large enough on screen to show between them.
    scene.showEdges = scene.FaceCount() * 60 <= static_cast<size_t>(width) * height;
    // Has to follow the choice of zScale, because the extents the scene reports depend on it.
    scene.FitToExtents();

    CWnd frame;
    // The caption's height is added so that the area below it can hold the full tile.
    const RECT frameRect{40, 40, 40 + width, 40 + height + GetSystemMetrics(SM_CYCAPTION)};
    if (!frame.CreateEx(0, "SceneFrame", "Scene", WS_POPUP | WS_CAPTION | WS_VISIBLE, frameRect, nullptr, 0)) {
        *error = "the window could not be made";
        return false;
    }
    CSceneView view(&scene);
    if (!view.CreateTile(&frame, RECT{0, 0, width, height}, 100)) {
        *error = "no rendering context";
        return false;
    }
    view.litMode = 1;
    view.perspective = 0;  // the screen grid is drawn at the scene's own perspective scale
    view.fieldOfView = RadiansToDegrees(scene.halfAngle * 2);
    view.nearOverride = view.farOverride = 1;
    // With both overrides on, reference 4 makes ClipRange return nearValue and farValue just as
    // the loop below sets them.
    view.clipReference = 4;
    std::unique_ptr<ColourLegend> ramp;
    {
        GLStep step(&scene);
        ramp.reset(new ColourLegend(scene.ZMin(), scene.ZMax(), 2, 0, 0, &view));
    }
    view.legend1 = ramp.get();
    std::printf("glview_viewer: %zu faces, elevations %.2f to %.2f, relief drawn x%.1f\n", scene.FaceCount(),
                scene.ZMin(), scene.ZMax(), scene.zScale);
    bool ok = true;
    int n = 0;
    for (const Vector3D& a : options.angles) {
        scene.angleX = a.x;
        scene.angleY = a.y;
        scene.angleZ = a.z;
        view.nearValue = scene.distance;
        view.farValue = scene.distance + scene.radius;
        view.Redraw(true);
        cadhost::Picture picture = cadhost::paint_window_picture(frame.m_hWnd);
        ++n;
        if (!options.prefix.empty()) {
            const std::string path = options.prefix + "-" + std::to_string(n) + ".png";
            if (!cadhost::write_png(picture, path, error)) {
                ok = false;
                break;
            }
            std::printf("glview_viewer: angles %g, %g, %g -> %s\n", a.x, a.y, a.z, path.c_str());
        }
        if (pictures) pictures->push_back(std::move(picture));
    }
    {
        GLStep step(&scene);
        ramp.reset();
    }
    view.legend1 = nullptr;
    view.DestroyWindow();
    frame.DestroyWindow();
    return ok;
}

}  // namespace QLNGL
