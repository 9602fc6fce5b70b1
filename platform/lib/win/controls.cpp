// Class procedures of the controls (what Win32's own window procedures do for the messages the
// module and the input queue send) and the MFC control classes over them.
#include "window_internal.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace cadhost::win {
namespace {

// Carries out what controls do when messages reach them, and gives the MFC control classes methods
// over the same window records. class_proc picks a helper by message; the helper updates the
// record first and notifies afterwards, so a handler already sees the new state. The methods find
// their record through m_hWnd and return an error or neutral value when there is none. A list box
// keeps its selection in curSel or, with LBS_EXTENDEDSEL, in one flag per line, and those flags
// have to stay in step with the items.
bool multiple(const Window* w) { return w->kind == Kind::ListBox && (w->style & LBS_EXTENDEDSEL); }
// List controls keep their lines in rows, the other kinds in items.
int count_of(const Window* w) { return static_cast<int>(w->kind == Kind::ListView ? w->rows.size() : w->items.size()); }
// The gate for simulated user input: a disabled or hidden control, or one without an object, does
// not react.
bool enabled_and_shown(Window* w) { return !(w->style & WS_DISABLED) && w->object && w->object->IsWindowVisible(); }

// Sets row states of a list control, notifying each change.
void set_row_state(Window* w, int row, UINT state, UINT mask)
{
    if (row < 0 || row >= static_cast<int>(w->rows.size())) return;
    UINT old = w->rows[row].state;
    // Only bits in the mask change: old 1 with state 2 gives 3 under mask 2, but 2 under mask 3.
    UINT now = (old & ~mask) | (state & mask);
    // Setting a state the row already has sends no notification.
    if (now == old) return;
    // Stored before the notification, so a handler that asks for the row's state gets the new one.
    w->rows[row].state = now;
    notify(w, LVN_ITEMCHANGED, row, now, old);
}

void list_select_only(Window* w, int line)
{
    if (w->kind == Kind::ListView) {
        // The other rows are cleared first, so handlers hear of the deselections before the new
        // selection. A line outside the rows clears them all and selects nothing.
        for (int i = 0; i < static_cast<int>(w->rows.size()); ++i)
            if (i != line) set_row_state(w, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        set_row_state(w, line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    if (multiple(w)) {
        // A line outside the list matches no flag, so the whole selection is cleared.
        for (size_t i = 0; i < w->selected.size(); ++i) w->selected[i] = static_cast<int>(i) == line;
    }
    w->curSel = line >= 0 && line < count_of(w) ? line : -1;
}

void click(Window* w, WPARAM line)
{
    if (!enabled_and_shown(w)) return;
    switch (w->kind) {
    case Kind::Button: {
        DWORD type = w->style & BS_TYPEMASK;
        // The check mark changes before BN_CLICKED goes out, so the handler reads the new value. A
        // group box returns without notifying.
        if (type == BS_AUTOCHECKBOX) w->check = !w->check;
        else if (type == BS_AUTORADIOBUTTON) w->check = 1;
        else if (type == BS_GROUPBOX) return;
        notify_command(w, BN_CLICKED);
        return;
    }
    case Kind::Static:
        // As in Win32, a static control reports clicks only when created with SS_NOTIFY.
        if (w->style & SS_NOTIFY) notify_command(w, STN_CLICKED);
        return;
    case Kind::ListBox:
        list_select_only(w, static_cast<int>(line));
        notify_command(w, LBN_SELCHANGE);
        return;
    case Kind::ListView:
        // A list control sends its row-change notifications from here, ahead of NM_CLICK.
        list_select_only(w, static_cast<int>(line));
        notify(w, NM_CLICK, static_cast<int>(line));
        return;
    default: return;
    }
}

void double_click(Window* w, WPARAM line)
{
    if (!enabled_and_shown(w)) return;
    if (w->kind == Kind::ListBox || w->kind == Kind::Combo) {
        list_select_only(w, static_cast<int>(line));
        // The selection change is reported before the double click, so a handler that tracks the
        // selection is up to date when the double click arrives.
        notify_command(w, w->kind == Kind::ListBox ? int(LBN_SELCHANGE) : int(CBN_SELCHANGE));
        notify_command(w, w->kind == Kind::ListBox ? int(LBN_DBLCLK) : int(CBN_DBLCLK));
    } else if (w->kind == Kind::ListView) {
        list_select_only(w, static_cast<int>(line));
        notify(w, NM_DBLCLK, static_cast<int>(line));
    }
}

void choose(Window* w, WPARAM line)
{
    if (!enabled_and_shown(w)) return;
    // A list control gets no message of its own for a choice; its handlers learn of it through the
    // row-change notifications sent by this call.
    list_select_only(w, static_cast<int>(line));
    if (w->kind == Kind::Combo) notify_command(w, CBN_SELCHANGE);
    if (w->kind == Kind::ListBox) notify_command(w, LBN_SELCHANGE);
}

void select_lines(Window* w, const char* text)
{
    if (!enabled_and_shown(w)) return;
    std::vector<int> lines;
    std::istringstream in(text ? text : "");
    // Line numbers are separated by white space and reading stops at the first thing that is not a
    // number: "0 2 x 5" selects 0 and 2. Null text selects nothing.
    for (int n; in >> n;) lines.push_back(n);
    auto wanted = [&](int i) { return std::find(lines.begin(), lines.end(), i) != lines.end(); };
    if (w->kind == Kind::ListView) {
        // The mask holds only the selected bit, so the focused row stays where it is. Rows already
        // in the wanted state send nothing.
        for (int i = 0; i < static_cast<int>(w->rows.size()); ++i)
            set_row_state(w, i, wanted(i) ? static_cast<UINT>(LVIS_SELECTED) : 0u, LVIS_SELECTED);
        return;
    }
    if (w->kind != Kind::ListBox) return;
    if (multiple(w)) {
        for (size_t i = 0; i < w->selected.size(); ++i) w->selected[i] = wanted(static_cast<int>(i));
    } else {
        w->curSel = lines.empty() || lines[0] >= count_of(w) ? -1 : lines[0];
    }
    // One message covers the whole change, and it is sent even when the selection ends up the
    // same.
    notify_command(w, LBN_SELCHANGE);
}

}  // namespace

COLORREF background(const Window* w)
{
    return w->kind == Kind::Edit || w->kind == Kind::ListBox || w->kind == Kind::ListView ? RGB(255, 255, 255)
                                                                                          : RGB(240, 240, 240);
}

void paint_window(Window* w)
{
    // Only the background: no buffer is kept (a drawing context makes one when it draws).
    RECT client;
    w->object->GetClientRect(&client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    w->pixelWidth = client.right;
    w->pixelHeight = client.bottom;
    // Swapping with an empty vector gives the memory back, which clear() would not have to do.
    std::vector<COLORREF>().swap(w->pixels);
    if (w->image && (w->kind == Kind::Static || w->kind == Kind::Button)) {
        HDC dc = GetDC(handle(w));
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(src, reinterpret_cast<HGDIOBJ>(w->image));
        SIZE s = bitmap_size(w->image);
        BitBlt(dc, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
        // The earlier bitmap goes back in before the context is deleted, so the control's image is
        // not left selected in it and can be selected again at the next paint.
        SelectObject(src, old);
        DeleteDC(src);
        ReleaseDC(handle(w), dc);
    }
}

LRESULT class_proc(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // A drop-down list has no editable text, so setting it is refused and the stored text
        // stays.
        if (w->kind == Kind::Combo && (w->style & 0xF) == CBS_DROPDOWNLIST) return FALSE;
        w->text = text ? text : "";
        w->invalid = true;
        // Sent for each set, also when the new text equals the old.
        if (w->kind == Kind::Edit) notify_command(w, EN_CHANGE);
        return TRUE;
    }
    case WM_KILLFOCUS:
        if (w->kind == Kind::Edit) notify_command(w, EN_KILLFOCUS);
        if (w->kind == Kind::Combo) notify_command(w, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT:
        paint_window(w);
        return 0;
    case WM_CLOSE:
        // Destroying goes through the CWnd object, so a window without one ignores the close.
        if (w->object) w->object->DestroyWindow();
        return 0;
    // For the mouse messages wParam carries the line that was hit, not the key flags Win32 puts
    // there.
    case WM_LBUTTONUP: click(w, wParam); return 0;
    case WM_LBUTTONDBLCLK: double_click(w, wParam); return 0;
    case WM_HOST_FOCUS: SetFocus(handle(w)); return 0;
    case WM_HOST_CHOOSE: choose(w, wParam); return 0;
    // lParam points to the text listing the lines; it is read before the call returns.
    case WM_HOST_SELECT: select_lines(w, reinterpret_cast<const char*>(lParam)); return 0;
    default: return 0;
    }
}

}  // namespace cadhost::win

using namespace cadhost::win;

// --- buttons and statics --------------------------------------------------------------------

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "BUTTON", caption, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    Window* w = from(m_hWnd);
    return w ? w->check : 0;
}

void CButton::SetCheck(int check)
{
    // Any nonzero value is stored as 1, and no BN_CLICKED is sent, unlike a click.
    if (Window* w = from(m_hWnd)) w->check = check ? 1 : 0;
}

// The image of a button or static window: set (the old one returned) and read.
static HBITMAP swap_image(HWND hwnd, HBITMAP bitmap)
{
    Window* w = from(hwnd);
    if (!w) return nullptr;
    // The former bitmap is handed back and neither one is deleted here, so ownership stays with
    // the caller.
    HBITMAP old = w->image;
    w->image = bitmap;
    w->invalid = true;
    return old;
}

static HBITMAP image_of(HWND hwnd)
{
    Window* w = from(hwnd);
    return w ? w->image : nullptr;
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap) { return swap_image(m_hWnd, bitmap); }

HBITMAP CButton::GetBitmap() const { return image_of(m_hWnd); }

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "STATIC", text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) { return swap_image(m_hWnd, bitmap); }

HBITMAP CStatic::GetBitmap() const { return image_of(m_hWnd); }

void CEdit::SetSel(int, int, BOOL) {}

void CEdit::GetSel(int* start, int* end) const
{
    // No selection is kept, so the whole text is reported, from 0 to its length.
    if (start) *start = 0;
    if (end) *end = GetWindowTextLength();
}

// --- combo boxes and list boxes -------------------------------------------------------------

int CComboBox::AddString(const char* text)
{
    Window* w = from(m_hWnd);
    if (!w) return CB_ERR;
    w->items.push_back(text ? text : "");
    // Strings go at the end whatever the style, so the index returned is the last one and the
    // current selection stays valid.
    return static_cast<int>(w->items.size()) - 1;
}

void CComboBox::ResetContent()
{
    if (Window* w = from(m_hWnd)) {
        w->items.clear();
        // The old index would point past the emptied list.
        w->curSel = -1;
    }
}

int CComboBox::GetCount() const
{
    Window* w = from(m_hWnd);
    return w ? static_cast<int>(w->items.size()) : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    Window* w = from(m_hWnd);
    return w ? w->curSel : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    Window* w = from(m_hWnd);
    if (!w) return CB_ERR;
    bool inRange = index >= 0 && index < static_cast<int>(w->items.size());
    w->curSel = inRange ? index : -1;
    // An index out of range, -1 included, clears the selection and returns CB_ERR, so that result
    // does not mean nothing changed.
    return inRange ? index : CB_ERR;
}

int CComboBox::GetLBText(int index, std::string* out) const
{
    Window* w = from(m_hWnd);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size())) return CB_ERR;
    // The result is the text's length; a null out asks for the length alone.
    if (out) *out = w->items[index];
    return static_cast<int>(w->items[index].size());
}

