// Thread hooks and timers (cadhost/hooks.h).
//
// State: the installed hooks, newest last, and the running timers.
#include "cadhost/hooks.h"

#include "window_internal.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Holds the installed hooks and running timers and calls their procedures when the host asks. A
// hook chain starts in hooks_swallow with the newest hook of a kind; a procedure reaches older
// ones by calling CallNextHookEx, and a nonzero result swallows the message. Timer procedures run
// inside run_due_timers, so the host must call it regularly. There is no locking, so all calls
// belong on one thread.
struct Hook {
    int kind;
    HOOKPROC proc;
};

// A handle is the Hook's address, so hooks are held by pointer: it stays the same while the vector
// grows or shrinks.
std::vector<std::unique_ptr<Hook>>& hooks()
{
    static std::vector<std::unique_ptr<Hook>> h;
    return h;
}

struct Timer {
    TIMERPROC proc;
    UINT milliseconds;
    std::chrono::steady_clock::time_point due;
};

std::map<std::pair<HWND, UINT_PTR>, Timer>& timers()
{
    static std::map<std::pair<HWND, UINT_PTR>, Timer> t;
    return t;
}

Hook* hook_of(HHOOK h)
{
    for (auto& x : hooks())
        if (reinterpret_cast<HHOOK>(x.get()) == h) return x.get();
    return nullptr;
}

// Runs the newest hook of the kind below `after` (null: the newest of all).
LRESULT run_from(int kind, const Hook* after, int code, WPARAM wParam, LPARAM lParam)
{
    auto& all = hooks();
    int i = static_cast<int>(all.size()) - 1;
    if (after) {
        while (i >= 0 && all[i].get() != after) --i;
        // Steps past the calling hook. With K1, M, K2 installed and K2 calling on, the search
        // starts at M, skips it for its kind and runs K1. If after is not found, nothing runs.
        --i;
    }
    for (; i >= 0; --i)
        if (all[i]->kind == kind) return all[i]->proc(code, wParam, lParam);
    return 0;
}

bool inside_dialog(HWND window)
{
    using namespace cadhost::win;
    for (Window* w = from(window); w; w = w->parent)
        if (w->kind == Kind::Dialog) return true;
    return false;
}

bool is_key(UINT message) { return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN; }

}  // namespace

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD)
{
    if (!proc || (kind != WH_KEYBOARD && kind != WH_MSGFILTER && kind != WH_SYSMSGFILTER)) return nullptr;
    hooks().push_back(std::make_unique<Hook>(Hook{kind, proc}));
    return reinterpret_cast<HHOOK>(hooks().back().get());
}

BOOL UnhookWindowsHookEx(HHOOK h)
{
    auto& all = hooks();
    auto it = std::find_if(all.begin(), all.end(), [h](const auto& x) { return reinterpret_cast<HHOOK>(x.get()) == h; });
    if (!h || it == all.end()) return FALSE;
    all.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK h, int code, WPARAM wParam, LPARAM lParam)
{
    Hook* current = hook_of(h);
    // A hook that removed itself during its own call is no longer found, so the chain ends with 0.
    if (!current) return 0;
    return run_from(current->kind, current, code, wParam, lParam);
}

DWORD GetCurrentThreadId() { return 1; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc)
{
    if (window && !IsWindow(window)) return 0;
    if (!window && !id) id = timers().size() + 1;
    timers()[{window, id}] = {proc, milliseconds,
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)};
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) { return timers().erase({window, id}) ? TRUE : FALSE; }

BOOL GetCursorPos(POINT* point)
{
    if (!point) return FALSE;
    *point = {0, 0};
    return TRUE;
}

int16_t GetAsyncKeyState(int) { return 0; }

namespace cadhost {

int installed_hooks(int kind)
{
    return static_cast<int>(std::count_if(hooks().begin(), hooks().end(), [kind](const auto& h) { return h->kind == kind; }));
}

int running_timers() { return static_cast<int>(timers().size()); }

int run_due_timers()
{
    const auto now = std::chrono::steady_clock::now();
    // Keys are collected first because a procedure may set or kill timers while this runs; a timer
    // added meanwhile waits for the next call.
    std::vector<std::pair<HWND, UINT_PTR>> due;
    for (const auto& [key, timer] : timers())
        if (timer.due <= now) due.push_back(key);
    int called = 0;
    for (const auto& key : due) {
        auto it = timers().find(key);
        if (it == timers().end()) continue;  // killed by an earlier procedure
        Timer& timer = it->second;
        // Set before the procedure runs, so that a SetTimer or KillTimer in it has the last word.
        // Counting from now means missed periods are not made up: a 100 ms timer served 350 ms
        // late is called once.
        timer.due = now + std::chrono::milliseconds(timer.milliseconds);
        TIMERPROC proc = timer.proc;
        ++called;
        if (proc) proc(key.first, WM_TIMER, key.second, 0);
    }
    return called;
}

void run_host_message_loop()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

namespace win {

bool hooks_swallow(const MSG& msg)
{
    if (hooks().empty()) return false;
    if (is_key(msg.message)) {
        LPARAM flags = msg.message == WM_KEYUP ? static_cast<LPARAM>(0xC0000000u) : 0;
        if (run_from(WH_KEYBOARD, nullptr, HC_ACTION, msg.wParam, flags)) return true;
    }
    if (inside_dialog(msg.hwnd)) {
        // Filters get a copy, so their changes do not reach the caller's message.
        MSG copy = msg;
        LPARAM p = reinterpret_cast<LPARAM>(&copy);
        if (run_from(WH_SYSMSGFILTER, nullptr, MSGF_DIALOGBOX, 0, p)) return true;
        if (run_from(WH_MSGFILTER, nullptr, MSGF_DIALOGBOX, 0, p)) return true;
    }
    return false;
}

}  // namespace win
}  // namespace cadhost
