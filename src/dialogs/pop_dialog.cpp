// PopDialog: window creation, showing, the modal loop, keys, Esc and the close box.
//
// State: the active dialog (ez_dialog.cpp) is made this one whenever it pumps or lays out.
#include "dialogs/pop_dialog.h"

#include "cadhost/hooks.h"

#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"
#include "dialogs/dialog_gestures.h"
#include "dialogs/resource_library.h"
#include "engine/tarnex.h"

#include <cstring>

namespace {

// Last control id that belongs to a tile; both ends of the range count as tiles.
constexpr int kLastControlId = 2322;
// Sample text of 52 letters from which Create takes the average character width.
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool routed(int id) { return id >= kFirstControlId && id <= kLastControlId; }

}  // namespace

EZDialog* DialogOf(CWnd* window) { return PopDialogOf(window); }
// The cast gives null for a null pointer and for a window of another class, so an action can test
// the result instead of having to know which window it was handed.
PopDialog* PopDialogOf(CWnd* window) { return dynamic_cast<PopDialog*>(window); }

// --- EZDialog parts that need the window ----------------------------------------------------

void EZDialog::Show(int showCommand, int centre)
{
    if (!m_window || !m_window->GetSafeHwnd()) return;
    if (m_layoutMode == 2 || m_layoutMode == 1) {  // a docked window (1) keeps the size it was given
        Hide();
        LayoutTiles();
        // Sizes the window to its tiles the first time only: the result is stored as the explicit
        // size, so a later Show leaves it alone. With an extent of 300 x 200, m_M 5 and a caption
        // of 23 the window becomes 305 x 228.
        if (m_layoutMode == 2 && m_explicitSize.cx == 0 && m_explicitSize.cy == 0) {
            RECT r;
            m_window->GetWindowRect(&r);
            int width = m_extent.x + m_M;
            int height = m_extent.y + m_M + GetSystemMetrics(SM_CYCAPTION);
            m_window->MoveWindow(r.left, r.top, width, height, TRUE);
            m_minSize = m_prevSize = {width, height};
            m_explicitSize = {width, height};
        }
    }
    if (centre) m_window->CenterWindow(m_owner);
    m_window->ShowWindow(showCommand);
    // A focus target chosen before Show is respected; otherwise the first focusable tile gets it.
    // The focus itself is set by the next PumpMessages, not here.
    if (!m_focusBack) {
        for (int i = 0; i < m_tileCount; ++i)
            if (m_tiles[i].control && IsFocusable(i)) {
                m_focusBack = m_tiles[i].control->GetSafeHwnd();
                break;
            }
    }
    // Both message loops test this flag, so a dialog that was not shown with a live window is not
    // started by this call.
    m_running = true;
}

// Blocks until something clears m_running, then returns the done code. The owner is disabled
// meanwhile, which is what makes the dialog modal.
int EZDialog::DoModalLoop()
{
    if (m_owner && m_owner->GetSafeHwnd()) {
        // Messages already queued get one pass before the owner is disabled.
        RunModalLoop();
        m_owner->EnableWindow(FALSE);
        if (m_window->GetSafeHwnd()) {
            m_window->EnableWindow(TRUE);
            // 3 is SWP_NOSIZE | SWP_NOMOVE, so the zeros are ignored and the call only raises the
            // dialog to the top of the z-order.
            m_window->SetWindowPos(nullptr, 0, 0, 0, 0, 3);
        }
    }
    while (m_running) {
        // PumpMessages returns at once when the queue is empty; without the pause this loop would
        // keep a processor core busy.
        Sleep(10);
        PumpMessages();
    }
    // Enabled while the dialog window may still exist, so that Windows can activate the owner when
    // the dialog goes away.
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->EnableWindow(TRUE);
    return m_done;
}

