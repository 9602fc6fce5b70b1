// Drawables besides the scene, placed text, fonts held as 256 display lists, and the bitmap font
// rasterised with FreeType from the DejaVu fonts of Debian's fonts-dejavu-core.
#pragma once

#include "glview/colors_units.h"
#include "glview/queries.h"

#include "cadhost/windows.h"

#include <GL/gl.h>
#include <string>
#include <vector>

namespace QLNGL {

class CGLView;

class GLObject {
public:
    virtual ~GLObject() = default;
    virtual Box2D GetExtent2D();
    virtual Box3D GetExtent3D() = 0;
    virtual void Draw(int a, int b) = 0;
    virtual void Notify(int) {}
    static void DrawWireBox(const Box3D& box);
};

// The view's orientation indicator: the three axes as red, green and blue arrows from the origin.
class AxisTriad : public GLObject {
public:
    Box3D GetExtent3D() override;
    void Draw(int a, int b) override;
};

class GLFont;

class GLText : public GLObject {
public:
    GLText();
    void SetPosition(const Point3D& p) { position = p; }
    void SetText(const std::string& s) { text = s; }
    void SetFont(GLFont* f) { font = f; }
    void SetColour(const ColorRGB& c) { colour = c; }
    void SetHAlign(int a) { hAlign = a; }
    void SetVAlign(int a) { vAlign = a; }
    void SetOffset(double x, double y)
    {
        offsetX = x;
        offsetY = y;
    }
    const std::string& Text() const { return text; }
    Box3D GetExtent3D() override;
    void Draw(int a, int b) override;
    void Draw2D(int a, int b);
    // Where the text starts relative to its projected position, from the alignments and offsets.
    Point2D StartOffset() const;

private:
    void draw(bool flat);

    Point3D position;
    std::string text;
    GLFont* font = nullptr;
    ColorRGB colour;
    int hAlign = 0;
    int vAlign = 0;
    double offsetX = 0;
    double offsetY = 0;
};

struct GlyphMetrics {
    float blackBoxX, blackBoxY, originX, originY, cellIncX, cellIncY;
};

class GLFont {
public:
    GLFont();
    virtual ~GLFont();
    GLFont(const GLFont&) = delete;
    GLFont& operator=(const GLFont&) = delete;
    virtual void BeginText3D(const Point3D* p, double dx, double dy) = 0;
    virtual void BeginText2D(const Point2D* p, double dx, double dy) = 0;
    virtual void EndText() = 0;
    virtual bool IsOutline() = 0;
    virtual void DrawString(const std::string& s);

    Box2D TextExtent(const std::string& s) const;
    GLuint ListBase() const { return listBase; }
    const GlyphMetrics& Metrics(int code) const { return metrics[code & 255]; }

protected:
    std::string name;
    int height = 0;
    unsigned char bold = 0, italic = 0, underline = 0, strikeout = 0;
    GLuint listBase = 0;
    GlyphMetrics metrics[256] = {};
};

class GLBitmapFont : public GLFont {
public:
    // Null when the font or its lists cannot be made. Every name is drawn with DejaVu Sans (bold:
    // DejaVu Sans Bold); the height is the character height in pixels.
    static GLBitmapFont* Create(const std::string& name, int height, bool bold, bool italic, bool underline,
                                bool strikeout, CGLView* view);
    void BeginText3D(const Point3D* p, double dx, double dy) override;
    void BeginText2D(const Point2D* p, double dx, double dy) override;
    void EndText() override;
    bool IsOutline() override { return false; }
    void DrawString(const std::string& s) override;

    // The same glyphs written into a device context's pixels, the top of the character cell at y
    // (text alignment 0), transparent background; the width written in pixels.
    int DrawOnDevice(HDC dc, int x, int y, const std::string& s, COLORREF colour) const;
    int Ascent() const { return ascent; }

private:
    GLBitmapFont() = default;
    struct Glyph {
        int width = 0, height = 0, left = 0, top = 0;
        std::vector<unsigned char> ink;  // width * height, rows top to bottom, 1 inked
    };
    CGLView* view = nullptr;
    int ascent = 0;
    std::vector<Glyph> glyphs = std::vector<Glyph>(256);
};

}  // namespace QLNGL
