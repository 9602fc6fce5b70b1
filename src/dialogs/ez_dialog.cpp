// EZDialog: tiles, keys, values, lists, enabling, focus, client data and the recording of
// pending actions from control notifications.
//
// State:
//   gListInsertMark  set by a list-control item insertion, cleared by any other list-control
//                    notification (program-wide; read when an item change follows an insertion)
//   activeDialog     (pop_dialog.cpp) the dialog that last laid out its tiles or pumped messages
#include "dialogs/ez_dialog.h"

#include "cadhost/console.h"
#include "dialogs/cdraw.h"
#include "util/cstring_helpers.h"
#include "util/message_box.h"
#include "util/mt_uni_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool gListInsertMark = false;

namespace {

EZDialog* activeDialog = nullptr;

bool is_one_of(int type, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (type == k) return true;
    return false;
}

// Returns a malloc copy that the caller must free; a null text gives an empty string, and failed
// memory gives null.
char* copy_text(const char* text)
{
    size_t n = std::strlen(text ? text : "") + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) bounded_copy(c, n, text);
    return c;
}

}  // namespace

// Frees what the record owns and restores the defaults, so the slot can be used again. Each freed
// pointer is set to null, which makes a second Reset harmless, as when the destructor follows
// RemoveAllTiles. The control goes before the bitmap and font it may be showing.
void TileRecord::Reset()
{
    // The window of a TILE_WINDOW tile was made by the caller of AddWindow, so its object is not
    // deleted here.
    if (control && type != TILE_WINDOW) delete control;
    control = nullptr;
    if (bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
    bitmap = nullptr;
    delete font;
    font = nullptr;
    delete textColour;
    textColour = nullptr;
    delete background;
    background = nullptr;
    std::free(tooltip);
    tooltip = nullptr;
    label = "";
    value = "";
    key = "";
    resizeLeft = resizeTop = resizeWidth = resizeHeight = 0;
    focusable = 1;
    type = 0;
    controlId = 0;
    page = -1;
    width = 0;
    stretch = 0;
    action = nullptr;
    reasonMask = kDefaultReasonMask;
    widthFactor = 1.0;
}

EZDialog::EZDialog() : m_clientData(new MtUniRecord) {}

EZDialog::~EZDialog()
{
    MtUniRecord::DeleteChain(&m_layoutRoot);
    delete m_clientData;
    // The tiles lose their controls before the shared font is deleted.
    for (TileRecord& t : m_tiles) t.Reset();
    delete m_font;
    // Cleared only when it points here, so Active() does not return a destroyed dialog and another
    // active dialog keeps its place.
    if (activeDialog == this) activeDialog = nullptr;
}

EZDialog* EZDialog::Active() { return activeDialog; }
void EZDialog::MakeActive() { activeDialog = this; }

// --- virtual slots --------------------------------------------------------------------------

void EZDialog::SetSize(int width, int height)
{
    m_explicitSize = {width, height};
    // SetTileBitmap loads numbered bitmaps from this module, so the right one must be current when
    // SetSize is called.
    m_resourceModule = AfxGetResourceHandle();
}

void EZDialog::RunModalLoop() {}

void EZDialog::Hide()
{
    if (m_window) m_window->ShowWindow(SW_HIDE);
}

void EZDialog::StopModal() { m_running = false; }

bool EZDialog::OnTileAction(const qlString*, int) { return false; }

// Runs the one action that RecordAction left, either the tile's own callback or, without one, the
// OnTileAction override. An exception is reported on the command line and goes no further, so a
// failing action does not unwind the caller.
void EZDialog::RunPendingAction()
{
    int index = m_pendingTile;
    int reason = m_pendingReason;
    // The slot is emptied before the action runs, so that an action recorded meanwhile is kept for
    // the next call.
    m_pendingTile = -1;
    if (index >= 0 && index < kMaxTiles) {
        TileRecord& t = m_tiles[index];
        try {
            if (t.action) {
                // The callback gets its own copy of the key, because it may call RemoveAllTiles,
                // which empties the key in the record.
                char* key = copy_text(t.key.buffer);
                if (key) t.action(m_window, key, reason);
                std::free(key);
            } else {
                qlString key(t.key);
                OnTileAction(&key, reason);
            }
        } catch (...) {
            acutPrintf("\nThe action of tile %s failed.\n", t.key.buffer);
        }
    }
    // The action may have closed the window or destroyed the control that had the focus, so both
    // handles are tested before use.
    if (m_window && m_window->GetSafeHwnd() && !m_window->IsWindowEnabled()) m_window->EnableWindow(TRUE);
    if (m_focusBack && IsWindow(m_focusBack)) ::SetFocus(m_focusBack);
}

// --- adding tiles ---------------------------------------------------------------------------

int EZDialog::AppendTile(const char* key, int type, int width)
{
    // Prepares the slot at m_tileCount without counting it. The adding method raises m_tileCount
    // once the control is made, and only then can FindTile see the tile. Returns -1 when the table
    // is full.
    if (m_tileCount >= kMaxTiles) {
        acutPrintf("\nToo many tiles (%d) for tile %s\n", kMaxTiles, key ? key : "");
        return -1;
    }
    TileRecord& t = m_tiles[m_tileCount];
    t.Reset();
    t.key = key ? key : "";
    t.type = type;
    t.width = width;
    t.page = m_page;
    return m_tileCount;
}

// Creates the control of tile index as a visible child at (0, 0, 100, height); on failure shows
// the message and leaves the tile without a control. Takes the next control id either way.
CWnd* EZDialog::MakeControl(int index, CWnd* control, const char* cls, const char* text, DWORD style,
                            DWORD exStyle, int height, const char* failure)
{
    TileRecord& t = m_tiles[index];
    t.controlId = kFirstControlId + m_nextId;
    RECT r{0, 0, 100, height};
    if (!m_window || !control->CreateEx(exStyle, cls, text, style | WS_CHILD | WS_VISIBLE, r, m_window,
                                        static_cast<UINT>(t.controlId))) {
        // The control object was handed over by the caller, so it is deleted here when no window
        // could be made for it.
        delete control;
        control = nullptr;
        if (failure) message_box(failure);
    }
    t.control = control;
    return control;
}

// Takes the character after the first '&' as the tile's key: "&Open" registers 'O' for the tile's
// control id. A caption without '&', or ending in it, registers nothing. The letter is stored in
// upper case, so "&open" gives the same entry.
void EZDialog::RegisterMnemonic(int index, const char* caption)
{
    const char* amp = caption ? std::strchr(caption, '&') : nullptr;
    if (!amp || !amp[1]) return;
    if (m_keyCount >= kMaxKeys) {
        acutPrintf("\nToo many keys (%d) for tile %s\n", kMaxKeys, m_tiles[index].key.buffer);
        return;
    }
    // Where several tiles share a key, the mnemonic goes to the first of them, the same tile that
    // the other lookups by key find.
    int first = FindTile(m_tiles[index].key.buffer, 1);
    if (first < 0) first = index;
    unsigned char c = static_cast<unsigned char>(amp[1]);
    m_keys[m_keyCount++] = {KEY_MNEMONIC, static_cast<uint16_t>(std::toupper(c)),
                            static_cast<uint16_t>(m_tiles[first].controlId)};
}

// Like the other adding methods, returns 0 only when the tile table is full. If the control could
// not be made the result is still 1 and the tile stays in the table without a control. SS_NOTIFY
// lets the text report clicks.
int EZDialog::AddText(const char* key, int width, int align, const char* text)
{
    int i = AppendTile(key, TILE_TEXT, width);
    if (i < 0) return 0;
    DWORD alignStyle = align == 1 ? DWORD(SS_CENTER) : (align == 2 ? DWORD(SS_RIGHT) : DWORD(SS_LEFT));
    MakeControl(i, new CStatic, "STATIC", "", alignStyle | SS_NOTIFY, 0, m_L, "Bad text");
    ++m_tileCount;
    RegisterMnemonic(i, text);
    ++m_nextId;
    // SetTile looks the tile up by key, so it has to come after m_tileCount was raised.
    if (text) SetTile(key, text);
    return 1;
}

int EZDialog::AddButton(const char* key, int width, const char* label, TileAction action)
{
    int i = AppendTile(key, TILE_BUTTON, width);
    if (i < 0) return 0;
    // A button's caption is kept in value because ShowValue writes value as the window text.
    // Toggles and radios need value for "0" or "1", so their caption goes into label.
    m_tiles[i].value = label ? label : "";
    MakeControl(i, new CButton, "BUTTON", label, BS_PUSHBUTTON | WS_TABSTOP, 0, m_L * 3 / 2, "Bad button");
    ++m_tileCount;
    RegisterMnemonic(i, label);
    ++m_nextId;
    if (action) ActionTile(key, action, kDefaultReasonMask);
    return 1;
}

int EZDialog::AddEdit(const char* key, int width, const char* text)
{
    // The host reports no pen extensions, so no pen keyboard button precedes the edit.
    int i = AppendTile(key, TILE_EDIT, width);
    if (i < 0) return 0;
    MakeControl(i, new CEdit, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, m_L + 4, "Bad edit");
    ++m_tileCount;
    ++m_nextId;
    if (text) SetTile(key, text);
    return 1;
}

int EZDialog::AddCombo(const char* key, int width)
{
    int i = AppendTile(key, TILE_COMBO, width);
    if (i < 0) return 0;
    CWnd* c = MakeControl(i, new CComboBox, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
                          5 * m_L, "Bad combo");
    if (c) c->MoveWindow(0, 0, 100, m_L, FALSE);
    ++m_tileCount;
    ++m_nextId;
    return 1;
}

int EZDialog::AddToggle(const char* key, int width, const char* label, int checked)
{
    int i = AppendTile(key, TILE_TOGGLE, width);
    if (i < 0) return 0;
    m_tiles[i].label = label ? label : "";
    MakeControl(i, new CButton, "BUTTON", label, BS_AUTOCHECKBOX | WS_TABSTOP, 0, m_L, "Bad button");
    ++m_tileCount;
    RegisterMnemonic(i, label);
    ++m_nextId;
    SetTile(key, checked ? "1" : "0");
    return 1;
}

int EZDialog::AddRadioGroup(const char* key, const char* label)
{
    int i = AppendTile(key, TILE_RADIO_CLUSTER, 1);
    if (i < 0) return 0;
    m_tiles[i].value = label ? label : "";
    // Without a label the cluster is a mere marker: it has no control, keeps control id 0 and uses
    // up no id.
    bool framed = label && *label;
    if (framed) MakeControl(i, new CButton, "BUTTON", label, BS_GROUPBOX | WS_GROUP, 0, m_L, nullptr);
    ++m_tileCount;
    if (framed) {
        RegisterMnemonic(i, label);
        ++m_nextId;
    }
    return 1;
}

int EZDialog::AddRadio(const char* key, int width, const char* label)
{
    int i = AppendTile(key, TILE_RADIO, width);
    if (i < 0) return 0;
    // Decides whether this radio opens a new Windows group, inside which checking one button
    // clears the others. The search goes back to the nearest focusable tile, passing over texts
    // and row ends, and joins its group only if that is a radio. In cluster, A, row end, B, radio
    // A opens the group and B joins it.
    bool newGroup = true;
    for (int j = i - 1; j >= 0; --j) {
        if (m_tiles[j].type == TILE_RADIO_CLUSTER) break;
        if (IsFocusable(j)) {
            newGroup = m_tiles[j].type != TILE_RADIO;
            break;
        }
    }
    m_tiles[i].label = label ? label : "";
    m_tiles[i].value = "0";
    MakeControl(i, new CButton, "BUTTON", label, BS_AUTORADIOBUTTON | WS_TABSTOP | (newGroup ? DWORD(WS_GROUP) : DWORD(0)), 0,
                m_L, "Bad button");
    ++m_tileCount;
    RegisterMnemonic(i, label);
    ++m_nextId;
    return 1;
}

int EZDialog::AddListBox(const char* key, int width, int rows, int multiple, int sorted)
{
    int i = AppendTile(key, TILE_LIST_BOX, width);
    if (i < 0) return 0;
    DWORD style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | (multiple ? DWORD(LBS_EXTENDEDSEL) : DWORD(0)) |
                  (sorted ? DWORD(LBS_SORT) : DWORD(0));
    MakeControl(i, new CListBox, "LISTBOX", "", style, WS_EX_CLIENTEDGE, m_L * rows, "Bad list");
    ++m_tileCount;
    ++m_nextId;
    return 1;
}

int EZDialog::AddListCtrl(const char* key, int width, int height, DWORD extraStyle)
{
    int i = AppendTile(key, TILE_LIST_CTRL, width);
    if (i < 0) return 0;
    CWnd* c = MakeControl(i, new CListCtrl, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | extraStyle,
                          0, m_L * height, "Failed 1f");
    if (c) static_cast<CListCtrl*>(c)->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // No column is sorted yet, so the first click on any column sorts in ascending order.
    m_sortState[i] = {-1, 1};
    ++m_tileCount;
    ++m_nextId;
    return 1;
}

int EZDialog::AddImage(const char* key, int width, int height, int border)
{
    int i = AppendTile(key, TILE_IMAGE, width);
    if (i < 0) return 0;
    // Height -1 asks for a square: width 40 gives a 40 by 40 image.
    if (height == -1) height = width;
    TileRecord& t = m_tiles[i];
    t.controlId = kFirstControlId + m_nextId;
    CDraw* draw = new CDraw;
    RECT r{0, 0, width, height};
    if (!m_window || !draw->Create(r, static_cast<UINT>(t.controlId), m_window, border)) {
        delete draw;
        draw = nullptr;
        message_box("Failed 1a");
    }
    t.control = draw;
    ++m_tileCount;
    ++m_nextId;
    return 1;
}

int EZDialog::AddWindow(const char* key, int width, int, CWnd* window)
{
    int i = AppendTile(key, TILE_WINDOW, width);
    if (i < 0) return 0;
    m_tiles[i].control = window;
    // The id is noted only in the record; the window itself keeps its own. Its notifications may
    // therefore carry an unknown id, which TileOfControl then settles by the focus.
    m_tiles[i].controlId = kFirstControlId + m_nextId;
    ++m_tileCount;
    ++m_nextId;
    return 1;
}

int EZDialog::BeginColumn(const char* key, const char* label)
{
    int i = AppendTile(key, TILE_COLUMN_BEGIN, 0);
    if (i < 0) return 0;
    // A frame needs both key and label. Otherwise the tile only marks where a column starts and
    // takes no control id.
    bool framed = key && label;
    if (framed) {
        m_tiles[i].value = label;
        MakeControl(i, new CButton, "BUTTON", label, BS_GROUPBOX, 0, m_L, "Bad button");
    }
    ++m_tileCount;
    if (framed) ++m_nextId;
    return 1;
}

int EZDialog::EndColumn() { return AppendTile(nullptr, TILE_COLUMN_END, 0) < 0 ? 0 : (++m_tileCount, 1); }
int EZDialog::EndRow() { return AppendTile(nullptr, TILE_ROW_END, 0) < 0 ? 0 : (++m_tileCount, 1); }

// The tile must already exist, since its control id is copied into the entry. Accelerators share
// the table and the limit kMaxKeys with the mnemonics.
void EZDialog::AddAccelerator(const char* key, WORD virtualKey)
{
    int i = FindTile(key, 0);
    if (i < 0) return;
    if (m_keyCount >= kMaxKeys) {
        acutPrintf("\nToo many keys (%d) for tile %s\n", kMaxKeys, key);
        return;
    }
    m_keys[m_keyCount++] = {KEY_ACCELERATOR, virtualKey, static_cast<uint16_t>(m_tiles[i].controlId)};
}

// --- lookup ---------------------------------------------------------------------------------

int EZDialog::FindTile(const char* key, int quiet)
{
    // Keys are compared exactly, letter case included, and the first match wins. A miss is
    // reported unless the caller asks for quiet or the whole dialog is quiet; a null key is a
    // miss.
    if (key) {
        for (int i = 0; i < m_tileCount; ++i)
            if (std::strcmp(m_tiles[i].key.buffer, key) == 0) return i;
    }
    if (!quiet && !m_quiet) acutPrintf("Tile %s is not found", key ? key : "(null)");
    return -1;
}

CWnd* EZDialog::GetTileWindow(const char* key)
{
    int i = FindTile(key, 0);
    return i < 0 ? nullptr : m_tiles[i].control;
}

CEdit* EZDialog::GetEditCtrl(const char* key)
{
    int i = FindTile(key, 0);
    // The type is checked first because the cast to CEdit would be wrong for any other control.
    return i < 0 || m_tiles[i].type != TILE_EDIT ? nullptr : static_cast<CEdit*>(m_tiles[i].control);
}

CListCtrl* EZDialog::GetListCtrl(const char* key)
{
    int i = FindTile(key, 0);
    return i < 0 || m_tiles[i].type != TILE_LIST_CTRL ? nullptr : static_cast<CListCtrl*>(m_tiles[i].control);
}

bool EZDialog::IsFocusable(int i) const
{
    return m_tiles[i].focusable &&
           is_one_of(m_tiles[i].type, {TILE_BUTTON, TILE_EDIT, TILE_COMBO, TILE_TOGGLE, TILE_RADIO, 5, 12});
}

// --- values ---------------------------------------------------------------------------------

void EZDialog::SetTile(const char* key, const char* value)
{
    int i = FindTile(key, 0);
    if (i < 0) return;
    // The value is stored before the control is changed. Setting the text of an edit sends
    // EN_CHANGE, and HandleCommand finds text and value equal and records no action.
    m_tiles[i].value = value ? value : "";
    ShowValue(i);
}

void EZDialog::SetTileInt(const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetTile(key, text);
}

void EZDialog::ShowValue(int i)
{
    TileRecord& t = m_tiles[i];
    CWnd* c = t.control;
    if (!c || !c->GetSafeHwnd()) return;
    const char* v = t.value.buffer;
    switch (t.type) {
    case TILE_TEXT:
    case TILE_BUTTON:
    case TILE_EDIT:
    case TILE_COLUMN_BEGIN:
        c->SetWindowText(v);
        // A tile on a page is only marked for painting; one outside the pages is redrawn at once.
        if (t.page >= 0) c->Invalidate();
        else c->RedrawWindow();
        return;
    case TILE_TOGGLE:
    case TILE_RADIO: {
        bool on = std::strcmp(v, "1") == 0;
        static_cast<CButton*>(c)->SetCheck(on);
        c->RedrawWindow();
        if (t.type == TILE_RADIO) UpdateRadioGroup(i, on);
        return;
    }
    case TILE_COMBO:
        static_cast<CComboBox*>(c)->SetCurSel(std::atoi(v));
        return;
    case TILE_LIST_BOX: {
        auto* list = static_cast<CListBox*>(c);
        if (*v) {
            int n = std::atoi(v);
            // SetCurSel fails on a multiple-selection box, where a single row is then switched:
            // "3" selects row 3 and "-3" deselects it. The sign is looked for in the text, so "-0"
            // can deselect row 0.
            if (list->SetCurSel(n) == LB_ERR) list->SetSel(std::abs(n), std::strchr(v, '-') == nullptr);
        } else if (list->SetCurSel(-1) == LB_ERR) {
            // Index -1 here means every row, so an empty value clears a multiple selection.
            list->SetSel(-1, FALSE);
        }
        return;
    }
    case TILE_LIST_CTRL: {
        auto* list = static_cast<CListCtrl*>(c);
        int row = std::atoi(v);
        // The row is selected and focused, and its cut and drop marks are cleared because they are
        // in the mask but not in the state. For a value such as "2 5" only row 2 is touched.
        list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED);
        list->EnsureVisible(row, FALSE);
        return;
    }
    default: return;
    }
}

