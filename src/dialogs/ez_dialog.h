// EZDialog: the tile builder every dialog is made with.
//
// A dialog is an ordered list of tiles, each a keyed control or a layout marker; the order of
// adding is the reading order and the layout. Callers address tiles by key (compared exactly;
// the first tile with a key wins), set and read values as text, enable, focus, fill lists and
// attach actions. Control notifications record one pending action (tile, reason) that the
// modal loop runs (PopDialog).
//
// Units: L = the dialog font's text height, C = (extent of "A..Za..z" / 26 + 1) / 2 and
// M = L / 3, in pixels. Widths are characters (pixels for images and caller windows); 0 means
// stretched by the layout.
//
// Limits: kMaxTiles tiles and kMaxKeys key-table entries (Alt mnemonics and accelerators). An add
// operation beyond kMaxTiles prints "Too many tiles (300) for tile %s" on the command line and
// adds nothing (result 0); a mnemonic or accelerator beyond kMaxKeys is not registered and prints
// "Too many keys (300) for tile %s".
#pragma once
#include "cadhost/mfc_dialogs.h"
#include "util/qlstring.h"

#include <cstdint>
#include <map>

class MtUniRecord;
class CDraw;

enum TileType : int {
    TILE_TEXT = 1,
    TILE_BUTTON = 2,
    TILE_EDIT = 4,
    TILE_COMBO = 8,
    TILE_TOGGLE = 13,
    TILE_RADIO = 14,
    TILE_RADIO_CLUSTER = 15,
    TILE_IMAGE = 16,
    TILE_GLVIEW = 17,  // an OpenGL view window (the dialogs create none)
    TILE_COLUMN_BEGIN = 18,
    TILE_COLUMN_END = 19,
    TILE_LIST_BOX = 20,
    TILE_LIST_CTRL = 21,
    TILE_WINDOW = 29,
    TILE_ROW_END = 256
};

// Reason bits of an action.
enum ActionReason : int {
    REASON_CHANGED = 1,
    REASON_CLICKED = 2,
    REASON_ENTER = 4,
    REASON_DOUBLE_CLICK = 16,
    REASON_SELECTION = 32,
    REASON_FOCUS_LOST = 64,
    REASON_MOUSE_UP = 128,
    REASON_RIGHT_CLICK = 2048
};
constexpr int kDefaultReasonMask = 183;  // 1 | 2 | 4 | 16 | 32 | 128

// An action: (dialog window, a copy of the tile's key freed after the call, one reason bit).
typedef int (*TileAction)(CWnd* dialog, char* key, int reason);

// Redraws the window of a visible view tile when a dialog paints its background; the view library
// installs it (null: nothing to redraw).
typedef void (*ViewTileRedraw)(CWnd* window);
void SetViewTileRedraw(ViewTileRedraw redraw);
ViewTileRedraw GetViewTileRedraw();

constexpr int kMaxTiles = 300;
constexpr int kMaxKeys = 300;
constexpr int kFirstControlId = 2022;
constexpr int kTooltipTextSize = 260;

struct TileRecord {
    qlString label;            // caption of toggles and radios
    char* tooltip = nullptr;   // owned; nothing sets it
    qlString value;
    qlString key;
    double resizeLeft = 0, resizeTop = 0, resizeWidth = 0, resizeHeight = 0;
    int16_t focusable = 1;
    int type = 0;              // TileType
    int controlId = 0;
    int page = -1;
    int width = 0;
    int stretch = 0;
    TileAction action = nullptr;
    int reasonMask = kDefaultReasonMask;
    CFont* font = nullptr;       // owned; null = the dialog font
    COLORREF* textColour = nullptr;  // owned; nothing sets it
    CBrush* background = nullptr;    // owned; nothing sets it
    CWnd* control = nullptr;     // owned except for TILE_WINDOW
    HBITMAP bitmap = nullptr;    // owned
    double widthFactor = 1.0;

    void Reset();  // frees what it owns, restores the defaults
};

struct KeyEntry {
    uint8_t kind;       // 1 accelerator, 16 Alt mnemonic
    uint16_t keyCode;
    uint16_t controlId;
};
enum : uint8_t { KEY_ACCELERATOR = 1, KEY_MNEMONIC = 16 };

class EZDialog {
public:
    EZDialog();
    virtual ~EZDialog();
    EZDialog(const EZDialog&) = delete;
    EZDialog& operator=(const EZDialog&) = delete;

    // Virtual slots.
    virtual void SetSize(int width, int height);  // characters, lines (0, 0 = size to the tiles)
    virtual void RunModalLoop();                  // one pumping pass (PopDialog supplies it)
    virtual void Hide();
    virtual void Show(int showCommand, int centre);
    virtual void StopModal();
    virtual void RunPendingAction();
    virtual bool OnTileAction(const qlString* key, int reason);

    // Add operations: 1, or 0 when the dialog already holds kMaxTiles tiles.
    int AddText(const char* key, int width, int align, const char* text);
    int AddButton(const char* key, int width, const char* label, TileAction action);
    int AddEdit(const char* key, int width, const char* text);
    int AddCombo(const char* key, int width);
    int AddToggle(const char* key, int width, const char* label, int checked);
    int AddRadioGroup(const char* key, const char* label);
    int AddRadio(const char* key, int width, const char* label);
    int AddListBox(const char* key, int width, int rows, int multiple, int sorted);
    int AddListCtrl(const char* key, int width, int height, DWORD extraStyle);
    int AddImage(const char* key, int width, int height, int border);
    int AddWindow(const char* key, int width, int height, CWnd* window);
    int BeginColumn(const char* key, const char* label);
    int EndColumn();
    int EndRow();
    void AddAccelerator(const char* key, WORD virtualKey);

