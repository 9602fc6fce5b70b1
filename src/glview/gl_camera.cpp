// The view's camera: projection, clip range, compass zones and navigation steps.
#include "glview/gl_view.h"
#include "glview/scene_view.h"

#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace QLNGL {

namespace {


// Keeps the view's camera and turns cursor movement into changes of it. The camera is eye, centre
// and up, with orthoHeight for parallel projection; an MtScene also carries angles, pan and
// distance of its own, which some navigation modes change directly. Other moves load the camera
// into the GL modelview matrix, transform it there and read it back with SyncCameraFromModelView
// before the matrix is popped. UpdateClipRange derives near and far from the eye and the scene's
// box, so it has to run after the camera has moved. The setup methods push matrices and need their
// matching pops.
Point3D boxCentre(const Box3D& b)
{
    return Point3D((b.x.lower + b.x.upper) / 2, (b.y.lower + b.y.upper) / 2, (b.z.lower + b.z.upper) / 2);
}

void translate(const Vector3D& v) { glTranslated(v.x, v.y, v.z); }
void rotate(double degrees, const Vector3D& axis) { glRotated(degrees, axis.x, axis.y, axis.z); }

// The signed angle in degrees at a between the previous and the current cursor, window y upwards.
double windowAngle(POINT a, POINT from, POINT to, int height)
{
    const Vector2D v0(from.x - a.x, (height - from.y - 1) - a.y);
    const Vector2D v1(to.x - a.x, (height - to.y - 1) - a.y);
    // AngleTo supplies the size of the turn and the cross product its sense, positive for
    // counter-clockwise.
    return RadiansToDegrees(v0.AngleTo(v1)) * SignTol(v0.Cross(v1));
}

}  // namespace

Point3D CGLView::RotationCentre()
{
    switch (pivotMode) {
    case 1: return boxCentre(SceneBox());
    case 3: return Point3D::Origin;
    case 4: return centre;
    default: return pivotPoint;
    }
}

void CGLView::SetPivot(const Point3D& p)
{
    pivotPoint = p;
    RequestFrame(true, false);
    // The box used for clipping is stretched to hold the rotation centre, so a new pivot can
    // change the range; listeners are called once it is up to date.
    UpdateClipRange();
    for (CameraListener* l : cameraListeners) l->PivotChanged();
}

