// The sticky user break and the status-bar progress meter.
//
// State:
//   user_break_flag  0 while no break has been seen; otherwise the nonzero answer of the poll
//                    that saw it (1 when set directly). Set by user_break and set_user_break,
//                    cleared only by clear_user_break (at the start of a drawing run).
#pragma once

extern int user_break_flag;

// The flag when set (no poll); else polls the host, keeps the answer and returns it. A value
// above 0 means cancel.
int user_break();
void set_user_break();
void clear_user_break();

void progress_meter_start(const char* label, int minPos, int maxPos);
void progress_meter_pos(int pos);
void progress_meter_end();
