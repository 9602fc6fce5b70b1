// The screen: pop-up windows of the window model as X11 windows (Xlib), input as queued messages.
//
// State:
//   display   the open display, null when the screen is off
//   shown     per shown pop-up window: its X window, the picture last put there, whether it is
//             mapped; windows that died or were hidden lose their X window at the next showing
//   press     the last press of the first button (for clicks and double clicks)
//   keyboardTo the X window given the keys (the newest enabled one, or the one clicked last);
//             focusWanted the window to get them once it is mapped
//   typingIn  the edit typed in since the focus last moved (see below)
//   drag      a window being moved by its caption: where the press was and where the window was
//   drop      the open list of a drop-down list: a pop-up of its own with a list box, the combo
//             box it belongs to (at most one is open)
#include "cadhost/screen.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/painter.h"
#include "window_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace cadhost {
namespace {

using WinPtr = win::Window*;

constexpr int kDropLines = 8;  // lines an open drop-down list shows at most

struct Shown {
    ::Window xid = 0;
    bool popupList = false;  // the open list of a drop-down list (no frame, never the keys' window)
    Picture picture;
    bool mapped = false;
    long order = 0;  // later windows have higher numbers
    RECT rect{0, 0, 0, 0};
    std::string title;
};

struct Press {
    ::Window xid = 0;
    WinPtr target = nullptr;
    int line = -1;
    Time time = 0;
    bool closeBox = false;
    bool doubled = false;  // this press was the second of a double click
};

Display* display = nullptr;
Atom deleteAtom = 0;
std::map<WinPtr, Shown> shown;
Press press;
WinPtr focusWanted = nullptr;  // the pop-up to get the keyboard once it is mapped
::Window keyboardTo = 0;       // the X window last given the keyboard
long made = 0;                 // X windows made
// The edit typed in since the focus last moved: an edit reached by the keyboard has its whole text
// selected, so that the first character typed replaces it; a click puts the caret at the end.
WinPtr typingIn = nullptr;

struct Drag {
    ::Window xid = 0;
    int pressX = 0, pressY = 0;  // root coordinates of the press
    int left = 0, top = 0;       // the window's place then
};
Drag drag;

struct Drop {
    CWnd* popup = nullptr;
    CListBox* list = nullptr;
    WinPtr combo = nullptr;
};
Drop drop;

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // e.g. focus on a window not yet viewable

bool top_enabled(WinPtr top) { return !(top->style & WS_DISABLED); }

// The window that takes the keys: the newest enabled one (a modal dialog is newer than its owner).
WinPtr keyboard_window()
{
    WinPtr best = nullptr;
    long order = -1;
    for (auto& [w, s] : shown)
        if (top_enabled(w) && !s.popupList && s.order > order) {
            best = w;
            order = s.order;
        }
    return best;
}

void give_keyboard(::Window xid)
{
    XSetInputFocus(display, xid, RevertToParent, CurrentTime);
    keyboardTo = xid;
}

bool showable(const WinPtr w)
{
    if (!(w->style & WS_VISIBLE) || !w->object || (w->style & WS_MINIMIZE)) return false;
    if (win::is_child(w)) return win::is_docked_bar(w) && w->object->IsWindowVisible();
    return w->className != "AfxMDIFrame";
}

bool has_caption(const WinPtr w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
int caption_of(const WinPtr w) { return has_caption(w) ? GetSystemMetrics(SM_CYCAPTION) : 0; }

// Where a shown window lies on the screen: a pop-up at its rectangle, a docked bar where the main
// frame's client area puts it.
POINT place_of(const WinPtr w)
{
    POINT at{0, 0};
    const win::Window* c = w;
    for (; win::is_child(c); c = c->parent) {
        at.x += c->rect.left;
        at.y += c->rect.top;
    }
    at.x += c->rect.left;
    at.y += c->rect.top + (c != w ? caption_of(const_cast<WinPtr>(c)) : 0);
    return at;
}

// One colour channel of a COLORREF placed under an X visual's mask.
unsigned long channel(unsigned value, unsigned long mask)
{
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long top = mask >> shift;
    return ((static_cast<unsigned long>(value) * top / 255) << shift) & mask;
}

void put_picture(const Shown& s)
{
    const Picture& p = s.picture;
    if (p.width <= 0 || p.height <= 0) return;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * p.height));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const COLORREF c = p.pixels[static_cast<size_t>(y) * p.width + x];
            XPutPixel(image, x, y,
                      channel(GetRValue(c), visual->red_mask) | channel(GetGValue(c), visual->green_mask) |
                          channel(GetBValue(c), visual->blue_mask));
        }
    GC gc = DefaultGC(display, screen);
    XPutImage(display, s.xid, gc, image, 0, 0, 0, 0, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
    XDestroyImage(image);  // frees the data too
}