Box3D CGLView::SceneBox()
{
    double v[6] = {0, 0, 0, 0, 0, 0};
    if (scene) scene->GetExtents(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return Box3D(Interval(v[0], v[1]), Interval(v[2], v[3]), Interval(v[4], v[5]));
}

Box2D CGLView::PlanBox()
{
    double v[4] = {0, 0, 0, 0};
    if (scene) scene->GetPlanExtents(&v[0], &v[1], &v[2], &v[3]);
    return Box2D(Interval(v[0], v[1]), Interval(v[2], v[3]));
}

void CGLView::UpdateClipRange()
{
    const Point3D c = RotationCentre();
    Box3D b = SceneBox();
    // Scaled about elevation 0, not about the lowest elevation.
    b.z.SetLowerBound(b.z.lower * zExaggeration);
    b.z.SetUpperBound(b.z.upper * zExaggeration);
    b.Extend(c);
    const Point3D m = boxCentre(b);
    const double d = eye.Distance(m);
    const double lx = b.x.upper - b.x.lower, ly = b.y.upper - b.y.lower, lz = b.z.upper - b.z.lower;
    diagonal = std::sqrt(lx * lx + ly * ly + lz * lz);
    // The margin is a whole diagonal on either side of the box's middle. A flat box of 300 by 400
    // (diagonal 500) seen from 2000 away gives 1500 to 2500; from 400 away near would be -100 and
    // becomes 900 * 1e-05 = 0.009. A box shrunk to a point would give equal planes, so it takes
    // the same replacement.
    double n = d - diagonal;
    const double f = d + diagonal;
    if (n < 0 || EqualTol(n, f)) n = f * 1e-05;
    autoNear = n;
    autoFar = f;
}

void CGLView::ClipRange(double* n, double* f)
{
    *n = autoNear;
    *f = autoFar;
    if (nearOverride) *n = nearValue;
    if (farOverride) *f = farValue;
    if (!nearOverride && !farOverride) return;
    // Here the overrides are measured back from centre: with the eye 100 away, a nearValue of 30
    // becomes a distance of 70 from the eye.
    if (clipReference == 1) {
        const double d = eye.Distance(centre);
        *n = d - *n;
        *f = d - *f;
        return;
    }
    // With reference 4 the values are used as distances from the eye, without conversion.
    if (clipReference == 4) return;
    Point3D r = eye;
    if (clipReference == 0) r = boxCentre(SceneBox());
    else if (clipReference == 2) r = Point3D::Origin;
    else if (clipReference == 3) r = RotationCentre();
    const Vector3D v = centre - eye;
    const double t = std::sqrt((r - eye).Dot(v));
    const double s = t - v.Length();
    *n = *n - s;
    *f = *f + s;
}

bool CGLView::NearFar(double* n, double* f)
{
    ClipRange(n, f);
    const double range = *f - *n;
    // Limits the ratio of far to near, which governs depth precision, by sliding the whole range
    // away from the eye. Near 0.5 and far 1000.5 have a range of 1000, so they become 1 and 1001.
    // The result false tells that the planes were moved.
    if (range * 0.001 - GeomTolerance > *n) {
        *n = range * 0.001;
        *f = *n + range;
        return false;
    }
    return true;
}

void CGLView::SetupProjection(bool flat)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    // The flat projection has one unit per pixel, which DrawCompass relies on for its sizes.
    if (flat) {
        gluOrtho2D(v[0], v[0] + v[2], v[1], v[1] + v[3]);
        return;
    }
    const double aspect = v[3] ? static_cast<double>(v[2]) / v[3] : 1.0;
    double n = autoNear, f = autoFar;
    if (litMode == 1) NearFar(&n, &f);
    // An MtScene replaces the range worked out above by planes from its own distance and radius.
    // The floor of 0.01 keeps near positive, as a perspective projection requires. viewHeight is
    // the height visible at the scene's distance, stored in the scene with the other values.
    if (auto* s = dynamic_cast<MtScene*>(scene)) {
        s->nearPlane = std::max(s->distance - s->nearFactor * s->radius, 0.01);
        s->farPlane = s->radius + s->distance;
        n = s->nearPlane;
        f = s->farPlane;
        s->viewHeight = std::fabs(2 * std::tan(s->halfAngle) * s->distance);
        s->viewWidth = std::fabs(s->viewHeight * aspect);
        s->pixelSize = s->distance / 900;
    }
    if (!perspective) {
        const double h = orthoHeight / 2;
        glOrtho(-h * aspect, h * aspect, -h, h, n, f);
    } else {
        gluPerspective(fieldOfView, aspect, n, f);
    }
}

void CGLView::PopProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaves the modelview matrix current, so that transforms following a nested setup and pop, as
    // when Navigate calls ProjectToWindow, go to the right stack.
    glMatrixMode(GL_MODELVIEW);
}

void CGLView::SetupModelView(bool flat)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (flat) {
        if (zExaggeration > 0 && zExaggeration != 1.0) glEnable(GL_NORMALIZE);
        return;
    }
    // An MtScene starts from the identity and brings its own camera when it draws, as FaceScene
    // does through ApplyCamera.
    if (!isMtScene()) gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
}

void CGLView::PopModelView()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Rebuilds eye, centre and up from the matrix that navigation has just transformed. In eye
// coordinates the viewer sits at the origin, looking along -z with +y up, so the inverse matrix
// carries these back to world space. It has to be called before PopModelView discards the
// transformed matrix.
void CGLView::SyncCameraFromModelView()
{
    GLdouble g[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, g);
    Matrix4x4 m;
    // OpenGL hands the matrix out column by column, hence the swapped index.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = g[c * 4 + r];
    const Matrix4x4 inv = m.Inverse();
    // Taken before eye is replaced, so that the distance to centre survives the move.
    const double d = eye.Distance(centre);
    eye = inv * Point3D::Origin;
    const Vector3D direction = (inv * Vector3D(0, 0, 1)).Normalized() * d;
    centre = eye - direction;
    up = (inv * Vector3D(0, 1, 0)).Normalized();
    notifyCamera();
}

