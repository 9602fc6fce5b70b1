// The command line and its transcripts.
#include "cadhost/console.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

// Present when the program runs under a sanitizer.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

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

// What a crash leaves buffered is written out unless the stream is busy in another thread.
void flush_unless_busy(FILE* f)
{
    if (!f || ftrylockfile(f) != 0) return;
    fflush_unlocked(f);
    funlockfile(f);
}

void flush_then_crash(int sig)
{
    flush_unless_busy(stdout);
    flush_unless_busy(state().file);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void write_out(std::string_view text, bool toStdout)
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
void print_command_echo(std::string_view text) { write_out(text, !state().quiet); }

void flush_console_on_crash()
{
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(flush_at_exit);  // the sanitizers keep their own signal handlers
    } else {
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, flush_then_crash);
    }
    std::signal(SIGABRT, flush_then_crash);
}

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
