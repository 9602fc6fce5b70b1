// The view window: frame pacing, the render passes with decorations and overlays, the info box
// and the mouse.
#include "glview/gl_view.h"

#include "cadhost/capture.h"
#include "cadhost/sysvar.h"
#include "glview/grid_legend.h"
#include "glview/scene_view.h"

#include <GL/glu.h>
#include <cstdlib>

namespace QLNGL {

namespace {

// Paces and draws the frames of a view and feeds it with mouse input. Resizing, RequestFrame and
// the mouse handlers mark a redraw or a hover pick as due; the timer, or RequestFrame itself, then
// calls RenderNow, which runs a full or quick pass and, outside quick mode, a selection pass.
// Render sets up the matrices, lets the scene draw, adds decorations in lit mode, saves the image
// when a backing store is used, and puts the overlay on top before presenting. With a saved image
// a tick can bring it back and redraw just the overlay. The GL work needs the scene's context
// current, which GLStep sees to.
std::function<TimeStamp()>& clock()
{
    static std::function<TimeStamp()> c;
    return c;
}

TimeStamp now()
{
    // An empty std::function tests false, so the system time is used until SetClock installs a
    // clock.
    if (clock()) return clock()();
    TimeStamp t;
    GetTimeStamp(&t);
    return t;
}

// Set while Render runs and null again when it ends, so code called during drawing can find its
// view.
CGLView* g_renderingView = nullptr;

void colourOf(COLORREF c, float alpha)
{
    // Channels of 0 to 255 become 0 to 1, so 51 gives 0.2.
    glColor4f(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha);
}

void lightColour(GLenum which, COLORREF c)
{
    const GLfloat v[4] = {GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f};
    glLightfv(GL_LIGHT0, which, v);
}

}  // namespace

// The clock is shared by all views; passing an empty function goes back to the system time.
void CGLView::SetClock(std::function<TimeStamp()> c) { clock() = std::move(c); }
CGLView* CGLView::RenderingView() { return g_renderingView; }

CGLView::CGLView() : axisTriad(new AxisTriad) {}

CGLView::~CGLView()
{
    // Must come first: it frees GL objects through the scene, so scene and device have to exist
    // still. After an earlier DestroyWindow it returns at once.
    OnDestroy();
    if (ownsScene_) delete scene;
    delete device_;
}

BOOL CGLView::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    // A child window needs a parent, so without one the style turns into a popup.
    if (!parent) style = (style & ~WS_CHILD) | WS_POPUP;
    if (!CreateEx(0, "QLNGLView", "", style, rect, parent, id)) return FALSE;
    return OnCreate() == 0;
}

bool CGLView::AttachScene(CGL* s, bool ownsScene)
{
    RECT r;
    GetClientRect(&r);
    if (!device_) device_ = new GLDevice(m_hWnd, r.right - r.left, r.bottom - r.top);
    // Scene and ownership are recorded before anything can fail, so an owned scene is still
    // deleted by the destructor when this returns false.
    scene = s;
    ownsScene_ = ownsScene;
    if (!s || !s->CreatePrimary(device_)) return false;
    {
        // The step makes the new context current for glGenLists, and its block ends before Resize
        // so that the locks are not held into that call.
        GLStep step(s);
        listBase = glGenLists(96);
    }
    s->Resize(r.right - r.left, r.bottom - r.top);
    return true;
}

POINT CGLView::clientSize() const
{
    RECT r;
    const_cast<CGLView*>(this)->GetClientRect(&r);
    return POINT{r.right - r.left, r.bottom - r.top};
}

POINT CGLView::CursorPos() const { return lastMouse; }

bool CGLView::isMtScene() const { return dynamic_cast<MtScene*>(scene) != nullptr; }

void CGLView::UpdateViewport()
{
    if (!scene) return;
    GLStep step(scene);
    const POINT s = clientSize();
    glViewport(0, 0, s.x, s.y);
}

int CGLView::OnCreate()
{
    redrawPending = redrawPending2 = noTimer = 0;
    // 33 ms is about 30 ticks a second, the same interval RequestFrame uses as its limit.
    frameTimer = SetTimer(m_hWnd, kFrameTimerId, 33, nullptr);
    // Without a timer OnTimer does nothing, and RequestFrame stops leaving frames to the next
    // tick.
    if (frameTimer == 0) noTimer = 1;
    return 0;
}

