// Service table of the TIN library and its standalone defaults.
#include "tin/tin_services.h"

#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// fputs adds no line feed, so the text must bring its own.
void standalonePrint(const char* text) { std::fputs(text, stdout); }
int standaloneBreak() { return 0; }
void standaloneProgressStart(const char*, int, int) {}
void standaloneProgressPos(int) {}
void standaloneProgressEnd() {}
void standaloneMessageBox(const char*) {}
void standalonePause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

const TinServices kStandalone = {standalonePrint,       standaloneBreak,       standaloneProgressStart,
                                 standaloneProgressPos, standaloneProgressEnd, standaloneMessageBox,
                                 standalonePause};

// The table all the wrappers below call through. Its members are never null, because
// setTinServices fills the gaps, and so the wrappers call without a test.
TinServices current = kStandalone;

template <typename F>
F chosen(F given, F fallback) { return given != nullptr ? given : fallback; }

}  // namespace

// Null members fall back to the standalone functions, not to those installed before. Installing a
// table with just print set therefore puts the other six services back to their defaults.
void setTinServices(const TinServices& services)
{
    current.print = chosen(services.print, kStandalone.print);
    current.userBreak = chosen(services.userBreak, kStandalone.userBreak);
    current.progressStart = chosen(services.progressStart, kStandalone.progressStart);
    current.progressPos = chosen(services.progressPos, kStandalone.progressPos);
    current.progressEnd = chosen(services.progressEnd, kStandalone.progressEnd);
    current.messageBox = chosen(services.messageBox, kStandalone.messageBox);
    current.pause = chosen(services.pause, kStandalone.pause);
}

void resetTinServices() { current = kStandalone; }

// Returns a copy, which later installs do not change, so it can be kept and put back.
TinServices tinServices() { return current; }

void tinPrintf(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 4095 characters and a NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed on, not the format, so a percent sign that came from an argument
    // is not expanded again.
    current.print(text);
}

int tinUserBreak() { return current.userBreak(); }
void tinProgressStart(const char* label, int minPos, int maxPos) { current.progressStart(label, minPos, maxPos); }
void tinProgressPos(int pos) { current.progressPos(pos); }
void tinProgressEnd() { current.progressEnd(); }
void tinMessageBox(const char* text) { current.messageBox(text); }
void tinPause(int milliseconds) { current.pause(milliseconds); }
