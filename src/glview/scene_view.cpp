// The orbiting scene and the view tile that reports the mouse to its dialog.
#include "glview/scene_view.h"

#include "dialogs/ez_dialog.h"

#include <GL/glu.h>
#include <cmath>
#include <cstdlib>

namespace QLNGL {

namespace {
// Turns mouse messages into changes of a perspective camera and reports them, with a reason code,
// to the parent window. WindowProc takes the scene lock, records the pointer in the MtScene,
// adjusts pan, distance or angles according to the mode bits and asks for a redraw; ApplyCamera
// turns those fields into OpenGL matrices. SetPerspective derives the visible width and height
// with which panning and worldPoint convert pixels to scene units, so it has to run after a change
// of size or distance.
constexpr double kTwoPi = 6.283185307179586;
}

// The arc cosine covers only 0 to pi, so a negative dy selects the other half turn: from (0, 0) to
// (0, -1) it gives pi / 2 and the result is 3 pi / 2. Coincident points give 0.
double DirectionAngle(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return 0;
    double c = dx / length;
    // Rounding can push the quotient just past 1 or -1, where acos returns NaN.
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const double a = std::acos(c);
    return dy < 0 ? kTwoPi - a : a;
}

MtScene::MtScene() = default;

// The clipping planes are placed around the scene's sphere: distance 5, radius 1 and nearFactor
// 1.5 give 3.5 and 6.
void MtScene::SetPerspective()
{
    GLStep step(this);
    nearPlane = distance - nearFactor * radius;
    farPlane = radius + distance;
    // Close to the sphere the difference can reach zero or below, which a perspective projection
    // cannot take.
    if (nearPlane < farPlane * 0.0001) nearPlane = farPlane * 0.0001;
    glViewport(0, 0, viewportWidth, viewportHeight);
    const double aspect = viewportHeight ? static_cast<double>(viewportWidth) / viewportHeight : 1.0;
    // The visible height at the depth of the scene centre: 2 * tan(22.5 degrees) * 5 is about 4.14
    // units.
    viewHeight = std::fabs(2 * std::tan(halfAngle) * distance);
    viewWidth = std::fabs(viewHeight * aspect);
    pixelSize = distance / 900;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // gluPerspective takes the full vertical angle in degrees; the factor is 2 * 180 / pi, so
    // 0.3927 radians becomes 45.
    gluPerspective(halfAngle * 114.59155902616465, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

// Returns true only when the shaded bit flips; a change of the other bits is stored without
// touching OpenGL.
bool MtScene::SetModeFlags(int flags)
{
    GLStep step(this);
    const bool changed = ((flags ^ mode) & kModeShaded) != 0;
    mode = flags;
    if (changed) {
        // Every face goes back to lines first, so that only the side chosen by polygonFace ends up
        // filled.
        glPolygonMode(GL_FRONT, GL_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glPolygonMode(GL_BACK, GL_LINE);
        if (flags & kModeShaded) {
            if (polygonFace == 0) glPolygonMode(GL_FRONT, GL_FILL);
            else if (polygonFace == 1) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            else if (polygonFace == 2) glPolygonMode(GL_BACK, GL_FILL);
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
    }
    return changed;
}

int MtScene::DoResize(int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    SetPerspective();
    return 1;
}

void MtScene::GetPlanExtents(double* xmin, double* xmax, double* ymin, double* ymax)
{
    double zmin = 0, zmax = 0;
    GetExtents(xmin, xmax, ymin, ymax, &zmin, &zmax);
}

void MtScene::GetLightPosition(float* x, float* y, float* z, float* w)
{
    *x = 0.3f;
    *y = 0.5f;
    *z = 1.0f;
    *w = 0.0f;
}

// The sphere around the extents box just fits the vertical angle at radius / sin(halfAngle), and
// 5% is added: radius 1 gives about 2.74. A box without size gets radius 1, which keeps the
// distance above zero.
void MtScene::FitToExtents()
{
    double v[6] = {0, 0, 0, 0, 0, 0};
    GetExtents(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    sceneCentre = Point3D((v[0] + v[1]) / 2, (v[2] + v[3]) / 2, (v[4] + v[5]) / 2);
    const double dx = v[1] - v[0], dy = v[3] - v[2], dz = v[5] - v[4];
    radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    if (radius <= 0) radius = 1;
    distance = radius / std::sin(halfAngle) * 1.05;
    viewCentreX = sceneCentre.x;
    viewCentreY = sceneCentre.y;
}

// OpenGL applies the last call to a vertex first: the scene centre moves to the origin, then come
// the Z, Y and X rotations, then pan and distance. Another order would turn the scene about a
// different point.
void MtScene::ApplyCamera()
{
    SetPerspective();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(panX, panY, -distance);
    glRotated(angleX, 1, 0, 0);
    glRotated(angleY, 0, 1, 0);
    glRotated(angleZ, 0, 0, 1);
    glTranslated(-sceneCentre.x, -sceneCentre.y, -sceneCentre.z);
}

CSceneView::CSceneView(MtScene* s)
    : sceneObject(s), panCursor("pan"), zoomCursor("zoom"), orbitCursor("orbit"), twistCursor("twist"), pickCursor("pick")
{
}

BOOL CSceneView::CreateTile(CWnd* parent, const RECT& rect, UINT id)
{
    if (!Create(parent, rect, id)) return FALSE;
    SetViewTileRedraw(&RedrawViewTile);
    return AttachScene(sceneObject, false) ? TRUE : FALSE;
}

// Later blocks override earlier ones when several bits are set, so pick wins over zoom, pan and
// orbit. Orbit sets no cursor here, because the mouse position decides between its two.
void CSceneView::SetMode(int flags)
{
    SingleLock lock(&sceneObject->SceneLock(), true);
    if (sceneObject->SetModeFlags(flags)) Redraw(false);
    if (flags & kModeOrbit) {
        buttonModes[0] = 5;
        buttonModes[1] = 6;
    }
    if (flags & kModePan) {
        buttonModes[0] = buttonModes[1] = 6;
        currentCursor = panCursor;
    }
    if (flags & kModeZoom) {
        buttonModes[0] = 7;
        buttonModes[1] = 6;
        currentCursor = zoomCursor;
    }
    if (flags & kModePick) {
        buttonModes[0] = buttonModes[1] = 0;
        currentCursor = pickCursor;
    }
}

int CSceneView::GetMode()
{
    SingleLock lock(&sceneObject->SceneLock(), true);
    return sceneObject->GetModeFlags();
}

// The reason also travels in lParam, so a parent that gets the plain id can still read it.
// SendMessage returns only after the parent has handled the message, and WindowProc holds the
// scene lock meanwhile.
void CSceneView::notify(int reason)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    const int id = GetDlgCtrlID();
    const WPARAM w = plainId ? static_cast<WPARAM>(id) : MAKEWPARAM(id, reason);
    parent->SendMessage(WM_COMMAND, w, static_cast<LPARAM>(reason));
}

// Pixels are scaled from the window centre: at x = 600 in an 800 pixel window with viewWidth 8,
// the point lies 2 units right of the view centre. The rotation angles are not taken into account.
// An empty viewport keeps the previous point.
void CSceneView::worldPoint()
{
    MtScene& s = *sceneObject;
    const double W = s.viewportWidth, H = s.viewportHeight;
    if (W < 1 || H < 1) return;
    worldX = (s.lastMouseX - W / 2) * s.viewWidth / W + (s.viewCentreX - s.panX);
    worldY = (H / 2 - s.lastMouseY) * s.viewHeight / H + (s.viewCentreY - s.panY);
}

LRESULT CSceneView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // kWmDestroy passes even without an attached scene and still locks sceneObject, which must
    // therefore outlive the window.
    if (!scene && message != kWmDestroy) return CGLView::WindowProc(message, wParam, lParam);
    MtScene& s = *sceneObject;
    // The casts to short keep the sign of coordinates left of or above the window: 65531 becomes
    // -5.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    const bool pick = (s.mode & kModePick) != 0;
    SingleLock lock(&s.SceneLock(), true);
    switch (message) {
    case WM_SIZE: {
        RECT r;
        GetClientRect(&r);
        const int cx = lParam ? x : r.right - r.left, cy = lParam ? y : r.bottom - r.top;
        if (cx < 1 || cy < 1) return 0;
        s.sizeInt1 = s.sizeInt2 = 0;
        OnSize(cx, cy);
        s.Resize(cx, cy);
        return 0;
    }
    case kWmDestroy:
        scene = nullptr;
        return CGLView::WindowProc(message, wParam, lParam);
    case kWmPaletteChanged:
        // A palette change that this window caused itself is ignored, or it would answer its own
        // message.
        if (reinterpret_cast<HWND>(wParam) == m_hWnd) return 0;
        [[fallthrough]];
    case kWmQueryNewPalette:
        if (CPalette* palette = s.Palette(); palette && s.Device()) {
            CPalette* before = s.Device()->SelectPalette(palette, false);
            const int changed = s.Device()->RealizePalette();
            s.Device()->SelectPalette(before, false);
            if (changed > 0) Invalidate(TRUE);
        }
        return TRUE;
    case WM_LBUTTONDOWN:
        s.lastMouseX = x;
        s.lastMouseY = y;
        // In this mode the base class handles the press and no camera drag starts.
        if (interactionFlags & kHoverSelect) {
            CGLView::WindowProc(message, wParam, lParam);
            notify(kReasonPickDown);
            return 0;
        }
        s.dragging = 1;
        s.dragX = x;
        s.dragY = y;
        if (pick) {
            worldPoint();
            notify(kReasonPickDown);
        }
        return 0;
    case WM_LBUTTONUP:
        s.dragging = 0;
        s.lastMouseX = x;
        s.lastMouseY = y;
        if (pick) {
            worldPoint();
            notify(kReasonPickUp);
        }
        if (std::fabs(s.dragX - x) <= 1 && std::fabs(s.dragY - y) <= 1) notify(kReasonClick);
        return 0;
    case WM_LBUTTONDBLCLK:
        s.lastMouseX = x;
        s.lastMouseY = y;
        worldPoint();
        notify(kReasonDoubleClick);
        return 0;
    case kWmMButtonDown:
        s.dragging = 1;
        s.lastMouseX = s.dragX = x;
        s.lastMouseY = s.dragY = y;
        return 0;
    case kWmMButtonUp:
        s.dragging = 0;
        s.lastMouseX = x;
        s.lastMouseY = y;
        return 0;
    case WM_RBUTTONDOWN:
        s.lastMouseX = x;
        s.lastMouseY = y;
        if (pick) {
            worldPoint();
            notify(kReasonPickRight);
        }
        return 0;
    case WM_MOUSEMOVE: {
        s.lastMouseX = x;
        s.lastMouseY = y;
        const double W = s.viewportWidth, H = s.viewportHeight;
        // The cursor also records the kind of drag: within a third of the shorter side from the
        // centre (200 pixels at 900 x 600) it orbits, outside it twists. It is not chosen anew
        // during a drag, so crossing the circle does not switch the motion.
        if ((s.mode & kModeOrbit) && !s.dragging) {
            const int cx = s.viewportWidth / 2, cy = s.viewportHeight / 2;
            const double d = std::sqrt(static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy)));
            currentCursor = d <= std::min(s.viewportWidth, s.viewportHeight) / 3 ? orbitCursor : twistCursor;
        }
        worldPoint();
        // Pick mode returns here, so a drag in it never moves the camera.
        if (pick) {
            notify(kReasonPickMove);
            return 0;
        }
        if (!s.dragging || W < 1 || H < 1) return 0;
        // While the camera is dragged the parent sees the marker value instead of a point.
        worldX = worldY = kNoWorldPoint;
        const double dx = x - s.dragX, dy = s.dragY - y;
        auto pan = [&] {
            s.panX += dx / W * s.viewWidth;
            s.panY += dy / H * s.viewHeight;
        };
        if (wParam & MK_MBUTTON) {
            pan();
            s.dragX = x;
            s.dragY = y;
            Redraw(true);
            notify(kReasonCameraChanged);
        } else if (wParam & MK_LBUTTON) {
            if (s.mode & kModePan) pan();
            if (s.mode & kModeZoom) {
                // Dragging up moves the camera closer, in proportion to farPlane: 60 of 600 pixels
                // with farPlane 6 takes off 0.3.
                s.distance += -dy / H * s.farPlane * 0.5;
                s.SetPerspective();
            }
            if (s.mode & kModeOrbit) {
                if (currentCursor != orbitCursor) {
                    // If the angle passes from 2 pi to 0, the difference jumps by a full turn,
                    // which leaves the drawn rotation the same.
                    const double a0 = DirectionAngle(s.dragX, s.dragY, W / 2, H / 2);
                    const double a1 = DirectionAngle(x, y, W / 2, H / 2);
                    s.angleZ += RadiansToDegrees(a1 - a0);
                } else {
                    // A drag across the whole window turns 90 degrees, so 80 of 800 pixels is 9.
                    s.angleY = std::max(-180.0, std::min(180.0, s.angleY + dx / W * 90));
                    s.angleX = std::max(-180.0, std::min(180.0, s.angleX + dy / H * 90));
                }
            }
            Redraw(true);
            s.dragX = x;
            s.dragY = y;
            if (s.mode & (kModePan | kModeZoom | kModeOrbit)) notify(kReasonCameraChanged);
        } else {
            // No button is held although a drag was on, so the release went unseen; the drag ends
            // here.
            s.dragging = 0;
        }
        return 0;
    }
    case kWmSetCursor:
        if (interactionFlags & kHoverSelect) {
            cursor = pickCursor;
            return TRUE;
        }
        // SetMode and GetMode lock the scene again while this call holds it, so the lock must
        // allow nested use by one thread. Orbit alone may still leave no cursor, and the base
        // class then chooses.
        if (!currentCursor) SetMode(GetMode());
        if (currentCursor) cursor = currentCursor;
        else CGLView::OnSetCursor(LOWORD(lParam));
        return TRUE;
    default: return CGLView::WindowProc(message, wParam, lParam);
    }
}

// The cast yields null for windows that are not views, which are passed over like hidden ones.
void RedrawViewTile(CWnd* window)
{
    if (auto* view = dynamic_cast<CGLView*>(window))
        if (view->IsWindowVisible()) view->Redraw(false);
}

}  // namespace QLNGL