int CListBox::AddString(const char* text)
{
    Window* w = from(m_hWnd);
    if (!w) return LB_ERR;
    std::string t = text ? text : "";
    size_t at = w->items.size();
    if (w->style & LBS_SORT) {
        // Upper bound puts equal strings after those already there: adding "apple" to "Apple",
        // "cherry" gives index 1. The search relies on the items being in this order without case,
        // which inserting at the found place preserves.
        at = static_cast<size_t>(std::upper_bound(w->items.begin(), w->items.end(), t,
                                                  [](const std::string& a, const std::string& b) {
                                                      return strcasecmp(a.c_str(), b.c_str()) < 0;
                                                  }) -
                                 w->items.begin());
    }
    w->items.insert(w->items.begin() + static_cast<long>(at), t);
    // Each item needs its flag at the same index, otherwise later lines would take over the
    // selection of their neighbours.
    w->selected.insert(w->selected.begin() + static_cast<long>(at), false);
    if (w->curSel >= static_cast<int>(at)) ++w->curSel;
    return static_cast<int>(at);
}

void CListBox::ResetContent()
{
    if (Window* w = from(m_hWnd)) {
        w->items.clear();
        w->selected.clear();
        w->curSel = -1;
    }
}

int CListBox::GetCount() const
{
    Window* w = from(m_hWnd);
    return w ? static_cast<int>(w->items.size()) : LB_ERR;
}

