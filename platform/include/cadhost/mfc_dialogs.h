// The MFC window classes the module's dialogs use, on the host's headless window model
// (cadhost/windows.h). A CWnd owns its window: deleting the object destroys the window and its
// children. Message maps are virtual overrides here: WindowProc sees every message sent to the
// window; the default procedure of each control class does what Win32's does for the messages
// the module and the input queue send (text, checks, lists, list-control rows, focus) and
// notifies the parent (WM_COMMAND, WM_NOTIFY).
#pragma once
#include "cadhost/mfc.h"
#include "cadhost/windows.h"

#include <cstddef>
#include <string>

class CFont;
class CDC;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates the window. A child (WS_CHILD) lies in parent's client area; a pop-up is owned by
    // parent. Classes: "BUTTON", "STATIC", "EDIT", "COMBOBOX", "LISTBOX", "SysListView32",
    // "#32770" (a dialog) or any other name (a plain window). FALSE when the class or the
    // parent cannot take it (see cadhost::fail_window_creation).
    BOOL CreateEx(DWORD exStyle, const char* className, const char* text, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND window);  // null for no window or one without an object

    int GetDlgCtrlID() const;
    CWnd* GetParent() const;  // a child's parent, a pop-up's owner
    CWnd* GetDlgItem(int id) const;
    BOOL IsChild(const CWnd* other) const;  // other lies anywhere below this window
    CWnd* GetTopWindow() const;              // the first child, null when none
    CWnd* GetDescendantWindow(int id) const; // a window with that id anywhere below this one
    // Makes the window a child of parent (null: of nobody) or, for a pop-up, owned by it; the
    // rectangle is kept as it is. The previous parent.
    CWnd* SetParent(CWnd* parent);

    void SetWindowText(const char* text);
    void SetWindowTextA(const char* text) { SetWindowText(text); }
    int GetWindowText(char* out, int size) const;
    std::string GetWindowText() const;
    int GetWindowTextLength() const;

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL EnableWindow(BOOL enable = TRUE);  // previous state was disabled
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;  // the window and all its parents are visible
    BOOL IsIconic() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void SetForegroundWindow();
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);

    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void GetWindowRect(RECT* rect) const;  // screen coordinates
    void GetClientRect(RECT* rect) const;  // (0, 0, width, height)
    void ScreenToClient(RECT* rect) const;
    void CenterWindow(CWnd* over = nullptr);

    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    void SetIcon(HICON icon, BOOL big);

    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();     // paints the window and its children when invalid
    void RedrawWindow();     // invalidates and paints at once
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);  // the class's own procedure
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void OnPaint();  // after the class's own painting (nothing by default)
    virtual void OnMove(int x, int y);
    virtual void PostNcDestroy();

    HWND m_hWnd = nullptr;
};

class CDialog : public CWnd {
public:
    CDialog() = default;
    // A modeless dialog window (class "#32770") with the style, empty title and the given
    // size in pixels at (0, 0), owned by owner.
    BOOL CreatePopup(DWORD style, int width, int height, CWnd* owner);
    virtual void OnOK();
    virtual void OnCancel();
    // The dialog manager's own translation of keys for this dialog: Esc gives OnCancel, Enter
    // OnOK, Tab the next control with WS_TABSTOP. TRUE when the message was a key it took.
    BOOL IsDialogMessage(MSG* msg);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CButton : public CWnd {
public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CEdit : public CWnd {
public:
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int* start, int* end) const;
};

class CComboBox : public CWnd {
public:
    int AddString(const char* text);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // CB_ERR (and no selection) for an index out of range
    int GetLBText(int index, std::string* out) const;  // CB_ERR for an index out of range
};

class CListBox : public CWnd {
public:
    int AddString(const char* text);  // sorted place with LBS_SORT
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;            // LB_ERR for a multiple-selection box or none selected
    int SetCurSel(int index);         // LB_ERR for a multiple-selection box or out of range
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);  // index -1 = all; LB_ERR for a single-selection box
    int GetSelCount() const;          // LB_ERR for a single-selection box
    int GetSelItems(int max, int* out) const;
    int GetText(int index, std::string* out) const;  // LB_ERR out of range
};

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const char* heading, int format = 0, int width = -1);
    int InsertItem(int item, const char* text);  // notifies LVN_INSERTITEM
    BOOL SetItemText(int item, int subItem, const char* text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, LPARAM data);
    LPARAM GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);  // notifies LVN_ITEMCHANGED on a change
    UINT GetItemState(int item, UINT mask) const;
    int GetItemCount() const;
    int GetColumnCount() const;
    BOOL DeleteAllItems();
    BOOL EnsureVisible(int item, BOOL partialOk);
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    int GetNextItem(int start, UINT flags) const;  // LVNI_SELECTED after start; -1 when none
    using Compare = int (*)(LPARAM, LPARAM, LPARAM);
    BOOL SortItems(Compare compare, LPARAM data);  // stable, by item data
};
enum : UINT { LVNI_ALL = 0, LVNI_SELECTED = 2 };

