// The view window of the library: shows a scene through a camera, paces frames from a 33 ms
// window timer, draws its decorations and overlays, hands the mouse to navigation or to listeners
// and finds what lies under the cursor by the selection pass.
//
// Headless: the view is a plain window of the host's window model; each presented frame lands in
// the window's pixels (cadhost::window_pixel, the painter's pictures). Window messages come through
// WindowProc; the window model sends no WM_CREATE, so Create calls OnCreate itself.
#pragma once

#include "cadhost/hooks.h"
#include "cadhost/mfc_dialogs.h"
#include "glview/colors_units.h"
#include "glview/gl_scene.h"
#include "glview/gl_text.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace QLNGL {

// Messages the window model does not name.
enum : UINT {
    kWmCreate = 0x0001, kWmDestroy = 0x0002, kWmSetCursor = 0x0020, kWmNcCreate = 0x0081,
    kWmMButtonDown = 0x0207, kWmMButtonUp = 0x0208, kWmMouseWheel = 0x020A, kWmQueryNewPalette = 0x030F,
    kWmPaletteChanged = 0x0311
};
// A cursor by name (the window model shows none); null shows none.
using HCURSOR = const char*;

constexpr UINT_PTR kFrameTimerId = 10;
constexpr UINT_PTR kQuickTimerId = 3;
constexpr int kPassFull = 0, kPassQuick = 1, kPassSelection = 3;

class ColourLegend;
class CGLView;

struct PickResult {
    bool hit = false;
    Point3D point;
};

struct ScanResult {
    bool found = false;
    int x = 0;
    int y = 0;
};

// Listener interfaces; the view calls the members of a set in ascending pointer order.
class CameraListener {
public:
    virtual ~CameraListener() = default;
    virtual void CameraChanged() {}
    virtual void PivotChanged() {}
};
class ClickListener {
public:
    virtual ~ClickListener() = default;
    virtual bool HoverClick(POINT*, const std::set<COLORREF>&) { return false; }
    virtual void Click(POINT*, const std::set<COLORREF>&) {}
};
class RectangleListener {
public:
    virtual ~RectangleListener() = default;
    virtual void Rectangle(const RECT&) {}
};
class PickListener {
public:
    virtual ~PickListener() = default;
    virtual bool HoverPick(POINT*) { return false; }
    virtual void Polyline(const std::vector<POINT>&) {}
};
class HoverListener {
public:
    virtual ~HoverListener() = default;
    virtual bool Hover(POINT*, const std::set<COLORREF>&) { return false; }
};

// The info box drawn over the picture: its two operations belong to the code that creates it.
// Its lines are written with its font (not owned; no font, no text) one below the other.
class InfoBox {
public:
    virtual ~InfoBox() = default;
    virtual void BuildText(POINT) {}
    virtual void ComputeRect() {}
    CWnd* owner = nullptr;
    POINT last{-1, -1};
    int lineHeight = 14;
    RECT rect{0, 0, 0, 0};
    std::vector<std::string> lines;
    GLBitmapFont* font = nullptr;
    COLORREF textColour = 0;
    COLORREF fillColour = RGB(255, 255, 225);
    bool validated = false;  // the last ShowInfo validated the box rectangle
};

enum InteractionFlags : int { kNavigate = 1, kHoverSelect = 2, kRubberBand = 4, kPolylineInput = 8, kHoverAlways = 16 };

class CGLView : public CWnd {
public:
    CGLView();
    ~CGLView() override;

    // Creates the window (a child of parent, or a pop-up without one) and runs OnCreate.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);
    BOOL DestroyWindow() override;  // OnDestroy first (the window model sends no WM_DESTROY)
    // Makes the window's device and the scene's primary context; the view then owns the scene
    // unless ownsScene is false.
    bool AttachScene(CGL* scene, bool ownsScene = true);
    CGL* Scene() const { return scene; }

    void Redraw(bool force) { RequestFrame(true, force); }
    void RequestFrame(bool redraw, bool force);
    void RenderNow();
    void Render(int pass);

    int OnCreate();
    void OnDestroy();
    void OnSize(int cx, int cy);
    void OnTimer(UINT_PTR id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT p);
    void OnButtonDown(int button, UINT flags, POINT p);
    void OnButtonUp(int button, POINT p);
    void OnMouseMove(UINT flags, POINT p);
    BOOL OnMouseWheel(UINT flags, short delta, POINT screen);
    BOOL OnSetCursor(UINT hitTest);

    int InteractionFlags() const { return interactionFlags; }
    void SetInteractionFlags(int f) { interactionFlags = f; }
    int ButtonMode(int i) const { return buttonModes[i]; }
    void SetButtonMode(int i, int mode) { buttonModes[i] = mode; }
    void UpdateViewport();
    POINT CursorPos() const;  // the last mouse position in client coordinates