void fix_size(::Window xid, int width, int height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PPosition | PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, xid, hints);
    XFree(hints);
}

void make_x_window(Shown& s)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes a{};
    a.background_pixel = WhitePixel(display, screen);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask |
                   StructureNotifyMask;
    a.override_redirect = s.popupList ? True : False;  // an open list has no frame of the window manager
    s.xid = XCreateWindow(display, RootWindow(display, screen), s.rect.left, s.rect.top,
                          static_cast<unsigned>(s.picture.width), static_cast<unsigned>(s.picture.height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect,
                          &a);
    XSetWMProtocols(display, s.xid, &deleteAtom, 1);
    fix_size(s.xid, s.picture.width, s.picture.height);
    XMapRaised(display, s.xid);
}

WinPtr window_of(::Window xid)
{
    for (auto& [w, s] : shown)
        if (s.xid == xid) return w;
    return nullptr;
}

// The deepest visible control under a point of w's client area (group frames only where nothing
// inside them is hit); null when the point hits no control.
WinPtr control_at(WinPtr w, int x, int y, int* localX, int* localY)
{
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        WinPtr c = *it;
        if (!(c->style & WS_VISIBLE) || !c->object) continue;
        if (x < c->rect.left || x >= c->rect.right || y < c->rect.top || y >= c->rect.bottom) continue;
        if (c->kind == win::Kind::Button && (c->style & BS_TYPEMASK) == BS_GROUPBOX) continue;
        const int cx = x - c->rect.left, cy = y - c->rect.top;
        if (WinPtr inner = control_at(c, cx, cy, localX, localY)) return inner;
        *localX = cx;
        *localY = cy;
        return c;
    }
    return nullptr;
}

int line_at(WinPtr list, int y)
{
    const int count = static_cast<int>(list->kind == win::Kind::ListView ? list->rows.size() : list->items.size());
    for (int i = 0; i < count; ++i) {
        RECT r = list_line_rect(win::handle(list), i);
        if (r.bottom > r.top && y >= r.top && y < r.bottom) return i;
    }
    return -1;
}

bool is_list(const WinPtr w) { return w->kind == win::Kind::ListBox || w->kind == win::Kind::ListView; }

int selected_line(const WinPtr w)
{
    if (w->kind == win::Kind::ListView) {
        for (size_t i = 0; i < w->rows.size(); ++i)
            if (w->rows[i].state & LVIS_SELECTED) return static_cast<int>(i);
        return -1;
    }
    return w->curSel;
}

int line_count(const WinPtr w)
{
    return static_cast<int>(w->kind == win::Kind::ListView ? w->rows.size() : w->items.size());
}

void post(WinPtr w, UINT message, WPARAM wParam = 0, const std::string& text = {}, bool shift = false)
{
    post_input(win::handle(w), message, wParam, 0, text, shift);
}

// The neighbouring line of a list or drop-down list chosen; false when there is none.
bool step_line(WinPtr w, int step)
{
    const int now = selected_line(w), next = now < 0 ? 0 : now + step;
    if (next < 0 || next >= line_count(w) || next == now) return false;
    post(w, WM_HOST_CHOOSE, static_cast<WPARAM>(next));
    return true;
}

bool show_windows();

WinPtr drop_window() { return drop.popup ? win::from(drop.popup->m_hWnd) : nullptr; }

void close_drop()
{
    if (!drop.popup) return;
    delete drop.list;
    delete drop.popup;
    drop = Drop();
}

