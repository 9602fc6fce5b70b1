// Large inputs for the readers of files that grow with a job: the coordinate file, the definition
// file, the drawing (DXF) and the notes file. A small fuzz input describes a file of a few MB,
// so that reads slower than linear or memory that grows without bound show up as a timeout or an
// out-of-memory finding (run_target.sh gives this target a timeout of a few seconds).
//
// Input layout:
//   byte 0        the reader (modulo 4): 0 coordinate file, 1 definition file, 2 DXF, 3 notes
//   byte 1        the size: (1 + byte % 4) MB
//   bytes 2, 3    length of the prefix (little-endian, at most the rest)
//   bytes 4, 5    length of the suffix (little-endian, at most what the prefix leaves)
//   the rest      prefix, middle, suffix: the file is the prefix, the middle repeated up to the
//                 size, then the suffix. In each copy of the middle a run of k bytes 0x01 becomes
//                 the number of the copy, k decimal digits with leading zeros, so that repeated
//                 records can differ in name; a middle without a line end makes one long line.
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "coordfiles/crd_file.h"
#include "drawing/notes_file.h"
#include "engine/deffile.h"
#include "fuzz_input.h"

#include <algorithm>
#include <string>

namespace {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kMegabyte = 1u << 20;
constexpr unsigned char kCounterByte = 0x01;

// The middle with each run of counter bytes replaced by the copy number.
void append_copy(std::string& out, const std::string& middle, size_t copy)
{
    for (size_t i = 0; i < middle.size();) {
        if (static_cast<unsigned char>(middle[i]) != kCounterByte) {
            out += middle[i++];
            continue;
        }
        size_t run = 0;
        while (i + run < middle.size() && static_cast<unsigned char>(middle[i + run]) == kCounterByte) ++run;
        std::string digits(run, '0');
        size_t n = copy;
        for (size_t d = run; d-- > 0 && n; n /= 10) digits[d] = static_cast<char>('0' + n % 10);
        out += digits;
        i += run;
    }
}

size_t le16(const uint8_t* p) { return static_cast<size_t>(p[0]) | static_cast<size_t>(p[1]) << 8; }

std::string expand(const uint8_t* data, size_t size)
{
    const size_t target = (1 + data[1] % 4) * kMegabyte;
    const char* rest = reinterpret_cast<const char*>(data + kHeaderBytes);
    const size_t restSize = size - kHeaderBytes;
    const size_t prefix = std::min(le16(data + 2), restSize);
    const size_t suffix = std::min(le16(data + 4), restSize - prefix);
    const std::string middle(rest + prefix, restSize - prefix - suffix);
    std::string file(rest, prefix);
    file.reserve(target + suffix + 64);
    for (size_t copy = 0; !middle.empty() && file.size() < target; ++copy) append_copy(file, middle, copy);
    file.append(rest + restSize - suffix, suffix);
    return file;
}

void read_coordinates(const std::string& path)
{
    CrdFile file;
    if (!file.Open(path.c_str(), 0, -1)) return;
    file.SetRange(nullptr);
    CrdPoint p;
    size_t walked = 0;
    while (file.Next(&p))
        if (++walked > kMegabyte) __builtin_trap();  // more points than the file has records
    file.CountPoints("1-99999");
    for (const char* name : {"1", "5000", "ZZZ"}) file.FindPoint(name, &p, 1, 1);
}

void read_definitions_of(const std::string& path)
{
    int count = 0, changed = 0;
    FieldCodeDef* list = read_definition_file_at(path.c_str(), &count, &changed);
    delete_def_list(list);
}

void read_drawing(const std::string& path)
{
    std::string error;
    cadhost::reset_drawing();
    if (!cadhost::load_dxf(path, &error) && error.empty()) __builtin_trap();
    cadhost::reset_drawing();
}

void read_notes(const std::string& path)
{
    free_point_notes(read_point_notes(path.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes) return 0;
    const std::string file = expand(data, size);
    const char* const names[] = {"large.crd", "large.fld", "large.dxf", "large.not"};
    void (*const readers[])(const std::string&) = {read_coordinates, read_definitions_of, read_drawing, read_notes};
    const int reader = data[0] % 4;
    readers[reader](fuzz::write_input(names[reader], reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    cadhost::clear_transcript();
    return 0;
}
