// Wire boxes, placed text and the FreeType bitmap font.
#include "glview/gl_text.h"

#include "glview/gl_view.h"

#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace QLNGL {

namespace {
// Turns strings into pixels in two ways: as OpenGL bitmaps called from display lists, and as
// single pixels set in a device context. GLBitmapFont::Create rasterises the characters once and
// keeps a list, metrics and an ink mask for them; the metrics feed TextExtent, from which GLText
// works out its alignment. A text is drawn by a BeginText call, DrawString and EndText in that
// order, because BeginText pushes the matrices and attributes that EndText pops. The GL calls need
// a current context that knows the lists, while DrawOnDevice reads just the ink masks, metrics and
// ascent.
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace

Box2D GLObject::GetExtent2D() { return Box2D(Interval(0, 0), Interval(0, 0)); }

void GLObject::DrawWireBox(const Box3D& b)
{
    // An array the caller left enabled would make glDrawElements read through its pointer as well,
    // so the ones below are switched off until the pop.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    double corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The index bits choose the corner: 4 takes the upper x, 2 the upper y, 1 the upper z.
        // Corner 6 is thus upper x, upper y, lower z.
        corners[i][0] = (i & 4) ? b.x.upper : b.x.lower;
        corners[i][1] = (i & 2) ? b.y.upper : b.y.lower;
        corners[i][2] = (i & 1) ? b.z.upper : b.z.lower;
    }
    // Four indices make one face, outlined by the polygon mode above. The first face, 2 0 4 6, has
    // even indices and so is the lower z face.
    static const GLuint indices[24] = {2, 0, 4, 6, 6, 4, 5, 7, 7, 5, 1, 3, 3, 1, 0, 2, 3, 2, 6, 7, 0, 1, 5, 4};
    glVertexPointer(3, GL_DOUBLE, 0, corners);
    glDrawElements(GL_QUADS, 24, GL_UNSIGNED_INT, indices);
    glPopAttrib();
    glPopClientAttrib();
}

Box3D AxisTriad::GetExtent3D() { return Box3D(Interval(0, 1), Interval(0, 1), Interval(0, 1)); }

void AxisTriad::Draw(int, int)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    static const double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& a : axes) {
        // The axis direction doubles as its colour: (0, 1, 0) is both the y axis and green.
        glColor3d(a[0], a[1], a[2]);
        glBegin(GL_LINES);
        glVertex3d(0, 0, 0);
        glVertex3d(a[0], a[1], a[2]);
        glEnd();
        glPointSize(5.0f);
        glBegin(GL_POINTS);
        glVertex3d(a[0], a[1], a[2]);
        glEnd();
    }
    glPopAttrib();
}

GLText::GLText() : colour(ColorRGB::Default()) {}

// The extent is in the font's pixels and does not include the text's position; without a font it
// is a zero box.
Box3D GLText::GetExtent3D()
{
    if (!font) return Box3D(Interval(0, 0), Interval(0, 0), Interval(0, 0));
    const Box2D e = font->TextExtent(text);
    return Box3D(e.x, e.y, Interval(0, 0));
}

Point2D GLText::StartOffset() const
{
    double width = 0, height = 0;
    if (font) {
        const Box2D e = font->TextExtent(text);
        width = e.x.upper - e.x.lower;
        height = e.y.upper - e.y.lower;
    }
    double x = offsetX, y = offsetY;
    // Centring takes off half the size and alignment 2 the whole: width 40 with offset 5 gives -15
    // when centred and -35 for 2. Other values leave the offset as it is.
    if (hAlign == 1) x -= width / 2;
    else if (hAlign == 2) x -= width;
    if (vAlign == 1) y -= height / 2;
    else if (vAlign == 2) y -= height;
    return Point2D(x, y);
}