// One turn of the loop: put the focus back, dispatch messages until a tile action is pending or
// the queue is empty, then run that action. Actions thus run after the dispatch has returned, not
// inside the handler that recorded them.
void EZDialog::PumpMessages()
{
    MakeActive();
    // The request is used once: it moves to m_lastFocus, which serves below as the fallback when
    // the focus has left the dialog.
    if (m_focusBack) {
        if (IsWindow(m_focusBack) && ::GetFocus() != m_focusBack) ::SetFocus(m_focusBack);
        m_lastFocus = m_focusBack;
        m_focusBack = nullptr;
    }
    m_pumping = true;
    RunModalLoop();
    m_pumping = false;
    if (!m_running || m_pendingTile == -1) return;
    HWND focus = ::GetFocus();
    CWnd* f = CWnd::FromHandle(focus);
    // The control to return to is settled before the action runs, since the action may open
    // another window and take the focus away. The order is the focused child, then the last
    // control given the focus, then the first focusable tile. The next turn applies it.
    if (f && m_window && m_window->IsChild(f)) {
        m_focusBack = focus;
    } else if (m_lastFocus && IsWindow(m_lastFocus)) {
        m_focusBack = m_lastFocus;
    } else {
        for (int i = 0; i < m_tileCount; ++i)
            if (m_tiles[i].control && IsFocusable(i)) {
                m_focusBack = m_tiles[i].control->GetSafeHwnd();
                break;
            }
    }
    RunPendingAction();
}

// The tile whose control is the window or holds it; -1 when none.
static int tile_holding(EZDialog* d, HWND window, bool exact)
{
    CWnd* w = CWnd::FromHandle(window);
    // No focus window gives a null pointer here and therefore no tile.
    if (!w) return -1;
    for (int i = 0; i < d->TileCount(); ++i) {
        CWnd* c = d->Tile(i).control;
        // With exact false a child window counts too, such as the edit field inside a combo box.
        if (c && (c == w || (!exact && c->IsChild(w)))) return i;
    }
    return -1;
}

// Returns true when the key is used up, and PreTranslateMessage then keeps it from
// IsDialogMessage. Enter, Tab and accelerators arrive as WM_KEYDOWN, Alt mnemonics as
// WM_SYSKEYDOWN. Tile actions are only recorded here; PumpMessages runs them later.
bool EZDialog::TranslateKey(HWND target, UINT message, WPARAM key)
{
    if (!m_window || !m_window->IsWindowEnabled()) return false;
    if (message == WM_KEYDOWN && key == VK_RETURN) {
        int i = tile_holding(this, target, true);
        if (i >= 0) {
            // A tile that does not listen for Enter leaves the key to IsDialogMessage; no other
            // tile is tried.
            if (!(m_tiles[i].reasonMask & REASON_ENTER)) return false;
            RecordAction(i, REASON_ENTER, false);
            return true;
        }
        // The target is no tile's own control, so look for a tile that contains it and accepts
        // Enter.
        for (int j = 0; j < m_tileCount; ++j) {
            CWnd* c = m_tiles[j].control;
            CWnd* t = CWnd::FromHandle(target);
            if (c && t && c->IsChild(t) && (m_tiles[j].reasonMask & REASON_ENTER)) {
                RecordAction(j, REASON_ENTER, false);
                return true;
            }
        }
        return false;
    }
    if (message == WM_KEYDOWN && key == VK_TAB) {
        int i = tile_holding(this, ::GetFocus(), false);
        if (i < 0 || m_tileCount == 0) return false;
        int step = GetKeyState(VK_SHIFT) ? -1 : 1;
        for (int n = 1; n <= m_tileCount; ++n) {
            // The remainder of a negative number is negative in C++, hence the added count. From
            // tile 0 of 5 going back one, -1 % 5 is -1, plus 5 is 4, so the search wraps to the
            // last tile.
            int j = ((i + step * n) % m_tileCount + m_tileCount) % m_tileCount;
            if (!IsFocusable(j) || !m_tiles[j].control) continue;
            CWnd* c = m_tiles[j].control;
            c->SetFocus();
            // Selects the whole text, so that typing replaces it.
            if (m_tiles[j].type == TILE_EDIT) static_cast<CEdit*>(c)->SetSel(0, -1);
            m_focusBack = c->GetSafeHwnd();
            // When the focus did not stay on this control, the search goes on with the next tile.
            if (CWnd::GetFocus() == c) return true;
        }
        return false;
    }
    if (message == WM_KEYDOWN) {
        // The first accelerator entry for the key decides: if its tile is gone or takes no clicks,
        // later entries for the same key are not tried.
        for (int k = 0; k < m_keyCount; ++k) {
            if (m_keys[k].kind != KEY_ACCELERATOR || m_keys[k].keyCode != key) continue;
            int i = TileOfControl(m_keys[k].controlId);
            if (i < 0 || !(m_tiles[i].reasonMask & REASON_CLICKED)) return false;
            RecordAction(i, REASON_CLICKED, false);
            return true;
        }
        return false;
    }
    if (message == WM_SYSKEYDOWN) {
        // The tile a mnemonic entry reaches: the first focusable tile with a control from the
        // entry's own tile on (a label's mnemonic reaches the control after it).
        auto reach = [this](int k) {
            int from = TileOfControl(m_keys[k].controlId);
            if (from < 0 || !m_tiles[from].control) return -1;
            for (int i = from; i < m_tileCount; ++i)
                if (m_tiles[i].control && IsFocusable(i)) return i;
            return -1;
        };
        // Lets tiles that share a letter take turns. The search starts behind the entry that leads
        // to the focused tile: if entries 0 and 2 share a letter and entry 0's tile has the focus,
        // after is 0 and entry 2 is reached first. With no match after stays -1 and the search
        // starts at entry 0.
        int focused = tile_holding(this, ::GetFocus(), false);
        int after = -1;
        for (int k = 0; k < m_keyCount && focused >= 0 && after < 0; ++k)
            if (m_keys[k].kind == KEY_MNEMONIC && m_keys[k].keyCode == key && reach(k) == focused) after = k;
        int target = -1;
        for (int n = 1; n <= m_keyCount && target < 0; ++n) {
            int k = (after + n) % m_keyCount;
            if (m_keys[k].kind == KEY_MNEMONIC && m_keys[k].keyCode == key) target = reach(k);
        }
        if (target < 0) return false;
        TileRecord& t = m_tiles[target];
        t.control->SetFocus();
        m_focusBack = t.control->GetSafeHwnd();
        // SetCheck sends no click notification, so the tick has to be flipped here as a mouse
        // click would do it.
        if (t.type == TILE_TOGGLE) {
            auto* button = static_cast<CButton*>(t.control);
            button->SetCheck(!button->GetCheck());
        }
        // A radio that is already checked stays as it is. For a newly checked one the stored value
        // and the rest of its group are brought into line by hand, again because SetCheck notifies
        // nobody.
        if (t.type == TILE_RADIO && !static_cast<CButton*>(t.control)->GetCheck()) {
            static_cast<CButton*>(t.control)->SetCheck(1);
            t.value = "1";
            UpdateRadioGroup(target, true);
        }
        if (!(t.reasonMask & REASON_CLICKED)) return false;
        RecordAction(target, REASON_CLICKED, false);
        return true;
    }
    return false;
}

