// Thread hooks, timers and the cursor of the headless window model.
//
// Hooks see the messages the queue hands out (PeekMessage with PM_REMOVE): keyboard hooks
// (WH_KEYBOARD) every key message, message filters (WH_MSGFILTER, WH_SYSMSGFILTER) every message
// for a window inside a dialog box. A hook that answers non-zero swallows the message. The newest
// hook runs first; CallNextHookEx passes on to the one installed before it.
#pragma once
#include "cadhost/windows.h"

typedef struct HHOOK__* HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);

enum : int { WH_MSGFILTER = -1, WH_KEYBOARD = 2, WH_SYSMSGFILTER = 6 };
enum : int { HC_ACTION = 0, MSGF_DIALOGBOX = 0 };
enum : UINT {
    WM_TIMER = 0x0113, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_CONTEXTMENU = 0x007B,
    WM_ERASEBKGND = 0x0014, WM_NCHITTEST = 0x0084
};
enum : WORD { VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04 };
enum : WPARAM { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);  // FALSE for a hook that is not installed
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc);  // 0 on failure
BOOL KillTimer(HWND window, UINT_PTR id);
BOOL GetCursorPos(POINT* point);
int16_t GetAsyncKeyState(int virtualKey);  // mouse buttons and keys are never held here

namespace cadhost {
// Installed hooks of a kind, and running timers (tests).
int installed_hooks(int kind);
int running_timers();
// Runs the host's own message loop once: every queued message is taken (hooks first) and
// dispatched, as the CAD program's loop does between commands.
void run_host_message_loop();
// Calls the procedure of every timer whose time has come (counted from SetTimer or its last
// call), with WM_TIMER; the number called.
int run_due_timers();
namespace win {
// The hooks' verdict on a message the queue hands out: true when a hook swallowed it.
bool hooks_swallow(const MSG& msg);
}  // namespace win
}  // namespace cadhost
