// PopDialog: the window of every dialog, an MFC dialog that is also an EZDialog.
//
// Owner's protocol: new PopDialog(nullptr, nullptr); Create(0, 0, 0, 1, 0, 0, 1); set the title
// (SetWindowTextA); add tiles, values and actions; RunPopDialog(dialog, true), which shows it
// centred over the disabled owner, runs the modal loop until an action calls DoneDialog (or
// CancelAction), deletes the dialog and returns the done code.
//
// A dialog never closes by itself: Enter only runs a tile whose mask has 4; Esc and the close
// box run the tile "cancel", else "exit", else the tile bound to the Esc key (reason 2); with
// none of them Esc does nothing and the close box destroys the window (done code 0 unless set).
//
// Input: the loop dispatches the host's queued messages; when none is queued it takes the next
// tile-dialog gesture of the answers file (dialog_gestures.h).
#pragma once
#include "dialogs/ez_dialog.h"

#include <string>

class PopDialog;

// Hooks around the dialog's steps; the default object does nothing.
class PopDialogEvent {
public:
    virtual ~PopDialogEvent() = default;
    virtual void BeforeCreate(PopDialog*) {}
    virtual void AfterCreate(PopDialog*) {}
    virtual void BeforeAddButton(PopDialog*, const char*, int, const char*, TileAction) {}
    virtual void AfterAddButton(PopDialog*, const char*, int, const char*, TileAction) {}
    virtual void BeforeShow(PopDialog*) {}
    virtual void AfterShow(PopDialog*) {}
    virtual void BeforeRun(PopDialog*) {}
    virtual void AfterRun(PopDialog*) {}
};

class ResourceLibrarySwitch;

class PopDialog : public CDialog, public EZDialog {
public:
    // owner null: the host's main frame. events null: a default object the dialog owns.
    PopDialog(CWnd* owner, PopDialogEvent* events);
    ~PopDialog() override;

    // Width and height in characters and lines (0, 0 = sized to the tiles at Show). 1 when the
    // window was made.
    virtual int Create(int width, int height, int fontHeight, int bold, int resizable, int minimizeBox,
                       int systemMenu);
    int AddButton(const char* key, int width, const char* label, TileAction action);
    void Show(int showCommand, int centre) override;
    int RunModal();
    void RunModalLoop() override;
    void RunPendingAction() override;
    virtual void CloseRequest();
    std::string Title() const { return GetWindowText(); }

    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Gestures that found no answer so far (the no-answer rule escalates with it).
    int m_unansweredTries = 0;

private:
    ResourceLibrarySwitch* m_switch = nullptr;  // owned; nothing sets it
    bool m_reenabledOwner = false;
    bool m_viewTileRedraw = true;  // redraw the view tiles with the background
    CBrush m_background;
    HICON m_icon = nullptr;
    PopDialogEvent* m_events = nullptr;
    bool m_ownsEvents = false;
};

// The EZDialog part of a dialog window given to an action; null for other windows.
EZDialog* DialogOf(CWnd* window);
PopDialog* PopDialogOf(CWnd* window);

// Shows, runs and (with destroy) deletes the dialog; its done code, 0 for a null dialog.
int RunPopDialog(PopDialog* dialog, bool destroy);
// The action of "cancel" and "exit" buttons: done code 0 and the loop ends.
int CancelAction(CWnd* dialog, char* key, int reason);
// The action of "help" buttons: "vx:moltutil" with the user folder and 38; the dialog stays.
int HelpAction(CWnd* dialog, char* key, int reason);
