// The part of Win32 that the module's dialogs use, on a headless window model.
//
// Windows are objects of the host (see cadhost/mfc_dialogs.h for the class side); nothing is shown.
// Every window has an id, a class, a text, styles, an enabled and a visible state, a rectangle in
// its parent's client coordinates and, for the controls, the state of its kind (check state,
// list lines and selection, list-control rows). Controls notify their parent the Win32 way
// (WM_COMMAND with a notification code, WM_NOTIFY with an NMHDR). Input arrives as queued
// messages (keys, clicks, text) that a modal loop fetches with PeekMessage and dispatches.
//
// Screen metrics are fixed so layouts are reproducible: the screen is 1280 x 1024 pixels, a
// caption 19 pixels high is the only non-client area of a pop-up window, and the dialog font
// (height 13) has characters 7 (upper case) or 5 (everything else) pixels wide; a font of height
// h scales those widths by h / 13 (at least 1 pixel).
//
// Device contexts draw into pixel buffers of COLORREF (0x00BBGGRR); a memory context draws into
// the bitmap selected into it. Rectangles follow Win32: (l, t, r, b) covers l..r-1 and t..b-1.
#pragma once
#include <string>
#include <vector>
#include "cadhost/win32types.h"

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint32_t COLORREF;
typedef uintptr_t UINT_PTR;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef struct HBITMAP__* HBITMAP;
typedef struct HBRUSH__* HBRUSH;
typedef struct HPEN__* HPEN;
typedef struct HFONT__* HFONT;
typedef struct HICON__* HICON;

#define RGB(r, g, b) ((COLORREF)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define GetRValue(c) ((uint8_t)((c) & 0xFF))
#define GetGValue(c) ((uint8_t)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((uint8_t)(((c) >> 16) & 0xFF))
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xFFFF))
#define MAKEWPARAM(l, h) ((WPARAM)(uint32_t)(((uint32_t)(WORD)(l)) | ((uint32_t)(WORD)(h) << 16)))

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAveCharWidth;
};

// Messages.
enum : UINT {
    WM_NULL = 0x0000, WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
    WM_SHOWWINDOW = 0x0018, WM_NOTIFY = 0x004E, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_COMMAND = 0x0111, WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_USER = 0x0400,
    BM_SETSTATE = 0x00F3,  // a button's pushed state: wParam TRUE pushed, FALSE released
    // Input of the host's queue (a person's gestures), wParam = item index where one is named:
    WM_HOST_FOCUS = 0x7F01,   // the window takes the focus (SetFocus)
    WM_HOST_CHOOSE = 0x7F02,  // a drop-down list, list box or list control selects line wParam alone
    WM_HOST_SELECT = 0x7F03   // a list box or list control selects the lines listed in the text
};
// WM_LBUTTONUP is a click (buttons, notifying statics; list lines: wParam the line), and
// WM_LBUTTONDBLCLK a double click on line wParam; WM_SETTEXT from the queue is typed text.

// Virtual keys.
enum : WORD {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_ESCAPE = 0x1B, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
    VK_DOWN = 0x28
};

// Window styles.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPCHILDREN = 0x02000000,
    WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
    DS_MODALFRAME = 0x80, DS_3DLOOK = 0x4, WS_EX_CLIENTEDGE = 0x200,
    // buttons
    BS_PUSHBUTTON = 0x0, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9,
    BS_TYPEMASK = 0xF, BS_BITMAP = 0x80,
    // statics
    SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_BITMAP = 0xE, SS_TYPEMASK = 0x1F,
    SS_NOTIFY = 0x100, SS_REALSIZEIMAGE = 0x800,
    // edits, combo boxes, list boxes, list controls
    ES_AUTOHSCROLL = 0x80, CBS_DROPDOWNLIST = 0x3, LBS_NOTIFY = 0x1, LBS_SORT = 0x2,
    LBS_NOINTEGRALHEIGHT = 0x100, LBS_EXTENDEDSEL = 0x800, LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4,
    LVS_SHOWSELALWAYS = 0x8, LVS_NOSORTHEADER = 0x8000, LVS_EX_FULLROWSELECT = 0x20
};

// Notification codes (WM_COMMAND high word, NMHDR code).
enum : int {
    BN_CLICKED = 0, STN_CLICKED = 0, CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5, CBN_SELENDOK = 9, LBN_SELCHANGE = 1, LBN_DBLCLK = 2, EN_KILLFOCUS = 0x200,
    EN_CHANGE = 0x300, NM_CLICK = -2, NM_DBLCLK = -3, NM_RCLICK = -5, LVN_ITEMCHANGED = -101,
    LVN_INSERTITEM = -102, LVN_COLUMNCLICK = -108
};

// List-control item states.
enum : UINT { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_CUT = 0x4, LVIS_DROPHILITED = 0x8, LVIF_STATE = 0x8 };

// Check states, ShowWindow commands, list results.
enum { BST_UNCHECKED = 0, BST_CHECKED = 1, SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6,
       SW_RESTORE = 9, LB_ERR = -1, CB_ERR = -1 };

// System metrics.
enum { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4 };
int GetSystemMetrics(int index);

// Windows by handle.
BOOL IsWindow(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetActiveWindow();
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(window, message, wParam, lParam);
}
// WM_COPYDATA to the CAD program's main window with dwData 1 hands it a command line (lpData, a
// text of cbData bytes with its terminating zero): it is queued and printed on the command line.
enum : UINT { WM_COPYDATA = 0x004A };
struct COPYDATASTRUCT {
    uintptr_t dwData;
    DWORD cbData;
    void* lpData;
};
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetKeyState(int virtualKey);  // non-zero while the key is held (Shift in queued Tab presses)
void Sleep(DWORD milliseconds);
void OutputDebugStringA(const char* text);

// Message queue of the (only) thread.
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
LRESULT DispatchMessage(const MSG* msg);

// GDI.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window);  // draws into the window's own pixels (its client size)
int ReleaseDC(HWND window, HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // the object of that kind selected before
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
enum { WHITE_BRUSH = 0, BLACK_PEN = 7, DEFAULT_GUI_FONT = 17, PS_SOLID = 0 };
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);  // outline with the pen, inside with the brush
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the buffer
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);  // the end point is not drawn
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metric);
SIZE bitmap_size(HBITMAP bitmap);  // 0 x 0 for null

// Libraries and resources. A resource library of the host is a text file of lines
// "bitmap ID WIDTH HEIGHT" or "icon ID"; LoadLibraryA accepts any existing file. A shared object is
// a code library whose exports GetProcAddress finds (null for a resource library or a missing name).
typedef void (*FARPROC)();
HMODULE LoadLibraryA(const char* path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
HBITMAP LoadBitmapA(HINSTANCE module, int id);  // null when the module does not hold it
HICON LoadIconA(HINSTANCE module, int id);
HBITMAP load_bitmap_file(const char* path);  // a BMP file of 24 or 32 bits per pixel; null on failure

namespace cadhost {
// Command lines handed to the main window (WM_COPYDATA), oldest first; taken by the caller (tests).
std::vector<std::string>& queued_commands();
// Pixel of a window as last painted (the client area's own pixels), CLR_INVALID outside.
COLORREF window_pixel(HWND window, int x, int y);
// Forgets queued messages (tests).
void clear_message_queue();
// Live libraries loaded with LoadLibraryA (tests).
int loaded_libraries();
}  // namespace cadhost
