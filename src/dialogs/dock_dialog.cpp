/*
 * Puts a pop dialog inside a control bar docked to the AutoCAD frame. The first instance registers
 * itself as the docked one, and only a registered instance can be created. Create picks a font
 * that fits the drawing area, makes the bar, moves the dialog into it and then installs two thread
 * hooks and, if wanted, a timer. Show enlarges the bar when the tiles need more room. The
 * destructor removes the hooks first, then takes the dialog out of the bar, closes the bar and
 * returns the focus to the command line.
 */
#include "dialogs/dock_dialog.h"

#include "dialogs/resource_library.h"

#include "cadhost/console.h"
#include "cadhost/hooks.h"

#include <cmath>

namespace {

constexpr WORD kDockBarTemplate = 203;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

DockDialog* docked = nullptr;
HHOOK messageHook = nullptr;
HHOOK keyboardHook = nullptr;

bool vertical_bar(UINT dockBarId) { return dockBarId == AFX_IDW_DOCKBAR_LEFT || dockBarId == AFX_IDW_DOCKBAR_RIGHT; }

// True for the outer window itself and for any window nested in it at any depth.
bool inside(CWnd* outer, HWND window)
{
    CWnd* w = CWnd::FromHandle(window);
    return outer && w && (w == outer || outer->IsChild(w));
}

}  // namespace

// --- MtDialogBar -----------------------------------------------------------------------------

LRESULT MtDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        // The dialog lies over the bar, so the erase request is passed to it. Returning 1 tells
        // Windows that the background is done.
        if (CWnd* dialog = GetTopWindow()) {
            CDC* dc = dialog->GetDC();
            dialog->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc ? dc->m_hDC : nullptr), 0);
            if (dc) dialog->ReleaseDC(dc);
        }
        return 1;
    }
    if (message == WM_CONTEXTMENU) return 0;
    return CDialogBar::WindowProc(message, wParam, lParam);
}

// CreateDockBar allocates the bar with new, and it frees itself once its window is destroyed. A
// bar must therefore not live on the stack or be used after DestroyWindow.
void MtDialogBar::PostNcDestroy() { delete this; }

// --- DockDialog --------------------------------------------------------------------------------

DockDialog* DockDialog::Current() { return docked; }

// A second instance made while one is docked stays unregistered; its Create then refuses and its
// destructor leaves the shared hooks and pointer alone.
DockDialog::DockDialog(int) : PopDialog(nullptr, nullptr)
{
    m_owner = nullptr;
    m_layoutMode = 1;
    if (!docked) {
        docked = this;
        m_registered = true;
    }
}

DockDialog::~DockDialog()
{
    if (!m_registered) return;
    UnhookWindowsHookEx(messageHook);
    UnhookWindowsHookEx(keyboardHook);
    messageHook = keyboardHook = nullptr;
    if (m_timerId) KillTimer(GetSafeHwnd(), m_timerId);
    docked = nullptr;
    // Destroying a window destroys its children too, so the dialog leaves the bar before CloseBar
    // runs.
    SetParent(nullptr);
    Sleep(10);
    RunModalLoop();
    if (m_bar) CloseBar(m_bar);
    m_bar = nullptr;
    Sleep(10);
    RunModalLoop();
    FocusCommandLine();
}

void DockDialog::MakeFont(int height, const char* face, int weight)
{
    CFont* font = new CFont;
    font->CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
    // The control gets the new font before the old one is deleted, so it does not draw with a
    // deleted font.
    SetFont(font, FALSE);
    delete m_font;
    m_font = font;
    m_useFont = true;
    m_heightsTried.push_back(height);
    MeasureFont();
}

void DockDialog::MeasureFont()
{
    CDC* dc = GetDC();
    if (!dc) return;
    if (m_useFont && m_font) dc->SelectObject(m_font->m_hObject);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    m_L = tm.tmHeight;
    // Averages the width of the 52 letters, rounded to the nearest pixel: 364 pixels give 14, then
    // 15 / 2 = 7; 390 give 15, then 16 / 2 = 8.
    m_C = (dc->GetTextExtent(kLetters, 52).cx / 26 + 1) / 2;
    ReleaseDC(dc);
}