// Draws the point in feedback mode, which returns window coordinates instead of changing pixels. y
// counts upwards from the bottom, as windowAngle expects. Without a scene, or when the point is
// clipped away, the result is (0, 0).
POINT CGLView::ProjectToWindow(const Point3D& p)
{
    POINT result{0, 0};
    if (!scene) return result;
    GLStep step(scene);
    SetupProjection(false);
    SetupModelView(false);
    std::vector<GLfloat> buffer(1024, 0.0f);
    // The buffer has to be registered before feedback mode is entered.
    glFeedbackBuffer(1024, GL_3D, buffer.data());
    GLint previous = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &previous);
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
    // Leaving feedback mode returns how many values were stored, or a negative number when the
    // buffer overflowed, in which case the loop reads nothing.
    const GLint count = glRenderMode(static_cast<GLenum>(previous));
    for (GLint i = 0; i + 2 < count; ++i)
        if (buffer[i] == 1793.0f) {
            result.x = static_cast<LONG>(buffer[i + 1]);
            result.y = static_cast<LONG>(buffer[i + 2]);
            break;
        }
    PopModelView();
    PopProjection();
    return result;
}

// Gives 1 on the left and right dots, 2 on the top and bottom ones, 0 elsewhere inside the ring
// and 3 outside it. Navigate limits a drag to one axis for 1 and 2, uses both for 0, and rolls or
// zooms for 3. In a window of 1000 by 800 the ring has radius 320 and the dots 16; DrawCompass
// works out the same sizes, so the two have to change together.
int CGLView::CompassZone(POINT p)
{
    if (!(scene && scene->GetShowCompass()) && buttonModes[0] != 5) return 0;
    const POINT s = clientSize();
    const Point2D c(s.x / 2.0, s.y / 2.0);
    const double R = 0.4 * std::min(s.x, s.y), r = 0.05 * R;
    const Point2D q(p.x, s.y - p.y - 1);
    const double t = GeomTolerance;
    // The dots are centred on the ring, so part of each lies inside it; tested later, that part
    // would be taken for the ring's inside.
    if (q.Distance(Point2D(c.x - R, c.y)) <= r + t || q.Distance(Point2D(c.x + R, c.y)) <= r + t) return 1;
    if (q.Distance(Point2D(c.x, c.y - R)) <= r + t || q.Distance(Point2D(c.x, c.y + R)) <= r + t) return 2;
    if (q.Distance(c) <= R + t) return 0;
    return 3;
}

void CGLView::DrawCompass()
{
    const POINT s = clientSize();
    const double cx = s.x / 2.0, cy = s.y / 2.0, R = 0.4 * std::min(s.x, s.y), r = 0.05 * R;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // Without depth testing the compass stays on top of the scene.
    glDisable(GL_DEPTH_TEST);
    SetupProjection(true);
    SetupModelView(true);
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_SILHOUETTE);
    auto disk = [&](double x, double y, double radius) {
        glPushMatrix();
        glTranslated(x, y, 0);
        gluDisk(q, 0, radius, 72, 1);
        glPopMatrix();
    };
    disk(cx, cy, R);
    disk(cx - R, cy, r);
    disk(cx + R, cy, r);
    disk(cx, cy - R, r);
    disk(cx, cy + R, r);
    gluDeleteQuadric(q);
    PopModelView();
    PopProjection();
    glPopAttrib();
}