int CListBox::GetCurSel() const
{
    Window* w = from(m_hWnd);
    // With multiple selection the flags hold the answer, so this reports LB_ERR; GetSel and
    // GetSelItems are the calls to use there.
    if (!w || multiple(w) || w->curSel < 0) return LB_ERR;
    return w->curSel;
}

int CListBox::SetCurSel(int index)
{
    Window* w = from(m_hWnd);
    if (!w || multiple(w)) return LB_ERR;
    bool inRange = index >= 0 && index < static_cast<int>(w->items.size());
    w->curSel = inRange ? index : -1;
    return inRange ? index : LB_ERR;
}

int CListBox::GetSel(int index) const
{
    Window* w = from(m_hWnd);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size())) return LB_ERR;
    // Reads whichever of the two selection stores the style uses, so it works for both kinds of
    // list, while SetSel refuses single selection.
    return multiple(w) ? (w->selected[index] ? 1 : 0) : (w->curSel == index ? 1 : 0);
}

int CListBox::SetSel(int index, BOOL select)
{
    Window* w = from(m_hWnd);
    if (!w || !multiple(w)) return LB_ERR;
    // Index -1 stands for all lines, and succeeds on an empty list too.
    if (index == -1) {
        std::fill(w->selected.begin(), w->selected.end(), select != FALSE);
        return 0;
    }
    if (index < 0 || index >= static_cast<int>(w->items.size())) return LB_ERR;
    w->selected[index] = select != FALSE;
    return 0;
}