// --- PopDialog ------------------------------------------------------------------------------

PopDialog::PopDialog(CWnd* owner, PopDialogEvent* events)
{
    m_events = events;
    // The steps below call the hooks without a null test, so there has to be an object.
    // m_ownsEvents records whether the destructor may delete it; a caller's object stays the
    // caller's.
    if (!m_events) {
        m_events = new PopDialogEvent;
        m_ownsEvents = true;
    }
    // Ties the EZDialog half to the window half of the same object; the shared tile code reaches
    // the window only through this pointer.
    m_window = this;
    m_layoutMode = 2;
    m_icon = LoadIconA(AfxGetResourceHandle(), 129);
    m_owner = owner ? owner : acedGetAcadFrame();
}

PopDialog::~PopDialog()
{
    if (m_ownsEvents) delete m_events;
    m_events = nullptr;
    m_running = false;
    m_background.DeleteObject();
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->RedrawWindow();
    // Destroyed here rather than left to the base class, so messages sent during destruction still
    // reach PopDialog's own WindowProc.
    DestroyWindow();
    delete m_switch;
}

// Makes the window and derives the units the layout works in from its font: m_L is the line
// height, m_C the average character width, m_M the margin. Tiles are added after this call.
int PopDialog::Create(int width, int height, int fontHeight, int bold, int resizable, int minimizeBox,
                      int systemMenu)
{
    m_events->BeforeCreate(this);
    SetSize(width, height);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
    if (resizable) style = (style & ~DS_MODALFRAME) | WS_THICKFRAME | WS_MAXIMIZEBOX;
    if (minimizeBox) style |= WS_MINIMIZEBOX;
    if (!systemMenu) style &= ~WS_SYSMENU;
    if (!m_icon) style &= ~WS_THICKFRAME;
    // 100 x 100 dialog units of the default font.
    if (!CreatePopup(style, 150, 163, acedGetAcadFrame())) return 0;
    if (fontHeight) {
        m_useFont = true;
        m_font = new CFont;
        // The bold flag counts only for heights above 10; smaller fonts get weight 400 whatever it
        // says.
        if (fontHeight > 10)
            m_font->CreateFont(fontHeight, 0, 0, 0, bold ? 984 : 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        else
            m_font->CreateFont(fontHeight, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Lucida Console");
        SetFont(m_font, FALSE);
    }
    CDC* dc = GetDC();
    if (dc) {
        if (m_useFont) dc->SelectObject(m_font->m_hObject);
        TEXTMETRIC tm;
        dc->GetTextMetrics(&tm);
        m_L = tm.tmHeight;
        // Average letter width rounded to the nearest pixel: the text has 52 letters, so dividing
        // by 26 gives twice the average. An extent of 338 gives 13, plus 1 is 14, halved is 7.
        m_C = (dc->GetTextExtent(kLetters, 52).cx / 26 + 1) / 2;
        ReleaseDC(dc);
    }
    if (m_icon) {
        SetIcon(m_icon, TRUE);
        SetIcon(m_icon, FALSE);
    }
    RECT r;
    GetWindowRect(&r);
    // With m_C 7, m_L 16 and a caption of 23, a size of 40 x 10 becomes 280 x 165 pixels. A size
    // of 0 x 0 gives only a placeholder that Show replaces.
    int w = m_C * width, h = m_L * height + GetSystemMetrics(SM_CYCAPTION) - 18;
    MoveWindow(r.left, r.top, w, h, TRUE);
    m_minSize = {w, h};
    m_background.CreateSolidBrush(RGB(240, 240, 240));
    UpdateWindow();
    m_M = m_L / 3;
    m_events->AfterCreate(this);
    return 1;
}

// The hooks bracket the real call and cannot stop it; the After hook runs whatever the result was.
int PopDialog::AddButton(const char* key, int width, const char* label, TileAction action)
{
    m_events->BeforeAddButton(this, key, width, label, action);
    int added = EZDialog::AddButton(key, width, label, action);
    m_events->AfterAddButton(this, key, width, label, action);
    return added;
}

// The centre argument is ignored: the base is passed 1, so each Show centres the dialog again.
void PopDialog::Show(int showCommand, int)
{
    m_events->BeforeShow(this);
    EZDialog::Show(showCommand, 1);
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->RedrawWindow();
    m_events->AfterShow(this);
}

// Show has to come first, because it sets the flag that keeps the loop going.
int PopDialog::RunModal()
{
    m_events->BeforeRun(this);
    show_dialog_texts(this);
    DoModalLoop();
    m_events->AfterRun(this);
    check_done_expectation(this);
    // Read after the AfterRun hook, so a done code changed there is the one returned.
    return m_done;
}

// Despite its name this does not wait: it handles what is queued and returns. It also stops as
// soon as a tile action is pending, so that the action runs before later messages are handled.
void PopDialog::RunModalLoop()
{
    if (!GetSafeHwnd()) {
        m_running = false;
        return;
    }
    // A gesture is fed only when the queue is empty and no action is waiting, so the effects of
    // the previous one have been worked off first.
    if (m_running && m_pendingTile == -1 && !PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE)) feed_next_gesture(this);
    MSG msg;
    while (m_running && m_pendingTile == -1 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostMessage(msg.message, msg.wParam, msg.lParam);
            return;
        }
        if (!PreTranslateMessage(&msg)) DispatchMessage(&msg);
        // A dispatched message may have destroyed the window, for instance through the close box;
        // the outer loop must then end too.
        if (!GetSafeHwnd()) {
            m_running = false;
            return;
        }
    }
}