// Brings controls and stored values of a radio group into line after radio r changed. The group is
// the unbroken run of radios and row ends around r, so it may span several rows; any other tile
// type ends it. If r was checked, the others are unchecked and set to "0".
void EZDialog::UpdateRadioGroup(int r, bool checked)
{
    int start = r;
    while (start > 0 && is_one_of(m_tiles[start - 1].type, {TILE_RADIO, TILE_ROW_END})) --start;
    int end = r;
    while (end + 1 < m_tileCount && is_one_of(m_tiles[end + 1].type, {TILE_RADIO, TILE_ROW_END})) ++end;
    for (int i = start; i <= end; ++i) {
        TileRecord& t = m_tiles[i];
        if (t.type != TILE_RADIO || !t.control) continue;
        auto* button = static_cast<CButton*>(t.control);
        if (!button->GetCheck()) {
            t.value = "0";
        } else if (checked) {
            if (i == r) {
                t.value = "1";
            } else {
                button->SetCheck(0);
                t.value = "0";
            }
        } else if (i == r) {
            button->SetCheck(0);
            t.value = "0";
        } else {
            t.value = "1";
        }
    }
}

// Brings the stored value up to date before it is read. Edits, combos and list boxes are not asked
// here, because HandleCommand stores their values as the notifications arrive.
void EZDialog::RefreshValue(int i)
{
    TileRecord& t = m_tiles[i];
    switch (t.type) {
    case TILE_RADIO_CLUSTER:
        t.value = "";
        // The cluster's value is the key of the radio whose stored value is "1", or empty when
        // there is none. The radios must follow the cluster directly, with only row ends between
        // them.
        for (int j = i + 1; j < m_tileCount && is_one_of(m_tiles[j].type, {TILE_RADIO, TILE_ROW_END}); ++j) {
            if (m_tiles[j].type == TILE_RADIO && m_tiles[j].value == "1") {
                t.value = m_tiles[j].key;
                break;
            }
        }
        return;
    case TILE_TOGGLE:
    case TILE_RADIO:
        if (t.control) t.value = static_cast<CButton*>(t.control)->GetCheck() ? "1" : "0";
        return;
    case TILE_LIST_CTRL: {
        if (!t.control) return;
        auto* list = static_cast<CListCtrl*>(t.control);
        std::string rows;
        // Selected rows are joined with spaces: rows 2 and 5 give "2 5", no selection gives an
        // empty value.
        for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list->GetNextItem(r, LVNI_SELECTED)) {
            if (!rows.empty()) rows += ' ';
            rows += std::to_string(r);
        }
        t.value = rows.c_str();
        return;
    }
    default: return;
    }
}

