// The sticky user break and the status-bar progress meter.
#include "util/progress.h"

#include "cadhost/progress.h"

int user_break_flag = 0;

int user_break()
{
    // Any nonzero answer sticks, a negative one included: from then on the host is no longer
    // asked, and later callers get the same value until the flag is cleared.
    if (user_break_flag) return user_break_flag;
    user_break_flag = acedUsrBrk();
    return user_break_flag;
}

void set_user_break() { user_break_flag = 1; }

void clear_user_break() { user_break_flag = 0; }

void progress_meter_start(const char* label, int minPos, int maxPos)
{
    acedSetStatusBarProgressMeter(label ? label : "", minPos, maxPos);
}

void progress_meter_pos(int pos) { acedSetStatusBarProgressMeterPos(pos); }

void progress_meter_end() { acedRestoreStatusBar(); }
