// The host services the TIN library uses, behind one table so that the library builds, is tested
// and is benchmarked without the host.
//
// State:
//   the service table  set by setTinServices (the module installs the host's command line, user
//                      break, progress meter and message box at load); until then text goes to
//                      standard output, the break never fires, the meter and the box do nothing,
//                      and a pause sleeps.
#pragma once

struct TinServices {
    void (*print)(const char* text);     // command-line output, text as given (no format)
    int (*userBreak)();                  // nonzero once the user has cancelled (sticky)
    void (*progressStart)(const char* label, int minPos, int maxPos);
    void (*progressPos)(int pos);
    void (*progressEnd)();
    void (*messageBox)(const char* text);  // modal message with only an OK button
    void (*pause)(int milliseconds);       // the wait after a warning shown to a message callback
};

// Installs a table; null members keep the standalone behaviour for that service.
void setTinServices(const TinServices& services);
// Back to the standalone table.
void resetTinServices();
// The table in use, to be put back with setTinServices.
TinServices tinServices();

// printf-style command-line output (bounded at 4096 characters).
void tinPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int tinUserBreak();
void tinProgressStart(const char* label, int minPos, int maxPos);
void tinProgressPos(int pos);
void tinProgressEnd();
void tinMessageBox(const char* text);
void tinPause(int milliseconds);