    // Overlays and info box.
    void DrawOverlay();
    void DrawRubberBand(int x0, int y0, int x1, int y1);
    void DrawPolyline(const std::vector<POINT>& points, bool closed);
    void ShowInfo(POINT p, bool force);
    void HideInfo();

    // Camera (gl_camera.cpp).
    Point3D RotationCentre();
    void SetPivot(const Point3D& p);
    Box3D SceneBox();
    Box2D PlanBox();
    void UpdateClipRange();
    void ClipRange(double* nearPlane, double* farPlane);
    bool NearFar(double* nearPlane, double* farPlane);
    void SetupProjection(bool flat);
    void PopProjection();
    void SetupModelView(bool flat);
    void PopModelView();
    void SyncCameraFromModelView();
    POINT ProjectToWindow(const Point3D& p);
    int CompassZone(POINT p);
    void DrawCompass();
    void Navigate(int mode, POINT from, POINT to);
    void WheelZoom(POINT p, int delta);

    // Selection (gl_pick.cpp).
    void HoverPick();
    PickResult PickPoint(POINT cursor, bool searchNeighbourhood, bool keepCursor);
    static ScanResult ScanRect(int x0, int y0, int width, int height, const float* pixels, int rowLength);

    // Decorations (grid_legend.cpp).
    void DrawGrid();
    void DrawLegend(ColourLegend* legend);

    // The clock of frame pacing (tests replace it; null restores the system clock).
    static void SetClock(std::function<TimeStamp()> clock);
    static CGLView* RenderingView();

    // Settings, set by the creating code.
    int litMode = 1;
    unsigned char redrawPending = 0, redrawPending2 = 0, noTimer = 0;
    UINT_PTR frameTimer = 0;
    unsigned char timerRunning = 0;
    unsigned char backingStore = 0;
    POINT lastMouse{0, 0};
    std::set<CameraListener*> cameraListeners;
    InfoBox* infoBox = nullptr;
    unsigned char showInfo = 0;
    float rubberBandColour[3] = {1.0f, 1.0f, 1.0f};
    unsigned char bandActive = 0;
    int bandAnchorX = 0, bandAnchorY = 0, bandCornerX = 0, bandCornerY = 0;
    unsigned char polylineClosed = 0;
    std::vector<POINT> polyline;
    std::set<ClickListener*> clickListeners;
    std::set<RectangleListener*> rectangleListeners;
    std::set<PickListener*> pickListeners;
    std::set<HoverListener*> hoverListeners;
    std::set<COLORREF> hoveredIds;
    unsigned char hoverDue = 0;
    int pivotMode = 1;
    Point3D pivotPoint;
    Point3D pickMarker;
    int interactionFlags = kNavigate;
    POINT buttonDown{0, 0};
    int buttonModes[3] = {1, 6, 2};
    Point3D pickedPoint;
    int perspective = 0;
    unsigned char nearOverride = 0;
    double nearValue = 0;
    unsigned char farOverride = 0;
    double farValue = 0;
    double fieldOfView = 45.0;
    double orthoHeight = 10.0;
    Point3D eye{0, 0, 10};
    Point3D centre;
    Vector3D up{0, 1, 0};
    int clipReference = 0;
    double diagonal = 0, autoNear = 0.1, autoFar = 100;
    ColourLegend* legend1 = nullptr;
    ColourLegend* legend2 = nullptr;
    double zExaggeration = 1.0;
    unsigned char quickMode = 0;
    UINT_PTR quickTimer = 0;
    GLObject* axisTriad = nullptr;
    CGL* scene = nullptr;
    GLuint listBase = 0;
    unsigned char buttonDownFlags[3] = {0, 0, 0};
    int compassZone = 0;
    HCURSOR rotateCursors[4] = {"rotate", "rotate-x", "rotate-y", "twist"};
    HCURSOR panCursors[4] = {"pan", "pan-x", "pan-y", "pan-3"};
    HCURSOR zoomCursor = "zoom";
    HCURSOR listenerCursor = "listener";
    HCURSOR cursor = nullptr;  // the cursor last set
    TimeStamp lastFrame{0, 0, 0, 0};
    int framesRendered = 0;  // full and quick passes drawn (tests)

protected:
    bool isMtScene() const;
    void enterQuickMode();
    void notifyCamera();
    POINT clientSize() const;

    bool ownsScene_ = true;
    bool destroyed_ = false;
    GLDevice* device_ = nullptr;
};

}  // namespace QLNGL
