/*
 * Shows a symbol drawing's preview inside a button and offers zoom and pan buttons for the view
 * behind a dialog. SetDrawing only stores the names and clears the drawn flag; the next paint goes
 * through MakePicture, which renders into the picture child, copies the pixels and keeps them as a
 * bitmap, so later paints reuse it. The view buttons come from one table; their key strings lead
 * through ViewButtonAction to ZOOM and PAN commands computed from the view's centre, height and
 * twist.
 */
#include "dialogs/dwg_preview_button.h"

#include "dialogs/pop_dialog.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"
#include "util/locks.h"

#include "cadhost/commands.h"
#include "cadhost/geometry.h"
#include "cadhost/preview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

constexpr int kNoFileBitmap = 27111;
constexpr int kNoPreviewBitmap = 27115;
constexpr UINT kUnnumberedStatic = 0xFFFF;

// Whether the symbol drawing of a preview path ("NAME.DWG", read from "NAME.dxf") exists.
bool drawing_file_exists(const char* dwgPath)
{
    // For "A.DWG" the stem is "A", so "A.DXF" is looked for first and "A.DWG" itself second.
    std::string stem = dwgPath;
    if (stem.size() >= 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".dwg") == 0) stem.resize(stem.size() - 4);
    return file_exists((stem + ".DXF").c_str()) || file_exists(dwgPath);
}

}  // namespace

DwgPreviewButton::DwgPreviewButton(int) {}

DwgPreviewButton::~DwgPreviewButton()
{
    // The window goes first, with its children, so neither the bitmap nor the font is in use when
    // it is deleted.
    DestroyWindow();
    if (m_bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(m_bitmap));
    m_font.DeleteObject();
}

int DwgPreviewButton::Create(const RECT& rect, CWnd* parent, UINT id)
{
    CButton::Create("", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id);
    RECT none{0, 0, 0, 0};
    m_picture.Create("", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_BITMAP, none, this, kUnnumberedStatic);
    m_caption.Create("", WS_CHILD | WS_VISIBLE | SS_CENTER, none, this, kUnnumberedStatic);
    m_font.CreateFont(16, 0, 0, 0, 400, 0, 0, 0, static_cast<BYTE>(get_ansi_charset()), 0, 0, 0, 0x21, "Arial");
    m_caption.SetFont(&m_font);
    m_id = id;
    m_resources = AfxGetResourceHandle();
    return 1;
}

void DwgPreviewButton::SetDrawing(const char* symbolName, const char* caption)
{
    m_name = symbolName ? symbolName : "";
    m_captionText = caption ? caption : "";
    m_drawn = 0;
    Invalidate();
}

bool DisplayDwgPreview(const char* path, HWND window)
{
    Semaphore* lock = preview_semaphore();
    std::string file = native_path(path);
    // Without a semaphore the preview is drawn unlocked; otherwise the lock is released when held
    // goes out of scope.
    if (!lock) return acdbDisplayPreviewFromDwg(file.c_str(), window, nullptr);
    SingleLock held(lock, true);
    return acdbDisplayPreviewFromDwg(file.c_str(), window, nullptr);
}

void DwgPreviewButton::MakePicture()
{
    RECT r;
    GetClientRect(&r);
    int W = r.right, H = r.bottom;
    m_picture.MoveWindow(5, 5, W - 15, H - 30);
    m_caption.MoveWindow(5, H - 20, W - 15, 15);
    // Both children are painted now, so no pending paint is left to wipe the preview drawn into
    // the picture below.
    m_picture.RedrawWindow();
    m_caption.RedrawWindow();

    char path[kPathSize + 4];
    find_symbol_dwg(path, m_name.buffer, 1);
    get_lisp_str(psname, sizeof psname, "psname");
    // strstr is case sensitive, so the path is put in upper case before the search for its
    // extension.
    upper_ascii(path);
    if (!std::strstr(path, ".DWG")) bounded_append(path, sizeof path, ".DWG");

    HBITMAP picture = nullptr;
    if (DisplayDwgPreview(path, m_picture.GetSafeHwnd())) {
        CDC* source = m_picture.GetDC();
        // The preview exists only as pixels on the window, so they are copied into a bitmap that
        // survives repaints. It must be deselected from the memory DC before the static control
        // can use it.
        HDC memory = CreateCompatibleDC(source ? source->m_hDC : nullptr);
        picture = CreateCompatibleBitmap(source ? source->m_hDC : nullptr, W - 15, H - 30);
        HGDIOBJ old = SelectObject(memory, reinterpret_cast<HGDIOBJ>(picture));
        if (source) BitBlt(memory, 0, 0, W - 15, H - 30, source->m_hDC, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        if (source) m_picture.ReleaseDC(source);
    } else {
        picture = LoadBitmapA(m_resources, drawing_file_exists(path) ? kNoPreviewBitmap : kNoFileBitmap);
    }
    HBITMAP old = m_picture.SetBitmap(picture);
    // Only the bitmap this button made earlier is deleted; any other handle the control returns is
    // left alone.
    if (old && old == m_bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(old));
    m_bitmap = picture;
    m_caption.SetWindowText(m_captionText.buffer);
    m_drawn = 1;
}

LRESULT DwgPreviewButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT || (message == WM_COMMAND && LOWORD(wParam) == 1)) {
        if (!m_drawn) MakePicture();
        m_picture.UpdateWindow();
        LRESULT result = CButton::WindowProc(WM_PAINT, 0, 0);
        m_caption.UpdateWindow();
        return result;
    }
    LRESULT result = CButton::WindowProc(message, wParam, lParam);
    // The pushed face covers picture and caption: all of them are painted again.
    if (message == BM_SETSTATE && wParam) {
        Invalidate();
        m_picture.Invalidate();
        m_caption.Invalidate();
    }
    return result;
}

