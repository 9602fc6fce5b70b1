// The painter: windows drawn by kind, text and state into a Picture; texts through FreeType.
//
// State:
//   fontFace   the DejaVu Sans face, opened at the first text drawn; null when it cannot be opened
//              (then texts are left out and fontMessage says so once)
//   glyphs     rendered glyphs by (pixel size, character); kept for the program's life
#include "cadhost/painter.h"

#include "cadhost/console.h"
#include "window_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace cadhost {
namespace {

using win::Kind;
using win::Window;

// Draws a window and its children into a Picture without a screen. paint_window_picture calls
// paint_client, which picks a routine by window kind, then paints the visible children into
// Pictures of their own and copies them into place, clipped by the copy. Texts go through
// draw_text and text_width, which share the glyph cache and the rule for ampersands, so measured
// and drawn widths agree. list_line_rect repeats the list layouts of the paint routines; change
// both together. The font and caches are shared without locking, so draw from one thread.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kCaptionHeight = 19;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kDarkShadow = RGB(105, 105, 105);
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kDisabledField = RGB(240, 240, 240);

// One character's grey coverage, row by row, with its offsets from the pen and the baseline. A
// character that fails to load is kept with zeros, so it draws nothing and is not tried again.
struct Glyph {
    int left = 0, top = 0, advance = 0, width = 0, rows = 0;
    std::vector<unsigned char> coverage;
};

FT_Library library = nullptr;
FT_Face fontFace = nullptr;
bool fontTried = false;
std::map<std::pair<int, unsigned char>, Glyph> glyphs;

// The font's pixel size for a window-model font height (13 for the dialog font).
int pixel_size(int height) { return std::max(6, height * 10 / 13); }
// Glyphs are drawn this much narrower than the font's own shape, so that texts keep to the window
// model's character widths (upper case 7, other characters 5 pixels at height 13).
constexpr double kCondensed = 0.82;
// The size now set on fontFace, 0 before the first. Change the face's size only through use_size,
// or this value no longer matches the face.
int currentSize = 0;
std::map<int, int> ascents;  // by pixel size

bool open_font()
{
    if (fontTried) return fontFace != nullptr;
    fontTried = true;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontFile, 0, &fontFace) == 0) return true;
    fontFace = nullptr;
    print(std::string("\nThe font ") + kFontFile + " cannot be read: dialog pictures show no texts.\n");
    return false;
}

void use_size(int size)
{
    if (size == currentSize) return;
    // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel. Size 10 gives a
    // height of 640 and a width of 10 * 0.82 * 64 = 524 after truncation.
    FT_Set_Char_Size(fontFace, static_cast<FT_F26Dot6>(size * kCondensed * 64), static_cast<FT_F26Dot6>(size * 64), 72, 72);
    currentSize = size;
}

// Needs an open font: draw_text calls open_font first. FreeType's ascender is in 1/64 pixels,
// hence the shift by 6; a face without a usable one falls back to the size.
int ascent_of(int size)
{
    auto it = ascents.find(size);
    if (it != ascents.end()) return it->second;
    use_size(size);
    const int a = static_cast<int>(fontFace->size->metrics.ascender >> 6);
    return ascents[size] = a > 0 ? a : size;
}

