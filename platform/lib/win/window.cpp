// The headless window model: windows, focus, the message queue and the main frame.
//
// State (one set for the program):
//   live        every window that exists (handles are checked against it)
//   focus       the window with the keyboard focus, null when none
//   active      the pop-up most recently shown or brought forward
//   queue       queued input messages with their text payload, in order
//   failCreate  number of coming window creations that fail (tests)
#include "window_internal.h"

#include "cadhost/capture.h"
#include "cadhost/console.h"
#include "cadhost/hooks.h"
#include "cadhost/msgbox.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <set>
#include <thread>

namespace cadhost::win {
namespace {

std::set<Window*> live;
Window* focus = nullptr;
Window* active = nullptr;
int failCreate = 0;

// The text and shift state travel with their message, so they take effect when that message is
// taken from the queue, not when it is posted.
struct Queued {
    MSG msg;
    std::string text;
    bool shift;
};
std::deque<Queued> queue;
// PeekMessage hands out pointers into this string, so a text lParam holds good only until the next
// message is removed.
std::string currentText;  // payload of the message last taken from the queue
bool shiftHeld = false;

// Upper-casing a copy makes the match case-blind, so "Button" and "BUTTON" give the same kind. A
// class that is not listed becomes Plain.
Kind kind_of(const std::string& cls)
{
    std::string c = cls;
    std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return std::toupper(ch); });
    if (c == "#32770") return Kind::Dialog;
    if (c == "BUTTON") return Kind::Button;
    if (c == "STATIC") return Kind::Static;
    if (c == "EDIT") return Kind::Edit;
    if (c == "COMBOBOX") return Kind::Combo;
    if (c == "LISTBOX") return Kind::ListBox;
    if (c == "SYSLISTVIEW32") return Kind::ListView;
    return Kind::Plain;
}

// Tears down a window depth first. A window in a children list must have WS_CHILD set and this
// window as its parent, because the recursive call unlinks itself only then, and that is what ends
// the loop.
void destroy(Window* w)
{
    while (!w->children.empty()) destroy(w->children.back());
    // Clearing the owner link keeps later walks up the parent chain from reading a deleted window.
    for (Window* other : live)
        if (other->parent == w && !is_child(other)) other->parent = nullptr;  // owned pop-ups stay
    if (Window* p = w->parent; p && is_child(w)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w), c.end());
    }
    // Focus and activation are dropped silently here: no WM_KILLFOCUS goes to a window that is
    // being torn down.
    if (focus == w) focus = nullptr;
    if (active == w) active = nullptr;
    live.erase(w);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [w](const Queued& q) { return q.msg.hwnd == handle(w); }),
                queue.end());
    // The object pointer is saved because w is deleted next. The handle is nulled before
    // PostNcDestroy, so an override finds no window, and nothing touches the object afterwards, so
    // the override may delete it.
    CWnd* object = w->object;
    delete w;
    if (object) {
        object->m_hWnd = nullptr;
        object->PostNcDestroy();
    }
}

// Climbs to the enclosing pop-up and stops there; it does not go on to that pop-up's owner.
Window* top_of(Window* w)
{
    while (w && is_child(w)) w = w->parent;
    return w;
}

}  // namespace

const std::set<Window*>& live_window_list() { return live; }

// The pointer is looked up in the live set before anyone reads through it, so a stale handle can
// be tested without touching freed memory.
Window* from(HWND h)
{
    Window* w = reinterpret_cast<Window*>(h);
    return w && live.count(w) ? w : nullptr;
}

bool is_child(const Window* w) { return (w->style & WS_CHILD) != 0; }

// Tells the parent, with the id in the low word, the code in the high word and the sender in
// lParam. The non-zero lParam keeps CDialog::WindowProc from taking it for a keyboard OK or
// Cancel.
void notify_command(Window* w, int code)
{
    if (!w->parent || !is_child(w)) return;
    SendMessage(handle(w->parent), WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(handle(w)));
}