// Applies one step of a drag, from the previous cursor position to the current one. Modes 1 and 3
// orbit about the rotation centre or the eye, 2 and 4 pan or zoom the camera, 5 turns the scene,
// and 6 and 7 shift it or change its distance; 4 and 7 are forced into zone 3. Unknown modes, and
// a cursor outside the window in modes 2 and 4, return before a matrix is pushed, so nothing has
// to be undone.
void CGLView::Navigate(int mode, POINT from, POINT to)
{
    if (!scene) return;
    const POINT s = clientSize();
    const double W = s.x, H = s.y;
    const double dx = to.x - from.x, dy = to.y - from.y;
    int zone = compassZone;
    if (mode == 4 || mode == 7) zone = 3;
    auto* ms = dynamic_cast<MtScene*>(scene);
    GLStep step(scene);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    const double vh = v[3] > 0 ? v[3] : H;
    bool quick = true;
    bool pushed = false;
    auto model = [&] {
        SetupModelView(false);
        pushed = true;
    };
    auto orbit = [&](const Point3D& p) {
        model();
        // Matrix calls act on the scene in reverse order: p is moved to the origin, the turn is
        // made, and p is moved back, so the turn is about p.
        translate(p.AsVector());
        const Vector3D view = (eye - centre).Normalized();
        // A drag across the full window is half a turn: 100 pixels in a height of 600 give 30
        // degrees.
        if (zone == 0 || zone == 1) rotate(dy * 180 / H, up.Cross(view));
        if (zone == 0 || zone == 2) rotate(dx * 180 / W, up);
        if (zone == 3) {
            // ProjectToWindow pushes and pops its own matrices, so the translation already made
            // here is kept.
            const POINT a = ProjectToWindow(RotationCentre());
            rotate(windowAngle(a, from, to, s.y), eye - centre);
        }
        translate(-p.AsVector());
        SyncCameraFromModelView();
        UpdateClipRange();
    };
    auto inside = [&] {
        return to.x >= 0 && to.y >= 0 && to.x < s.x && to.y < s.y;
    };
    switch (mode) {
    case 1: orbit(RotationCentre()); break;
    case 3: orbit(eye); break;
    case 2:
    case 4: {
        if (!inside()) return;
        if (zone == 3 && perspective) {
            model();
            const double f = (from.y - to.y) / vh;
            const Vector3D view = (eye - centre).Normalized();
            // The step is the dragged share of the height times the smaller of the picked point's
            // depth and the distance to centre: 50 pixels up in 500 at depth 200 bring the scene
            // 20 nearer.
            const double amount = std::min(std::fabs((eye - pickedPoint).Dot(view)), eye.Distance(centre)) * f;
            translate(view * amount);
            autoNear += amount;
            autoFar -= amount;
            SyncCameraFromModelView();
            UpdateClipRange();
        } else if (zone == 3) {
            // In parallel projection depth does not change size, so zooming changes the visible
            // height: 60 pixels down in 600 multiply it by 1.1 and the scene looks smaller.
            orthoHeight *= ((to.y - from.y) + vh) / vh;
            quick = false;
        } else if (litMode) {
            double n = 0, f = 0;
            NearFar(&n, &f);
            double k = 1;
            // In perspective h is the height seen at the near plane, and k enlarges it to the
            // picked point's depth so that this point keeps up with the cursor.
            if (perspective) k = (pickedPoint - eye).Dot((centre - eye).Normalized()) / n;
            const double h = perspective ? 2 * std::tan(DegreesToRadians(fieldOfView) / 2) * n : orthoHeight;
            const Vector3D r = up.Cross((eye - centre).Normalized());
            model();
            // W cancels out, so a pixel counts the same in both directions: 50 pixels with h 2, k
            // 10 and H 500 move 2 units.
            if (zone == 0 || zone == 1) translate(r * (dx * (W / H) * h / W * k));
            if (zone == 0 || zone == 2) translate(up * ((from.y - to.y) * h / H * k));
            SyncCameraFromModelView();
            UpdateClipRange();
        } else {
            const double h = orthoHeight, w = h * W / H;
            model();
            translate(up.Cross((eye - centre).Normalized()) * (dx / W * w) + up.Normalized() * ((from.y - to.y) / H * h));
            SyncCameraFromModelView();
            UpdateClipRange();
            quick = false;
        }
        break;
    }
    case 5: {
        const Point3D m = boxCentre(SceneBox());
        const Vector3D view = (eye - centre).Normalized();
        // An MtScene takes the drag as changes of its own angles; another scene is turned about
        // the middle of its box and the camera is read back.
        if (!ms) {
            model();
            translate(m.AsVector());
        }
        if (zone == 0 || zone == 1) {
            const double a = dx * 180 / W;
            if (ms) ms->angleY += a;
            else rotate(-a, view);
        }
        if (zone == 0 || zone == 2) {
            const double a = dy * 180 / H;
            if (ms) ms->angleX += a;
            else rotate(-a, up.Cross(view));
        }
        if (zone == 3) {
            const POINT a = ProjectToWindow(ms ? Point3D::Origin : m);
            const double angle = windowAngle(a, from, to, s.y);
            if (ms) ms->angleZ += angle;
            else rotate(angle, Vector3D::UnitZ);
        }
        if (!ms) {
            translate(-m.AsVector());
            SyncCameraFromModelView();
        }
        break;
    }
    case 6:
    case 7: {
        if (zone == 3) {
            // At distance 500, a drag of 60 pixels down in 600 adds 600 * 0.1 = 60. The added 100
            // keeps the step from dying out as the distance nears 0.
            if (ms) ms->distance += std::fabs(ms->distance + 100) * (to.y - from.y) / vh;
            break;
        }
        double n = 0, f = 0;
        NearFar(&n, &f);
        double k = 1;
        if (perspective) k = ms ? ((f - n) / n) * 0.5 : (pickedPoint - eye).Dot((centre - eye).Normalized()) / n;
        const double h = perspective ? 2 * std::tan(DegreesToRadians(fieldOfView) / 2) * n : orthoHeight;
        const Vector3D r = up.Cross((eye - centre).Normalized());
        const double horizontal = dx * (W / H) * h / W * k, vertical = (from.y - to.y) * h / H * k;
        if (!ms) model();
        if (zone == 0 || zone == 1) {
            if (ms) ms->panX += horizontal;
            else translate(r * horizontal);
        }
        if (zone == 0 || zone == 2) {
            if (ms) ms->panY += vertical;
            else translate(up * vertical);
        }
        if (!ms) SyncCameraFromModelView();
        break;
    }
    default: return;
    }
    // The matrix can go now, because the camera has already been read back from it.
    if (pushed) PopModelView();
    redrawPending = 1;
    if (quick) enterQuickMode();
}