// Rendered once per size and character. The pointer stays valid because a map does not move its
// entries and none are removed; null means that the font is not available.
const Glyph* glyph(unsigned char c, int size)
{
    auto key = std::make_pair(size, c);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return &it->second;
    if (!open_font()) return nullptr;
    Glyph g;
    use_size(size);
    // Single-byte text: bytes above 127 are Latin-1.
    if (FT_Load_Char(fontFace, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot s = fontFace->glyph;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.advance = static_cast<int>(s->advance.x >> 6);
        g.width = static_cast<int>(s->bitmap.width);
        g.rows = static_cast<int>(s->bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        // FreeType rows are pitch bytes apart, which can exceed the width, so rows are packed one
        // by one.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[static_cast<size_t>(y) * g.width + x] = s->bitmap.buffer[y * s->bitmap.pitch + x];
    }
    return &glyphs.emplace(key, std::move(g)).first->second;
}

COLORREF blend(COLORREF under, COLORREF over, int alpha)
{
    // Alpha 0 keeps under and 255 gives over. Under 200, over 100 and alpha 150 give (200 * 105 +
    // 100 * 150) / 255 = 141.
    auto mix = [&](int a, int b) { return (a * (255 - alpha) + b * alpha) / 255; };
    return RGB(mix(GetRValue(under), GetRValue(over)), mix(GetGValue(under), GetGValue(over)),
               mix(GetBValue(under), GetBValue(over)));
}

// Clips first, then writes directly, so callers may pass coordinates outside the picture. Right
// and bottom are exclusive.
void fill(Picture& p, int left, int top, int right, int bottom, COLORREF c)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, p.width);
    bottom = std::min(bottom, p.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
}

void hline(Picture& p, int x0, int x1, int y, COLORREF c) { fill(p, x0, y, x1, y + 1, c); }
void vline(Picture& p, int x, int y0, int y1, COLORREF c) { fill(p, x, y0, x + 1, y1, c); }

// The bottom and right edges are drawn last, so the top right and bottom left corners take their
// colour.
void frame(Picture& p, int l, int t, int r, int b, COLORREF topLeft, COLORREF bottomRight)
{
    hline(p, l, r, t, topLeft);
    vline(p, l, t, b, topLeft);
    hline(p, l, r, b - 1, bottomRight);
    vline(p, r - 1, t, b, bottomRight);
}

// A sub-picture for a child: its pixels land at (x, y) of the parent, clipped to the parent.
void blit(Picture& dest, const Picture& src, int x, int y)
{
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i) dest.set(x + i, y + j, src.pixels[static_cast<size_t>(j) * src.width + i]);
}

// The pixels of a bitmap, read through a memory context.
Picture bitmap_picture(HBITMAP bitmap)
{
    SIZE s = bitmap_size(bitmap);
    if (s.cx <= 0 || s.cy <= 0) return {};
    Picture p(s.cx, s.cy, kWhite);
    // A bitmap may be selected in several contexts at once here, so this works while the program
    // still has it selected elsewhere. The old object goes back before the context is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x) p.pixels[static_cast<size_t>(y) * s.cx + x] = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return p;
}

bool enabled(const Window* w) { return !(w->style & WS_DISABLED); }

int height_of(const Window* w) { return win::font_height(w->font); }

// Text vertically centred in the band top..bottom, starting at x (align 0 left, 1 centre, 2 right
// within x..right).
void band_text(Picture& p, const std::string& text, int x, int right, int top, int bottom, int height,
               COLORREF colour, int align)
{
    const int size = pixel_size(height);
    // For a band 0..21 and height 13 the size is 10, so y is (21 - 10) / 2 - 1 = 4.
    const int y = top + (bottom - top - size) / 2 - 1;
    int at = x;
    if (align) {
        const int w = text_width(text, height);
        at = align == 1 ? x + (right - x - w) / 2 : right - w;
    }
    draw_text(p, at, y, text, height, colour);
}

// band_text kept within left..right: a list control's cell does not spill into the next one.
void cell_text(Picture& p, const std::string& text, int left, int right, int top, int bottom, int height,
               COLORREF colour)
{
    if (right <= left || bottom <= top) return;
    // The background is copied in before the text, because glyph edges blend with what lies under
    // them, and the cell's own bounds then cut the text.
    Picture cell(right - left, bottom - top, 0);
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) cell.set(x, y, p.at(left + x, top + y));
    band_text(cell, text, 0, cell.width, 0, cell.height, height, colour, 0);
    blit(p, cell, left, top);
}

