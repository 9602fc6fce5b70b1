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
// With CADHOST_SCREEN_MAP set to a file, every showing rewrites it with the shown windows and
// their controls, for tests that drive the screen from outside:
//   shown N                                             (counts the showings)
//   window XID LEFT TOP WIDTH HEIGHT TITLE
//   focus ID                                            (its control with the focus, if any)
//   control ID KIND ENABLED LEFT TOP RIGHT BOTTOM TEXT  (X window coordinates)
//   line INDEX LEFT TOP RIGHT BOTTOM                    (each line of a list in sight)
#pragma once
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

}  // namespace cadhost