int EZDialog::GetTile(const char* key, char* buffer, int size)
{
    int i = FindTile(key, 0);
    if (i < 0) return 0;
    RefreshValue(i);
    if (buffer && size > 0) bounded_copy(buffer, static_cast<size_t>(size), m_tiles[i].value.buffer);
    return 1;
}

int EZDialog::GetTileString(const char* key, qlString* out)
{
    int i = FindTile(key, 0);
    if (i < 0) return 0;
    RefreshValue(i);
    if (out) *out = m_tiles[i].value;
    return 1;
}

int EZDialog::GetTileInt(const char* key, int* out)
{
    int i = FindTile(key, 0);
    if (i < 0) return 0;
    RefreshValue(i);
    // Text that is not a number gives 0, and "2 5" gives 2.
    if (out) *out = std::atoi(m_tiles[i].value.buffer);
    return 1;
}

// --- lists ----------------------------------------------------------------------------------

void EZDialog::ClearList(const char* key)
{
    int i = FindTile(key, 0);
    if (i < 0 || !m_tiles[i].control) return;
    if (m_tiles[i].type == TILE_COMBO) static_cast<CComboBox*>(m_tiles[i].control)->ResetContent();
    if (m_tiles[i].type == TILE_LIST_BOX) static_cast<CListBox*>(m_tiles[i].control)->ResetContent();
}