// The record lives on the stack and the send is synchronous, so a receiver must copy what it wants
// to keep. Pop-ups have no one to notify and get 0.
LRESULT notify(Window* w, int code, int item, UINT newState, UINT oldState)
{
    if (!w->parent || !is_child(w)) return 0;
    NMLISTVIEW n{};
    n.hdr.hwndFrom = handle(w);
    n.hdr.idFrom = w->id;
    n.hdr.code = static_cast<UINT>(code);
    n.iItem = item;
    n.uNewState = newState;
    n.uOldState = oldState;
    n.uChanged = code == LVN_ITEMCHANGED ? static_cast<UINT>(LVIF_STATE) : 0u;
    // An item of -1 or past the last row leaves lParam at 0.
    if (item >= 0 && item < static_cast<int>(w->rows.size())) n.lParam = w->rows[item].data;
    return SendMessage(handle(w->parent), WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&n));
}

}  // namespace cadhost::win

using namespace cadhost::win;

// --- Win32 functions by handle --------------------------------------------------------------

int GetSystemMetrics(int index)
{
    // Fixed sizes keep layout results the same on every machine; an index not listed gives 0.
    switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CYCAPTION: return 19;
    default: return 0;
    }
}

BOOL IsWindow(HWND window) { return from(window) != nullptr; }

BOOL IsWindowEnabled(HWND window)
{
    Window* w = from(window);
    return w && !(w->style & WS_DISABLED);
}

// Returns the previous state as "was disabled", so FALSE can mean either that the window was
// enabled or that the handle is dead.
BOOL EnableWindow(HWND window, BOOL enable)
{
    Window* w = from(window);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else {
        w->style |= WS_DISABLED;
        // The disabled bit is already set, so a WM_KILLFOCUS handler cannot give the focus
        // straight back to this window.
        if (focus && (focus == w)) SetFocus(nullptr);
    }
    // Equal values mean nothing changed. Enabling an enabled window compares 0 with 0 and returns
    // without WM_ENABLE; disabling it compares 0 with 1 and sends the message.
    if (wasDisabled == !enable) return wasDisabled;
    SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

HWND GetFocus() { return handle(focus); }

// A null handle drops the focus, while a dead, disabled or hidden window is refused and the focus
// stays put. Null is also returned when nothing had the focus before, so it does not prove
// failure.
HWND SetFocus(HWND window)
{
    Window* w = window ? from(window) : nullptr;
    if (window && !w) return nullptr;
    if (w && (!IsWindowEnabled(window) || !(w->object ? w->object->IsWindowVisible() : false))) return nullptr;
    Window* old = focus;
    if (old == w) return handle(old);
    // The new focus is stored before any message goes out, so handlers that ask for it see the new
    // window.
    focus = w;
    if (old) SendMessage(handle(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed w, which clears it;
    // WM_SETFOCUS is sent only if w still holds it.
    if (w && focus == w) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(handle(old)), 0);
    return handle(old);
}

HWND GetActiveWindow() { return handle(active); }

// Calls the handler directly and returns its result, so the window may be gone when this returns.
// Callers that go on using it must look the handle up again.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = from(window);
    if (!w) return 0;
    // Command text for the main frame is intercepted before any window procedure sees it. The
    // message is tested first because asking for the main window can create it.
    if (message == WM_COPYDATA && window == adsw_acadMainWnd()) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->dwData != 1 || !data->lpData || data->cbData == 0) return 0;
        const char* text = static_cast<const char*>(data->lpData);
        // cbData bounds the scan, so the text needs no terminator. With "LINE" and its null,
        // cbData is 5 and the command gets 4 characters.
        std::string command(text, strnlen(text, data->cbData));
        cadhost::queued_commands().push_back(command);
        cadhost::print(command);
        return 1;
    }
    if (w->object) return w->object->WindowProc(message, wParam, lParam);
    return class_proc(w, message, wParam, lParam);
}

// Only the lParam value is queued, so anything it points to must live until the message is
// handled. The handle is not checked here; DispatchMessage does that.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.push_back({{window, message, wParam, lParam}, {}, false});
    return TRUE;
}

// Reports the shift state stored with the last message removed from the queue, not that of a real
// keyboard.
BOOL GetKeyState(int virtualKey) { return virtualKey == VK_SHIFT && shiftHeld; }

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    cadhost::advance_clock(milliseconds);
}

void OutputDebugStringA(const char* text)
{
    cadhost::flush_console();
    std::fprintf(stderr, "%s", text ? text : "");
}