void CGLView::WheelZoom(POINT p, int delta)
{
    if (!scene) return;
    GLStep step(scene);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    const double W = v[2], H = v[3];
    if (!perspective) {
        // A delta of 120 gives 0.85, so the visible height shrinks to 85 percent.
        const double f = 1.0 - delta * 0.00125;
        const double h = orthoHeight;
        const Vector3D r = up.Cross((centre - eye).Normalized()).Normalized();
        const Vector3D u = up.Normalized();
        const Vector3D o = r * ((h / 2) * (W / H) * ((W / 2 - p.x) / (W / 2))) + u * ((h / 2) * ((H / 2 - p.y) / (H / 2)));
        // P is the point under the cursor in the plane through centre. Its offset o shrinks by the
        // same factor as the visible height, so P stays under the cursor; eye moves along with
        // centre, which keeps direction and distance.
        const Point3D P = centre + o;
        const Vector3D eyeOffset = eye - centre;
        orthoHeight = h * f;
        centre = P - o * f;
        eye = centre + eyeOffset;
    } else {
        SetupProjection(false);
        SetupModelView(false);
        GLdouble model[16], projection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        Point3D A, B;
        // Two depths give the ray through the cursor. Depth 0.0 is the nearer one, so n points
        // towards the eye. The cursor's y is flipped because GL counts it from the bottom.
        gluUnProject(p.x, H - p.y - 1, 0.1, model, projection, v, &A.x, &A.y, &A.z);
        gluUnProject(p.x, H - p.y - 1, 0.0, model, projection, v, &B.x, &B.y, &B.z);
        const Vector3D n = (B - A).Normalized();
        const Vector3D view = (eye - centre).Normalized();
        // A delta of 120 counts as 20 pixels of the height: with H 500 and a depth of 250 the step
        // is 10.
        const double s = std::min(std::fabs((eye - pickedPoint).Dot(view)), eye.Distance(centre)) * delta * 20.0 / (H * 120);
        translate(n * (s * n.Dot(view)));
        SyncCameraFromModelView();
        PopModelView();
        PopProjection();
    }
    // The parallel branch sets eye and centre directly, without SyncCameraFromModelView, so its
    // listeners are told here.
    notifyCamera();
    UpdateClipRange();
    enterQuickMode();
    redrawPending = 1;
}

}  // namespace QLNGL