std::string tab_free(const std::string& text)
{
    std::string out = text;
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

void paint_button(Picture& p, const Window* w, COLORREF textColour)
{
    const int W = p.width, H = p.height, h = height_of(w);
    const DWORD type = w->style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
        // The frame's top edge runs through the middle of the caption, which then gets a cleared
        // strip: with a caption 40 wide, 6..50 is cleared and the text starts at 8.
        const int mid = std::max(0, pixel_size(h) / 2);
        frame(p, 0, mid, W, H, kShadow, kShadow);
        const int tw = text_width(w->text, h);
        if (!w->text.empty()) {
            fill(p, 6, 0, 10 + tw, pixel_size(h) + 4, kFaceColour);
            draw_text(p, 8, -1, w->text, h, textColour);
        }
        return;
    }
    if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) {
        const int box = 13, top = (H - box) / 2;
        const COLORREF inside = enabled(w) ? kWhite : kDisabledField;
        if (type == BS_AUTOCHECKBOX) {
            fill(p, 0, top, box, top + box, inside);
            frame(p, 0, top, box, top + box, kDarkShadow, kDarkShadow);
            if (w->check == BST_CHECKED)
                for (int i = 0; i < 7; ++i) {
                    // With i from 0 to 6 the offsets from top are 6, 7, 8, 7, 6, 5, 4: down for
                    // three columns, then up.
                    const int x = 3 + i, y = top + (i < 3 ? 6 + i : 10 - i);  // a tick
                    fill(p, x, y, x + 1, y + 2, textColour);
                }
        } else {
            // For a box of 13 the centre is 6 and the radius 6.5: up to 5 is inside, from there to
            // 6.5 the ring, and the dot, drawn last, reaches 2.6.
            const double c = box / 2.0 - 0.5, r = box / 2.0;
            for (int y = 0; y < box; ++y)
                for (int x = 0; x < box; ++x) {
                    const double d = std::hypot(x - c, y - c);
                    if (d <= r - 1.5) p.set(x, top + y, inside);
                    else if (d <= r) p.set(x, top + y, kDarkShadow);
                    if (w->check == BST_CHECKED && d <= 2.6) p.set(x, top + y, textColour);
                }
        }
        band_text(p, tab_free(w->text), box + 4, W, 0, H, h, textColour, 0);
        return;
    }
    fill(p, 0, 0, W, H, kFaceColour);
    frame(p, 0, 0, W, H, kWhite, kDarkShadow);
    frame(p, 1, 1, W - 1, H - 1, kFaceColour, kShadow);
    if (w->image) {
        const Picture b = bitmap_picture(w->image);
        blit(p, b, (W - b.width) / 2, (H - b.height) / 2);
        if (!enabled(w))  // a disabled picture button is drawn faded
            for (COLORREF& c : p.pixels) c = blend(c, kFaceColour, 150);
        return;
    }
    band_text(p, w->text, 3, W - 3, 0, H, h, textColour, 1);
}

void paint_static(Picture& p, const Window* w, COLORREF textColour)
{
    // What was drawn into the window's buffer wins over image and text, but only while the buffer
    // matches the present size; a buffer of another size would break the picture's pixel count.
    if (!w->pixels.empty() && w->pixelWidth == p.width && w->pixelHeight == p.height) {
        p.pixels = w->pixels;
        return;
    }
    if (w->image) {
        blit(p, bitmap_picture(w->image), 0, 0);
        return;
    }
    const DWORD align = w->style & SS_TYPEMASK;
    const int h = height_of(w);
    draw_text(p, align == SS_CENTER ? (p.width - text_width(w->text, h)) / 2
                 : align == SS_RIGHT ? p.width - text_width(w->text, h)
                                     : 0,
              0, w->text, h, textColour);
}

void sunken_field(Picture& p, const Window* w)
{
    fill(p, 0, 0, p.width, p.height, enabled(w) ? kWhite : kDisabledField);
    frame(p, 0, 0, p.width, p.height, kShadow, kWhite);
    frame(p, 1, 1, p.width - 1, p.height - 1, kDarkShadow, kFaceColour);
}

void paint_edit(Picture& p, const Window* w, COLORREF textColour)
{
    sunken_field(p, w);
    band_text(p, w->text, 4, p.width - 2, 0, p.height, height_of(w), textColour, 0);
}

void paint_combo(Picture& p, const Window* w, COLORREF textColour)
{
    sunken_field(p, w);
    const int bw = std::min(p.height - 4, 17);
    const int bl = p.width - 2 - bw;
    fill(p, bl, 2, p.width - 2, p.height - 2, kFaceColour);
    frame(p, bl, 2, p.width - 2, p.height - 2, kWhite, kDarkShadow);
    const int cx = bl + bw / 2, cy = p.height / 2 - 1;
    // Rows 7, 5, 3 and 1 pixels wide make a downward arrow.
    for (int i = 0; i < 4; ++i) hline(p, cx - 3 + i, cx + 4 - i, cy + i, textColour);
    std::string shown = w->curSel >= 0 && w->curSel < static_cast<int>(w->items.size()) ? w->items[w->curSel] : "";
    if (w->items.empty()) shown = w->text;
    band_text(p, shown, 4, bl - 2, 0, p.height, height_of(w), textColour, 0);
}