BOOL CGLView::DestroyWindow()
{
    // The clean-up uses the window handle for the capture and the timer, so it runs before the
    // base class destroys the window.
    OnDestroy();
    return CWnd::DestroyWindow();
}

void CGLView::OnDestroy()
{
    // The destructor, DestroyWindow and the destroy message all lead here; the flag makes the
    // later calls harmless.
    if (destroyed_) return;
    destroyed_ = true;
    // OnTimer and OnSize take the same semaphore, so neither can run on another thread while the
    // view is taken apart.
    SingleLock timer(&GLTimerSemaphore(), true);
    delete axisTriad;
    axisTriad = nullptr;
    if (scene) {
        {
            GLStep step(scene);
            // The lists go while a context is still there to delete them in; ReleaseAll follows
            // once the step has let go of its locks.
            if (listBase) glDeleteLists(listBase, 96);
            listBase = 0;
        }
        scene->ReleaseAll();
    }
    if (GetCapture() == m_hWnd) ReleaseCapture();
    if (frameTimer) KillTimer(m_hWnd, frameTimer);
    frameTimer = 0;
}

void CGLView::OnSize(int cx, int cy)
{
    SingleLock timer(&GLTimerSemaphore(), true);
    if (device_) device_->SetSize(cx, cy);
    if (!scene) return;
    UpdateViewport();
    // Marks the frame as due and leaves the drawing to a later tick; a hidden window is not
    // marked.
    if (IsWindowVisible()) redrawPending = 1;
}

void CGLView::OnTimer(UINT_PTR id)
{
    SingleLock timer(&GLTimerSemaphore(), true);
    if (!scene) return;
    SingleLock lock(&scene->SceneLock(), true);
    if (noTimer) return;
    // With a saved image and nothing due, the picture on screen is still right and the tick costs
    // nothing.
    if (backingStore && !redrawPending && !hoverDue) return;
    if (id == quickTimer && quickMode) {
        // The quick timer fires once: it ends quick mode and marks a redraw, which a later frame
        // tick draws in full quality.
        KillTimer(m_hWnd, quickTimer);
        quickMode = 0;
        redrawPending = 1;
    }
    if (id == frameTimer) {
        scene->MakeCurrent();
        // Nothing changed in the scene, so the saved colour image is put back and the overlay
        // drawn over it. This works because Render saves the image before its overlay.
        if (!redrawPending && backingStore && scene->RestoreColour()) {
            glFinish();
            DrawOverlay();
            scene->Present();
        } else if (backingStore) {
            // Reached when a redraw is due or the saved image could not be restored. The flag is
            // set for the second case, since RenderNow draws nothing without it.
            redrawPending = 1;
            RenderNow();
        } else if (redrawPending) {
            RenderNow();
        }
        // In quick mode the pick stays due and is made after quick mode has ended. RenderNow may
        // already have made it and cleared the flag.
        if (hoverDue && !quickMode) {
            hoverDue = 0;
            HoverPick();
        }
    }
    redrawPending2 = 0;
    // From here on RequestFrame can count on ticks; those that returned early above do not set
    // this.
    timerRunning = 1;
}

void CGLView::RequestFrame(bool redraw, bool force)
{
    hoverDue = redraw;
    // Calling with redraw false clears the marks, including one set earlier.
    redrawPending = redrawPending2 = redraw;
    if (!redraw) return;
    // With ticks coming, an unforced request just leaves its mark for the next one.
    if (timerRunning && !force && !noTimer) return;
    // Even a forced frame waits when the last one is under 33 ms old: 3 hundredths are 30 ms and
    // return, 4 are 40 ms and draw. The mark stays set for the timer.
    if (timerRunning && ElapsedHundredths(lastFrame, now()) * 10.0 < 33.0) return;
    RenderNow();
}