// One trial: face index f, one pixel less with g; the font shrinks until its line fits s - g.
void DockDialog::TryFace(int s, int face, int lessOne, int weight1, int weight2)
{
    // Each face appears twice because the index also picks the weight: even ones use weight1, odd
    // ones weight2.
    static const char* const kFaces[] = {"Arial", "Arial", "Arial Narrow", "Arial Narrow"};
    int target = s - lessOne;
    for (int height = s + 3; height >= 1; --height) {
        // MakeFont measures the font it makes, so m_L below is the line height of this trial. At
        // 10 pixels and less the face and weights no longer matter and Lucida Console is used.
        if (height > 10)
            MakeFont(height, kFaces[face], face % 2 == 0 ? weight1 : weight2);
        else
            MakeFont(height, "Lucida Console", 400);
        if (m_L <= target) break;
    }
}

// Tries faces until the dialog's width is within 5 percent of fitPercent of the host's width. With
// a host of 1000, 25 percent and 40 columns the goal is 250: m_C = 6 gives 240, an error of 0.04,
// and is taken; m_C = 7 gives 280, an error of 0.12, and the search goes on. A fitPercent of 0
// keeps the first face.
void DockDialog::FitFont(int s, int width, int hostWidth, int fitPercent, int weight1, int weight2)
{
    int f = m_fontFace, g = 0;
    TryFace(s, f, g, weight1, weight2);
    if (fitPercent) {
        double goal = hostWidth * fitPercent / 100.0;
        double best = 1.0;
        int bestF = f, bestG = g;
        for (;;) {
            double error = goal > 0 ? std::fabs(m_C * width - goal) / goal : 0.0;
            if (error <= 0.05) break;
            if (error < best) {
                best = error;
                bestF = f;
                bestG = g;
            }
            // From face 0 the order is (0,0), (0,1), (1,0) and so on up to (3,0), at most seven
            // trials.
            if (f < 3) {
                if (g == 0) {
                    g = 1;
                } else {
                    ++f;
                    g = 0;
                }
                TryFace(s, f, g, weight1, weight2);
            } else {
                // No trial came close enough, so the best pair is made again; m_font, m_C and m_L
                // still describe the last trial.
                f = bestF;
                g = bestG;
                TryFace(s, f, g, weight1, weight2);
                break;
            }
        }
    }
    m_fontFace = f;
    // The pixel held back from the font is added to the line height again, so the rows keep their
    // spacing.
    m_L += g;
}

