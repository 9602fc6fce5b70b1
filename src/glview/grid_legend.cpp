// Screen grid and colour legends.
#include "glview/grid_legend.h"

#include "glview/gl_view.h"

#include <GL/glu.h>
#include <cmath>

namespace QLNGL {

// Draws a screen grid with labelled major lines, and colour legends, over the view's picture.
// DrawGrid works out the world height seen at the near plane, has GridStep choose a round spacing
// for it and turns that spacing into pixels. A ColourLegend compiles its bar into a display list
// once; DrawLegend then sets up the flat matrices and calls Draw, which replays the bar and writes
// the labels anew. The drawing needs the view's GL context to be current.
double GridStep(double span)
{
    const double target = span * 0.025;
    // m marks the value after which the factor is 2.5 instead of 2, which keeps the steps at 0.5,
    // 1, 2.5, 5, 10. A span of 100 has the target 2.5, so s runs 0.5, 1, 2.5 and stops with
    // previous at 1.
    double s = 0.5, m, previous = s;
    if (target >= 0.5) {
        m = 1.0;
        do {
            previous = s;
            if (s == m) {
                s *= 2.5;
                m *= 10;
            } else {
                s *= 2;
            }
        } while (s < target);
    } else {
        m = 0.25;
        do {
            previous = s;
            if (s == m) {
                s *= 0.4;
                m *= 0.1;
            } else {
                s *= 0.5;
            }
        } while (target < s);
    }
    // The last two steps enclose the target, and the one whose division count is nearer 40 wins: a
    // span of 50 has 50 divisions at 1 but 20 at 2.5, so the result is 1.
    return std::fabs(span / previous - 40) < std::fabs(span / s - 40) ? previous : s;
}

COLORREF RampColour(double min, double max, double v)
{
    // Maps v to t from -1 to 1 with green at 0. An empty range takes t = 0 and gives plain green
    // instead of a division by zero. For 0 to 10, v = 2.5 gives t = -0.5 and RGB(0, 127, 127).
    const double t = IsZeroTol(max - min) ? 0 : 2 * (v - min) / (max - min) - 1;
    int r, g, b;
    if (t <= GeomTolerance) {
        r = 0;
        g = static_cast<int>((t + 1) * 255);
        b = static_cast<int>(-t * 255);
    } else {
        r = static_cast<int>(t * 255);
        g = static_cast<int>((1 - t) * 255);
        b = 0;
    }
    return RGB(r & 255, g & 255, b & 255);
}

std::vector<std::string> LegendLabels(double min, double max, short decimals)
{
    std::vector<std::string> labels;
    const double step = (max - min) * 0.05;
    // Labels name the upper end of each twentieth, so 0 to 100 gives 5, 10 and on to 100, and min
    // itself has no label.
    double v = min + step;
    for (int i = 0; i < 20; ++i, v += step) labels.push_back(NumberText(v, decimals, min * max <= 0.0));
    return labels;
}

void CGLView::DrawGrid()
{
    if (!scene) return;
    const short units = scene->GetGridUnits();
    const short decimals = scene->GetGridDecimals();
    const double majorWidth = scene->GetGridMajorWidth(), minorWidth = scene->GetGridMinorWidth();
    const COLORREF major = scene->GetGridMajorColour(), minor = scene->GetGridMinorColour();
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    const double W = v[2], H = v[3];
    if (W < 1 || H < 1) return;
    const double aspect = W / H;
    double n = 0, f = 0;
    NearFar(&n, &f);
    double h = 2 * std::tan(DegreesToRadians(fieldOfView) / 2) * n;
    if (units == 1) h = FeetToMetres(h);
    const double span = std::max(h * aspect, h);
    const double step = GridStep(span);
    // Pixels per minor step: a viewport of 800 by 400 with h = 50 has span 100 and step 2.5, so p
    // = 20 and a major line comes every 100 pixels.
    const float p = static_cast<float>(step / h * H);
    const float P = p * 5;
    // Written as a negation so that NaN also returns here; the loops below advance by p. Returning
    // before the matrices and attributes are pushed keeps their stacks balanced.
    if (!(p > 0.5f)) return;  // a degenerate camera gives no usable spacing
    SetupProjection(true);
    SetupModelView(true);
    std::unique_ptr<GLBitmapFont> font(GLBitmapFont::Create("Lucida Sans", 14, false, false, false, false, this));
    GLText text;
    text.SetColour(ColorRGB::FromColorRef(static_cast<int>(major)));
    text.SetFont(font.get());
    text.SetHAlign(1);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto colour = [](COLORREF c, float a) {
        glColor4f(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, a);
    };
    // A label sits at its window point (the saved matrices' un-projection projected back).
    auto label = [&](double wx, double wy, double value) {
        text.SetText(NumberText(value, decimals, true));
        text.SetPosition(Point3D(wx, wy, 0));
        text.SetVAlign(0);
        text.Draw2D(0, 1);
    };
    glLineWidth(static_cast<float>(minorWidth));
    colour(minor, 0.25f);
    glBegin(GL_LINES);
    // Half the remainder of the width over 2p puts one line exactly on the centre: W = 810 and p =
    // 20 start at 5, and 5 + 20 * 20 = 405. The major lines start the same way, so they share that
    // centre.
    for (double x = std::fmod(W, 2 * p) * 0.5; x < W; x += p) {
        glVertex2d(x, 0);
        glVertex2d(x, H);
    }
    glEnd();
    for (double x = std::fmod(W, 2 * P) * 0.5; x < W; x += P) {
        // The width cannot change between glBegin and glEnd, so each major line has its own pair,
        // with its label drawn after it.
        glLineWidth(static_cast<float>(majorWidth));
        colour(major, 0.5f);
        glBegin(GL_LINES);
        glVertex2d(x, 0);
        glVertex2d(x, H);
        glEnd();
        // Values count from the centre of the window. Dividing by H on this axis too is right
        // because h spans H pixels and the scale is the same both ways.
        label(x, 5.0, ((x - W * 0.5) / H) * h);
    }
    glLineWidth(static_cast<float>(minorWidth));
    colour(minor, 0.25f);
    glBegin(GL_LINES);
    for (double y = std::fmod(H, 2 * p) * 0.5; y < H; y += p) {
        glVertex2d(0, y);
        glVertex2d(W, y);
    }
    glEnd();
    text.SetHAlign(0);
    for (double y = std::fmod(H, 2 * P) * 0.5; y < H; y += P) {
        glLineWidth(static_cast<float>(majorWidth));
        colour(major, 0.5f);
        glBegin(GL_LINES);
        glVertex2d(0, y);
        glVertex2d(W, y);
        glEnd();
        label(5.0, y, ((y - H * 0.5) / H) * h);
    }
    glPopAttrib();
    // text was given this font as a raw pointer, so nothing may be drawn with it from here on.
    font.reset();
    PopProjection();
    PopModelView();
}

void CGLView::DrawLegend(ColourLegend* legend)
{
    SetupProjection(true);
    SetupModelView(true);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    const POINT s = clientSize();
    // The bar's list is in unit coordinates, and this scale stretches it to the client area in
    // pixels.
    glScaled(s.x, s.y, 1);
    legend->Draw(0, 1);
    glPopMatrix();
    glPopAttrib();
    PopProjection();
    PopModelView();
}

ColourLegend::ColourLegend(double min, double max, short labelDecimals, unsigned char labelSide, int mode, CGLView* view)
    : colourMode(mode), minimum(min), maximum(max), side(labelSide), decimals(labelDecimals)
{
    font_.reset(GLBitmapFont::Create("Lucida Sans", 13, false, false, false, false, view));
    label.SetFont(font_.get());
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // The bar: 20 boxes beside the labels, in the colours of their values.
    const double x0 = side == 0 ? 0.975 : 0.005, x1 = side == 0 ? 0.995 : 0.025;
    const double step = (max - min) * 0.05;
    glBegin(GL_QUADS);
    for (int i = 0; i < 20; ++i) {
        // Each box takes the colour of its upper value, the same value Draw writes beside it. The
        // colours are fixed in the list, so later changes to minimum or maximum reach the labels
        // but not the bar.
        const COLORREF c = RampColour(min, max, min + step * (i + 1));
        glColor3ub(GetRValue(c), GetGValue(c), GetBValue(c));
        glVertex2d(x0, i * 0.05);
        glVertex2d(x1, i * 0.05);
        glVertex2d(x1, (i + 1) * 0.05);
        glVertex2d(x0, (i + 1) * 0.05);
    }
    glEnd();
    glEndList();
}

ColourLegend::~ColourLegend()
{
    // List names belong to a GL context, so the one that built the list must be current here too.
    if (list) glDeleteLists(list, 1);
}

void ColourLegend::Draw(int, int)
{
    glCallList(list);
    glMatrixMode(GL_MODELVIEW);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    const double W = v[2], H = v[3];
    const double step = (maximum - minimum) * 0.05;
    double value = minimum + step;
    for (int i = 0; i < 20; ++i, value += step) {
        const COLORREF c = colourMode == 0 ? RampColour(minimum, maximum, value) : 0xFFFFFF;
        // Sets the label a little above the lower edge of its box: with H = 400 the first stands
        // at 6 in a box from 0 to 20.
        const double y = (i * 0.05 + 0.015) * H;
        glColor3ub(GetRValue(c), GetGValue(c), GetBValue(c));
        label.SetText(NumberText(value, decimals, minimum * maximum <= 0.0));
        label.SetColour(ColorRGB::FromColorRef(static_cast<int>(c)));
        if (side == 0) {
            label.SetHAlign(2);
            label.SetPosition(Point3D(W * 0.97, y, 0));
        } else {
            label.SetHAlign(0);
            label.SetPosition(Point3D(W * 0.03, y, 0));
        }
        label.Draw2D(0, 1);
    }
}

}  // namespace QLNGL
