// The RW5 raw-file description update.
#include "inspector/rw5_update.h"

#include "engine/tarnex.h"
#include "util/files.h"
#include "util/safe_rewrite.h"

#include <cstdio>
#include <cstring>

namespace {

// The count is taken after a line end of either kind is reduced to one character, so "ab\n" and
// "ab\r\n" both count 3 and stay, while "a\r\n" counts 2 and goes.
constexpr size_t kShortestLine = 3;  // shorter lines (line end counted as one) are dropped

}  // namespace

int rw5_update_line(const std::string& line, const char* pointName, const char* newDesc, std::string* out)
{
    if (!pointName || !newDesc) return 0;
    std::string ending;
    size_t body = line.size();
    if (body > 0 && line[body - 1] == '\n') {
        // The line end is split off and kept, so a changed record ends the way it did before and a
        // file with mixed line ends stays mixed.
        --body;
        ending = "\n";
        if (body > 0 && line[body - 1] == '\r') {
            --body;
            ending = "\r\n";
        }
    }
    size_t at = line.find(",PN");
    // ",FP" is looked for only when the line has no ",PN" at all; a ",PN" field with another name
    // is not followed by a second try.
    if (at == std::string::npos) at = line.find(",FP");
    if (at == std::string::npos) return 0;
    const size_t start = at + 3;
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) return 0;
    // The whole field is compared, so point "1" does not match ",PN12,". For point "5" and the new
    // description "ELM", "A,PN5,B,--OAK" becomes "A,PN5,B,--ELM".
    if (line.compare(start, comma - start, pointName) != 0) return 0;
    const size_t dashes = line.find("--");
    if (dashes == std::string::npos || dashes + 2 > body) return 0;
    if (ending.empty()) ending = "\n";
    *out = line.substr(0, dashes + 2) + newDesc + ending;
    return 1;
}

std::string rw5_update_text(const std::string& text, const char* pointName, const char* newDesc, int* changed)
{
    std::string result;
    result.reserve(text.size());
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without "\n" runs to the end of the text; otherwise the "\n" belongs to the
        // line.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(pos, end - pos);
        pos = end;
        size_t length = line.size();
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') --length;  // one line end
        if (length < kShortestLine) continue;
        std::string updated;
        if (rw5_update_line(line, pointName, newDesc, &updated)) {
            result += updated;
            ++count;
        } else {
            result += line;
        }
    }
    if (changed) *changed = count;
    return result;
}

void update_rw5_description(const char* rawPath, const char* pointName, const char* newDesc)
{
    FILE* in = open_file(rawPath, "rb");
    if (!in) return;
    std::string text;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    // Nothing has been written yet, so a partly read file never replaces the raw file.
    if (readError) return;
    std::string scratch = std::string(usrdir) + "update.rw5";
    {
        SafeRewrite out(scratch.c_str());
        if (!out.Ok() || !out.Write(rw5_update_text(text, pointName, newDesc, nullptr)) || !out.Commit()) return;
    }
    // Reached only after a successful commit. The block above has ended the rewriter's life by
    // then, so the copy reads a finished file.
    copy_file(scratch.c_str(), rawPath);
}

std::string rw5_path_problem(const char* rawPath)
{
    if (folder_exists(rawPath)) return std::string("The raw file ") + rawPath + " is a folder; it was not updated.";
    if (!file_exists(rawPath)) return std::string("The raw file ") + rawPath + " does not exist; it was not updated.";
    return "";
}