void EZDialog::AddListItem(const char* key, const char* text)
{
    int i = FindTile(key, 0);
    if (i < 0 || !m_tiles[i].control) return;
    if (m_tiles[i].type == TILE_COMBO) static_cast<CComboBox*>(m_tiles[i].control)->AddString(text);
    if (m_tiles[i].type == TILE_LIST_BOX) static_cast<CListBox*>(m_tiles[i].control)->AddString(text);
}

// Returns -1 for an unknown tile, 0 when there is no text to give and 1 otherwise. An empty row
// counts as no text in a list box but not in a combo. For a combo, index -2 means the current
// selection.
int EZDialog::GetListItem(const char* key, int index, qlString* out)
{
    int i = FindTile(key, 0);
    if (i < 0) return -1;
    CWnd* c = m_tiles[i].control;
    std::string text;
    if (c && m_tiles[i].type == TILE_LIST_BOX) {
        if (static_cast<CListBox*>(c)->GetText(index, &text) <= 0) return 0;
    } else if (c && m_tiles[i].type == TILE_COMBO) {
        auto* combo = static_cast<CComboBox*>(c);
        if (index == -2) combo->GetLBText(combo->GetCurSel(), &text);
        else if (combo->GetLBText(index, &text) == CB_ERR) return 0;
    } else {
        return 0;
    }
    if (out) *out = text.c_str();
    return 1;
}

