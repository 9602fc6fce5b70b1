// The command line and its transcripts.
#include "cadhost/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace {
// Command-line state: the captured transcript (only while capture is on), the transcript file,
// and what goes to standard output.
struct ConsoleState {
    std::string transcript;
    bool capture = false;
    bool echo = true;
    bool quiet = false;
    FILE* file = nullptr;
};
ConsoleState& state()
{
    static ConsoleState s;
    return s;
}

void close_transcript_file()
{
    ConsoleState& s = state();
    if (!s.file) return;
    std::fclose(s.file);
    s.file = nullptr;
}

// Buffered output must reach its files on every way out, an uncaught exception included.
void flush_at_exit() { cadhost::flush_console(); }
std::terminate_handler previous_terminate = nullptr;
void flush_then_terminate()
{
    cadhost::flush_console();
    if (previous_terminate) previous_terminate();
    std::abort();
}
struct ExitFlush {
    ExitFlush()
    {
        state();  // made first, so it outlives the flush at exit
        std::atexit(flush_at_exit);
        previous_terminate = std::set_terminate(flush_then_terminate);
    }
};
const ExitFlush exit_flush;

void write_out(const std::string& text, bool toStdout)
{
    ConsoleState& s = state();
    if (s.capture) s.transcript += text;
    if (s.file) std::fwrite(text.data(), 1, text.size(), s.file);
    if (toStdout && s.echo) std::fwrite(text.data(), 1, text.size(), stdout);
}
}  // namespace

namespace cadhost {

const std::string& transcript() { return state().transcript; }
void clear_transcript() { state().transcript.clear(); }
void set_transcript_capture(bool on)
{
    state().capture = on;
    if (!on) state().transcript.clear();
}
void set_echo(bool on) { state().echo = on; }
void set_quiet(bool on) { state().quiet = on; }

bool open_transcript_file(const std::string& path, std::string* error)
{
    close_transcript_file();
    if (path.empty()) return true;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = std::string("cannot write the transcript file: ") + std::strerror(errno);
        return false;
    }
    state().file = f;
    return true;
}

void print(const std::string& text) { write_out(text, true); }
void print_command_echo(const std::string& text) { write_out(text, !state().quiet); }

void flush_console()
{
    std::fflush(stdout);
    if (state().file) std::fflush(state().file);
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