// A null window matches messages for any window, and the message range is ignored. The loop is
// there because a hook may swallow a removed message, and then the next match is tried.
BOOL PeekMessage(MSG* msg, HWND window, UINT, UINT, UINT remove)
{
    for (;;) {
        auto it = std::find_if(queue.begin(), queue.end(), [window](const Queued& q) {
            return !window || q.msg.hwnd == window;
        });
        if (it == queue.end()) return FALSE;
        // With no MSG to fill, the call only tells whether a match is waiting and leaves it
        // queued.
        if (!msg) return TRUE;
        *msg = it->msg;
        // A plain peek leaves the shift state and text alone, does not run the hooks and does not
        // fill in a text pointer.
        if (remove != PM_REMOVE) return TRUE;
        // The payload is moved out of the entry first, because erasing the entry would leave
        // lParam pointing at freed text.
        currentText = it->text;
        shiftHeld = it->shift;
        // A WM_SETTEXT posted with its own pointer keeps it; only a zero lParam is replaced by the
        // payload. WM_HOST_SELECT takes the payload in either case.
        if (msg->message == WM_SETTEXT && !msg->lParam) msg->lParam = reinterpret_cast<LPARAM>(currentText.c_str());
        if (msg->message == WM_HOST_SELECT) msg->lParam = reinterpret_cast<LPARAM>(currentText.c_str());
        queue.erase(it);
        if (!cadhost::win::hooks_swallow(*msg)) return TRUE;
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    // The window may have been destroyed after its message left the queue, where destroy can no
    // longer purge it.
    if (!msg || !from(msg->hwnd)) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace cadhost {

void clear_message_queue()
{
    queue.clear();
    // Shift is released too, or a later Tab would still run backwards.
    shiftHeld = false;
}

void fail_window_creation(int count) { failCreate = count; }
int live_windows() { return static_cast<int>(live.size()); }

void post_input(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const std::string& text, bool shift)
{
    // The target and lParam can both change here, so this must come before the entry is built.
    window = mouse_input_target(window, message, &lParam);
    queue.push_back({{window, message, wParam, lParam}, text, shift});
}

}  // namespace cadhost

// --- CWnd -----------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (Window* w = from(m_hWnd)) {
        // Detaching the object first keeps destroy from calling PostNcDestroy on an object that is
        // already being destructed.
        w->object = nullptr;
        m_hWnd = nullptr;
        destroy(w);
    }
}

// For a WS_CHILD window the parent contains it; for a pop-up it is only the owner and may be null.
// No message is sent during creation.
BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* text, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id)
{
    if (from(m_hWnd)) return FALSE;
    // Each forced failure uses up one count: after fail_window_creation(2) the next two creations
    // fail and the third goes through. An object that already has a window is refused earlier and
    // uses none.
    if (failCreate > 0) {
        --failCreate;
        return FALSE;
    }
    Window* p = parent ? from(parent->m_hWnd) : nullptr;
    if ((style & WS_CHILD) && !p) return FALSE;
    Window* w = new Window;
    w->object = this;
    w->className = className ? className : "";
    w->kind = kind_of(w->className);
    w->text = text ? text : "";
    w->style = style;
    w->exStyle = exStyle;
    w->id = id;
    w->parent = p;
    w->rect = rect;
    // Only real children are listed and inherit the font. An owned pop-up is reachable just
    // through its own parent pointer.
    if (p && (style & WS_CHILD)) {
        p->children.push_back(w);
        w->font = p->font;
    }
    live.insert(w);
    m_hWnd = handle(w);
    if ((style & WS_VISIBLE) && !(style & WS_CHILD)) active = w;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    destroy(w);
    return TRUE;
}

CWnd* CWnd::FromHandle(HWND window)
{
    Window* w = from(window);
    return w ? w->object : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    Window* w = from(m_hWnd);
    return w ? static_cast<int>(w->id) : 0;
}

CWnd* CWnd::GetParent() const
{
    Window* w = from(m_hWnd);
    return w && w->parent ? w->parent->object : nullptr;
}

// Looks at direct children only; when ids repeat, the one added first wins.
CWnd* CWnd::GetDlgItem(int id) const
{
    Window* w = from(m_hWnd);
    if (!w) return nullptr;
    for (Window* c : w->children)
        if (static_cast<int>(c->id) == id) return c->object;
    return nullptr;
}

// Climbs from the other window, so any depth counts. A window is not its own child, and the climb
// ends at a pop-up.
BOOL CWnd::IsChild(const CWnd* other) const
{
    Window* w = from(m_hWnd);
    Window* o = other ? from(other->m_hWnd) : nullptr;
    for (; o && is_child(o); o = o->parent)
        if (o->parent == w) return TRUE;
    return FALSE;
}

