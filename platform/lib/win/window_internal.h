// Internal state of the headless window model.
#pragma once
#include "cadhost/mfc_dialogs.h"

#include <set>
#include <string>
#include <vector>

namespace cadhost::win {

enum class Kind { Plain, Dialog, Button, Static, Edit, Combo, ListBox, ListView };

struct ListRow {
    std::vector<std::string> texts;  // column 0 first
    LPARAM data = 0;
    UINT state = 0;
};

// One window. HWND points at it; CWnd::m_hWnd holds it while the window lives.
struct Window {
    CWnd* object = nullptr;
    Kind kind = Kind::Plain;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    Window* parent = nullptr;  // child: parent; pop-up: owner
    std::vector<Window*> children;
    RECT rect{0, 0, 0, 0};     // child: parent client coordinates; pop-up: screen
    HFONT font = nullptr;
    HICON icon = nullptr;
    bool invalid = true;
    std::vector<COLORREF> pixels;  // client area as last drawn into; empty = all background
    int pixelWidth = 0, pixelHeight = 0;
    // buttons and statics
    int check = 0;
    HBITMAP image = nullptr;
    // lists
    std::vector<std::string> items;
    std::vector<bool> selected;  // multiple-selection list box
    int curSel = -1;
    // list control
    std::vector<std::string> columns;
    std::vector<ListRow> rows;
    DWORD lvExStyle = 0;
};

Window* from(HWND h);  // null for a dead or null handle
const std::set<Window*>& live_window_list();  // every window that exists
inline HWND handle(Window* w) { return reinterpret_cast<HWND>(w); }
bool is_child(const Window* w);
// Notifications to the parent.
void notify_command(Window* w, int code);
LRESULT notify(Window* w, int code, int item = -1, UINT newState = 0, UINT oldState = 0);
// Class procedure of a window (the Win32 behaviour of its kind).
LRESULT class_proc(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void paint_window(Window* w);
// The colour of a window's client area where nothing was drawn.
COLORREF background(const Window* w);
// Width of one character in a font of height h.
int char_width(char c, int height);
int font_height(HFONT font);  // 13 for null
// A control bar docked in one of the main frame's dock bars (not the command line).
bool is_docked_bar(const Window* w);
// The title a shown window goes by: its text, for a docked bar the text of the dialog inside it.
std::string shown_title(const Window* w);

}  // namespace cadhost::win
