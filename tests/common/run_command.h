// Runs a program and captures its standard output, standard error and exit code.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline CommandResult run_command(const std::string& command)
{
    CommandResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string bin_path(const std::string& file) { return std::string(TEST_BIN_DIR) + "/" + file; }
inline std::string source_path(const std::string& file) { return std::string(TEST_SOURCE_DIR) + "/" + file; }
