/*
 * Keeps the picture of a static control in a memory bitmap and turns AutoCAD colour indexes into
 * Windows colours. Create makes the bitmap and clears it, FillRect draws into it and invalidates
 * the control, and OnPaint copies it to the window. The memory context's first pen, brush and
 * bitmap are remembered when they are replaced, because the destructor has to select them back
 * before it deletes the control's own objects.
 */
#include "dialogs/cdraw.h"

#include <cmath>

namespace {

COLORREF pack(double r, double g, double b)
{
    auto c = [](double v) { return static_cast<uint32_t>(v * 255.0); };  // truncated toward zero
    return c(r) | c(g) << 8 | c(b) << 16;
}

// Takes indexes 10 to 249. The tens give one of 24 hues, an even last digit full saturation and an
// odd one half, and each pair of digits a darker value. Index 30: h = 2, q = 0.5, sector 0 with f
// = 0.5, V = S = 1, giving (255, 127, 0). Index 11 gives (255, 127, 127).
COLORREF wheel_colour(int index)
{
    static const double values[] = {1.0, 0.65, 0.5, 0.3, 0.15};
    int h = (index - 10) / 10;
    int k = index % 10;
    double V = values[k / 2];
    double S = k % 2 == 0 ? 1.0 : 0.5;
    double q = h * 0.25;
    int i = static_cast<int>(q);
    double f = q - i;
    switch (i) {
    case 0: return pack(V, V * (1 - S * (1 - f)), V * (1 - S));
    case 1: return pack(V * (1 - S * f), V, V * (1 - S));
    case 2: return pack(V * (1 - S), V, V * (1 - S * (1 - f)));
    case 3: return pack(V * (1 - S), V * (1 - S * f), V);
    case 4: return pack(V * (1 - S * (1 - f)), V * (1 - S), V);
    default: return pack(V, V * (1 - S), V * (1 - S * f));
    }
}

}  // namespace

COLORREF AciToColorRef(int index)
{
    static const COLORREF fixed[10] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                                       RGB(0, 255, 255), RGB(0, 0, 255),   RGB(255, 0, 255), RGB(255, 255, 255),
                                       RGB(255, 255, 255), RGB(255, 255, 255)};
    if (index < 0 || index > 255) return 0xFFFFFF;
    if (index < 10) return fixed[index];
    if (index < 250) return wheel_colour(index);
    // The last six indexes are greys of rising brightness: 250 gives 0.33, a level of 84, and 251
    // gives 0.464, a level of 118.
    double v = 0.33 + 0.134 * (index - 250);
    return pack(v, v, v);
}

CDraw::~CDraw()
{
    // GDI does not delete an object properly while it is selected into a context, so the original
    // ones go back in first.
    if (m_memDC.m_hDC) {
        if (m_oldPen) m_memDC.SelectObject(m_oldPen);
        if (m_oldBrush) m_memDC.SelectObject(m_oldBrush);
        if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
    }
    delete m_pen;
    delete m_brush;
    delete m_extra;
    m_bitmap.DeleteObject();
    m_memDC.DeleteDC();
}

int CDraw::Create(const RECT& rect, UINT id, CWnd* parent, int border)
{
    m_rect = rect;
    DWORD style = WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_REALSIZEIMAGE | (border ? DWORD(WS_BORDER) : DWORD(0));
    if (!CreateEx(border ? DWORD(WS_EX_CLIENTEDGE) : DWORD(0), "STATIC", "", style, rect, parent, id)) return 0;
    CDC* own = GetDC();
    m_memDC.CreateCompatibleDC(own);
    int ok = m_bitmap.CreateCompatibleBitmap(own, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    ReleaseDC(own);
    if (!ok) return 0;
    m_oldBitmap = m_memDC.SelectObject(m_bitmap.m_hObject);
    ClearPicture();
    return 1;
}

void CDraw::ClearPicture()
{
    int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    if (m_brush) {
        // The right and bottom edges of a filled rectangle are exclusive, so width + 2 surely
        // covers the bitmap's width + 1 columns; GDI clips the rest.
        RECT all{0, 0, width + 2, height + 2};
        m_memDC.FillRect(&all, m_brush);
        return;
    }
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x <= width; ++x) m_memDC.SetPixel(x, y, RGB(255, 255, 255));
}

void CDraw::FillRect(int left, int top, int right, int bottom)
{
    if (!m_memDC.m_hDC) return;
    if (m_pen) {
        HGDIOBJ old = m_memDC.SelectObject(m_pen->m_hObject);
        if (!m_oldPen) m_oldPen = old;
    }
    if (m_brush) m_memDC.SelectObject(m_brush->m_hObject);
    m_memDC.Rectangle(left, top, right, bottom);
    Invalidate();
}

void CDraw::SetBrush(CBrush* brush)
{
    // Setting the same brush again must stop here, or the delete below would destroy the brush
    // still in use.
    if (!brush || brush == m_brush) return;
    // The new brush is selected before the old one is deleted, so the context does not hold a
    // deleted object.
    HGDIOBJ old = m_memDC.SelectObject(brush->m_hObject);
    if (!m_oldBrush) m_oldBrush = old;
    delete m_brush;
    m_brush = brush;
}

COLORREF CDraw::PicturePixel(int x, int y) const { return m_memDC.GetPixel(x, y); }

void CDraw::OnPaint()
{
    if (!m_memDC.m_hDC) return;
    CDC* dc = GetDC();
    if (!dc) return;
    int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    dc->BitBlt(m_rect.left, m_rect.top, width + 1, height + 1, &m_memDC, 0, 0, SRCCOPY);
    ReleaseDC(dc);
}

void CDraw::OnMove(int, int) { OnMoved(); }

void CDraw::OnMoved()
{
    // Once the layout moved the control, the picture is painted at its client origin.
    GetClientRect(&m_rect);
}
