// Device contexts, bitmaps, brushes, pens and the deterministic font metric.
//
// State:
//   objects  every live GDI object (handles are checked against it); stock objects are never freed
//   dcs      every live device context
#include "window_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace cadhost::win {
namespace {

// Software drawing: contexts and GDI objects are heap structs whose addresses serve as handles,
// and pixels are plain COLORREF values in vectors. A call first looks its handles up in the sets,
// then drawing goes through put, which asks target for the selected bitmap's pixels or the
// window's own buffer. SelectObject fills a context's slots, from which drawing takes its pen,
// brush and font. A selected object cannot be deleted, so put the old one back or delete the
// context first. The MFC classes wrap these functions and hold the handles.
enum class GdiType { Bitmap, Brush, Pen, Font };

// One struct serves all four types, and the type decides which fields count. For a bitmap, pixels
// holds width * height values, row by row from the top.
struct GdiObject {
    GdiType type = GdiType::Bitmap;
    COLORREF colour = 0;
    int width = 0, height = 0;  // bitmap size; pen width; font height in `height`
    std::vector<COLORREF> pixels;
    // Stock objects are not in the objects set, so DeleteObject refuses them; target gives no
    // pixels for a stock bitmap.
    bool stock = false;
};

// The pointers are borrowed. Brush, pen and font are set when a context is made and SelectObject
// stores no null, so drawing code reads them unchecked; bitmap stays null in a window context.
struct Dc {
    bool memory = false;
    HWND window = nullptr;
    GdiObject* bitmap = nullptr;
    GdiObject* brush = nullptr;
    GdiObject* pen = nullptr;
    GdiObject* font = nullptr;
    POINT pos{0, 0};
};

std::set<GdiObject*> objects;
std::set<Dc*> dcs;

// The objects are function statics, built on first use and shared by all contexts. Any index
// without its own case, such as the -1 used in this file, gives the one-pixel bitmap.
GdiObject* stock(int which)
{
    static GdiObject white{GdiType::Brush, RGB(255, 255, 255), 0, 0, {}, true};
    static GdiObject black{GdiType::Pen, RGB(0, 0, 0), 1, 0, {}, true};
    static GdiObject font{GdiType::Font, 0, 0, 13, {}, true};
    static GdiObject empty{GdiType::Bitmap, 0, 1, 1, {RGB(255, 255, 255)}, true};
    switch (which) {
    case WHITE_BRUSH: return &white;
    case BLACK_PEN: return &black;
    case DEFAULT_GUI_FONT: return &font;
    default: return &empty;
    }
}

// Compares the address with the known objects before anything reads through it, so an unknown
// handle gives null.
GdiObject* obj(HGDIOBJ h)
{
    GdiObject* o = reinterpret_cast<GdiObject*>(h);
    if (!o) return nullptr;
    if (objects.count(o)) return o;
    for (int s : {int(WHITE_BRUSH), int(BLACK_PEN), int(DEFAULT_GUI_FONT), -1})
        if (stock(s) == o) return o;
    return nullptr;
}

Dc* dc_of(HDC h)
{
    Dc* d = reinterpret_cast<Dc*>(h);
    return d && dcs.count(d) ? d : nullptr;
}

GdiObject* make(GdiType type)
{
    GdiObject* o = new GdiObject;
    o->type = type;
    objects.insert(o);
    return o;
}

// The pixels a context draws into, with their size; null when it has none.
COLORREF* target(Dc* d, int* width, int* height)
{
    if (d->memory) {
        // A new memory context holds the stock bitmap, so drawing has no effect until a real one
        // is selected.
        if (!d->bitmap || d->bitmap->stock) return nullptr;
        *width = d->bitmap->width;
        *height = d->bitmap->height;
        return d->bitmap->pixels.data();
    }
    Window* w = from(d->window);
    if (!w || !w->object) return nullptr;
    RECT c;
    w->object->GetClientRect(&c);
    const size_t area = static_cast<size_t>(c.right) * c.bottom;
    // The buffer is made at first use and remade when the client size changes, for example from
    // 100 x 50 to 120 x 50, which drops earlier drawing and starts again from the background.
    if (w->pixelWidth != c.right || w->pixelHeight != c.bottom || w->pixels.size() != area) {
        w->pixelWidth = c.right;
        w->pixelHeight = c.bottom;
        w->pixels.assign(area, background(w));
    }
    *width = w->pixelWidth;
    *height = w->pixelHeight;
    return w->pixels.data();
}

// Points outside the target are dropped here, so callers need not clip. Pixels are indexed by row:
// x 3, y 2 in a width of 10 is element 23.
void put(Dc* d, int x, int y, COLORREF c)
{
    int width = 0, height = 0;
    COLORREF* p = target(d, &width, &height);
    if (p && x >= 0 && y >= 0 && x < width && y < height) p[static_cast<size_t>(y) * width + x] = c;
}

void fill(Dc* d, int left, int top, int right, int bottom, COLORREF c)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) put(d, x, y, c);
}

}  // namespace