class CGdiObject {
public:
    virtual ~CGdiObject();
    BOOL DeleteObject();
    HGDIOBJ m_hObject = nullptr;
};
class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour);
    BOOL CreateSolidBrush(COLORREF colour);
};
class CPen : public CGdiObject {
public:
    BOOL CreatePen(int style, int width, COLORREF colour);
};
class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
};
class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* face);
};

class CDC {
public:
    CDC() = default;
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    CGdiObject* SelectObject(CGdiObject* object);  // the object selected before, or null
    CFont* SelectObject(CFont* font);
    HGDIOBJ SelectObject(HGDIOBJ object);
    BOOL Rectangle(int left, int top, int right, int bottom);
    void FillRect(const RECT* rect, CBrush* brush);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
    SIZE GetTextExtent(const char* text, int length) const;
    BOOL GetTextMetrics(TEXTMETRIC* metric) const;
    HDC m_hDC = nullptr;
    bool m_owned = false;   // made by CreateCompatibleDC (deleted with the object)
    HWND m_window = nullptr;  // a window's context (released by CWnd::ReleaseDC)
};

// Control bars docked along the main frame's edges.
enum : UINT {
    AFX_IDW_CONTROLBAR_FIRST = 0xE800, AFX_IDW_CONTROLBAR_LAST = 0xE8FF, AFX_IDW_DOCKBAR_TOP = 0xE81B,
    AFX_IDW_DOCKBAR_LEFT = 0xE81C, AFX_IDW_DOCKBAR_RIGHT = 0xE81D, AFX_IDW_DOCKBAR_BOTTOM = 0xE81E
};
enum : DWORD {
    CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000, CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000, CBRS_SIZE_DYNAMIC = 0x0400
};

class CControlBar : public CWnd {
public:
    void EnableDocking(DWORD style) { m_dockStyle = style & CBRS_ALIGN_ANY; }
    SIZE m_sizeDefault{0, 0};  // its size when docked (height along a horizontal edge)
    DWORD m_dockStyle = 0;     // the edges it may dock at
    UINT m_dockBarId = 0;      // the dock bar it lies in; 0 when not docked
};

class CDialogBar : public CControlBar {
public:
    // A bar from the dialog template of MFC's current resource module ("dialog ID" of a host
    // resource library), in the frame parent. FALSE when the module holds no such template.
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
};

// The host's main frame: the MDI client (the drawing area), the docked command line and four
// dock bars. Docked bars take their default size from the frame's client area, the MDI client
// gets the rest (RecalcLayout).
class CMDIFrameWnd : public CWnd {
public:
    void EnableDocking(DWORD style);
    void DockControlBar(CControlBar* bar, UINT dockBarId);
    void RecalcLayout();
    CWnd* CommandLine() const { return m_commandLine; }
    HWND m_hWndMDIClient = nullptr;

private:
    friend CMDIFrameWnd* acedGetAcadFrame();
    void MakeChildren();
    CWnd* m_mdiClient = nullptr;
    CControlBar* m_commandLine = nullptr;
    CWnd* m_dockBars[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The host's main frame (the owner of every dialog) and its first visible pop-up.
CMDIFrameWnd* acedGetAcadFrame();
HWND adsw_acadMainWnd();

// MFC's current resource module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The host's own resource instance (holds nothing the module asks for).
HINSTANCE acedGetAcadResourceInstance();

namespace cadhost {
// Makes the next window creations fail (tests of failure messages); 0 restores.
void fail_window_creation(int count);
// Number of live windows (tests).
int live_windows();
// Sizes the main frame so that its MDI client is width x height pixels with nothing docked but
// the command line (tests).
void set_mdi_client_size(int width, int height);
// Whether a resource module holds a dialog template of that id.
bool holds_dialog_template(HINSTANCE module, int id);
// Bytes of the paint buffers that live windows hold (tests).
size_t window_buffer_bytes();
// Queues a gesture's message for the window: dispatched by the next pumping pass.
void post_input(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const std::string& text = {},
                bool shift = false);
}  // namespace cadhost