// Opens the list of a drop-down list below it, its chosen line marked; false when it has no lines.
bool open_drop(WinPtr combo)
{
    close_drop();
    if (combo->items.empty() || !IsWindowEnabled(win::handle(combo))) return false;
    const int line = win::font_height(combo->font) + 2;
    const int lines = std::min(static_cast<int>(combo->items.size()), kDropLines);
    const POINT at = place_of(combo);
    const int width = combo->rect.right - combo->rect.left, below = at.y + combo->rect.bottom - combo->rect.top;
    const RECT r{at.x, below, at.x + width, below + lines * line + 4};
    WinPtr top = combo;
    while (win::is_child(top)) top = top->parent;
    auto* popup = new CWnd;
    auto* list = new CListBox;
    const RECT inside{0, 0, r.right - r.left, r.bottom - r.top};
    if (!popup->CreateEx(0, "ComboLBox", "", WS_POPUP | WS_BORDER, r, top->object, 0) ||
        !list->CreateEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, inside, popup, 1)) {
        delete list;
        delete popup;
        return false;
    }
    win::from(list->m_hWnd)->font = combo->font;
    for (const std::string& item : combo->items) list->AddString(item.c_str());
    list->SetCurSel(combo->curSel);
    popup->ModifyStyle(0, WS_VISIBLE);  // shown without becoming the active window
    drop = {popup, list, combo};
    return true;
}

// Chooses line `line` of the open list for its drop-down list and closes the list.
bool choose_from_drop(int line)
{
    WinPtr combo = drop.combo;
    close_drop();
    if (line < 0) {
        show_windows();
        return false;
    }
    post(combo, WM_HOST_CHOOSE, static_cast<WPARAM>(line));
    return true;
}

bool on_drop_press(const XButtonEvent& e)
{
    auto open = shown.find(drop_window());
    if (open == shown.end() || e.window != open->second.xid) {  // a press elsewhere closes the list and is used up
        close_drop();
        show_windows();
        press = Press();
        return false;
    }
    if (e.button != Button1) return false;
    WinPtr list = win::from(drop.list->m_hWnd);
    return choose_from_drop(line_at(list, e.y - list->rect.top));
}

bool on_button_press(const XButtonEvent& e)
{
    if (drop.popup) return on_drop_press(e);
    WinPtr top = window_of(e.window);
    if (!top || !top_enabled(top)) return false;
    const int y = e.y - caption_of(top);
    int lx = 0, ly = 0;
    WinPtr c = y >= 0 ? control_at(top, e.x, y, &lx, &ly) : nullptr;
    if (e.button == Button4 || e.button == Button5) {
        return c && c->kind == win::Kind::Combo && step_line(c, e.button == Button4 ? -1 : 1);
    }
    if (e.button != Button1) return false;
    if (keyboardTo != e.window) give_keyboard(e.window);  // a click brings the keys to its window
    Press now;
    now.xid = e.window;
    now.time = e.time;
    now.closeBox = y < 0 && has_caption(top) && e.x >= top->rect.right - top->rect.left - 20;
    if (y < 0 && has_caption(top) && !now.closeBox) {
        const Shown& s = shown[top];
        drag = {e.window, e.x_root, e.y_root, s.rect.left, s.rect.top};
    }
    now.target = c;
    if (c && is_list(c)) now.line = line_at(c, ly);
    now.doubled = c && is_list(c) && now.line >= 0 && press.target == c && press.line == now.line && !press.doubled &&
                  e.time - press.time <= static_cast<Time>(kDoubleClickMs);
    press = now;
    if (!c) return false;
    typingIn = c->kind == win::Kind::Edit ? c : nullptr;
    if (now.doubled) {
        post(c, WM_LBUTTONDBLCLK, static_cast<WPARAM>(now.line));
        return true;
    }
    if (c->kind != win::Kind::Static && IsWindowEnabled(win::handle(c)) && GetFocus() != win::handle(c)) {
        post(c, WM_HOST_FOCUS);
        return true;
    }
    return false;
}

// The window follows the pointer while it is dragged by its caption.
bool on_motion(const XMotionEvent& e)
{
    if (!drag.xid || e.window != drag.xid) return false;
    XMoveWindow(display, drag.xid, drag.left + e.x_root - drag.pressX, drag.top + e.y_root - drag.pressY);
    return false;
}

// The end of a caption drag: the window model's window moves where the X window was put.
void end_drag(const XButtonEvent& e)
{
    const Drag d = drag;
    drag = Drag();
    WinPtr top = window_of(d.xid);
    if (!top || !top->object || (e.x_root == d.pressX && e.y_root == d.pressY)) return;
    const RECT r = top->rect;
    top->object->MoveWindow(d.left + e.x_root - d.pressX, d.top + e.y_root - d.pressY, r.right - r.left,
                            r.bottom - r.top, FALSE);
    show_windows();
}

