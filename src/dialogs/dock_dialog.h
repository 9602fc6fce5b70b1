// DockDialog: a dialog docked along an edge of the main frame inside a control bar (MtDialogBar),
// run with the same modal loop as every dialog but disabling nothing. While it exists two thread
// hooks keep keys and right clicks from bypassing it.
//
// State (dock_dialog.cpp): the one docked dialog of the program and the handles of its hooks. A
// second DockDialog while one exists is refused: its Create makes no window.
#pragma once
#include "dialogs/pop_dialog.h"

#include <vector>

class MtDialogBar : public CDialogBar {
public:
    ~MtDialogBar() override = default;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;  // deletes the bar object once its window is gone
};

class DockDialog : public PopDialog {
public:
    explicit DockDialog(int ignored = 0);
    ~DockDialog() override;

    // width and height in characters and lines of the chosen font; fontSize -1 keeps the default
    // font, 0 derives a size from the frame; fitPercent 0 turns off fitting the width to that
    // share of the frame. 1 when the window was made (docked or not), 0 otherwise.
    int Create(int width, int height, BYTE fontStyle, int fontSize, UINT dockBarId, int fitPercent);
    using PopDialog::Create;  // the pop-up form stays reachable

    virtual HWND CreateDocked(int widthPx, int heightPx, UINT dockBarId);
    virtual CWnd* GetDockHost();
    virtual void CloseBar(HWND bar);
    virtual void FocusCommandLine();
    virtual void BeforeDockCreate() {}

    HWND CreateDockBar(int widthPx, int heightPx, UINT dockBarId, WORD templateId, int fromLibrary);
    HWND Bar() const { return m_bar; }
    // Shows the dialog; a bar too small for the laid-out tiles grows to hold them.
    void Show(int showCommand, int centre) override;
    // The font heights tried, in order (the last is the font in use).
    const std::vector<int>& FontHeightsTried() const { return m_heightsTried; }

    static DockDialog* Current();

private:
    void FitBarToTiles();
    void MakeFont(int height, const char* face, int weight);
    void MeasureFont();
    void FitFont(int s, int width, int hostWidth, int fitPercent, int weight1, int weight2);
    void TryFace(int s, int face, int lessOne, int weight1, int weight2);

    int m_timerOn = 0;
    UINT_PTR m_timerId = 0;
    HWND m_bar = nullptr;
    bool m_registered = false;
    std::vector<int> m_heightsTried;
};

LRESULT DockMessageFilter(int code, WPARAM wParam, LPARAM lParam);
LRESULT DockKeyboardFilter(int code, WPARAM wParam, LPARAM lParam);
void DockTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
