// Mouse capture of the headless window model: while a window holds the capture, mouse input
// (moves, button presses and releases) aimed at any window goes to it instead, the point turned
// into the capturing window's client coordinates. A destroyed window loses the capture.
#pragma once
#include "cadhost/windows.h"

HWND SetCapture(HWND window);  // the window that held the capture before, or null
BOOL ReleaseCapture();         // FALSE when no window held it
HWND GetCapture();

namespace cadhost {
// Where mouse input for window goes: the capturing window, with lParam's client point moved into
// its coordinates; other messages, or no capture, keep window and lParam.
HWND mouse_input_target(HWND window, UINT message, LPARAM* lParam);
}  // namespace cadhost