int font_height(HFONT font)
{
    GdiObject* o = obj(reinterpret_cast<HGDIOBJ>(font));
    return o && o->type == GdiType::Font && o->height > 0 ? o->height : 13;
}

// Widths are set for height 13 and scaled with integer division: 'A' at height 26 is 7 * 26 / 13 =
// 14. The floor of 1 keeps tiny fonts from having zero width, as 5 * 2 / 13 would.
int char_width(char c, int height)
{
    int base = c >= 'A' && c <= 'Z' ? 7 : 5;
    return std::max(1, base * height / 13);
}

}  // namespace cadhost::win

using namespace cadhost::win;

HDC CreateCompatibleDC(HDC)
{
    Dc* d = new Dc;
    d->memory = true;
    d->bitmap = stock(-1);
    d->brush = stock(WHITE_BRUSH);
    d->pen = stock(BLACK_PEN);
    d->font = stock(DEFAULT_GUI_FONT);
    dcs.insert(d);
    return reinterpret_cast<HDC>(d);
}

BOOL DeleteDC(HDC h)
{
    Dc* d = dc_of(h);
    if (!d) return FALSE;
    dcs.erase(d);
    delete d;
    return TRUE;
}

HDC GetDC(HWND window)
{
    Window* w = from(window);
    if (!w) return nullptr;
    Dc* d = new Dc;
    d->window = window;
    d->brush = stock(WHITE_BRUSH);
    d->pen = stock(BLACK_PEN);
    d->font = obj(reinterpret_cast<HGDIOBJ>(w->font));
    if (!d->font) d->font = stock(DEFAULT_GUI_FONT);
    dcs.insert(d);
    return reinterpret_cast<HDC>(d);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    GdiObject* o = make(GdiType::Bitmap);
    o->width = width;
    o->height = height;
    o->pixels.assign(static_cast<size_t>(width) * height, RGB(0, 0, 0));
    return reinterpret_cast<HBITMAP>(o);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    GdiObject* o = make(GdiType::Brush);
    o->colour = colour;
    return reinterpret_cast<HBRUSH>(o);
}

HPEN CreatePen(int, int width, COLORREF colour)
{
    GdiObject* o = make(GdiType::Pen);
    o->colour = colour;
    o->width = std::max(1, width);
    return reinterpret_cast<HPEN>(o);
}

HFONT CreateFontA(int height, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, const char*)
{
    GdiObject* o = make(GdiType::Font);
    o->height = height < 0 ? -height : (height == 0 ? 13 : height);
    return reinterpret_cast<HFONT>(o);
}

// The object's type picks the slot, and the previous occupant is returned so that the caller can
// restore it. Null means that nothing changed.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object)
{
    Dc* d = dc_of(h);
    GdiObject* o = obj(object);
    if (!d || !o) return nullptr;
    GdiObject** slot = nullptr;
    switch (o->type) {
    case GdiType::Bitmap:
        if (!d->memory) return nullptr;
        slot = &d->bitmap;
        break;
    case GdiType::Brush: slot = &d->brush; break;
    case GdiType::Pen: slot = &d->pen; break;
    case GdiType::Font: slot = &d->font; break;
    }
    GdiObject* old = *slot;
    *slot = o;
    return reinterpret_cast<HGDIOBJ>(old);
}

// Searches the objects set directly instead of using obj, because obj also accepts stock objects,
// which must not be freed. An object selected in any live context stays alive and the call fails,
// which keeps the pointers in Dc valid.
BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = reinterpret_cast<GdiObject*>(object);
    if (!o || !objects.count(o)) return FALSE;
    for (Dc* d : dcs)
        if (d->bitmap == o || d->brush == o || d->pen == o || d->font == o) return FALSE;  // selected
    objects.erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int which) { return reinterpret_cast<HGDIOBJ>(stock(which)); }