// The first line of a list box in sight: the selection is kept in sight.
int first_list_line(const Window* w, int height)
{
    // At height 13 a line is 15, so a list 64 high shows 4 lines. Of 10 items with index 7
    // selected, the first is min(7 - 2, 10 - 4) = 5, which puts the selection near the middle
    // without leaving empty lines at the end; a selection below 4 starts from 0.
    const int line = height_of(w) + 2;
    const int shown = std::max(1, (height - 4) / line);
    const int count = static_cast<int>(w->items.size());
    return w->curSel >= shown ? std::min(w->curSel - shown / 2, count - shown) : 0;
}

void paint_list_box(Picture& p, const Window* w, COLORREF textColour)
{
    sunken_field(p, w);
    const int h = height_of(w), line = h + 2;
    const int count = static_cast<int>(w->items.size());
    const int first = first_list_line(w, p.height);
    for (int i = first, y = 2; i < count && y + line <= p.height - 2; ++i, y += line) {
        const bool sel = w->curSel == i || (i < static_cast<int>(w->selected.size()) && w->selected[i]);
        if (sel) fill(p, 2, y, p.width - 2, y + line, enabled(w) ? kHighlight : kShadow);
        band_text(p, tab_free(w->items[i]), 4, p.width - 2, y, y + line, h, sel ? kWhite : textColour, 0);
    }
}

void paint_list_view(Picture& p, const Window* w, COLORREF textColour)
{
    sunken_field(p, w);
    const int h = height_of(w), line = h + 4;
    // At least 1, so a list without columns divides by one and shows each row's first text over
    // the full width.
    const int columns = std::max<int>(1, static_cast<int>(w->columns.size()));
    // Columns share the width equally, and a remainder stays empty at the right: 200 over 3
    // columns gives 66 each and 2 spare.
    const int cw = std::max(1, (p.width - 4) / columns);
    if (!w->columns.empty()) {
        fill(p, 2, 2, p.width - 2, 2 + line, kFaceColour);
        for (int c = 0; c < columns; ++c) {
            frame(p, 2 + c * cw, 2, 2 + (c + 1) * cw, 2 + line, kWhite, kShadow);
            cell_text(p, w->columns[c], 5 + c * cw, (c + 1) * cw, 2, 2 + line, h, textColour);
        }
    }
    int y = 2 + (w->columns.empty() ? 0 : line);
    for (const win::ListRow& row : w->rows) {
        if (y + line > p.height - 2) break;
        const bool sel = (row.state & LVIS_SELECTED) != 0;
        if (sel) fill(p, 2, y, p.width - 2, y + line, kHighlight);
        for (int c = 0; c < columns && c < static_cast<int>(row.texts.size()); ++c)
            cell_text(p, tab_free(row.texts[c]), 5 + c * cw, (c + 1) * cw, y, y + line, h, sel ? kWhite : textColour);
        y += line;
    }
}

// The client area of w with its visible children, children in creation order (later on top).
Picture paint_client(const Window* w, bool parentEnabled)
{
    RECT client{0, 0, 0, 0};
    w->object->GetClientRect(&client);
    Picture p(client.right, client.bottom, win::background(w));
    // A disabled pop-up (the owner of a modal dialog) still shows its controls as they are.
    const bool on = parentEnabled && (enabled(w) || !win::is_child(w));
    // The state in on is also passed down, so controls inside a disabled child are greyed as well.
    const COLORREF textColour = on ? kTextColour : kGreyedTextColour;
    switch (w->kind) {
    case Kind::Button: paint_button(p, w, textColour); break;
    case Kind::Static: paint_static(p, w, textColour); break;
    case Kind::Edit: paint_edit(p, w, textColour); break;
    case Kind::Combo: paint_combo(p, w, textColour); break;
    case Kind::ListBox: paint_list_box(p, w, textColour); break;
    case Kind::ListView: paint_list_view(p, w, textColour); break;
    case Kind::Plain:
    case Kind::Dialog:
        if (!w->pixels.empty() && w->pixelWidth == p.width && w->pixelHeight == p.height) p.pixels = w->pixels;
        break;
    }
    // Group frames first, so that the controls inside stay on top of them.
    for (int pass = 0; pass < 2; ++pass)
        for (const Window* c : w->children) {
            if (!(c->style & WS_VISIBLE) || !c->object) continue;
            const bool group = c->kind == Kind::Button && (c->style & BS_TYPEMASK) == BS_GROUPBOX;
            if (group != (pass == 0)) continue;
            // Child rectangles are relative to this client area; blit cuts off what sticks out.
            blit(p, paint_client(c, on), c->rect.left, c->rect.top);
        }
    return p;
}

}  // namespace