void CGLView::RenderNow()
{
    // The marks are left alone here, so a redraw asked for while the window is hidden is still due
    // when it shows.
    if (!IsWindowVisible() || !scene) return;
    // Held over both passes so that no other thread draws between them. Render takes the same
    // locks again through GLStep, so they must let their owner in twice.
    SingleLock gl(&GLMutex(), true);
    SingleLock lock(&scene->SceneLock(), true);
    if (redrawPending) {
        // Cleared before drawing, so that a request raised during the frame is kept for the next
        // one.
        redrawPending = redrawPending2 = 0;
        Render(quickMode ? kPassQuick : kPassFull);
        if (showInfo) ShowInfo(CursorPos(), false);
        // Runs after the colour image has been presented and is not presented itself; quick mode
        // leaves it out to save time.
        if (!quickMode) Render(kPassSelection);
        // Taken at the end, so RequestFrame measures its pause from the end of a frame, however
        // long the drawing took.
        lastFrame = now();
    }
    if (!quickMode && hoverDue) {
        hoverDue = 0;
        HoverPick();
    }
}

void CGLView::Render(int pass)
{
    if (!scene) return;
    const bool selection = pass == kPassSelection;
    GLStep step(scene);
    g_renderingView = this;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    UseBackBuffer();
    // The selection pass clears to white whatever background the scene has.
    const COLORREF bg = selection ? 0xFFFFFF : scene->GetBackgroundColour();
    glClearColor(GetRValue(bg) / 255.0f, GetGValue(bg) / 255.0f, GetBValue(bg) / 255.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    GLfloat viewport[4];
    glGetFloatv(GL_VIEWPORT, viewport);
    const bool mt = isMtScene();
    // An MtScene gets neither projection nor model view from here, and the pops further down are
    // skipped in the same way.
    if (!mt) {
        SetupProjection(false);
        SetupModelView(false);
    }
    // A factor of 1 changes nothing, and zero or a negative one would flatten or mirror the model,
    // so those are ignored.
    const bool exaggerate = zExaggeration != 1.0 && !(zExaggeration <= 0.0);
    if (!litMode) {
        // Both matrices are saved around the call, so what the scene does to them does not leak
        // into the rest of the frame.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        if (exaggerate) {
            if (!mt) glScaled(1, zExaggeration, 1);
            // Scaling changes the length of normals too, which would falsify the lighting. The
            // attribute pop at the end of the pass switches this off again.
            glEnable(GL_NORMALIZE);
        }
        scene->Draw(pass);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    } else {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        if (exaggerate) {
            // Here the exaggeration runs along z, in the unlit branch along y.
            if (!mt) glScaled(1, 1, zExaggeration);
            glEnable(GL_NORMALIZE);
        }
        if (!selection && scene->GetLighting()) {
            GLfloat pos[4];
            scene->GetLightPosition(&pos[0], &pos[1], &pos[2], &pos[3]);
            // GL transforms the light position by the modelview matrix in force at this call, so
            // it has to follow the view set-up and the scaling; set earlier, the light would miss
            // them.
            glLightfv(GL_LIGHT0, GL_POSITION, pos);
            lightColour(GL_AMBIENT, scene->GetAmbient());
            lightColour(GL_DIFFUSE, scene->GetDiffuse());
            lightColour(GL_SPECULAR, scene->GetSpecular());
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
        } else {
            glDisable(GL_LIGHTING);
        }
        scene->DrawLit(pass);
        // The decorations below use plain colours, which lighting would replace.
        glDisable(GL_LIGHTING);
        if (!selection) {
            if (scene->GetShowGrid() && !perspective) DrawGrid();
            if (scene->GetShowAxes() && axisTriad) {
                glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_VIEWPORT_BIT);
                const int s = scene->GetAxesSize();
                GLint v[4];
                glGetIntegerv(GL_VIEWPORT, v);
                switch (scene->GetAxesCorner()) {
                // GL counts viewport corners from the lower left: 0 and 1 are the lower corners, 2
                // the middle, 3 and 4 the upper ones. In 800 by 600 with size 100, corner 4 starts
                // at (700, 500) and 2 at (350, 250). Other values leave the whole viewport.
                case 0: glViewport(v[0], v[1], s, s); break;
                case 1: glViewport(v[0] + v[2] - s, v[1], s, s); break;
                case 2: glViewport(v[0] + (v[2] - s) / 2, v[1] + (v[3] - s) / 2, s, s); break;
                case 3: glViewport(v[0], v[1] + v[3] - s, s, s); break;
                case 4: glViewport(v[0] + v[2] - s, v[1] + v[3] - s, s, s); break;
                default: break;
                }
                glMatrixMode(GL_PROJECTION);
                glPushMatrix();
                glLoadIdentity();
                // The axes are one unit long and the eye is 2.25 away, so their depths lie between
                // 1.25 and 3.25, inside the range 1 to 3.5. The 1.25 at the sides leaves a margin.
                glOrtho(-1.25, 1.25, -1.25, 1.25, 1.0, 3.5);
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                // Keeps the camera's direction but not its distance, so the indicator turns with
                // the view and does not grow when zooming.
                const Vector3D toEye = (eye - centre).Normalized() * 2.25;
                gluLookAt(toEye.x, toEye.y, toEye.z, 0, 0, 0, up.x, up.y, up.z);
                if (auto* ms = dynamic_cast<MtScene*>(scene)) {
                    // The scene's own angles are applied here as well, so that the indicator turns
                    // with an MtScene.
                    glRotated(ms->angleX, 1, 0, 0);
                    glRotated(ms->angleY, 0, 1, 0);
                    glRotated(ms->angleZ, 0, 0, 1);
                }
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                // The first drawing passes every depth test and so covers the scene in this
                // corner. The second, with GL_LESS, lets the nearer axis win where two overlap,
                // which drawing order alone would not ensure.
                glDepthFunc(GL_ALWAYS);
                axisTriad->Draw(0, 1);
                glDepthFunc(GL_LESS);
                axisTriad->Draw(0, 1);
                glMatrixMode(GL_PROJECTION);
                glPopMatrix();
                glMatrixMode(GL_MODELVIEW);
                glPopMatrix();
                glPopAttrib();
            }
            auto lineDecoration = [&](COLORREF colour, float width, const std::function<void()>& draw) {
                glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
                colourOf(colour, 1.0f);
                // GL smooths a line by putting its coverage into alpha, so without blending the
                // edges would stay hard.
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_LINE_SMOOTH);
                glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
                glLineWidth(width);
                draw();
                glPopAttrib();
            };
            if (scene->GetShowExtents())
                lineDecoration(scene->GetExtentsColour(), scene->GetExtentsLineWidth(), [&] {
                    scene->BeginExtentsBox();
                    GLObject::DrawWireBox(SceneBox());
                    scene->EndExtentsBox();
                });
            if (scene->GetShowCompass())
                lineDecoration(scene->GetCompassColour(), scene->GetCompassLineWidth(), [&] { DrawCompass(); });
            auto pointDecoration = [&](COLORREF colour, float size, const Point3D& p) {
                glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
                colourOf(colour, 1.0f);
                // As with the lines, point smoothing shows through alpha and needs blending.
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_POINT_SMOOTH);
                glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
                glPointSize(size);
                glBegin(GL_POINTS);
                glVertex3d(p.x, p.y, p.z);
                glEnd();
                glPopAttrib();
            };
            if (scene->GetShowPivot()) pointDecoration(scene->GetPivotColour(), scene->GetPivotSize(), RotationCentre());
            if (scene->GetShowPick()) pointDecoration(scene->GetPickColour(), scene->GetPickSize(), pickMarker);
            if (scene->GetShowLegends()) {
                if (legend1) DrawLegend(legend1);
                if (legend2) DrawLegend(legend2);
            }
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    if (!mt) {
        PopProjection();
        PopModelView();
    }
    glPopAttrib();
    // Saved before the overlay is drawn; otherwise a restored image would bring an old rubber band
    // back with it.
    if (backingStore) {
        if (selection) scene->BackupSelection();
        else scene->BackupColour();
    }
    glFinish();
    // After a selection pass the back buffer holds that image, so the window keeps showing the
    // colour frame presented before.
    if (!selection) {
        ++framesRendered;
        DrawOverlay();
        scene->Present();
    }
    glFlush();
    g_renderingView = nullptr;
}

