// The screen: the window model's pop-up windows shown as X11 windows, and a person's mouse and
// keys turned into the window model's queued messages.
//
// Each visible pop-up window (not the main frame) is one X window at its place and size, showing
// the painter's picture of it; it is drawn again whenever a modal loop waits for input. Input
// becomes what the answers file's gestures become (cadhost/answers.h): a click on a control is
// WM_HOST_FOCUS then WM_LBUTTONUP (list lines: wParam the line under the pointer), a second press
// on the same line within kDoubleClickMs is WM_LBUTTONDBLCLK, the close box and the window
// manager's close are WM_CLOSE; Tab (Shift+Tab), Enter and Esc are WM_KEYDOWN to the window with
// the focus (else to the dialog), characters and Backspace edit the text of an edit with the focus
// (WM_SETTEXT), Up and Down (and the wheel on a drop-down list) choose the neighbouring line of a
// list with the focus, Space clicks a button with the focus. Clicks on a disabled pop-up (the owner
// of a modal dialog) are dropped; its keys go to the active pop-up.
//
// A docked control bar (the inspector) is shown as a window of its own at its place in the main
// frame, titled with the text of the dialog inside it. A press on a caption and a move of the
// pointer drag the window: the window model's window moves when the button is let go. A click on a
// drop-down list, F4 or Alt+Down with the focus on it open its list below it (a window without
// frame): a click on a line or Enter chooses it (as the wheel and Up/Down do on the closed list),
// Up and Down move in it, Esc, F4, Alt+Up/Down or a click elsewhere close it.
//
// With CADHOST_SCREEN_MAP set to a file, every showing rewrites it with the shown windows and
// their controls, for tests that drive the screen from outside:
//   shown N                                             (counts the showings)
//   window XID LEFT TOP WIDTH HEIGHT TITLE
//   focus ID                                            (its control with the focus, if any)
//   control ID KIND ENABLED LEFT TOP RIGHT BOTTOM TEXT  (X window coordinates; a drop-down list's
//                                                        TEXT is its chosen line)
//   line INDEX LEFT TOP RIGHT BOTTOM                    (each line of a list in sight)
#pragma once
#include "cadhost/windows.h"

#include <functional>
#include <string>

namespace cadhost {

constexpr int kDoubleClickMs = 500;

// Opens the display (null: $DISPLAY). False with a message when it cannot be opened.
bool open_screen(const char* display, std::string* error);
bool screen_is_open();
void close_screen();

// Shows the windows, then waits until a person's input has been queued as messages; returns at
// once (nothing queued) when a window is new, so that its dialog sets itself up (focus, owner
// disabled) before it takes input. False when the screen is not open or shows no window.
bool wait_for_screen_input();

// The modal loop's step of a host dialog (message boxes, file dialogs): waits for input as
// wait_for_screen_input does, then hands each queued message for `dialog` or its controls to
// `take`; messages for other windows are dropped. False when nothing is shown to take input.
bool take_screen_input(HWND dialog, const std::function<void(const MSG&)>& take);

}  // namespace cadhost