void GLText::draw(bool flat)
{
    if (!font) return;
    const Point2D start = StartOffset();
    // GL_LIST_BIT is saved because DrawString changes the list base.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIST_BIT);
    glDisable(GL_LIGHTING);
    // The colour has to be set before BeginText: GL copies the current colour into the raster
    // state at glRasterPos, and a later glColor would not reach the bitmaps.
    glColor3f(colour.red, colour.green, colour.blue);
    if (flat) {
        const Point2D p(position.x, position.y);
        font->BeginText2D(&p, start.x, start.y);
    } else {
        font->BeginText3D(&position, start.x, start.y);
    }
    font->DrawString(text);
    font->EndText();
    glPopAttrib();
}

void GLText::Draw(int, int) { draw(false); }
void GLText::Draw2D(int, int) { draw(true); }

// Needs a current context. glGenLists gives 0 on failure, which Create checks before it uses the
// font.
GLFont::GLFont() { listBase = glGenLists(256); }

GLFont::~GLFont()
{
    if (listBase) glDeleteLists(listBase, 256);
}

void GLFont::DrawString(const std::string& s)
{
    glListBase(listBase);
    // GL adds each byte to the list base, so 'A' (65) calls list listBase + 65. The added space
    // means that even an empty string calls one list.
    const std::string t = " " + s;
    glCallLists(static_cast<GLsizei>(t.size()), GL_UNSIGNED_BYTE, t.data());
}

// The width is the sum of the advances and the height that of the tallest bitmap: advances 7 and 8
// with heights 9 and 12 give 15 by 12. The lower corner comes from the first character's origin.
// Bytes above 127 arrive negative, and Metrics masks them back, -23 to 233.
Box2D GLFont::TextExtent(const std::string& s) const
{
    double sx = 0, sy = 0, ax = 0, ay = 0;
    if (!s.empty()) {
        const GlyphMetrics& first = Metrics(static_cast<signed char>(s[0]));
        sx = first.originX;
        sy = first.originY;
    }
    for (char c : s) {
        const GlyphMetrics& m = Metrics(static_cast<signed char>(c));
        ax += m.cellIncX;
        if (m.blackBoxY > ay) ay = m.blackBoxY;
    }
    return Box2D(Interval(sx, sx + ax), Interval(sy, sy + ay));
}