CWnd* CWnd::GetTopWindow() const
{
    Window* w = from(m_hWnd);
    return w && !w->children.empty() ? w->children.front()->object : nullptr;
}

// Searches depth first: a child's whole subtree is tried before its next sibling, so a deep match
// under the first child beats a direct match on the second.
CWnd* CWnd::GetDescendantWindow(int id) const
{
    Window* w = from(m_hWnd);
    if (!w) return nullptr;
    for (Window* c : w->children) {
        if (static_cast<int>(c->id) == id) return c->object;
        if (c->object)
            if (CWnd* below = c->object->GetDescendantWindow(id)) return below;
    }
    return nullptr;
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    Window* w = from(m_hWnd);
    if (!w) return nullptr;
    Window* old = w->parent;
    if (old) {
        auto& c = old->children;
        // A pop-up is not in its owner's list, so for it this removes nothing.
        c.erase(std::remove(c.begin(), c.end(), w), c.end());
    }
    w->parent = parent ? from(parent->m_hWnd) : nullptr;
    if (w->parent && is_child(w)) w->parent->children.push_back(w);
    return old ? old->object : nullptr;
}

// Setting goes through WM_SETTEXT so that window procedures can react, whereas GetWindowText reads
// the stored text directly.
void CWnd::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

int CWnd::GetWindowText(char* out, int size) const
{
    if (!out || size <= 0) return 0;
    std::string t = GetWindowText();
    // One byte is kept for the terminator. With "LINE" and size 4, n is 3, the buffer gets "LIN"
    // and 3 is returned.
    int n = std::min(static_cast<int>(t.size()), size - 1);
    t.copy(out, n);
    out[n] = '\0';
    return n;
}

