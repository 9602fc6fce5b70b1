// A scene of coloured boxes seen through the view's own camera, and a view window around it, for
// the pixel tests of the view library.
#pragma once

#include "cadhost/painter.h"
#include "glview/gl_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace glview_test {

struct TestBox {
    QLNGL::Box3D box;
    // A hover pick that misses yields 0xFFFFFF in the pick test, so a white box could not be told
    // from empty space.
    COLORREF colour;  // drawn colour and selection identifier
};

// Answers the view's scene queries with fixed values. The overlay switches start at 0, so a frame
// shows just the boxes until a test turns one on.
class BoxScene : public QLNGL::CGL {
public:
    std::vector<TestBox> boxes;
    COLORREF background = RGB(0, 0, 0);
    int showAxes = 0, showGrid = 0, showLegends = 0, showExtents = 0, showCompass = 0;
    int resizes = 0;
    // Must be compiled with a context of the scene current, as the thread test does under GLStep.
    // Boxes changed afterwards do not reach the list.
    GLuint list = 0;  // when set, every pass draws the boxes from this display list

    // Returning the running count lets a test tell a resize that got here (1 or more) from one
    // that Resize answered with 0.
    int DoResize(int, int) override { return ++resizes; }
    int DoDraw(int pass) override { return DoDrawLit(pass); }
    int DoDrawLit(int pass) override
    {
        // Pass 3 goes round the list and reads the boxes directly, even when a list is set.
        if (list && pass != 3) {
            glCallList(list);
            return 1;
        }
        DrawBoxes(pass == 3);
        return 1;
    }
    void DrawBoxes(bool) const
    {
        // Fill mode and colour are changed below. Saving them here keeps the caller's state
        // intact, also when this is compiled into a list.
        glPushAttrib(GL_POLYGON_BIT | GL_CURRENT_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        for (const TestBox& b : boxes) {
            glColor3ub(GetRValue(b.colour), GetGValue(b.colour), GetBValue(b.colour));
            const double x[2] = {b.box.x.lower, b.box.x.upper}, y[2] = {b.box.y.lower, b.box.y.upper};
            const double z[2] = {b.box.z.lower, b.box.z.upper};
            glBegin(GL_QUADS);
            // Three axes with two sides each give the six faces, 24 vertices a box.
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side) {
                    // The corners run round the edge of the face, so the quad does not cross
                    // itself. Both sides use the same order and so wind alike: back-face culling
                    // would drop one face of each pair.
                    static const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (const auto& c : corners) {
                        int i[3];
                        // With axis 1, side 1 and corner {1, 0}, i becomes {0, 1, 1}: lower x,
                        // upper y, upper z.
                        i[axis] = side;
                        i[(axis + 1) % 3] = c[0];
                        i[(axis + 2) % 3] = c[1];
                        glVertex3d(x[i[0]], y[i[1]], z[i[2]]);
                    }
                }
            glEnd();
        }
        glPopAttrib();
    }
    void GetPlanExtents(double* a, double* b, double* c, double* d) override
    {
        double e, f;
        GetExtents(a, b, c, d, &e, &f);
    }
    // Without boxes all six values are 0. Otherwise the huge inverted start values give way to the
    // first box, and boxes spanning x -1.5 to -0.5 and 0.5 to 1.5 give -1.5 and 1.5.
    void GetExtents(double* x0, double* x1, double* y0, double* y1, double* z0, double* z1) override
    {
        *x0 = *y0 = *z0 = boxes.empty() ? 0 : 1e300;
        *x1 = *y1 = *z1 = boxes.empty() ? 0 : -1e300;
        for (const TestBox& b : boxes) {
            *x0 = std::min(*x0, b.box.x.lower);
            *x1 = std::max(*x1, b.box.x.upper);
            *y0 = std::min(*y0, b.box.y.lower);
            *y1 = std::max(*y1, b.box.y.upper);
            *z0 = std::min(*z0, b.box.z.lower);
            *z1 = std::max(*z1, b.box.z.upper);
        }
    }
    void BeginExtentsBox() override {}
    void EndExtentsBox() override {}
    short GetGridUnits() override { return 0; }
    short GetGridDecimals() override { return 1; }
    COLORREF GetBackgroundColour() override { return background; }
    int GetShowAxes() override { return showAxes; }
    // With size 80 the triad test expects ink only at the top right: columns from 320 and rows
    // above 80 in a 400 x 300 window.
    short GetAxesCorner() override { return 4; }
    int GetAxesSize() override { return 80; }
    int GetShowExtents() override { return showExtents; }
    float GetExtentsLineWidth() override { return 1; }
    COLORREF GetExtentsColour() override { return RGB(255, 255, 255); }
    int GetShowGrid() override { return showGrid; }
    double GetGridMajorWidth() override { return 1; }
    COLORREF GetGridMajorColour() override { return RGB(255, 255, 255); }
    double GetGridMinorWidth() override { return 1; }
    COLORREF GetGridMinorColour() override { return RGB(128, 128, 128); }
    int GetShowCompass() override { return showCompass; }
    float GetCompassLineWidth() override { return 1; }
    COLORREF GetCompassColour() override { return RGB(255, 255, 0); }
    int GetShowPivot() override { return 0; }
    float GetPivotSize() override { return 4; }
    COLORREF GetPivotColour() override { return RGB(255, 0, 255); }
    int GetShowPick() override { return 0; }
    float GetPickSize() override { return 4; }
    COLORREF GetPickColour() override { return RGB(255, 0, 0); }
    int GetShowLegends() override { return showLegends; }
    // Unlit, because the tests compare pixels with the exact box colour and shading would alter
    // it.
    int GetLighting() override { return 0; }
    void GetLightPosition(float* x, float* y, float* z, float* w) override { *x = *y = *z = *w = 0; }
    COLORREF GetAmbient() override { return 0; }
    COLORREF GetDiffuse() override { return 0; }
    COLORREF GetSpecular() override { return 0; }
};

// A view window of w x h pixels over a BoxScene (owned by the view).
struct ViewFixture {
    QLNGL::CGLView view;
    BoxScene* scene = new BoxScene;

    // EXPECT is used since ASSERT cannot return from a constructor, so a failed step is reported
    // and the next ones still run.
    ViewFixture(int w, int h)
    {
        EXPECT_TRUE(view.Create(nullptr, RECT{0, 0, w, h}, 0, WS_POPUP | WS_VISIBLE));
        EXPECT_TRUE(view.AttachScene(scene));
        view.UpdateViewport();
    }
    // Fonts and legends made on the view are released by the tests under GLStep before this runs.
    ~ViewFixture() { view.DestroyWindow(); }

    // The bounding box (x0, y0, x1, y1, rows from the top) of the presented pixels of a colour;
    // x0 > x1 when none.
    RECT Cover(COLORREF colour) const
    {
        const auto* dev = view.Scene()->Device();
        // The edges are inclusive, so a width is right - left + 1: columns 75 to 124 are 50
        // pixels. With no match the start values remain, left 1048576 and right -1.
        RECT r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < dev->Height(); ++y)
            for (int x = 0; x < dev->Width(); ++x)
                if (dev->Frame()[static_cast<size_t>(y) * dev->Width() + x] == colour) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x);
                    r.bottom = std::max<LONG>(r.bottom, y);
                }
        return r;
    }
    // Reads the window's pixels, not the device frame that Cover scans, so using both also checks
    // that the frame was presented.
    COLORREF Pixel(int x, int y) const { return cadhost::window_pixel(view.m_hWnd, x, y); }
};

}  // namespace glview_test
