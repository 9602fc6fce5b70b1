// What lies under the cursor, read from the selection pass.
#include "glview/gl_view.h"

#include <GL/glu.h>
#include <vector>

namespace QLNGL {

namespace {

// Tells what the cursor is over from a picture in which colours stand for identifiers and white,
// 0xFFFFFF, for nothing. HoverPick restores the saved picture, reads one pixel and offers its
// identifier to the listeners; PickPoint turns a window position into a model point, redrawing the
// picture where no back-up can be used. Both hold a GLStep for their GL calls and flip y, since
// the cursor counts rows from the top and GL from the bottom.
COLORREF identifierOf(const float rgb[3]) { return static_cast<COLORREF>(ColorRGB(rgb[0], rgb[1], rgb[2]).ToColorRef()); }

}  // namespace

// Gives the first pixel that is not white, going row by row from y0, in coordinates of the whole
// image. pixels holds three floats a pixel without padding: with rowLength 100, x 3 and y 2 start
// at float 609. The rectangle must lie inside the image.
ScanResult CGLView::ScanRect(int x0, int y0, int width, int height, const float* pixels, int rowLength)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            const float* p = pixels + (static_cast<size_t>(y) * rowLength + x) * 3;
            if (identifierOf(p) != 0xFFFFFF) return ScanResult{true, x, y};
        }
    return ScanResult{};
}

void CGLView::HoverPick()
{
    if (!scene) return;
    GLStep step(scene);
    scene->RestoreSelection();
    const POINT c = CursorPos();
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    float rgb[3] = {1, 1, 1};
    glPushAttrib(GL_PIXEL_MODE_BIT);
    ReadBackBuffer();
    glReadPixels(c.x, v[3] - c.y - 1, 1, 1, GL_RGB, GL_FLOAT, rgb);
    glPopAttrib();
    hoveredIds.clear();
    hoveredIds.insert(identifierOf(rgb));
    showInfo = 0;
    POINT p = c;
    // Pick listeners come first, then hover, then click; the first to return true stops the rest.
    // They share p, so a change made by one reaches the next.
    bool answered = false;
    for (PickListener* l : pickListeners)
        if (!answered && l->HoverPick(&p)) answered = true;
    for (HoverListener* l : hoverListeners)
        if (!answered && l->Hover(&p, hoveredIds)) answered = true;
    for (ClickListener* l : clickListeners)
        if (!answered && l->HoverClick(&p, hoveredIds)) answered = true;
    if (!answered && frameTimer) HideInfo();
}

PickResult CGLView::PickPoint(POINT cursor, bool searchNeighbourhood, bool keepCursor)
{
    PickResult result;
    const POINT size = clientSize();
    if (cursor.x < 0 || cursor.y < 0 || cursor.x >= size.x || cursor.y >= size.y || !scene) return result;
    GLStep step(scene);
    if (quickMode || !backingStore || !scene->RestoreSelection()) Render(kPassSelection);
    SetupProjection(litMode == 0);
    SetupModelView(false);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    int x = cursor.x, y = size.y - cursor.y - 1;
    if (!litMode) {
        // Half the view's height and width in model units. In an 800 by 600 client with
        // orthoHeight 300 they are 150 and 200, so x 600 gives fx 0.5 and a point 100 along r from
        // centre.
        const double h = orthoHeight / 2, w = h * size.x / size.y;
        const Vector3D r = up.Cross((eye - centre).Normalized());
        const int cx = size.x / 2, cy = size.y / 2;
        const double fx = static_cast<double>(x - cx) / cx, fy = static_cast<double>(y - cy) / cy;
        result.point = Point3D(centre.x + r.x * fx * w + up.x * fy * h, centre.y + r.y * fx * w + up.y * fy * h, 0);
        result.hit = true;
    } else {
        glPushAttrib(GL_PIXEL_MODE_BIT);
        ReadBackBuffer();
        GLdouble projection[16], model[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        float rgb[3] = {1, 1, 1};
        glReadPixels(x, y, 1, 1, GL_RGB, GL_FLOAT, rgb);
        if (identifierOf(rgb) != 0xFFFFFF) {
            result.hit = true;
        } else if (searchNeighbourhood && v[2] > 0 && v[3] > 0) {
            const int width = v[2], height = v[3];
            std::vector<float> image(static_cast<size_t>(width) * height * 3);
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGB, GL_FLOAT, image.data());
            glPopClientAttrib();
            int left = 0, down = 0, right = 0, top = 0;
            // Grows a rectangle by a pixel a turn, each side stopping at the image's border, and
            // scans just its edges since the inside was white. Nearness goes by rings: a pixel 3
            // across and 3 up is found before one 4 across.
            for (;;) {
                bool grew = false;
                if (x > left) { ++left; grew = true; }
                if (y > down) { ++down; grew = true; }
                if (right < width - x - 1) { ++right; grew = true; }
                if (top < height - y - 1) { ++top; grew = true; }
                if (!grew) break;
                const int x0 = x - left, x1 = x + right, y0 = y - down, y1 = y + top;
                ScanResult s = ScanRect(x0, y0, 1, y1 - y0 + 1, image.data(), width);
                if (!s.found) s = ScanRect(x0, y0, x1 - x0 + 1, 1, image.data(), width);
                if (!s.found) s = ScanRect(x1, y0, 1, y1 - y0 + 1, image.data(), width);
                if (!s.found) s = ScanRect(x0, y1, x1 - x0 + 1, 1, image.data(), width);
                if (s.found) {
                    x = s.x;
                    y = s.y;
                    result.hit = true;
                    break;
                }
            }
        }
        float depth = 1.0f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // Goes back to the cursor's place but keeps the found pixel's depth, so the point lies
        // under the cursor.
        if (keepCursor) {
            x = cursor.x;
            y = size.y - cursor.y - 1;
        }
        gluUnProject(x, y, depth, model, projection, v, &result.point.x, &result.point.y, &result.point.z);
        glPopAttrib();
    }
    PopProjection();
    PopModelView();
    if (zExaggeration > 0 && zExaggeration != 1.0) result.point.z /= zExaggeration;
    return result;
}

}  // namespace QLNGL