void PopDialog::RunPendingAction() { EZDialog::RunPendingAction(); }

// CDialog's version would call EndDialog; the empty override leaves closing to the tile actions.
void PopDialog::OnOK() {}

// Only records a click. CloseRequest checks m_pendingTile afterwards to learn whether a tile took
// it.
void PopDialog::OnCancel()
{
    for (const char* name : {"cancel", "exit"}) {
        int i = FindTile(name, 1);
        if (i >= 0 && (m_tiles[i].reasonMask & REASON_CLICKED)) {
            RecordAction(i, REASON_CLICKED, false);
            return;
        }
    }
    for (int k = 0; k < m_keyCount; ++k) {
        if (m_keys[k].kind != KEY_ACCELERATOR || m_keys[k].keyCode != VK_ESCAPE) continue;
        int i = TileOfControl(m_keys[k].controlId);
        if (i >= 0 && (m_tiles[i].reasonMask & REASON_CLICKED)) RecordAction(i, REASON_CLICKED, false);
        // The first Esc entry settles it, even when its tile takes no clicks.
        return;
    }
}

void PopDialog::CloseRequest()
{
    if (m_running) {
        OnCancel();
        if (m_pendingTile != -1) {
            // With a tile pending the message loop inside dispatches nothing, so this call goes
            // straight to the action. Whether the dialog ends is up to that action, hence the
            // return without destroying the window.
            PumpMessages();
            return;
        }
    }
    // No tile took the request, so the window goes. The owner is enabled first, so that it can
    // receive the activation.
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->EnableWindow(TRUE);
    m_running = false;
    DestroyWindow();
}

