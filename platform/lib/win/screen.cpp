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
#include "cadhost/screen.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/painter.h"
#include "window_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace cadhost {
namespace {

using WinPtr = win::Window*;

struct Shown {
    ::Window xid = 0;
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

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // e.g. focus on a window not yet viewable

bool top_enabled(WinPtr top) { return !(top->style & WS_DISABLED); }

// The window that takes the keys: the newest enabled one (a modal dialog is newer than its owner).
WinPtr keyboard_window()
{
    WinPtr best = nullptr;
    long order = -1;
    for (auto& [w, s] : shown)
        if (top_enabled(w) && s.order > order) {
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
    return !win::is_child(w) && (w->style & WS_VISIBLE) && w->object && w->className != "AfxMDIFrame" &&
           !(w->style & WS_MINIMIZE);
}

bool has_caption(const WinPtr w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
int caption_of(const WinPtr w) { return has_caption(w) ? GetSystemMetrics(SM_CYCAPTION) : 0; }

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

void make_x_window(WinPtr w, Shown& s)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes a{};
    a.background_pixel = WhitePixel(display, screen);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    s.xid = XCreateWindow(display, RootWindow(display, screen), w->rect.left, w->rect.top,
                          static_cast<unsigned>(s.picture.width), static_cast<unsigned>(s.picture.height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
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

bool on_button_press(const XButtonEvent& e)
{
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

bool on_button_release(const XButtonEvent& e)
{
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
    return false;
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
    WinPtr f = win::from(GetFocus());
    WinPtr target = top;
    for (WinPtr up = f; up; up = win::is_child(up) ? up->parent : nullptr)
        if (up == top) target = f;
    const bool shift = (e.state & ShiftMask) != 0;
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
        out << "control " << c->id << ' ' << kind_name(c->kind) << ' ' << (c->style & WS_DISABLED ? 0 : 1) << ' ' << l
            << ' ' << t << ' '
            << dx + c->rect.right << ' ' << dy + c->rect.bottom << ' ' << c->text << '\n';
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
                << s.picture.height << ' ' << w->text << '\n';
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
    for (auto it = shown.begin(); it != shown.end();) {
        if (live.count(it->first) && showable(it->first)) {
            ++it;
            continue;
        }
        XDestroyWindow(display, it->second.xid);
        if (press.xid == it->second.xid) press = Press();
        it = shown.erase(it);
    }
    const std::vector<WinPtr> all(live.begin(), live.end());  // painting may make or end windows
    for (WinPtr w : all) {
        if (!live.count(w) || !showable(w)) continue;
        Picture p = paint_window_picture(win::handle(w));
        if (!live.count(w) || p.pixels.empty()) continue;
        auto found = shown.find(w);
        if (found == shown.end()) {
            Shown& s = shown[w];
            s.picture = std::move(p);
            s.rect = w->rect;
            s.title = w->text;
            make_x_window(w, s);
            s.order = ++made;
            anyNew = true;
            XStoreName(display, s.xid, s.title.c_str());
            continue;
        }
        Shown& s = found->second;
        const bool resized = p.width != s.picture.width || p.height != s.picture.height;
        const bool moved = w->rect.left != s.rect.left || w->rect.top != s.rect.top;
        const bool changed = resized || p.pixels != s.picture.pixels;
        s.picture = std::move(p);
        if (resized) fix_size(s.xid, s.picture.width, s.picture.height);
        if (resized || moved)
            XMoveResizeWindow(display, s.xid, w->rect.left, w->rect.top, static_cast<unsigned>(s.picture.width),
                              static_cast<unsigned>(s.picture.height));
        s.rect = w->rect;
        if (s.title != w->text) {
            s.title = w->text;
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
    for (auto& [w, s] : shown) XDestroyWindow(display, s.xid);
    shown.clear();
    press = Press();
    focusWanted = nullptr;
    keyboardTo = 0;
    typingIn = nullptr;
    XCloseDisplay(display);
    display = nullptr;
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