bool on_button_release(const XButtonEvent& e)
{
    if (e.button == Button1 && drag.xid) {
        end_drag(e);
        return false;
    }
    if (e.button != Button1 || e.window != press.xid) return false;
    WinPtr top = window_of(e.window);
    if (!top || !top_enabled(top)) return false;
    if (press.closeBox) {
        post(top, WM_CLOSE);
        return true;
    }
    WinPtr c = press.target;
    if (!c || press.doubled || !win::from(win::handle(c))) return false;
    const int y = e.y - caption_of(top);
    int lx = 0, ly = 0;
    if (control_at(top, e.x, y, &lx, &ly) != c) return false;  // released elsewhere: no click
    if (is_list(c)) {
        if (press.line < 0) return false;
        post(c, WM_LBUTTONUP, static_cast<WPARAM>(press.line));
        return true;
    }
    if (c->kind == win::Kind::Button || c->kind == win::Kind::Static) {
        post(c, WM_LBUTTONUP);
        return true;
    }
    if (c->kind == win::Kind::Combo && (c->style & 0xF) == CBS_DROPDOWNLIST && open_drop(c)) show_windows();
    return false;
}

// Keys while a list of a drop-down list is open: Up and Down move in it, Enter chooses, Esc, F4
// and Alt+Up or Alt+Down close it; other keys are dropped.
bool on_drop_key(KeySym key)
{
    WinPtr list = win::from(drop.list->m_hWnd);
    switch (key) {
    case XK_Up:
    case XK_Down: {
        const int now = list->curSel, next = now < 0 ? 0 : now + (key == XK_Up ? -1 : 1);
        if (next >= 0 && next < line_count(list)) drop.list->SetCurSel(next);
        show_windows();
        return false;
    }
    case XK_Return:
    case XK_KP_Enter: return choose_from_drop(list->curSel);
    case XK_Escape:
    case XK_F4: return choose_from_drop(-1);
    default: return false;
    }
}

bool on_key(XKeyEvent& e)
{
    // The keys belong to the window given the keyboard, even when the server's focus did not
    // follow (a window not yet viewable when it was asked).
    WinPtr top = window_of(keyboardTo ? keyboardTo : e.window);
    if (!top) top = window_of(e.window);
    if (top && !top_enabled(top)) {
        // Keys typed as a modal dialog opens, before the keyboard moved to it, are its keys.
        top = keyboard_window();
    }
    if (!top || !top_enabled(top)) return false;
    char typed[8] = {};
    KeySym key = NoSymbol;
    const int n = XLookupString(&e, typed, sizeof typed - 1, &key, nullptr);
    const bool alt = (e.state & Mod1Mask) != 0;
    if (drop.popup) return on_drop_key(alt && (key == XK_Up || key == XK_Down) ? XK_Escape : key);
    WinPtr f = win::from(GetFocus());
    WinPtr target = top;
    for (WinPtr up = f; up; up = win::is_child(up) ? up->parent : nullptr)
        if (up == top) target = f;
    const bool shift = (e.state & ShiftMask) != 0;
    if (target != top && target->kind == win::Kind::Combo && (target->style & 0xF) == CBS_DROPDOWNLIST &&
        (key == XK_F4 || (alt && (key == XK_Up || key == XK_Down)))) {
        if (open_drop(target)) show_windows();
        return false;
    }
    switch (key) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        typingIn = nullptr;
        post(target, WM_KEYDOWN, VK_TAB, {}, shift || key == XK_ISO_Left_Tab);
        return true;
    case XK_Return:
    case XK_KP_Enter: post(target, WM_KEYDOWN, VK_RETURN); return true;
    case XK_Escape: post(target, WM_KEYDOWN, VK_ESCAPE); return true;
    case XK_Prior: post(target, WM_KEYDOWN, VK_PRIOR); return true;
    case XK_Next: post(target, WM_KEYDOWN, VK_NEXT); return true;
    case XK_Up:
    case XK_Down:
        if (target != top && (is_list(target) || target->kind == win::Kind::Combo))
            return step_line(target, key == XK_Up ? -1 : 1);
        post(target, WM_KEYDOWN, key == XK_Up ? VK_UP : VK_DOWN);
        return true;
    default: break;
    }
    if (target == top) return false;
    if (target->kind == win::Kind::Edit) {
        const bool selected = typingIn != target;
        const unsigned char c = static_cast<unsigned char>(typed[0]);
        if (key != XK_BackSpace && !(n == 1 && c >= 32 && c != 127)) return false;
        typingIn = target;
        std::string text = selected ? std::string() : target->text;
        if (key == XK_BackSpace) {
            if (!text.empty()) text.pop_back();
            if (text == target->text) return false;
        } else {
            text += typed[0];
        }
        post(target, WM_SETTEXT, 0, text);
        return true;
    }
    if (key == XK_space && target->kind == win::Kind::Button) {
        post(target, WM_LBUTTONUP);
        return true;
    }
    return false;
}

