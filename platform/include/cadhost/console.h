// The command line: acutPrintf writes to standard output and to a transcript that tests read.
#pragma once
#include <string>

int acutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace cadhost {

// Everything printed on the command line since the last clear.
const std::string& transcript();
void clear_transcript();
// Whether the command line is also echoed to standard output (on by default).
void set_echo(bool on);
// Appends text to the command line (no formatting).
void print(const std::string& text);

}  // namespace cadhost