BOOL PopDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Ids outside the tile range are reported as not handled and never reach the tile code.
    if (!routed(LOWORD(wParam))) return FALSE;
    return HandleCommand(wParam, lParam);
}

BOOL PopDialog::OnNotify(WPARAM, LPARAM lParam, LRESULT*)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || !routed(static_cast<int>(header->idFrom))) return FALSE;
    return HandleNotify(header);
}

BOOL PopDialog::PreTranslateMessage(MSG* msg)
{
    // The tiles' own keys come before the standard dialog keys. A disabled dialog, for example one
    // beneath another modal window, does not translate keys into tile actions.
    if (IsWindowEnabled() && TranslateKey(msg->hwnd, msg->message, msg->wParam)) return TRUE;
    return IsDialogMessage(msg);
}

LRESULT PopDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case 0x7101: return FALSE;  // keep-focus query: the flag is never set
    // CDialog does not see this message; CloseRequest alone decides whether the window closes.
    case WM_CLOSE: CloseRequest(); return 0;
    case WM_ERASEBKGND:
        if (m_viewTileRedraw && GetViewTileRedraw())
            for (int i = 0; i < TileCount(); ++i) {
                const TileRecord& t = Tile(i);
                if (t.type == TILE_GLVIEW && t.control && t.control->GetSafeHwnd() && t.control->IsWindowVisible())
                    GetViewTileRedraw()(t.control);
            }
        return CDialog::WindowProc(message, wParam, lParam);
    case WM_SIZE:
        if (wParam == 1) {  // minimised
            if (m_owner && m_owner->GetSafeHwnd()) m_owner->ShowWindow(SW_MINIMIZE);
        } else {
            if (m_owner && m_owner->GetSafeHwnd() && m_owner->IsIconic()) {
                m_owner->ShowWindow(SW_RESTORE);
                // The owner was enabled while the dialog was hidden, so the modal state is
                // restored together with the window.
                if (m_reenabledOwner) {
                    m_owner->EnableWindow(FALSE);
                    EnableWindow(TRUE);
                }
            }
            Invalidate();
            RECT client;
            GetClientRect(&client);
            m_prevSize = {client.right, client.bottom};
        }
        return CDialog::WindowProc(message, wParam, lParam);
    case WM_SHOWWINDOW:
        // A hidden dialog must not leave its owner disabled, or the user would have no window to
        // work in. m_reenabledOwner remembers to disable it again when the dialog reappears.
        if (!wParam && m_running && m_owner && !m_owner->IsWindowEnabled()) {
            m_owner->EnableWindow(TRUE);
            m_reenabledOwner = true;
        } else if (wParam && m_reenabledOwner && m_owner) {
            m_owner->EnableWindow(FALSE);
            EnableWindow(TRUE);
            m_reenabledOwner = false;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

int RunPopDialog(PopDialog* dialog, bool destroy)
{
    if (!dialog) return 0;
    dialog->Show(1, 0);
    int code = dialog->RunModal();
    // The code is already held in a local, as the dialog is gone after this. With destroy false
    // the caller keeps ownership.
    if (destroy) delete dialog;
    return code;
}

int CancelAction(CWnd* dialog, char*, int)
{
    if (EZDialog* d = DialogOf(dialog)) d->DoneDialog(0);
    return 0;
}

int HelpAction(CWnd*, char*, int)
{
    resbuf* args = acutBuildList(RTSTR, "vx:moltutil", RTSTR, usrdir, RTSHORT, 38, 0);
    resbuf* result = nullptr;
    acedInvoke(args, &result);
    // Both lists are released here: the arguments built above and the result that acedInvoke
    // allocated.
    acutRelRb(args);
    acutRelRb(result);
    return 0;
}