int DockDialog::Create(int width, int height, BYTE fontStyle, int fontSize, UINT dockBarId, int fitPercent)
{
    if (!m_registered) {
        acutPrintf("\nError: a docked dialog is open already.");
        return 0;
    }
    bool vertical = vertical_bar(dockBarId);
    BeforeDockCreate();
    CWnd* host = GetDockHost();
    if (!host) return 0;
    RECT hostRect;
    host->GetClientRect(&hostRect);
    int Wh = hostRect.right, Hh = hostRect.bottom;
    if (!PopDialog::Create(width, height, -1, 0, 0, 0, 0)) return 0;
    // The dialog must be a child window before SetParent below puts it into the bar.
    ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);

    if (fontSize == -1) {
        MeasureFont();
    } else {
        int s = fontSize;
        // Size 0 derives the font from the host: by height for a side bar, by width otherwise.
        // With Hh = 799 and 30 rows, 3 * 800 / 120 gives 20. The factor 3/4 matches the rows,
        // which are 4/3 of a line high. Results outside 1 to 20 become 20.
        if (s == 0) s = vertical ? 3 * (Hh + 1) / (4 * height) : 2 * (Wh + 1) / width;
        if (s <= 0 || s > 20) s = 20;
        int weight1 = fontStyle == 1 || fontStyle == 2 ? 984 : 400;
        int weight2 = fontStyle == 1 ? 400 : fontStyle == 2 ? 600 : 400;
        if (fontStyle == 2)
            MakeFont(3 * (Hh + 1) / (4 * height) <= 17 ? 15 : 19, "Arial", weight1);
        else
            FitFont(s, width, Wh, fitPercent, weight1, weight2);
        SetFont(m_font, TRUE);
    }
    m_M = m_L / 3;

    // The row height is rounded down before it is multiplied: m_L = 16 gives rows of 21 pixels, so
    // 30 rows take 630.
    HWND bar = CreateDocked(m_C * width, (4 * m_L / 3) * height, dockBarId);
    if (!bar) return 1;
    m_bar = bar;
    CWnd* barWindow = CWnd::FromHandle(bar);
    SetParent(barWindow);
    RECT barRect;
    barWindow->GetClientRect(&barRect);
    MoveWindow(0, 0, barRect.right, barRect.bottom, TRUE);
    acedGetAcadFrame()->SetForegroundWindow();

    // Both hooks cover this thread only and are set once the dialog sits in its bar.
    messageHook = SetWindowsHookExA(WH_SYSMSGFILTER, DockMessageFilter, nullptr, GetCurrentThreadId());
    keyboardHook = SetWindowsHookExA(WH_KEYBOARD, DockKeyboardFilter, nullptr, GetCurrentThreadId());
    if (m_timerOn) m_timerId = SetTimer(GetSafeHwnd(), 1, 200, DockTimerProc);
    return 1;
}

void DockDialog::Show(int showCommand, int centre)
{
    PopDialog::Show(showCommand, centre);
    FitBarToTiles();
}

void DockDialog::FitBarToTiles()
{
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandle(m_bar));
    if (!bar) return;
    RECT r;
    bar->GetClientRect(&r);
    const POINT extent = LayoutExtent();
    const bool vertical = vertical_bar(bar->m_dockBarId);
    // Only the side across the docking edge counts: width for a left or right bar, height for the
    // others. The bar grows but does not shrink: an extent of 230 with a margin of 10 turns a
    // width of 200 into 240.
    const LONG need = (vertical ? extent.x : extent.y) + Margin();
    if (need <= (vertical ? r.right : r.bottom)) return;
    if (vertical) bar->m_sizeDefault.cx = need;
    else bar->m_sizeDefault.cy = need;
    acedGetAcadFrame()->RecalcLayout();
    bar->GetClientRect(&r);
    MoveWindow(0, 0, r.right, r.bottom, TRUE);
}

HWND DockDialog::CreateDocked(int widthPx, int heightPx, UINT dockBarId)
{
    return CreateDockBar(widthPx, heightPx, dockBarId, kDockBarTemplate, 0);
}

CWnd* DockDialog::GetDockHost()
{
    CMDIFrameWnd* frame = acedGetAcadFrame();
    return frame ? CWnd::FromHandle(frame->m_hWndMDIClient) : nullptr;
}

void DockDialog::CloseBar(HWND bar)
{
    CWnd* w = CWnd::FromHandle(bar);
    if (!w) return;
    w->ShowWindow(SW_HIDE);
    acedGetAcadFrame()->RecalcLayout();
    w->DestroyWindow();
}

void DockDialog::FocusCommandLine()
{
    CMDIFrameWnd* frame = acedGetAcadFrame();
    if (CWnd* client = CWnd::FromHandle(frame->m_hWndMDIClient)) client->SendMessage(WM_SETFOCUS, 0, 0);
    if (CWnd* line = frame->CommandLine()) line->SetFocus();
}