// Returns how many row numbers were written to out, at most max, or -1 when the tile is not a list
// box with a control.
int EZDialog::GetListSelection(const char* key, int* out, int max)
{
    int i = FindTile(key, 0);
    if (i < 0 || m_tiles[i].type != TILE_LIST_BOX || !m_tiles[i].control) return -1;
    auto* list = static_cast<CListBox*>(m_tiles[i].control);
    if (list->GetStyle() & LBS_EXTENDEDSEL) return out && max > 0 ? list->GetSelItems(max, out) : 0;
    int sel = list->GetCurSel();
    if (max < 1 || !out || sel == LB_ERR) return 0;
    out[0] = sel;
    return 1;
}

// --- bitmaps and images ---------------------------------------------------------------------

void EZDialog::SetTileBitmap(const char* key, int resourceId, int height, const char* file)
{
    int i = FindTile(key, 0);
    if (i < 0) return;
    TileRecord& t = m_tiles[i];
    if ((t.type != TILE_BUTTON && t.type != TILE_TEXT) || !t.control) return;
    HBITMAP b = resourceId ? LoadBitmapA(m_resourceModule, resourceId) : load_bitmap_file(file);
    // The new bitmap is loaded before the old one is touched, so a failed load leaves the tile as
    // it was.
    if (!b) return;
    if (t.bitmap) {
        // The control must let go of the old bitmap before it is deleted.
        if (t.type == TILE_BUTTON) static_cast<CButton*>(t.control)->SetBitmap(nullptr);
        else static_cast<CStatic*>(t.control)->SetBitmap(nullptr);
        DeleteObject(reinterpret_cast<HGDIOBJ>(t.bitmap));
    }
    t.bitmap = b;
    t.value = "";
    RECT r;
    t.control->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates while MoveWindow needs those of the parent. Position
    // and width stay; only the height changes.
    m_window->ScreenToClient(&r);
    t.control->MoveWindow(r.left, r.top, r.right - r.left, height, TRUE);
    if (t.type == TILE_BUTTON) {
        t.control->ModifyStyle(0, BS_BITMAP);
        static_cast<CButton*>(t.control)->SetBitmap(b);
    } else {
        // The type of a static control is a number in the low style bits, not a flag, so the old
        // type has to be masked out first.
        t.control->ModifyStyle(SS_TYPEMASK, SS_BITMAP);
        static_cast<CStatic*>(t.control)->SetBitmap(b);
    }
}