// Step 7 of a frame: the rubber band and the polyline being entered, at the cursor.
void CGLView::DrawOverlay()
{
    const POINT c = CursorPos();
    if (interactionFlags & kRubberBand) {
        if (bandActive) {
            if (c.x != bandCornerX || c.y != bandCornerY) DrawRubberBand(bandAnchorX, bandAnchorY, bandCornerX, bandCornerY);
            bandCornerX = c.x;
            bandCornerY = c.y;
            DrawRubberBand(bandAnchorX, bandAnchorY, bandCornerX, bandCornerY);
        }
        hoverDue = 1;
    }
    if ((interactionFlags & kPolylineInput) && !polyline.empty()) {
        // The cursor is added to a copy as a provisional last point, so the line follows the mouse
        // while the stored polyline grows by clicks alone.
        std::vector<POINT> points = polyline;
        points.push_back(c);
        DrawPolyline(points, polylineClosed != 0);
        hoverDue = 1;
    }
}

namespace {

// Shared set-up of the XOR overlays; draw gets window coordinates with y upwards.
void overlay(CGLView* view, const float colour[3], const std::function<void(int height)>& draw)
{
    if (!view->Scene()) return;
    GLStep step(view->Scene());
    // Pushes a projection that PopProjection below has to take off again.
    view->SetupProjection(true);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT);
    UseBackBuffer();
    // The overlay lies on top of everything, so scene depth must not hide it.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(2.0f);
    glEnable(GL_LINE_STIPPLE);
    // The pattern alternates single bits and the factor stretches them, giving dashes and gaps of
    // 5 pixels.
    glLineStipple(5, 0xAAAA);
    glEnable(GL_COLOR_LOGIC_OP);
    // With XOR, drawing the same figure a second time brings back the pixels under it, which is
    // how OnLButtonDown removes the band.
    glLogicOp(GL_XOR);
    glColor3f(colour[0], colour[1], colour[2]);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    draw(v[3]);
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    view->PopProjection();
    glFinish();
}

}  // namespace