HWND DockDialog::CreateDockBar(int widthPx, int heightPx, UINT dockBarId, WORD templateId, int fromLibrary)
{
    CMDIFrameWnd* frame = acedGetAcadFrame();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    UINT id = 0;
    // Takes the first id in the MFC control bar range that no window of the frame uses; 0 means
    // that all are taken.
    for (UINT candidate = AFX_IDW_CONTROLBAR_FIRST; candidate <= AFX_IDW_CONTROLBAR_LAST; ++candidate)
        if (!frame->GetDescendantWindow(static_cast<int>(candidate))) {
            id = candidate;
            break;
        }
    if (!id) return nullptr;
    // The bar may be docked only on the two edges of its own orientation, since its size was
    // worked out for that one.
    DWORD align = vertical_bar(dockBarId) ? (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT) : (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    auto* bar = new MtDialogBar;
    const UINT style = static_cast<DWORD>(WS_CHILD) | static_cast<DWORD>(CBRS_SIZE_DYNAMIC) | align;
    BOOL made;
    if (fromLibrary) {
        ResourceLibrarySwitch library(1, nullptr);
        library.UseLibraryResources();
        made = bar->Create(frame, templateId, style, id);
    } else {
        made = bar->Create(frame, templateId, style, id);
    }
    if (!made) {
        delete bar;
        return nullptr;
    }
    // The size has to be set before docking, because the frame's layout asks the bar for it.
    bar->m_sizeDefault = {widthPx, heightPx};
    bar->EnableDocking(align);
    frame->DockControlBar(bar, dockBarId);
    bar->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->UpdateWindow();
    if (CWnd* client = CWnd::FromHandle(frame->m_hWndMDIClient)) {
        CDC* dc = client->GetDC();
        client->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc ? dc->m_hDC : nullptr), 0);
        if (dc) client->ReleaseDC(dc);
    }
    return bar->GetSafeHwnd();
}

// --- Hooks and timer -------------------------------------------------------------------------

LRESULT DockMessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    // A negative code has to be passed on untouched. Returning 1 stops the message, which is how
    // right clicks are swallowed here.
    if (code >= 0 && lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_RBUTTONDOWN) {
            OutputDebugStringA("right click");
            return 1;
        }
        EZDialog* active = EZDialog::Active();
        CWnd* window = active ? active->DialogWindow() : nullptr;
        // While the active dialog is enabled, key presses aimed at a window outside it are
        // dropped.
        if (msg->message == WM_KEYDOWN && window && window->IsWindowEnabled() && !inside(window, msg->hwnd)) return 1;
    }
    return CallNextHookEx(messageHook, code, wParam, lParam);
}

LRESULT DockKeyboardFilter(int code, WPARAM wParam, LPARAM lParam)
{
    // Bit 31 is set for a release and bit 30 when the key was down before, so only the first press
    // passes, not its repeats.
    bool goingDown = !(lParam & static_cast<LPARAM>(0x80000000u)) && !(lParam & 0x40000000);
    EZDialog* active = EZDialog::Active();
    CWnd* window = active ? active->DialogWindow() : nullptr;
    if (code >= 0 && goingDown && window && window->IsWindowEnabled() && !active->Pumping()) {
        // The key goes to the remembered focus, else to the current focus, which is then
        // remembered, else to the last one known. A key the dialog translates is not passed on.
        HWND target = active->RememberedFocus();
        if (!target && (target = GetFocus())) active->RememberFocus(target);
        if (!target) target = active->LastFocus();
        if (active->TranslateKey(target, WM_KEYDOWN, wParam)) return 1;
    }
    return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

void DockTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    DockDialog* d = DockDialog::Current();
    if (!d) return;
    WPARAM flags = 0;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    if (GetAsyncKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
    POINT p;
    GetCursorPos(&p);
    // Packs y into the high word and x into the low one: (300, 200) gives 0x00C8012C. The mask
    // keeps a negative x, left of the main screen, from overwriting y.
    LPARAM at = static_cast<LPARAM>((static_cast<uint32_t>(p.y) << 16) | (static_cast<uint32_t>(p.x) & 0xFFFF));
    if (CWnd* parent = d->GetParent()) parent->SendMessage(WM_MOUSEMOVE, flags, at);
    d->SendMessage(WM_NCHITTEST, 0, at);
}
