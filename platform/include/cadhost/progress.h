// The user break (Esc) and the status-bar progress meter. Nobody presses Esc here: a test (and
// the answers file) raises the break at a chosen poll. The meter writes a progress line to the
// transcript when it starts and each time it has moved on by kProgressStepPercent or more.
#pragma once
#include <string>
#include <vector>

// 1 when the user pressed Esc since the last poll, else 0.
int acedUsrBrk();
// Starts the meter over min..max with a label; 0, or -1 for an empty range (max < min).
int acedSetStatusBarProgressMeter(const char* label, int minPos, int maxPos);
// Moves the meter to pos (clamped to the range); 0, or -1 when no meter is shown.
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();

namespace cadhost {

constexpr int kProgressStepPercent = 10;

// The break is seen at the n-th poll from now (1 = the next one), once; 0 cancels a pending break.
void raise_user_break_at_poll(int n);
// Polls of acedUsrBrk since the last reset.
int user_break_polls();

struct ProgressCall {
    enum Kind { Start, Position, Restore } kind;
    std::string label;  // Start only
    int a = 0;          // Start: min; Position: pos
    int b = 0;          // Start: max
};
// The meter calls since the last reset, in order.
const std::vector<ProgressCall>& progress_calls();
// Forgets the recorded calls, the poll count and any pending break; hides the meter.
void reset_progress();

}  // namespace cadhost