// Translates one event; true when it queued input.
bool translate(XEvent& e)
{
    switch (e.type) {
    case Expose:
        if (e.xexpose.count == 0)
            if (WinPtr w = window_of(e.xexpose.window)) put_picture(shown[w]);
        if (e.xexpose.window == keyboardTo) give_keyboard(keyboardTo);  // viewable by now
        return false;

    case MapNotify:
        if (WinPtr w = window_of(e.xmap.window)) {
            shown[w].mapped = true;
            if (w == focusWanted) {
                give_keyboard(e.xmap.window);
                focusWanted = nullptr;
            }
        }
        return false;
    case ClientMessage:
        if (static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom)
            if (WinPtr w = window_of(e.xclient.window); w && top_enabled(w)) {
                post(w, WM_CLOSE);
                return true;
            }
        return false;
    case ButtonPress: return on_button_press(e.xbutton);
    case ButtonRelease: return on_button_release(e.xbutton);
    case MotionNotify: return on_motion(e.xmotion);
    case KeyPress: return on_key(e.xkey);
    default: return false;
    }
}

std::string kind_name(win::Kind k)
{
    switch (k) {
    case win::Kind::Button: return "button";
    case win::Kind::Static: return "static";
    case win::Kind::Edit: return "edit";
    case win::Kind::Combo: return "combo";
    case win::Kind::ListBox: return "listbox";
    case win::Kind::ListView: return "listview";
    default: return "window";
    }
}

void map_controls(std::ofstream& out, WinPtr w, int dx, int dy)
{
    for (WinPtr c : w->children) {
        if (!(c->style & WS_VISIBLE) || !c->object) continue;
        const int l = dx + c->rect.left, t = dy + c->rect.top;
        const bool chosen = c->kind == win::Kind::Combo && c->curSel >= 0 && c->curSel < line_count(c);
        out << "control " << c->id << ' ' << kind_name(c->kind) << ' ' << (c->style & WS_DISABLED ? 0 : 1) << ' ' << l
            << ' ' << t << ' '
            << dx + c->rect.right << ' ' << dy + c->rect.bottom << ' '
            << (chosen ? c->items[static_cast<size_t>(c->curSel)] : c->text) << '\n';
        if (is_list(c))
            for (int i = 0; i < line_count(c); ++i) {
                RECT r = list_line_rect(win::handle(c), i);
                if (r.bottom > r.top)
                    out << "line " << i << ' ' << l + r.left << ' ' << t + r.top << ' ' << l + r.right << ' '
                        << t + r.bottom << '\n';
            }
        map_controls(out, c, l, t);
    }
}

void write_map()
{
    const char* path = std::getenv("CADHOST_SCREEN_MAP");
    if (!path || !*path) return;
    const std::string temp = std::string(path) + ".tmp";
    {
        static long showings = 0;
        std::ofstream out(temp);
        out << "shown " << ++showings << '\n';
        WinPtr f = win::from(GetFocus());
        WinPtr focusTop = f;
        while (focusTop && win::is_child(focusTop)) focusTop = focusTop->parent;
        for (auto& [w, s] : shown) {
            out << "window " << s.xid << ' ' << s.rect.left << ' ' << s.rect.top << ' ' << s.picture.width << ' '
                << s.picture.height << ' ' << s.title << '\n';
            if (f && focusTop == w) out << "focus " << f->id << '\n';
            map_controls(out, w, 0, caption_of(w));
        }
    }
    std::rename(temp.c_str(), path);
}