    // Lookup.
    int FindTile(const char* key, int quiet);
    CWnd* GetTileWindow(const char* key);
    CEdit* GetEditCtrl(const char* key);
    CListCtrl* GetListCtrl(const char* key);

    // Values.
    void SetTile(const char* key, const char* value);
    void SetTileInt(const char* key, int value);
    int GetTile(const char* key, char* buffer, int size);
    int GetTileString(const char* key, qlString* out);
    int GetTileInt(const char* key, int* out);

    // Lists.
    void ClearList(const char* key);
    void AddListItem(const char* key, const char* text);
    int GetListItem(const char* key, int index, qlString* out);
    int GetListSelection(const char* key, int* out, int max);

    // Bitmaps and images.
    void SetTileBitmap(const char* key, int resourceId, int height, const char* file);
    void FillImageRect(const char* key, int left, int top, int right, int bottom);
    void SetImageBrush(const char* key, CBrush* brush);

    // Enabling, focus, actions, client data.
    void EnableTile(const char* key, int enable);
    void FocusTile(const char* key);
    void ActionTile(const char* key, TileAction action, int reasonMask);
    int DoneDialog(int code);
    void SetTileData(const char* name, unsigned value);
    unsigned GetTileData(const char* name);
    void RemoveAllTiles();

    // Layout (ez_layout.cpp).
    void LayoutTiles();
    int PlaceTiles(int first, RECT& area, int page, MtUniRecord* parent);
    void StretchTiles();
    void ShiftNode(int dx, const char* name);
    MtUniRecord* NewColumnNode(MtUniRecord* parent);
    MtUniRecord* NewRowNode(MtUniRecord* parent);
    MtUniRecord* NewTileNode(MtUniRecord* parent);

    // The modal loop and keys (pop_dialog.cpp).
    int DoModalLoop();
    void PumpMessages();
    bool TranslateKey(HWND target, UINT message, WPARAM key);

    // Notifications of the dialog window's controls.
    bool HandleCommand(WPARAM wParam, LPARAM lParam);
    bool HandleNotify(NMHDR* header);

    // Accessors for owners and tests.
    int TileCount() const { return m_tileCount; }
    int KeyCount() const { return m_keyCount; }
    const TileRecord& Tile(int index) const { return m_tiles[index]; }
    int LineHeight() const { return m_L; }
    int CharWidth() const { return m_C; }
    int Margin() const { return m_M; }
    bool Running() const { return m_running; }
    int DoneCode() const { return m_done; }
    int PendingTile() const { return m_pendingTile; }
    int PendingReason() const { return m_pendingReason; }
    CWnd* DialogWindow() const { return m_window; }
    POINT LayoutExtent() const { return m_extent; }

    bool Pumping() const { return m_pumping; }
    HWND RememberedFocus() const { return m_focusBack; }  // the control the focus goes back to
    void RememberFocus(HWND control) { m_focusBack = control; }
    HWND LastFocus() const { return m_lastFocus; }
    static EZDialog* Active();  // the dialog that last laid out or pumped
    void MakeActive();

protected:
    int AppendTile(const char* key, int type, int width);  // index, or -1 beyond the limit
    CWnd* MakeControl(int index, CWnd* control, const char* cls, const char* text, DWORD style,
                      DWORD exStyle, int height, const char* failure);
    void RegisterMnemonic(int index, const char* caption);
    void ShowValue(int index);
    void RefreshValue(int index);
    void UpdateRadioGroup(int index, bool checked);
    void RecordAction(int index, int reason, bool waits);
    int TileOfControl(int controlId);
    bool IsFocusable(int index) const;
    void ApplyFont(int index);
    void SortListCtrl(int index, int column);

    friend class PopDialog;
    int m_layoutMode = 2;     // 2 pop-up sized to its tiles, 1 docked
    int m_page = -1;
    int m_tabTile = -1;
    bool m_running = false;
    int m_done = 0;
    int m_pendingTile = -1;
    int m_pendingReason = 0;
    bool m_pumping = false;
    SIZE m_explicitSize{0, 0};
    SIZE m_minSize{0, 0};
    SIZE m_prevSize{0, 0};
    POINT m_extent{0, 0};
    CWnd* m_window = nullptr;
    HWND m_focusBack = nullptr;
    HWND m_lastFocus = nullptr;
    HWND m_drawingWindow = nullptr;
    CWnd* m_owner = nullptr;
    KeyEntry m_keys[kMaxKeys]{};
    int m_keyCount = 0;
    int m_L = 13, m_C = 6, m_M = 4;
    TileRecord m_tiles[kMaxTiles];
    int m_tileCount = 0;
    MtUniRecord* m_layoutRoot = nullptr;
    int m_nodeCounter = 0;
    MtUniRecord* m_clientData = nullptr;
    HINSTANCE m_resourceModule = nullptr;
    CFont* m_font = nullptr;  // owned
    bool m_useFont = false;
    int m_nextId = 0;
    POINT m_position{0, 0};
    int m_quiet = 0;
    std::map<int, std::pair<int, int>> m_sortState;  // tile -> (last column, ascending)
    int m_fontFace = 0;
};

// The insertion mark of list controls: set by an item insertion, cleared by any other
// list-control notification; one for the program.
extern bool gListInsertMark;
