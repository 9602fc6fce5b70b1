// The dialog framework's view tile (tile type 17): a view that holds its own orbiting scene and
// reports the mouse to the dialog as WM_COMMAND messages.
#pragma once

#include "glview/gl_view.h"

namespace QLNGL {

enum SceneMode : int { kModePan = 1, kModeZoom = 2, kModeOrbit = 4, kModePick = 16, kModeShaded = 0x100 };

// Notification reasons the tile sends its parent.
enum SceneReason : int {
    kReasonCameraChanged = 2, kReasonDoubleClick = 16, kReasonClick = 128, kReasonPickDown = 256,
    kReasonPickUp = 512, kReasonPickMove = 1024, kReasonPickRight = 2048
};

constexpr double kNoWorldPoint = -98765432.1;

// Direction of the vector from (x0, y0) to (x1, y1), counter-clockwise from +x, in [0, 2 pi).
double DirectionAngle(double x0, double y0, double x1, double y1);

// A scene with a perspective camera at a distance from its centre, three rotation angles and a
// pan offset. Derived scenes draw; the defaults of the drawing interface are plain settings.
class MtScene : public CGL {
public:
    MtScene();
    void SetPerspective();
    bool SetModeFlags(int flags);
    int GetModeFlags() const { return mode; }

    int DoResize(int width, int height) override;
    void GetPlanExtents(double* xmin, double* xmax, double* ymin, double* ymax) override;
    void BeginExtentsBox() override {}
    void EndExtentsBox() override {}
    short GetGridUnits() override { return 0; }
    short GetGridDecimals() override { return 1; }
    COLORREF GetBackgroundColour() override { return RGB(32, 40, 56); }
    int GetShowAxes() override { return 1; }
    short GetAxesCorner() override { return 0; }
    int GetAxesSize() override { return 80; }
    int GetShowExtents() override { return 1; }
    float GetExtentsLineWidth() override { return 1.0f; }
    COLORREF GetExtentsColour() override { return RGB(200, 200, 200); }
    int GetShowGrid() override { return 0; }
    double GetGridMajorWidth() override { return 1.0; }
    COLORREF GetGridMajorColour() override { return RGB(255, 255, 255); }
    double GetGridMinorWidth() override { return 1.0; }
    COLORREF GetGridMinorColour() override { return RGB(160, 160, 160); }
    int GetShowCompass() override { return 0; }
    float GetCompassLineWidth() override { return 1.0f; }
    COLORREF GetCompassColour() override { return RGB(255, 255, 0); }
    int GetShowPivot() override { return 0; }
    float GetPivotSize() override { return 6.0f; }
    COLORREF GetPivotColour() override { return RGB(255, 0, 255); }
    int GetShowPick() override { return 0; }
    float GetPickSize() override { return 6.0f; }
    COLORREF GetPickColour() override { return RGB(255, 0, 0); }
    int GetShowLegends() override { return 0; }
    int GetLighting() override { return 1; }
    void GetLightPosition(float* x, float* y, float* z, float* w) override;
    COLORREF GetAmbient() override { return RGB(60, 60, 60); }
    COLORREF GetDiffuse() override { return RGB(200, 200, 200); }
    COLORREF GetSpecular() override { return RGB(0, 0, 0); }

    // Sets the centre, radius and distance from the extents (GetExtents).
    void FitToExtents();
    // Applies the pan, distance and the three rotations about the scene centre (derived scenes call
    // it at the start of their drawing).
    void ApplyCamera();

    int viewportWidth = 0, viewportHeight = 0;
    int polygonFace = 1;
    int dragging = 0;
    double dragX = 0, dragY = 0;
    double nearPlane = 0.1, radius = 1, farPlane = 10, distance = 5;
    double viewCentreX = 0, viewCentreY = 0;
    double viewWidth = 0, viewHeight = 0;
    double panX = 0, panY = 0;
    double lastMouseX = 0, lastMouseY = 0;
    double angleX = 0, angleY = 0, angleZ = 0;
    double pixelSize = 0;
    double halfAngle = 0.39269908169872414;  // 22.5 degrees
    double nearFactor = 1.5;
    int sizeInt1 = 0, sizeInt2 = 0;
    int mode = 0;
    Point3D sceneCentre;
};

class CSceneView : public CGLView {
public:
    // The scene is a member of the tile; the view does not own it.
    explicit CSceneView(MtScene* scene);
    BOOL CreateTile(CWnd* parent, const RECT& rect, UINT id);
    void SetMode(int flags);
    int GetMode();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    MtScene* sceneObject;
    HCURSOR panCursor, zoomCursor, orbitCursor, twistCursor, currentCursor = nullptr, pickCursor;
    double worldX = 0, worldY = 0;
    int plainId = 0;

private:
    void notify(int reason);
    void worldPoint();
};

// The dialog framework's redraw of its visible view tiles (installed while a tile exists).
void RedrawViewTile(CWnd* window);

}  // namespace QLNGL