// --- View buttons ----------------------------------------------------------------------------

namespace {

struct ViewButton {
    const char* key;
    const char* caption;
    int bitmap;
    WORD accelerator;
};

constexpr ViewButton kViewButtons[] = {
    {"zoom_in", "Z", 223, VK_NEXT},   {"zoom_out", "", 224, VK_PRIOR}, {"pan_left", "", 219, VK_LEFT},
    {"pan_right", "", 221, VK_RIGHT}, {"pan_up", "", 220, VK_UP},      {"pan_down", "", 222, VK_DOWN},
};

double sysvar_real_or(const char* name, double fallback)
{
    double v = fallback;
    get_sysvar_real(&v, name);
    return v;
}

void view_centre(double out[3])
{
    out[0] = out[1] = out[2] = 0;
    get_sysvar_point(out, "VIEWCTR");
}

void pan(const char* key)
{
    double t = sysvar_real_or("viewtwist", 0.0);
    double s = sysvar_real_or("VIEWSIZE", 0.0);
    ads_point origin = {0, 0, 0}, p;
    osnap_off();
    bool sideways = strcasecmp(key, "pan_left") == 0 || strcasecmp(key, "pan_right") == 0;
    // Subtracting the twist keeps the move parallel to the screen edges. With twist 0 and view
    // height 100, p is (25, 0) for a sideways pan and (0, 25) otherwise.
    acutPolar(origin, sideways ? 2 * M_PI - t : 5 * M_PI / 2 - t, s * 0.25, p);
    // PAN moves the drawing, so the view goes the other way: from origin to p pushes the drawing
    // right, which looks like a pan to the left.
    bool fromOrigin = strcasecmp(key, "pan_left") == 0 || strcasecmp(key, "pan_down") == 0;
    if (fromOrigin)
        acedCommand(RTSTR, "_pan", RT3DPOINT, origin, RT3DPOINT, p, 0);
    else
        acedCommand(RTSTR, "_pan", RT3DPOINT, p, RT3DPOINT, origin, 0);
    osnap_restore();
}

}  // namespace

void AddViewButtons(PopDialog* dialog, int withKeys)
{
    // Truncated: a line height of 16 gives bitmap buttons 22 pixels high.
    int height = static_cast<int>(dialog->LineHeight() * 1.4);
    for (const ViewButton& b : kViewButtons) {
        dialog->AddButton(b.key, 3, b.caption, nullptr);
        dialog->SetTileBitmap(b.key, b.bitmap, height, nullptr);
    }
    dialog->EndRow();
    if (withKeys)
        for (const ViewButton& b : kViewButtons) dialog->AddAccelerator(b.key, b.accelerator);
    for (const ViewButton& b : kViewButtons) dialog->ActionTile(b.key, ViewButtonAction, 183);
}

int ViewButtonAction(CWnd*, char* key, int)
{
    if (strcasecmp(key, "zoom_in") == 0)
        ZoomByFactor(2.0);
    else if (strcasecmp(key, "zoom_out") == 0)
        ZoomByFactor(0.5);
    else
        pan(key);
    return 0;
}

void ZoomByFactor(double factor)
{
    double s = sysvar_real_or("VIEWSIZE", 0.0);
    double v[3];
    view_centre(v);
    // With height 100, factor 2 moves the centre 12.5 left and factor 0.5 moves it 25 right. A
    // point a quarter of the height left of the centre keeps its place on an untwisted screen.
    ads_point centre = {v[0] - (s * 0.25 - s / (factor * 4)), v[1], 0};
    char magnification[64];
    std::snprintf(magnification, sizeof magnification, "%fx", factor);
    osnap_off();
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, centre, RTSTR, magnification, 0);
    osnap_restore();
}

void ZoomCurrentView(double factor, int shift)
{
    double v[3];
    view_centre(v);
    double s = sysvar_real_or("VIEWSIZE", 0.0);
    double t = sysvar_real_or("VIEWTWIST", 0.0);
    ads_point centre = {v[0], v[1], v[2]};
    // This angle points down the screen whatever the twist; at height 100 the centre moves by 7.
    if (shift == 1) acutPolar(v, 2 * M_PI - t - M_PI / 2, s * 0.07, centre);
    // A plain number is the new view height, so a factor below 1 zooms in, the reverse of
    // ZoomByFactor, whose "x" suffix makes a magnification.
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RT3DPOINT, centre, RTREAL, s * factor, 0);
}