int text_width(const std::string& text, int height)
{
    const int size = pixel_size(height);
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A single ampersand marks a shortcut and takes no width; a doubled one counts as one
        // character, so "A&&B" measures three.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        if (text[i] == '&') ++i;
        if (const Glyph* g = glyph(static_cast<unsigned char>(text[i]), size)) width += g->advance;
    }
    return width;
}

int draw_text(Picture& picture, int x, int y, const std::string& text, int height, COLORREF colour)
{
    const int size = pixel_size(height);
    if (!open_font()) return 0;
    const int baseline = y + ascent_of(size);
    int pen = x;
    bool underline = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') {
            // Applies to the next character only: "S&ave" underlines the a.
            underline = true;
            continue;
        }
        if (text[i] == '&') ++i;
        const Glyph* g = glyph(static_cast<unsigned char>(text[i]), size);
        if (!g) continue;
        for (int r = 0; r < g->rows; ++r)
            for (int c = 0; c < g->width; ++c) {
                const int a = g->coverage[static_cast<size_t>(r) * g->width + c];
                if (!a) continue;
                const int px = pen + g->left + c, py = baseline - g->top + r;
                const COLORREF under = picture.at(px, py);
                if (under != CLR_INVALID) picture.set(px, py, blend(under, colour, a));
            }
        if (underline) hline(picture, pen, pen + g->advance, baseline + 2, colour);
        underline = false;
        pen += g->advance;
    }
    return pen - x;
}

// Gives the line's place in the client area, or an empty rectangle when the handle is no list, the
// index is out of range or the line is out of sight. In a list view with columns at height 13 a
// line is 17 high and rows start at 19, so index 2 spans 53..70.
RECT list_line_rect(HWND list, int index)
{
    RECT none{0, 0, 0, 0};
    const Window* w = win::from(list);
    if (!w || !w->object || (w->kind != Kind::ListBox && w->kind != Kind::ListView) || index < 0) return none;
    RECT client{0, 0, 0, 0};
    w->object->GetClientRect(&client);
    int top = 2, line = height_of(w) + 4;
    if (w->kind == Kind::ListBox) {
        line = height_of(w) + 2;
        if (index >= static_cast<int>(w->items.size())) return none;
        // Uses the same first line as paint_list_box, so that the result matches the picture;
        // lines above it come out negative.
        index -= first_list_line(w, client.bottom);
        if (index < 0) return none;
    } else {
        if (index >= static_cast<int>(w->rows.size())) return none;
        if (!w->columns.empty()) top += line;
    }
    RECT r{2, top + index * line, client.right - 2, top + (index + 1) * line};
    return r.bottom <= client.bottom - 2 ? r : none;
}

Picture paint_window_picture(HWND handle)
{
    Window* w = win::from(handle);
    if (!w || !w->object) return {};
    w->object->UpdateWindow();  // what is invalid is painted first, as the screen would
    Picture client = paint_client(w, true);
    // WS_CAPTION is made of two style bits, WS_BORDER and WS_DLGFRAME, so both must be set; a
    // window with only a border gets no title bar.
    if ((w->style & WS_CAPTION) != WS_CAPTION) return client;
    Picture whole(client.width, client.height + kCaptionHeight, kCaptionColour);
    draw_text(whole, 6, 2, w->text, 13, kWhite);
    // The close box.
    const int bx = whole.width - 17;
    for (int i = 0; i < 9; ++i) {
        whole.set(bx + i, 5 + i, kWhite);
        whole.set(bx + 8 - i, 5 + i, kWhite);
    }
    blit(whole, client, 0, kCaptionHeight);
    // Drawn last: no room is added for the border, so it covers the outermost pixels of the
    // client's sides and bottom.
    frame(whole, 0, 0, whole.width, whole.height, kDarkShadow, kDarkShadow);
    return whole;
}

}  // namespace cadhost