// Shows the windows as they are; true when one of them is new.
bool show_windows()
{
    bool anyNew = false;
    const std::set<WinPtr>& live = win::live_window_list();
    if (drop.popup && (!live.count(drop.combo) || !drop.combo->object || !drop.combo->object->IsWindowVisible()))
        close_drop();  // its drop-down list went away
    for (auto it = shown.begin(); it != shown.end();) {
        if (live.count(it->first) && showable(it->first)) {
            ++it;
            continue;
        }
        XDestroyWindow(display, it->second.xid);
        if (press.xid == it->second.xid) press = Press();
        if (drag.xid == it->second.xid) drag = Drag();
        it = shown.erase(it);
    }
    const std::vector<WinPtr> all(live.begin(), live.end());  // painting may make or end windows
    for (WinPtr w : all) {
        if (!live.count(w) || !showable(w)) continue;
        Picture p = paint_window_picture(win::handle(w));
        if (!live.count(w) || p.pixels.empty()) continue;
        const POINT at = place_of(w);
        const RECT place{at.x, at.y, at.x + p.width, at.y + p.height};
        auto found = shown.find(w);
        if (found == shown.end()) {
            Shown& s = shown[w];
            s.picture = std::move(p);
            s.rect = place;
            s.title = win::shown_title(w);
            s.popupList = w == drop_window();
            make_x_window(s);
            s.order = ++made;
            anyNew = true;
            XStoreName(display, s.xid, s.title.c_str());
            continue;
        }
        Shown& s = found->second;
        const bool resized = p.width != s.picture.width || p.height != s.picture.height;
        const bool moved = place.left != s.rect.left || place.top != s.rect.top;
        const bool changed = resized || p.pixels != s.picture.pixels;
        s.picture = std::move(p);
        if (resized) fix_size(s.xid, s.picture.width, s.picture.height);
        if ((resized || moved) && s.xid != drag.xid)
            XMoveResizeWindow(display, s.xid, place.left, place.top, static_cast<unsigned>(s.picture.width),
                              static_cast<unsigned>(s.picture.height));
        s.rect = place;
        if (s.title != win::shown_title(w)) {
            s.title = win::shown_title(w);
            XStoreName(display, s.xid, s.title.c_str());
        }
        if (changed && s.mapped) put_picture(s);
    }
    // The keys go to the newest enabled window when that changes; clicks move them too.
    if (WinPtr k = keyboard_window(); k && shown[k].xid != keyboardTo) {
        if (shown[k].mapped) give_keyboard(shown[k].xid);
        else focusWanted = k;
    }
    XFlush(display);
    write_map();
    return anyNew;
}

}  // namespace

bool open_screen(const char* name, std::string* error)
{
    if (display) return true;
    display = XOpenDisplay(name);
    if (!display) {
        const char* shownName = name ? name : std::getenv("DISPLAY");
        if (error) *error = std::string("cannot open the display ") + (shownName ? shownName : "(DISPLAY is not set)");
        return false;
    }
    XSetErrorHandler(ignore_errors);
    deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    return true;
}

bool screen_is_open() { return display != nullptr; }

void close_screen()
{
    if (!display) return;
    close_drop();
    for (auto& [w, s] : shown) XDestroyWindow(display, s.xid);
    shown.clear();
    press = Press();
    drag = Drag();
    focusWanted = nullptr;
    keyboardTo = 0;
    typingIn = nullptr;
    XCloseDisplay(display);
    display = nullptr;
}

bool take_screen_input(HWND dialog, const std::function<void(const MSG&)>& take)
{
    write_changed_dialog_pictures();  // the dialog as it waits
    if (!wait_for_screen_input()) return false;
    CWnd* d = CWnd::FromHandle(dialog);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        CWnd* to = CWnd::FromHandle(msg.hwnd);
        if (d && to && (to == d || d->IsChild(to))) take(msg);  // the box is modal: the rest is dropped
    }
    return true;
}

bool wait_for_screen_input()
{
    if (!display) return false;
    if (show_windows()) return true;  // a new window: its dialog sets itself up before input is taken
    flush_console();
    for (;;) {
        if (shown.empty()) return false;  // nothing to take input
        XEvent e;
        XNextEvent(display, &e);
        if (translate(e)) return true;
    }
}

}  // namespace cadhost