int CListBox::GetSelCount() const
{
    Window* w = from(m_hWnd);
    if (!w || !multiple(w)) return LB_ERR;
    return static_cast<int>(std::count(w->selected.begin(), w->selected.end(), true));
}

int CListBox::GetSelItems(int max, int* out) const
{
    Window* w = from(m_hWnd);
    if (!w || !multiple(w)) return LB_ERR;
    int n = 0;
    for (size_t i = 0; i < w->selected.size() && n < max; ++i)
        if (w->selected[i]) out[n++] = static_cast<int>(i);
    return n;
}

int CListBox::GetText(int index, std::string* out) const
{
    Window* w = from(m_hWnd);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size())) return LB_ERR;
    if (out) *out = w->items[index];
    return static_cast<int>(w->items[index].size());
}

// --- list controls --------------------------------------------------------------------------

int CListCtrl::InsertColumn(int column, const char* heading, int, int)
{
    Window* w = from(m_hWnd);
    if (!w) return -1;
    // A position out of range is moved to the nearest end: column 9 with 2 columns goes in at 2,
    // and the index returned is the one really used.
    column = std::clamp(column, 0, static_cast<int>(w->columns.size()));
    w->columns.insert(w->columns.begin() + column, heading ? heading : "");
    return column;
}

int CListCtrl::InsertItem(int item, const char* text)
{
    Window* w = from(m_hWnd);
    if (!w) return -1;
    // Clamped in the same way as a column, so a large number appends the row; callers should use
    // the returned index for the calls that follow.
    item = std::clamp(item, 0, static_cast<int>(w->rows.size()));
    ListRow row;
    row.texts.push_back(text ? text : "");
    w->rows.insert(w->rows.begin() + item, row);
    // Sent once the row is in place, so a handler can already use its index.
    notify(w, LVN_INSERTITEM, item);
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    Window* w = from(m_hWnd);
    if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return FALSE;
    auto& t = w->rows[item].texts;
    // A row grows on demand: with one text, setting sub-item 3 makes four, and 1 and 2 stay empty.
    // The number of columns is not consulted.
    if (static_cast<int>(t.size()) <= subItem) t.resize(subItem + 1);
    t[subItem] = text ? text : "";
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const
{
    Window* w = from(m_hWnd);
    if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return {};
    const auto& t = w->rows[item].texts;
    // A cell that was not filled yet reads as empty text, the same as a row that does not exist.
    return subItem < static_cast<int>(t.size()) ? t[subItem] : std::string();
}

BOOL CListCtrl::SetItemData(int item, LPARAM data)
{
    Window* w = from(m_hWnd);
    if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return FALSE;
    // This value is what SortItems hands to the compare function, so it has to be set before
    // sorting.
    w->rows[item].data = data;
    return TRUE;
}

LPARAM CListCtrl::GetItemData(int item) const
{
    Window* w = from(m_hWnd);
    if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return 0;
    return w->rows[item].data;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    if (item == -1) {
        // Item -1 means each row, and a row whose state really changes sends its own notification.
        for (int i = 0; i < static_cast<int>(w->rows.size()); ++i) set_row_state(w, i, state, mask);
        return TRUE;
    }
    if (item < 0 || item >= static_cast<int>(w->rows.size())) return FALSE;
    set_row_state(w, item, state, mask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    Window* w = from(m_hWnd);
    if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return 0;
    return w->rows[item].state & mask;
}

int CListCtrl::GetItemCount() const
{
    Window* w = from(m_hWnd);
    return w ? static_cast<int>(w->rows.size()) : 0;
}

int CListCtrl::GetColumnCount() const
{
    Window* w = from(m_hWnd);
    return w ? static_cast<int>(w->columns.size()) : 0;
}

BOOL CListCtrl::DeleteAllItems()
{
    Window* w = from(m_hWnd);
    if (!w) return FALSE;
    // The columns stay, and no notification is sent for the rows that go.
    w->rows.clear();
    return TRUE;
}

// Nothing is scrolled; the result only tells whether the row exists.
BOOL CListCtrl::EnsureVisible(int item, BOOL) { return item >= 0 && item < GetItemCount(); }

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    Window* w = from(m_hWnd);
    if (!w) return 0;
    DWORD old = w->lvExStyle;
    // Replaces the whole style, so to add one bit a caller combines it with GetExtendedStyle
    // first.
    w->lvExStyle = style;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    Window* w = from(m_hWnd);
    return w ? w->lvExStyle : 0;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    Window* w = from(m_hWnd);
    if (!w) return -1;
    // The search begins after start, so -1 includes the first row and passing each result back
    // walks the list: with rows 2 and 4 selected, -1 gives 2, 2 gives 4, and 4 gives -1.
    for (int i = start + 1; i < static_cast<int>(w->rows.size()); ++i)
        if (!(flags & LVNI_SELECTED) || (w->rows[i].state & LVIS_SELECTED)) return i;
    return -1;
}

BOOL CListCtrl::SortItems(Compare compare, LPARAM data)
{
    Window* w = from(m_hWnd);
    if (!w || !compare) return FALSE;
    // Compare receives the data values of two rows, not their indices, and must order them
    // consistently. Whole rows move, so texts and selection travel along, and rows that compare
    // equal keep their order.
    std::stable_sort(w->rows.begin(), w->rows.end(), [&](const ListRow& a, const ListRow& b) {
        return compare(a.data, b.data, data) < 0;
    });
    return TRUE;
}