void EZDialog::FillImageRect(const char* key, int left, int top, int right, int bottom)
{
    int i = FindTile(key, 0);
    if (i < 0 || m_tiles[i].type != TILE_IMAGE || !m_tiles[i].control) return;
    static_cast<CDraw*>(m_tiles[i].control)->FillRect(left, top, right, bottom);
}

void EZDialog::SetImageBrush(const char* key, CBrush* brush)
{
    int i = FindTile(key, 0);
    if (i < 0 || m_tiles[i].type != TILE_IMAGE || !m_tiles[i].control) {
        delete brush;  // handed over: nothing else would free it
        return;
    }
    static_cast<CDraw*>(m_tiles[i].control)->SetBrush(brush);
}

// --- enabling, focus, actions, client data --------------------------------------------------

void EZDialog::EnableTile(const char* key, int enable)
{
    int i = FindTile(key, 0);
    if (i < 0) return;
    TileRecord& t = m_tiles[i];
    if (t.type == TILE_RADIO_CLUSTER) {
        // Enabling a cluster acts on the radios that follow it, up to the first tile that is
        // neither a radio nor a row end.
        for (int j = i + 1; j < m_tileCount && is_one_of(m_tiles[j].type, {TILE_RADIO, TILE_ROW_END}); ++j)
            if (m_tiles[j].control) m_tiles[j].control->EnableWindow(enable != 0);
        return;
    }
    if (t.control && is_one_of(t.type, {TILE_TEXT, TILE_BUTTON, TILE_EDIT, TILE_COMBO, TILE_TOGGLE, TILE_RADIO,
                                        TILE_LIST_BOX, TILE_LIST_CTRL, 5, 12, 26}))
        t.control->EnableWindow(enable != 0);
}

