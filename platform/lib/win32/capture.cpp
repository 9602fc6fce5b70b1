// Mouse capture (cadhost/capture.h).
#include "cadhost/capture.h"

#include "cadhost/mfc_dialogs.h"

namespace {

HWND g_capture = nullptr;

// WM_MOUSEMOVE and the button messages of the three buttons.
bool isMouseInput(UINT message) { return message >= 0x0200 && message <= 0x0209; }

}  // namespace

HWND GetCapture()
{
    if (g_capture && !IsWindow(g_capture)) g_capture = nullptr;
    return g_capture;
}

HWND SetCapture(HWND window)
{
    HWND old = GetCapture();
    g_capture = window && IsWindow(window) ? window : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    const bool held = GetCapture() != nullptr;
    g_capture = nullptr;
    return held ? TRUE : FALSE;
}

namespace cadhost {

HWND mouse_input_target(HWND window, UINT message, LPARAM* lParam)
{
    HWND capture = GetCapture();
    if (!capture || capture == window || !isMouseInput(message)) return window;
    CWnd* from = CWnd::FromHandle(window);
    CWnd* to = CWnd::FromHandle(capture);
    if (from && to && lParam) {
        // Both client origins in screen coordinates, from the point (0, 0) of the screen.
        RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
        from->ScreenToClient(&a);
        to->ScreenToClient(&b);
        const int x = static_cast<short>(LOWORD(*lParam)) - a.left + b.left;
        const int y = static_cast<short>(HIWORD(*lParam)) - a.top + b.top;
        *lParam = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
    }
    return capture;
}

}  // namespace cadhost