void CGLView::DrawRubberBand(int x0, int y0, int x1, int y1)
{
    overlay(this, rubberBandColour, [&](int h) {
        glBegin(GL_LINE_LOOP);
        // Turns window rows, counted from the top, into GL rows: with height 600, row 0 becomes
        // 599 and row 599 becomes 0.
        glVertex2i(x0, h - y0 - 1);
        glVertex2i(x0, h - y1 - 1);
        glVertex2i(x1, h - y1 - 1);
        glVertex2i(x1, h - y0 - 1);
        glEnd();
    });
}

void CGLView::DrawPolyline(const std::vector<POINT>& points, bool closed)
{
    overlay(this, rubberBandColour, [&](int h) {
        glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (const POINT& p : points) glVertex2i(p.x, h - p.y - 1);
        glEnd();
    });
}

void CGLView::ShowInfo(POINT p, bool force)
{
    if (!infoBox) return;
    // A forced call at an unchanged point has nothing to do. RenderNow passes false, so the box is
    // drawn again after a frame even when the mouse rests.
    if (force && p.x == infoBox->last.x && p.y == infoBox->last.y) return;
    CWnd* owner = infoBox->owner ? infoBox->owner : this;
    // Marks the owner for repainting, so that UpdateWindow below clears the box from its former
    // place.
    if (force) owner->Invalidate(TRUE);
    infoBox->last = p;
    // Hosts before release 16.2 do not get the box validated.
    bool validate = true;
    resbuf version{};
    // The string belongs to the caller and is released with acad_free. atof stops at the first
    // character that is not part of a number, so "16.1s" reads as 16.1 and switches validation
    // off; if the query fails, it stays on.
    if (acedGetVar("ACADVER", &version) == RTNORM && version.restype == RTSTR) {
        if (version.resval.rstring && std::atof(version.resval.rstring) < 16.2) validate = false;
        acad_free(version.resval.rstring);
    }
    infoBox->BuildText(p);
    infoBox->ComputeRect();
    // The window model keeps one paint flag a window: validating the box leaves the rest as it is.
    infoBox->validated = validate;
    // Pending painting has to happen now; done later, it would cover the box drawn below.
    owner->UpdateWindow();
    // The box is drawn over the presented frame in the window's own pixels.
    HDC dc = ::GetDC(owner->m_hWnd);
    if (!dc) return;
    const RECT& r = infoBox->rect;
    if (!infoBox->lines.empty()) {
        HBRUSH brush = CreateSolidBrush(infoBox->fillColour);
        FillRect(dc, &r, brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        // The raised edge: light above and left, dark below and right.
        for (int x = r.left; x < r.right; ++x) {
            SetPixel(dc, x, r.top, RGB(255, 255, 255));
            SetPixel(dc, x, r.bottom - 1, RGB(64, 64, 64));
        }
        for (int y = r.top; y < r.bottom; ++y) {
            SetPixel(dc, r.left, y, RGB(255, 255, 255));
            SetPixel(dc, r.right - 1, y, RGB(64, 64, 64));
        }
    }
    if (infoBox->font) {
        int y = r.top + 2;
        for (const std::string& line : infoBox->lines) {
            infoBox->font->DrawOnDevice(dc, r.left + 3, y, line, infoBox->textColour);
            // Lines overlap by one pixel: with a line height of 15 they start 2, 16 and 30 pixels
            // below the top.
            y += infoBox->lineHeight - 1;
        }
    }
    ::ReleaseDC(owner->m_hWnd, dc);
}

void CGLView::HideInfo()
{
    // Just marks the owner; the box disappears when that window is next painted.
    if (infoBox) (infoBox->owner ? infoBox->owner : this)->Invalidate(TRUE);
}

void CGLView::enterQuickMode()
{
    quickMode = 1;
    // Setting a timer again under the same id restarts it, as in Win32, so full quality returns
    // 750 ms after the last call.
    quickTimer = SetTimer(m_hWnd, kQuickTimerId, 750, nullptr);
}

void CGLView::notifyCamera()
{
    for (CameraListener* l : cameraListeners) l->CameraChanged();
}

// The interaction modes are tried in a fixed order, hover selection, rubber band, polyline, and
// the first one set takes the click. Without any of them, Ctrl reports a click and a plain press
// starts a drag.
void CGLView::OnLButtonDown(UINT flags, POINT p)
{
    lastMouse = p;
    if (interactionFlags & kHoverSelect) {
        hoverDue = 0;
        // Picks at the click itself, so the listeners get the ids under this point and not those
        // of an earlier tick.
        HoverPick();
        for (ClickListener* l : clickListeners) l->Click(&p, hoveredIds);
        return;
    }
    if (interactionFlags & kRubberBand) {
        if (bandActive) {
            DrawRubberBand(bandAnchorX, bandAnchorY, bandCornerX, bandCornerY);
            // The corners are passed unsorted: a band drawn from (200, 150) to (50, 40) has left
            // 200 and right 50, so listeners must cope with either order.
            RECT r{bandAnchorX, bandAnchorY, bandCornerX, bandCornerY};
            for (RectangleListener* l : rectangleListeners) l->Rectangle(r);
            buttonDown = p;
        } else {
            // The first click gives the band zero size at the anchor; the second one reports it.
            bandAnchorX = bandCornerX = p.x;
            bandAnchorY = bandCornerY = p.y;
        }
        bandActive = !bandActive;
        return;
    }
    if (interactionFlags & kPolylineInput) {
        polyline.push_back(p);
        return;
    }
    if (flags & MK_CONTROL) {
        // Uses the ids of the last hover pick and starts no drag.
        for (ClickListener* l : clickListeners) l->Click(&p, hoveredIds);
        return;
    }
    OnButtonDown(0, flags, p);
}

void CGLView::OnButtonDown(int button, UINT flags, POINT p)
{
    lastMouse = p;
    // The right button ends the polyline. An empty one is not reported, but the press is used up
    // either way.
    if (button == 2 && (interactionFlags & kPolylineInput)) {
        if (!polyline.empty()) {
            for (PickListener* l : pickListeners) l->Polyline(polyline);
            polyline.clear();
        }
        return;
    }
    if (button != 0 && (flags & MK_CONTROL)) return;
    // The view keeps the mouse until the button comes up.
    SetCapture(m_hWnd);
    const PickResult r = PickPoint(p, true, false);
    if (r.hit) {
        // A press on empty space keeps the point picked before.
        pickedPoint = r.point;
        // The pivot moves to the picked point before the drag starts, and just for a button in
        // mode 1 with pivot mode 0.
        if (pivotMode == 0 && buttonModes[button] == 1) SetPivot(r.point);
    }
    if (button == 0) buttonDown = p;
    buttonDownFlags[button] = 1;
    OnSetCursor(1);
}

void CGLView::OnButtonUp(int button, POINT p)
{
    lastMouse = p;
    if (interactionFlags & kNavigate) {
        compassZone = CompassZone(p);
        OnSetCursor(1);
    }
    buttonDownFlags[button] = 0;
    ReleaseCapture();
}

void CGLView::OnMouseMove(UINT flags, POINT p)
{
    const POINT size = clientSize();
    // While the mouse is captured, positions outside the window arrive too; they are dropped, so a
    // drag pauses at the edge.
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return;
    // A mouse that has not moved asks for a new pick just in the two hover modes.
    if (p.x != lastMouse.x || p.y != lastMouse.y || (interactionFlags & (kHoverSelect | kHoverAlways))) hoverDue = 1;
    lastMouse = p;
    if ((interactionFlags & kNavigate) && !(flags & MK_CONTROL)) {
        const bool moved = p.x != buttonDown.x || p.y != buttonDown.y;
        // With several buttons down the left one wins, then the right, then the middle;
        // OnSetCursor follows the same order.
        if (buttonDownFlags[0] && moved) Navigate(buttonModes[0], buttonDown, p);
        else if (buttonDownFlags[2] && moved) Navigate(buttonModes[2], buttonDown, p);
        else if (buttonDownFlags[1] && moved) Navigate(buttonModes[1], buttonDown, p);
        else if (!buttonDownFlags[0] && !buttonDownFlags[1] && !buttonDownFlags[2]) compassZone = CompassZone(p);
    }
    // Moves the start along with the mouse, so Navigate gets the step since the last event and not
    // the whole drag.
    buttonDown = p;
    UpdateClipRange();
}

BOOL CGLView::OnMouseWheel(UINT, short delta, POINT screen)
{
    RECT w;
    GetWindowRect(&w);
    // The wheel message carries screen coordinates, unlike the other mouse messages, so the
    // window's corner is taken off.
    POINT p{screen.x - w.left, screen.y - w.top};
    // During quick mode the point picked earlier is kept, which saves a pick for each notch of the
    // wheel.
    if (!quickMode) {
        const PickResult r = PickPoint(p, true, false);
        if (r.hit) pickedPoint = r.point;
    }
    WheelZoom(p, delta);
    return TRUE;
}

BOOL CGLView::OnSetCursor(UINT)
{
    // A registered listener means that a click has a special purpose, so its cursor goes before
    // those of navigation.
    if (!clickListeners.empty() || !rectangleListeners.empty() || !pickListeners.empty()) {
        cursor = listenerCursor;
        return TRUE;
    }
    int mode = buttonModes[0];
    if (buttonDownFlags[0]) mode = buttonModes[0];
    else if (buttonDownFlags[2]) mode = buttonModes[2];
    else if (buttonDownFlags[1]) mode = buttonModes[1];
    // The mask keeps the index within the four cursors of a set: zone 5 uses entry 1.
    const int zone = compassZone & 3;
    switch (mode) {
    case 1: case 3: case 5: cursor = rotateCursors[zone]; break;
    case 2: case 6: cursor = panCursors[zone]; break;
    case 4: case 7: cursor = zoomCursor; break;
    default: cursor = nullptr; break;
    }
    return TRUE;
}

LRESULT CGLView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The halves are signed: a captured mouse left of the window sends 0xFFFB, which must become
    // -5 and not 65531.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case kWmDestroy: OnDestroy(); return 0;
    case WM_SIZE: {
        RECT r;
        GetClientRect(&r);
        // A size message without dimensions takes them from the client area.
        const int cx = lParam ? LOWORD(lParam) : r.right - r.left, cy = lParam ? HIWORD(lParam) : r.bottom - r.top;
        OnSize(cx, cy);
        return 0;
    }
    // Claims the background as erased, since the frame covers the window and erasing first would
    // flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_KEYDOWN: case WM_KEYUP: return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), p); return 0;
    case WM_LBUTTONUP: OnButtonUp(0, p); return 0;
    case kWmMButtonDown: OnButtonDown(1, static_cast<UINT>(wParam), p); return 0;
    case kWmMButtonUp: OnButtonUp(1, p); return 0;
    case WM_RBUTTONDOWN: OnButtonDown(2, static_cast<UINT>(wParam), p); return 0;
    case WM_RBUTTONUP: OnButtonUp(2, p); return 0;
    // The upper half of wParam is the signed wheel step, negative when turned towards the user.
    case kWmMouseWheel: return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), p);
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), p); return 0;
    case kWmSetCursor: return OnSetCursor(LOWORD(lParam));
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

}  // namespace QLNGL
