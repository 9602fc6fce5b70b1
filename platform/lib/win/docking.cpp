// The main frame's MDI client, command line and dock bars, and the control bars docked in them.
#include "window_internal.h"

#include <algorithm>

namespace {

// Builds the main frame's inner windows and divides its client area among them. Control bars live
// inside four dock bars; the layout cuts a strip for each visible one and gives the MDI client
// what remains. Docking a bar only changes its parent and id, so RecalcLayout has to follow before
// positions change. The command line is itself a control bar in the bottom dock bar, but is not
// counted among the docked bars.
constexpr int kCommandLineHeight = 60;
constexpr UINT kMdiClientId = 0xE900;
constexpr UINT kCommandLineId = 0x3E8;
// The order is that of m_dockBars, where index 1 is the bottom one. It is also the order of
// cutting, so top and bottom bars get the full width and side bars the height left between them.
constexpr UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                 AFX_IDW_DOCKBAR_RIGHT};

int dock_index(UINT dockBarId)
{
    for (int i = 0; i < 4; ++i)
        if (kDockBarIds[i] == dockBarId) return i;
    return -1;
}

// The visible control bars docked in a dock bar, in docking order.
std::vector<CControlBar*> bars_in(CWnd* dockBar)
{
    std::vector<CControlBar*> out;
    cadhost::win::Window* w = dockBar ? cadhost::win::from(dockBar->m_hWnd) : nullptr;
    if (!w) return out;
    for (cadhost::win::Window* c : w->children) {
        auto* bar = dynamic_cast<CControlBar*>(c->object);
        // A hidden bar is left out and so takes no space in the layout.
        if (bar && (c->style & WS_VISIBLE)) out.push_back(bar);
    }
    return out;
}

}  // namespace

void CMDIFrameWnd::MakeChildren()
{
    RECT none{0, 0, 0, 0};
    m_mdiClient = new CWnd;
    m_mdiClient->CreateEx(0, "MDIClient", "", WS_CHILD | WS_VISIBLE, none, this, kMdiClientId);
    m_hWndMDIClient = m_mdiClient->m_hWnd;
    // Has to come before the command line is created, because that needs the bottom dock bar as
    // its parent.
    EnableDocking(0);
    m_commandLine = new CControlBar;
    m_commandLine->CreateEx(0, "AcadCommandLine", "Command:", WS_CHILD | WS_VISIBLE, none, m_dockBars[1],
                            kCommandLineId);
    // Set before RecalcLayout, which takes the bar's height from here; the window itself was
    // created with an empty rectangle.
    m_commandLine->m_sizeDefault = {0, kCommandLineHeight};
    m_commandLine->m_dockBarId = AFX_IDW_DOCKBAR_BOTTOM;
    RecalcLayout();
}

void CMDIFrameWnd::EnableDocking(DWORD)
{
    RECT client;
    GetClientRect(&client);
    for (int i = 0; i < 4; ++i) {
        // A dock bar with a live window is kept along with its bars, so calling this again is
        // harmless; one whose window is gone is deleted and rebuilt.
        if (m_dockBars[i] && m_dockBars[i]->GetSafeHwnd()) continue;
        delete m_dockBars[i];
        m_dockBars[i] = new CWnd;
        m_dockBars[i]->CreateEx(0, "AfxDockBar", "", WS_CHILD | WS_VISIBLE, client, this, kDockBarIds[i]);
    }
}

void CMDIFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId)
{
    int i = dock_index(dockBarId);
    if (!bar || i < 0 || !m_dockBars[i]) return;
    bar->SetParent(m_dockBars[i]);
    bar->m_dockBarId = dockBarId;
}

void CMDIFrameWnd::RecalcLayout()
{
    RECT area;
    GetClientRect(&area);
    // Each dock bar covers the whole client area, so a position inside it equals the position in
    // the frame and no conversion is needed below.
    for (CWnd* d : m_dockBars)
        if (d) d->MoveWindow(area, FALSE);
    for (int i = 0; i < 4; ++i)
        for (CControlBar* bar : bars_in(m_dockBars[i])) {
            // In an 800 by 600 area with the 60-high command line and a left bar 100 wide, the
            // command line takes 540 to 600, the left bar is 540 high, and the client gets 100 to
            // 800 across and 0 to 540 down.
            int cx = bar->m_sizeDefault.cx, cy = bar->m_sizeDefault.cy;
            switch (kDockBarIds[i]) {
            case AFX_IDW_DOCKBAR_TOP:
                bar->MoveWindow(area.left, area.top, area.right - area.left, cy, FALSE);
                area.top += cy;
                break;
            case AFX_IDW_DOCKBAR_BOTTOM:
                bar->MoveWindow(area.left, area.bottom - cy, area.right - area.left, cy, FALSE);
                area.bottom -= cy;
                break;
            case AFX_IDW_DOCKBAR_LEFT:
                bar->MoveWindow(area.left, area.top, cx, area.bottom - area.top, FALSE);
                area.left += cx;
                break;
            default:
                bar->MoveWindow(area.right - cx, area.top, cx, area.bottom - area.top, FALSE);
                area.right -= cx;
                break;
            }
        }
    // Bars larger than the frame would leave a negative size; the client then shrinks to nothing
    // instead.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    if (m_mdiClient) m_mdiClient->MoveWindow(area, FALSE);
}

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    // Checked first, so an unknown template leaves no window behind.
    if (!cadhost::holds_dialog_template(AfxGetResourceHandle(), static_cast<int>(templateId))) return FALSE;
    RECT none{0, 0, 0, 0};
    return CreateEx(0, "AfxControlBar", "", style | WS_CHILD, none, parent, id);
}

namespace cadhost {

bool win::is_docked_bar(const Window* w)
{
    return w->parent && is_child(w) && w->parent->className == "AfxDockBar" && w->id != kCommandLineId &&
           dynamic_cast<CControlBar*>(w->object) != nullptr;
}

std::string win::shown_title(const Window* w)
{
    if (!w->text.empty() || !is_docked_bar(w)) return w->text;
    // A docked bar without text of its own takes the title of its first child dialog that has one.
    for (const Window* c : w->children)
        if (c->kind == Kind::Dialog && !c->text.empty()) return c->text;
    return w->text;
}

void set_mdi_client_size(int width, int height)
{
    CMDIFrameWnd* frame = acedGetAcadFrame();
    RECT r;
    frame->GetWindowRect(&r);
    // The frame gets the wanted height plus the command line and caption; other docked bars still
    // take their space out of the client.
    frame->MoveWindow(r.left, r.top, width, height + kCommandLineHeight + GetSystemMetrics(SM_CYCAPTION), FALSE);
    frame->RecalcLayout();
}

}  // namespace cadhost
