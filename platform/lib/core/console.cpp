// The command line and its transcript.
#include "cadhost/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
// Command-line state: everything printed since the last clear; whether it is echoed to stdout.
struct ConsoleState {
    std::string transcript;
    bool echo = true;
};
ConsoleState& state()
{
    static ConsoleState s;
    return s;
}
}  // namespace

namespace cadhost {

const std::string& transcript() { return state().transcript; }
void clear_transcript() { state().transcript.clear(); }
void set_echo(bool on) { state().echo = on; }

void print(const std::string& text)
{
    state().transcript += text;
    if (state().echo) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace cadhost

int acutPrintf(const char* format, ...)
{
    if (!format) return 0;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(ap);
        return 0;
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap);
    va_end(ap);
    cadhost::print(std::string(buf.data(), static_cast<size_t>(n)));
    return n;
}
