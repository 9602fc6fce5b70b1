// The RW5 raw-file update: the input's first line is the point name, the rest the raw file. The
// rewritten text keeps every line it does not change byte for byte, changes a line only by its
// description, drops only short lines, and a second pass with the same description changes
// nothing; the file rewrite gives the same text.
#include "engine/tarnex.h"
#include "inspector/rw5_update.h"
#include "util/cstring_helpers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::string read_all(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lf = input.find('\n');
    const std::string name = input.substr(0, lf);
    const std::string raw = lf == std::string::npos ? std::string() : input.substr(lf + 1);
    if (name.find('\0') != std::string::npos) return 0;
    const char* desc = "NEWDESC";

    int changed = 0;
    const std::string out = rw5_update_text(raw, name.c_str(), desc, &changed);
    const std::vector<std::string> in = lines_of(raw), got = lines_of(out);
    size_t j = 0;
    int seen = 0;
    for (const std::string& line : in) {
        std::string updated;
        const bool changes = rw5_update_line(line, name.c_str(), desc, &updated) == 1;
        size_t length = line.size();
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') --length;
        if (length < 3) continue;
        if (j >= got.size()) __builtin_trap();
        if (changes) {
            const size_t cut = line.find("--");
            if (cut == std::string::npos || got[j].compare(0, cut + 2, line, 0, cut + 2) != 0) __builtin_trap();
            ++seen;
        } else if (got[j] != line) {
            __builtin_trap();
        }
        ++j;
    }
    if (j != got.size() || seen != changed) __builtin_trap();
    int again = -1;
    if (rw5_update_text(out, name.c_str(), desc, &again) != out) __builtin_trap();

    // The file rewrite gives the same text.
    static const std::string folder = [] {
        char tmpl[] = "/tmp/fuzz_rw5_XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp") + "/";
    }();
    bounded_copy(usrdir, folder.c_str());
    const std::string path = folder + "job.rw5";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(raw.data(), 1, raw.size(), f);
        std::fclose(f);
        update_rw5_description(path.c_str(), name.c_str(), desc);
        if (read_all(path) != out) __builtin_trap();
    }
    return 0;
}