GLBitmapFont* GLBitmapFont::Create(const std::string& name, int height, bool bold, bool italic, bool underline,
                                   bool strikeout, CGLView* view)
{
    // The constructor below makes display lists, so the scene's context must be current first. The
    // caller owns the returned font.
    if (view && view->Scene()) view->Scene()->MakeCurrent();
    if (height < 1 || height > 512) return nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    if (FT_New_Face(library, bold ? kBoldFont : kRegularFont, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, height) != 0) {
        // The face is null when opening the file failed and set when just the sizing failed, hence
        // the test.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    auto* font = new GLBitmapFont;
    if (!font->listBase) {
        delete font;
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    font->view = view;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The rows are packed to whole bytes, but GL expects rows padded to 4 bytes by default: a
    // glyph 10 pixels wide has 2-byte rows and would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<unsigned char> bits;
    for (int code = 0; code < 256; ++code) {
        GlyphMetrics& m = font->metrics[code];
        m = GlyphMetrics{0, 0, 0, 0, 0, 0};
        // One byte is one character code, so a multi-byte UTF-8 sequence comes out as several
        // glyphs.
        const bool printable = code >= 32;
        if (printable && FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
            const int rowBytes = (w + 7) / 8;
            bits.assign(static_cast<size_t>(rowBytes) * (h > 0 ? h : 1), 0);
            Glyph& glyph = font->glyphs[code];
            glyph.width = w;
            glyph.height = h;
            glyph.left = g->bitmap_left;
            glyph.top = g->bitmap_top;
            glyph.ink.assign(static_cast<size_t>(w) * h, 0);
            for (int y = 0; y < h; ++y) {
                const unsigned char* src = bm.buffer + static_cast<long>(y) * bm.pitch;
                // FreeType hands over the top row first and glBitmap wants the bottom one, so with
                // 3 rows, row 0 goes to row 2. The ink mask keeps the top-down order for
                // DrawOnDevice.
                unsigned char* dst = &bits[static_cast<size_t>(h - 1 - y) * rowBytes];  // bottom row first
                // Grey levels become one bit at the half-way mark. The leftmost pixel is the
                // highest bit: x = 10 sets 0x20 in byte 1.
                for (int x = 0; x < w; ++x)
                    if (src[x] >= 128) {
                        dst[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                        glyph.ink[static_cast<size_t>(y) * w + x] = 1;
                    }
            }
            m.blackBoxX = static_cast<float>(w);
            m.blackBoxY = static_cast<float>(h);
            m.originX = static_cast<float>(g->bitmap_left);
            m.originY = static_cast<float>(g->bitmap_top);
            // FreeType advances are in 64ths of a pixel, so 448 becomes 7.
            m.cellIncX = static_cast<float>(g->advance.x >> 6);
            m.cellIncY = static_cast<float>(g->advance.y >> 6);
            glNewList(font->listBase + code, GL_COMPILE);
            // The bitmap origin is measured from its lower left corner. With 12 rows and a top of
            // 9 it is 3, which puts three rows below the baseline.
            glBitmap(w, h, static_cast<float>(-g->bitmap_left), static_cast<float>(h - g->bitmap_top), m.cellIncX,
                     m.cellIncY, bits.data());
            glEndList();
        } else {
            // Control codes and characters that fail to load keep zero metrics and an empty list,
            // so they draw nothing and do not advance.
            glNewList(font->listBase + code, GL_COMPILE);
            glEndList();
        }
    }
    glPopClientAttrib();
    // Has to be read before the face is released; DrawOnDevice uses it to find the baseline.
    font->ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    font->name = name;
    font->height = height;
    font->bold = bold;
    font->italic = italic;
    font->underline = underline;
    font->strikeout = strikeout;
    return font;
}

namespace {

// Pixel coordinates of the viewport, moved by (dx, dy); both matrices pushed.
void PushPixelMatrices(const GLint viewport[4], double dx, double dy)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, viewport[2], 0, viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // glRasterPos goes through this matrix, so the offset moves the text without being added to
    // its position.
    glTranslated(dx, dy, 0);
}

}  // namespace

void GLBitmapFont::BeginText3D(const Point3D* p, double dx, double dy)
{
    glPushAttrib(GL_CURRENT_BIT);
    GLint viewport[4];
    GLdouble model[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The caller's matrices must be read before PushPixelMatrices replaces them with the pixel
    // ones.
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(p->x, p->y, p->z, model, projection, viewport, &wx, &wy, &wz);
    PushPixelMatrices(viewport, dx, dy);
    // Fractions are cut off, 100.7 to 100. If the position with its offset falls outside the
    // viewport, GL marks the raster position invalid and drops the whole string.
    glRasterPos2i(static_cast<int>(wx), static_cast<int>(wy));
}

void GLBitmapFont::BeginText2D(const Point2D* p, double dx, double dy)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    PushPixelMatrices(viewport, dx, dy);
    // The 3D variant pushes the attributes before the matrices. The stacks are separate, so
    // EndText undoes either order.
    glPushAttrib(GL_CURRENT_BIT);
    glRasterPos2f(static_cast<float>(p->x), static_cast<float>(p->y));
}

void GLBitmapFont::EndText()
{
    // Restores colour and raster position, then both matrices, and leaves modelview as the matrix
    // mode.
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The glyph lists hold every code at its own index, so bold fonts need no shifted codes here.
void GLBitmapFont::DrawString(const std::string& s) { GLFont::DrawString(s); }

int GLBitmapFont::DrawOnDevice(HDC dc, int x, int y, const std::string& s, COLORREF colour) const
{
    int pen = x;
    // Device y runs downwards: with y 10, ascent 15 and a glyph top of 12, the baseline is 25 and
    // the first ink row 13.
    const int baseline = y + ascent;
    for (unsigned char c : s) {
        const Glyph& g = glyphs[c];
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (g.ink[static_cast<size_t>(row) * g.width + col])
                    SetPixel(dc, pen + g.left + col, baseline - g.top + row, colour);
        pen += static_cast<int>(metrics[c].cellIncX);
    }
    return pen - x;
}

}  // namespace QLNGL