void EZDialog::FocusTile(const char* key)
{
    int i = FindTile(key, 0);
    if (i < 0 || !m_tiles[i].control) return;
    CWnd* c = m_tiles[i].control;
    c->SetFocus();
    if (m_tiles[i].type == TILE_EDIT) static_cast<CEdit*>(c)->SetSel(0, -1);
    // Remembered so that RunPendingAction can put the focus back here after an action.
    m_focusBack = c->GetSafeHwnd();
}

void EZDialog::ActionTile(const char* key, TileAction action, int reasonMask)
{
    int i = FindTile(key, 0);
    if (i < 0) return;
    m_tiles[i].action = action;
    m_tiles[i].reasonMask = reasonMask;
}

// Only sets the flag and the result; nothing is destroyed, so an action may still read its tiles
// after calling it.
int EZDialog::DoneDialog(int code)
{
    m_running = false;
    m_done = code;
    return code;
}

void EZDialog::SetTileData(const char* name, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    m_clientData->AddField(name, text, 1, nullptr);
}

// A name that was not stored gives 0, which cannot be told from a stored 0.
unsigned EZDialog::GetTileData(const char* name)
{
    qlString text;
    if (!m_clientData->GetFieldString(name, &text)) return 0;
    return static_cast<unsigned>(std::strtoul(text.buffer, nullptr, 10));
}

void EZDialog::RemoveAllTiles()
{
    for (TileRecord& t : m_tiles) {
        // Reset leaves window tiles alone, so their windows are destroyed here; the objects still
        // belong to whoever added them.
        if (t.type == TILE_WINDOW && t.control) t.control->DestroyWindow();
        t.Reset();
    }
    m_tileCount = 0;
    m_keyCount = 0;
    m_nextId = 0;
    // An action still pending would otherwise reach whatever tile takes that slot next.
    m_pendingTile = -1;
    m_page = -1;
    m_tabTile = -1;
    m_focusBack = nullptr;
    m_lastFocus = nullptr;
}

// --- notifications --------------------------------------------------------------------------

int EZDialog::TileOfControl(int controlId)
{
    // Markers such as row ends have control id 0, so a search for 0 would wrongly match one of
    // them.
    if (controlId == 0) return -1;
    for (int i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].controlId == controlId) return i;
    // An id that no tile has may come from a child inside a tile, so the tile that holds the focus
    // is taken instead.
    CWnd* focus = CWnd::GetFocus();
    if (!focus || !m_window || !m_window->IsChild(focus)) return -1;
    for (int i = 0; i < m_tileCount; ++i) {
        CWnd* c = m_tiles[i].control;
        if (c && (c == focus || c->IsChild(focus))) return i;
    }
    return -1;
}

// There is one slot for a pending action. A reason outside the tile's mask is dropped. With waits,
// an earlier action has precedence: after at most two pauses of 5 ms the new one is given up, also
// when tiles were removed meanwhile. Without waits, as for clicks, the new action replaces the
// earlier one.
void EZDialog::RecordAction(int index, int reason, bool waits)
{
    if (index < 0 || !(m_tiles[index].reasonMask & reason)) return;
    if (waits && m_pendingTile != -1) {
        int count = m_tileCount;
        for (int n = 0; n < 2 && m_pendingTile != -1; ++n) Sleep(5);
        if (m_pendingTile != -1 || m_tileCount < count) return;  // the earlier one stays
    }
    m_pendingTile = index;
    m_pendingReason = reason;
}