std::string CWnd::GetWindowText() const
{
    Window* w = from(m_hWnd);
    return w ? w->text : std::string();
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

DWORD CWnd::GetStyle() const
{
    Window* w = from(m_hWnd);
    return w ? w->style : 0;
}

DWORD CWnd::GetExStyle() const
{
    Window* w = from(m_hWnd);
    return w ? w->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    // Removal comes first, so a bit named in both masks ends up set.
    w->style = (w->style & ~remove) | add;
    return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::ShowWindow(int command)
{
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        w->style &= ~WS_VISIBLE;
        // A hidden window may not hold the focus, and neither may a descendant at any depth.
        if (focus && (focus == w || IsChild(focus->object))) ::SetFocus(nullptr);
        if (active == w) active = nullptr;
    } else {
        w->style |= WS_VISIBLE;
        if (command == SW_MINIMIZE) w->style |= WS_MINIMIZE;
        if (command == SW_RESTORE || command == SW_SHOWNORMAL) w->style &= ~WS_MINIMIZE;
        if (!is_child(w)) active = w;
    }
    // Sent only when visibility really changes; showing a visible window again sends nothing.
    if (wasVisible != (command != SW_HIDE)) SendMessage(WM_SHOWWINDOW, command != SW_HIDE, 0);
    if (command != SW_HIDE && from(m_hWnd)) UpdateWindow();  // what was invalidated while hidden
    if (command == SW_MINIMIZE || command == SW_RESTORE) SendMessage(WM_SIZE, command == SW_MINIMIZE ? 1 : 0, 0);
    return wasVisible;
}

// A child is visible only if it and every window up to its pop-up are. The owner of a pop-up does
// not count.
BOOL CWnd::IsWindowVisible() const
{
    for (Window* w = from(m_hWnd); w; w = is_child(w) ? w->parent : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    // A dead handle never enters the loop, so it has to be ruled out here.
    return from(m_hWnd) != nullptr;
}

BOOL CWnd::IsIconic() const { return (GetStyle() & WS_MINIMIZE) != 0; }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

void CWnd::SetForegroundWindow()
{
    if (Window* w = from(m_hWnd)) active = top_of(w);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    enum { NOSIZE = 1, NOMOVE = 2 };
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    RECT r = w->rect;
    // Right and bottom must shift before left and top are overwritten. Moving a 10 to 110 span to
    // x 30 gives right 130, then left 30, so the width stays 100.
    if (!(flags & NOMOVE)) {
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    MoveWindow(r, TRUE);
    // With neither move nor size asked for, only the stacking order is left, so the call counts as
    // bringing the pop-up forward.
    if ((flags & NOMOVE) && (flags & NOSIZE) && !is_child(w)) active = w;
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    Window* w = from(m_hWnd);
    if (!w) return;
    // Both tests need the old rectangle, so they come before it is replaced. Messages go out only
    // for what really changed.
    bool moved = w->rect.left != x || w->rect.top != y;
    bool sized = w->rect.right - w->rect.left != width || w->rect.bottom - w->rect.top != height;
    w->rect = {x, y, x + width, y + height};
    if (moved) SendMessage(WM_MOVE, 0, 0);
    if (sized) SendMessage(WM_SIZE, 0, 0);
    if (repaint && from(m_hWnd)) Invalidate();
}

void CWnd::MoveWindow(const RECT& r, BOOL repaint) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }

// A child's rectangle is relative to its parent's client area, so each ancestor's offset is added.
// A child at (10, 10) in a captioned pop-up at (100, 50) starts at (110, 79), the caption being 19
// high.
void CWnd::GetWindowRect(RECT* rect) const
{
    Window* w = from(m_hWnd);
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    if (!w) return;
    RECT r = w->rect;
    for (Window* p = is_child(w) ? w->parent : nullptr; p; p = is_child(p) ? p->parent : nullptr) {
        LONG dx = p->rect.left;
        // WS_CAPTION is made of two bits, so the whole value is compared; a border alone does not
        // count.
        LONG dy = p->rect.top + ((p->style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    *rect = r;
}

void CWnd::GetClientRect(RECT* rect) const
{
    Window* w = from(m_hWnd);
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    if (!w) return;
    int caption = (w->style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    rect->right = w->rect.right - w->rect.left;
    // A captioned window 200 high has 181 left, and one lower than its caption gets 0 rather than
    // a negative height.
    rect->bottom = std::max<LONG>(0, w->rect.bottom - w->rect.top - caption);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    Window* w = from(m_hWnd);
    if (!rect || !w) return;
    RECT me;
    GetWindowRect(&me);
    int caption = (w->style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    LONG dx = me.left, dy = me.top + caption;
    *rect = {rect->left - dx, rect->top - dy, rect->right - dx, rect->bottom - dy};
}

void CWnd::CenterWindow(CWnd* over)
{
    Window* w = from(m_hWnd);
    if (!w) return;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!over && w->parent) over = w->parent->object;
    // A child's position is relative to its parent, so the client area is used. A pop-up is
    // centred on a visible owner, or on the screen if the owner is hidden.
    if (is_child(w) && w->parent->object) w->parent->object->GetClientRect(&area);  // a child: in its parent
    else if (over && over->IsWindowVisible()) over->GetWindowRect(&area);
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    // A 400 by 300 window on the full screen lands at x 440 and y 362.
    LONG x = area.left + (area.right - area.left - width) / 2;
    LONG y = area.top + (area.bottom - area.top - height) / 2;
    MoveWindow(x, y, width, height, TRUE);
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    Window* w = from(m_hWnd);
    if (!w) return;
    w->font = font ? reinterpret_cast<HFONT>(font->m_hObject) : nullptr;
    if (redraw) RedrawWindow();
}

void CWnd::SetIcon(HICON icon, BOOL)
{
    if (Window* w = from(m_hWnd)) w->icon = icon;
}

void CWnd::Invalidate(BOOL)
{
    if (Window* w = from(m_hWnd)) w->invalid = true;
}

void CWnd::UpdateWindow()
{
    Window* w = from(m_hWnd);
    if (!w || !IsWindowVisible()) return;
    if (w->invalid) {
        // Cleared before painting, so an Invalidate made by the paint handler stays pending for
        // the next update.
        w->invalid = false;
        SendMessage(WM_PAINT, 0, 0);
    }
    // Paint handlers may add or destroy children, so the loop runs over a copy and checks each one
    // before use.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (from(handle(c)) && c->object) c->object->UpdateWindow();
}

void CWnd::RedrawWindow()
{
    Window* w = from(m_hWnd);
    if (!w) return;
    w->invalid = true;
    // Only direct children are marked; deeper windows repaint only if already invalid. On a hidden
    // window the marks wait until it is shown.
    for (Window* c : w->children) c->invalid = true;
    UpdateWindow();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessage(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostMessage(m_hWnd, message, wParam, lParam); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        // The answer comes back through result; the BOOL that OnNotify returns is not used.
        OnNotify(wParam, lParam, &result);
        return result;
    }
    case WM_MOVE: {
        Window* w = from(m_hWnd);
        if (w) OnMove(w->rect.left, w->rect.top);
        return 0;
    }
    case WM_PAINT:
        // The class drawing runs first so that OnPaint draws over it, and the window is checked
        // again in between.
        Default(message, wParam, lParam);
        if (from(m_hWnd)) OnPaint();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

// Goes straight to the class behaviour, so an override can call it without re-entering WindowProc.
LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = from(m_hWnd);
    return w ? class_proc(w, message, wParam, lParam) : 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::OnPaint() {}
void CWnd::OnMove(int, int) {}
void CWnd::PostNcDestroy() {}

// --- CDialog --------------------------------------------------------------------------------

BOOL CDialog::CreatePopup(DWORD style, int width, int height, CWnd* owner)
{
    RECT r{0, 0, width, height};
    // Stripping WS_CHILD makes this a pop-up whatever the caller passes, so a null owner is
    // accepted.
    return CreateEx(0, "#32770", "", style & ~WS_CHILD, r, owner, 0);
}

// OK leaves the dialog open unless a derived class closes it; Cancel destroys it.
void CDialog::OnOK() {}
void CDialog::OnCancel() { DestroyWindow(); }

// TRUE means the key was used up and must not be dispatched as well. Only key presses aimed at the
// dialog or one of its descendants qualify.
BOOL CDialog::IsDialogMessage(MSG* msg)
{
    if (!msg || !from(m_hWnd) || !IsWindowEnabled()) return FALSE;
    Window* target = from(msg->hwnd);
    if (!target || (target != from(m_hWnd) && !IsChild(target->object))) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    if (msg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return TRUE;
    }
    if (msg->wParam == VK_RETURN) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return TRUE;
    }
    if (msg->wParam == VK_TAB) {
        Window* me = from(m_hWnd);
        std::vector<Window*>& c = me->children;
        if (c.empty()) return TRUE;
        auto at = std::find(c.begin(), c.end(), focus);
        // When no direct child has the focus, the search starts at the last one, so a forward Tab
        // with 3 children tries (2 + 1) % 3 = 0 first.
        size_t start = at == c.end() ? c.size() - 1 : static_cast<size_t>(at - c.begin());
        for (size_t step = 1; step <= c.size(); ++step) {
            // Adding the size before subtracting keeps the unsigned value from wrapping below
            // zero: Shift+Tab from index 0 of 3 gives (0 + 3 - 1) % 3 = 2.
            size_t i = GetKeyState(VK_SHIFT) ? (start + c.size() - step) % c.size() : (start + step) % c.size();
            if ((c[i]->style & WS_TABSTOP) && c[i]->object && c[i]->object->IsWindowEnabled() &&
                c[i]->object->IsWindowVisible()) {
                // Focus handlers may change the child list, so the loop is left at once.
                c[i]->object->SetFocus();
                break;
            }
        }
        return TRUE;
    }
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only a command with no sender and no code counts as the dialog's own OK or Cancel. One sent
    // by a control carries its handle and goes on to OnCommand.
    if (message == WM_COMMAND && lParam == 0 && HIWORD(wParam) == 0) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 1;
        }
    }
    if (message == WM_CLOSE) {
        // Closing takes the same route as Escape, so an OnCancel override covers both.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// --- the main frame ----------------------------------------------------------------------

CMDIFrameWnd* acedGetAcadFrame()
{
    // The frame object is made once and kept; if its window is destroyed, the next call builds a
    // new one on the same object.
    static CMDIFrameWnd* frame = nullptr;
    if (!frame || !from(frame->m_hWnd)) {
        if (!frame) frame = new CMDIFrameWnd;
        RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // Failures requested by a test are suspended, so the frame does not use them up and the
        // full count is still there for the windows under test.
        int saved = failCreate;
        failCreate = 0;
        frame->CreateEx(0, "AfxMDIFrame", "cadhost", WS_POPUP | WS_CAPTION | WS_VISIBLE, r, nullptr, 0);
        frame->MakeChildren();
        failCreate = saved;
    }
    return frame;
}

// Asking for the handle builds the frame when there is none, which also makes it the active
// window.
HWND adsw_acadMainWnd() { return acedGetAcadFrame()->m_hWnd; }

// Returned by reference, so a caller that empties the list changes what SendMessage appends to.
std::vector<std::string>& cadhost::queued_commands()
{
    static std::vector<std::string> commands;
    return commands;
}
