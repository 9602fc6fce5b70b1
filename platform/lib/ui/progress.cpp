// The user break and the status-bar progress meter, answered without a person.
#include "cadhost/progress.h"

#include "cadhost/console.h"

namespace {

// Answers user-break polls and progress-meter calls without a person, keeping everything in one
// shared record. A meter has to be started before positions are accepted, and restoring the status
// bar ends that. Meter calls are logged in order before they are checked, so refused ones appear
// too, while the console gets a line only when the percentage has moved far enough.
struct ProgressState {
    int polls = 0;
    int breakAt = 0;  // poll number at which Esc is seen; 0 = none
    bool shown = false;
    std::string label;
    int minPos = 0;
    int maxPos = 0;
    int printedPercent = 0;
    std::vector<cadhost::ProgressCall> calls;
};

ProgressState& state()
{
    static ProgressState s;
    return s;
}

int percent_of(const ProgressState& s, int pos)
{
    long span = static_cast<long>(s.maxPos) - s.minPos;
    // An empty range counts as finished, which also keeps the division below from dividing by
    // zero.
    if (span <= 0) return 100;
    return static_cast<int>((static_cast<long>(pos) - s.minPos) * 100 / span);
}

void print_progress(const std::string& label, int percent)
{
    cadhost::print("\n" + label + " " + std::to_string(percent) + "%");
}

}  // namespace

int acedUsrBrk()
{
    ProgressState& s = state();
    ++s.polls;
    if (s.breakAt != 0 && s.polls >= s.breakAt) {
        // Cleared so that one request gives one break; later polls return 0 again.
        s.breakAt = 0;
        cadhost::print("\n*Cancel*");
        return 1;
    }
    return 0;
}

int acedSetStatusBarProgressMeter(const char* label, int minPos, int maxPos)
{
    ProgressState& s = state();
    s.calls.push_back({cadhost::ProgressCall::Start, label ? label : "", minPos, maxPos});
    // A range with equal ends is accepted, and each position in it then reads as 100%.
    if (maxPos < minPos) return -1;
    s.shown = true;
    s.label = label ? label : "";
    s.minPos = minPos;
    s.maxPos = maxPos;
    s.printedPercent = 0;
    print_progress(s.label, 0);
    return 0;
}

int acedSetStatusBarProgressMeterPos(int pos)
{
    ProgressState& s = state();
    s.calls.push_back({cadhost::ProgressCall::Position, "", pos, 0});
    if (!s.shown) return -1;
    if (pos < s.minPos) pos = s.minPos;
    if (pos > s.maxPos) pos = s.maxPos;
    int percent = percent_of(s, pos);
    // The second test prints 100% once even when the last stretch is shorter than the print step.
    // Moving backwards prints nothing.
    if (percent - s.printedPercent >= cadhost::kProgressStepPercent ||
        (percent == 100 && s.printedPercent != 100)) {
        s.printedPercent = percent;
        print_progress(s.label, percent);
    }
    return 0;
}

void acedRestoreStatusBar()
{
    ProgressState& s = state();
    s.calls.push_back({cadhost::ProgressCall::Restore, "", 0, 0});
    s.shown = false;
}

namespace cadhost {

void raise_user_break_at_poll(int n)
{
    ProgressState& s = state();
    // Counted from now: after 5 polls, n = 2 gives 7, so the next poll returns 0 and the one after
    // it 1.
    s.breakAt = n > 0 ? s.polls + n : 0;
}

int user_break_polls() { return state().polls; }

const std::vector<ProgressCall>& progress_calls() { return state().calls; }

void reset_progress()
{
    ProgressState& s = state();
    s = ProgressState{};
}

}  // namespace cadhost