// Returns true when the notification belongs to a tile and was dealt with. Codes are numbered
// separately for each control class, so the tile type is checked before a code is trusted to mean
// an edit or a list.
bool EZDialog::HandleCommand(WPARAM wParam, LPARAM)
{
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    int i = TileOfControl(id);
    if (i < 0) return false;
    TileRecord& t = m_tiles[i];
    CWnd* c = t.control;
    switch (code) {
    case EN_CHANGE:
        if (t.type != TILE_EDIT || !c) return false;
        {
            // Compared exactly: a change of letter case is a change like any other.
            std::string text = c->GetWindowText();
            if (text == t.value.buffer) return true;
            // Stored before the action is recorded, so GetTile returns the latest text even if the
            // action is dropped.
            t.value = text.c_str();
        }
        RecordAction(i, REASON_CHANGED, true);
        return true;
    case LBN_SELCHANGE:  // == CBN_SELCHANGE
        if (!c || (t.type != TILE_COMBO && t.type != TILE_LIST_BOX)) return false;
        {
            int sel = t.type == TILE_COMBO ? static_cast<CComboBox*>(c)->GetCurSel() : static_cast<CListBox*>(c)->GetCurSel();
            char text[16];
            // No selection is stored as "-1".
            std::snprintf(text, sizeof text, "%d", sel < 0 ? -1 : sel);
            t.value = text;
        }
        RecordAction(i, REASON_SELECTION, true);
        return true;
    case LBN_DBLCLK:  // == CBN_DBLCLK
        if (t.type != TILE_COMBO && t.type != TILE_LIST_BOX) return false;
        RecordAction(i, REASON_DOUBLE_CLICK, true);
        return true;
    case EN_KILLFOCUS:
        if (t.type != TILE_EDIT) return false;
        RecordAction(i, REASON_FOCUS_LOST, true);
        return true;
    case BN_CLICKED:
        if ((t.type == TILE_TOGGLE || t.type == TILE_RADIO) && c) {
            bool on = static_cast<CButton*>(c)->GetCheck() != 0;
            t.value = on ? "1" : "0";
            if (t.type == TILE_RADIO && on) UpdateRadioGroup(i, true);
        }
        // A click on a static text has the same code, 0, as one on a button, so text tiles with an
        // action come through here too.
        RecordAction(i, REASON_CLICKED, false);
        return true;
    default: return false;
    }
}

namespace {

// Stands in for a row's item data while the list is sorted, since the comparison is given only the
// item data of two rows. It keeps the original data and the text of the sorted column.
struct SortPair {
    LPARAM data;
    std::string text;
};

int CALLBACK_compare(LPARAM a, LPARAM b, LPARAM ascending)
{
    int r = natural_compare(reinterpret_cast<SortPair*>(a)->text.c_str(), reinterpret_cast<SortPair*>(b)->text.c_str());
    return ascending ? r : -r;
}

}  // namespace

void EZDialog::SortListCtrl(int i, int column)
{
    auto* list = static_cast<CListCtrl*>(m_tiles[i].control);
    if (!list) return;
    int rows = list->GetItemCount();
    std::vector<SortPair*> pairs;
    for (int r = 0; r < rows; ++r) {
        pairs.push_back(new SortPair{list->GetItemData(r), list->GetItemText(r, column)});
        list->SetItemData(r, reinterpret_cast<LPARAM>(pairs.back()));
    }
    auto& state = m_sortState[i];
    // A second click on the same column reverses the order; another column starts ascending again.
    if (state.first == column) state.second = !state.second;
    else state.second = 1;
    state.first = column;
    list->SortItems(CALLBACK_compare, state.second);
    // The original item data is put back in the new row order. This must happen before the pairs
    // are deleted, because the rows still point to them.
    for (int r = 0; r < rows; ++r) {
        auto* p = reinterpret_cast<SortPair*>(list->GetItemData(r));
        list->SetItemData(r, p->data);
    }
    for (SortPair* p : pairs) delete p;
}

bool EZDialog::HandleNotify(NMHDR* header)
{
    if (!header) return false;
    int i = TileOfControl(static_cast<int>(header->idFrom));
    if (i < 0) return false;
    TileRecord& t = m_tiles[i];
    int code = static_cast<int>(header->code);
    if (code == 0x702 && t.action) {
        RecordAction(i, REASON_SELECTION, false);
        return true;
    }
    if (t.type != TILE_LIST_CTRL) return false;
    bool insertion = code == LVN_INSERTITEM;
    // The mark is read before it is overwritten: an item change right after an insertion counts as
    // REASON_CHANGED, a later one as REASON_SELECTION.
    bool mark = gListInsertMark;
    gListInsertMark = insertion;
    switch (code) {
    case LVN_COLUMNCLICK:
        SortListCtrl(i, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        // A click on a header only sorts; an action still waiting is dropped.
        m_pendingTile = -1;
        return true;
    case LVN_ITEMCHANGED: RecordAction(i, mark ? REASON_CHANGED : REASON_SELECTION, false); return true;
    case LVN_INSERTITEM: RecordAction(i, REASON_CLICKED, false); return true;
    case NM_DBLCLK: RecordAction(i, REASON_DOUBLE_CLICK, false); return true;
    default: RecordAction(i, REASON_CLICKED, false); return true;
    }
}

namespace {
ViewTileRedraw g_viewTileRedraw = nullptr;
}

// One callback serves the whole program, and the last one set wins. GetViewTileRedraw returns null
// until one is set.
void SetViewTileRedraw(ViewTileRedraw redraw) { g_viewTileRedraw = redraw; }
ViewTileRedraw GetViewTileRedraw() { return g_viewTileRedraw; }
