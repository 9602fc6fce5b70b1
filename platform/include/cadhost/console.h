// The command line: acutPrintf writes to standard output (buffered), to a transcript file when one
// is open, and to an in-memory transcript only while capture is on (tests switch it on).
#pragma once
#include <string>
#include <string_view>

int acutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace cadhost {

// Everything printed on the command line since the last clear while capture was on.
const std::string& transcript();
void clear_transcript();
// Whether printed text is also kept in memory for transcript() (off by default).
void set_transcript_capture(bool on);
// Whether the command line is also echoed to standard output (on by default).
void set_echo(bool on);
// Whether the echo of commands (print_command_echo) is left off standard output (off by default).
void set_quiet(bool on);
// Streams everything printed from now on to path (replaced); false with the reason when it cannot
// be created. An empty path closes the file.
bool open_transcript_file(const std::string& path, std::string* error);
// Appends text to the command line (no formatting).
void print(const std::string& text);
// Appends the echo of a command; --quiet keeps it off standard output, not off the transcripts.
void print_command_echo(std::string_view text);
// Writes out what is buffered on standard output and in the transcript file. Called before the
// host waits for an answer and before anything goes to standard error.
void flush_console();
// For a program: a crash (fatal signal, abort, a sanitizer's report) first writes out what is
// buffered.
void flush_console_on_crash();

}  // namespace cadhost