BOOL Rectangle(HDC h, int left, int top, int right, int bottom)
{
    Dc* d = dc_of(h);
    if (!d || right <= left || bottom <= top) return FALSE;
    // The whole area is painted in the pen colour and the inside then covered with the brush. For
    // 0, 0, 10, 8 and a pen of 1 the inside is 1..9 by 1..7, ends excluded; a pen of 5 leaves no
    // inside.
    fill(d, left, top, right, bottom, d->pen->colour);
    int pw = d->pen->width;
    fill(d, left + pw, top + pw, right - pw, bottom - pw, d->brush->colour);
    return TRUE;
}

int FillRect(HDC h, const RECT* r, HBRUSH brush)
{
    Dc* d = dc_of(h);
    GdiObject* b = obj(reinterpret_cast<HGDIOBJ>(brush));
    if (!d || !r || !b) return 0;
    fill(d, r->left, r->top, r->right, r->bottom, b->colour);
    return 1;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF colour)
{
    Dc* d = dc_of(h);
    if (!d) return CLR_INVALID;
    put(d, x, y, colour);
    return colour;
}

COLORREF GetPixel(HDC h, int x, int y)
{
    Dc* d = dc_of(h);
    if (!d) return CLR_INVALID;
    int width = 0, height = 0;
    COLORREF* p = target(d, &width, &height);
    if (!p || x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return p[static_cast<size_t>(y) * width + x];
}

BOOL MoveToEx(HDC h, int x, int y, POINT* old)
{
    Dc* d = dc_of(h);
    if (!d) return FALSE;
    if (old) *old = d->pos;
    d->pos = {x, y};
    return TRUE;
}

// Bresenham's algorithm: err tracks the distance from the true line and decides whether x, y or
// both move. The end point is not drawn but becomes the new position, so a joined line starts
// there. From 0,0 to 3,1 it paints 0,0, then 1,0, then 2,1; a line to the current position paints
// nothing.
BOOL LineTo(HDC h, int x, int y)
{
    Dc* d = dc_of(h);
    if (!d) return FALSE;
    int x0 = d->pos.x, y0 = d->pos.y;
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1, err = dx + dy;
    while (x0 != x || y0 != y) {
        put(d, x0, y0, d->pen->colour);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    d->pos = {x, y};
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD)
{
    Dc* d = dc_of(dest);
    Dc* s = dc_of(src);
    if (!d || !s) return FALSE;
    int sw = 0, sh = 0;
    COLORREF* sp = target(s, &sw, &sh);
    if (!sp) return FALSE;
    std::vector<COLORREF> copy(sp, sp + static_cast<size_t>(sw) * sh);  // source and target may be one
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            int sx = srcX + i, sy = srcY + j;
            if (sx >= 0 && sy >= 0 && sx < sw && sy < sh) put(d, x + i, y + j, copy[static_cast<size_t>(sy) * sw + sx]);
        }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC h, const char* text, int length, SIZE* size)
{
    Dc* d = dc_of(h);
    if (!d || !size) return FALSE;
    int height = d->font->height > 0 ? d->font->height : 13;
    LONG width = 0;
    // Stops at length or at a null character, whichever comes first; null text measures as zero
    // wide. "Ab" at height 13 gives 7 + 5 = 12.
    for (int i = 0; text && i < length && text[i]; ++i) width += char_width(text[i], height);
    *size = {width, height};
    return TRUE;
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* metric)
{
    Dc* d = dc_of(h);
    if (!d || !metric) return FALSE;
    int height = d->font->height > 0 ? d->font->height : 13;
    metric->tmHeight = height;
    metric->tmAveCharWidth = char_width('x', height);
    return TRUE;
}

SIZE bitmap_size(HBITMAP bitmap)
{
    GdiObject* o = obj(reinterpret_cast<HGDIOBJ>(bitmap));
    if (!o || o->type != GdiType::Bitmap) return {0, 0};
    return {o->width, o->height};
}

// Everything is checked and read before the bitmap is created, so no failure path has an object to
// free. On success the caller owns the handle.
HBITMAP load_bitmap_file(const char* path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(path ? std::fopen(path, "rb") : nullptr, std::fclose);
    if (!f) return nullptr;
    unsigned char h[54];
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h || h[0] != 'B' || h[1] != 'M') return nullptr;
    auto u32 = [&](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24); };
    uint32_t offset = u32(10);
    int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
    int bits = h[28] | h[29] << 8;
    // In the BMP format a positive height means rows are stored bottom first and a negative one
    // top first, so the sign is noted before it is dropped.
    bool bottomUp = height > 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (bits != 24 && bits != 32)) return nullptr;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as
    // 16.
    size_t stride = (static_cast<size_t>(width) * (bits / 8) + 3) & ~static_cast<size_t>(3);
    std::vector<unsigned char> data(stride * height);
    if (std::fseek(f.get(), offset, SEEK_SET) != 0 || std::fread(data.data(), 1, data.size(), f.get()) != data.size())
        return nullptr;
    // The size has passed the same limits that CreateCompatibleBitmap checks, so the handle is not
    // null and obj finds it.
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, width, height);
    GdiObject* o = obj(reinterpret_cast<HGDIOBJ>(bmp));
    for (int y = 0; y < height; ++y) {
        // The result is top row first: with 4 rows stored bottom first, y 0 reads stored row 3.
        const unsigned char* row = data.data() + stride * (bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * (bits / 8);
            o->pixels[static_cast<size_t>(y) * width + x] = RGB(p[2], p[1], p[0]);
        }
    }
    return bmp;
}

namespace cadhost {

// Reads the buffer as it stands, without target, so looking at a window neither creates nor
// resizes its buffer.
COLORREF window_pixel(HWND window, int x, int y)
{
    Window* w = from(window);
    if (!w || x < 0 || y < 0 || x >= w->pixelWidth || y >= w->pixelHeight) return CLR_INVALID;
    if (w->pixels.empty()) return background(w);
    return w->pixels[static_cast<size_t>(y) * w->pixelWidth + x];
}

size_t window_buffer_bytes()
{
    size_t bytes = 0;
    for (Window* w : live_window_list()) bytes += w->pixels.capacity() * sizeof(COLORREF);
    return bytes;
}

}  // namespace cadhost

// --- MFC GDI classes ------------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

// The handle is cleared even when the global call refuses, so take the object out of its context
// first. A second call, such as the destructor's, finds null and does nothing.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

CBrush::CBrush(COLORREF colour) { CreateSolidBrush(colour); }

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    DeleteObject();
    m_hObject = reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(colour));
    return m_hObject != nullptr;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    DeleteObject();
    m_hObject = reinterpret_cast<HGDIOBJ>(::CreatePen(style, width, colour));
    return m_hObject != nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    DeleteObject();
    m_hObject = reinterpret_cast<HGDIOBJ>(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
    return m_hObject != nullptr;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* face)
{
    DeleteObject();
    m_hObject = reinterpret_cast<HGDIOBJ>(CreateFontA(height, width, escapement, orientation, weight, italic,
                                                      underline, strikeOut, charSet, outPrecision,
                                                      clipPrecision, quality, pitchAndFamily, face));
    return m_hObject != nullptr;
}

CDC::~CDC()
{
    if (m_owned) DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_owned) DeleteDC();
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_owned = true;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return ok;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    ::SelectObject(m_hDC, object ? object->m_hObject : nullptr);
    return nullptr;  // the previous object is returned by handle through the HGDIOBJ overload
}

CFont* CDC::SelectObject(CFont* font)
{
    ::SelectObject(m_hDC, font ? font->m_hObject : nullptr);
    return nullptr;
}

// Use this overload when the previous object must be put back: it returns the old handle, while
// the class overloads return null.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
void CDC::FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? reinterpret_cast<HBRUSH>(brush->m_hObject) : nullptr); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
}

SIZE CDC::GetTextExtent(const char* text, int length) const
{
    SIZE s{0, 0};
    GetTextExtentPoint32A(m_hDC, text, length, &s);
    return s;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metric) const { return ::GetTextMetrics(m_hDC, metric); }

// Each successful call allocates a CDC, which the caller must hand to ReleaseDC to free both it
// and the context.
CDC* CWnd::GetDC()
{
    HDC h = ::GetDC(m_hWnd);
    if (!h) return nullptr;
    CDC* dc = new CDC;
    dc->m_hDC = h;
    dc->m_window = m_hWnd;
    return dc;
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc) return 0;
    int ok = ::ReleaseDC(m_hWnd, dc->m_hDC);
    dc->m_hDC = nullptr;
    delete dc;
    return ok;
}

CFont* CWnd::GetFont() const
{
    // The window's font as an unowned CFont view; callers never delete it.
    struct FontView : CFont {
        // Runs before the base destructors, so CGdiObject finds no handle and leaves the window's
        // font alone.
        ~FontView() override { m_hObject = nullptr; }
    };
    // The views are reused in a ring: the 65th call overwrites the view given out by the first, so
    // do not keep the pointer for long.
    static FontView views[64];
    static int next = 0;
    Window* w = from(m_hWnd);
    if (!w) return nullptr;
    FontView& v = views[next++ % 64];
    v.m_hObject = reinterpret_cast<HGDIOBJ>(w->font ? w->font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    return &v;
}
