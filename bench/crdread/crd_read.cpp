// Benchmark of reading a coordinate file: the file opened through CrdFile with format detection
// and walked whole, every point's name, coordinates and description copied as the module's
// field points take them. Prints the count, the characters copied and the seconds; nothing is
// checked against a goal here.
//
//   bench_crd_read FILE [module] [digest]
//       "module" reads through the module's own step instead (read_crd_file: field points made,
//       the highest name kept; their release is not timed); "digest" adds a digest of
//       everything read (equal digests = equal reads), which costs time of its own.
#include "coordfiles/crd_file.h"
#include "coordfiles/crd_loader.h"
#include "engine/code_tokens.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// What a read gave: the points, the characters copied and, when asked, a digest of all of it.
struct ReadSum {
    long points = 0;
    long chars = 0;
    bool withDigest = false;
    uint64_t digest = 1469598103934665603ull;

    void Add(const char* name, double x, double y, double z, const char* desc);
};

// FNV-1a over bytes.
uint64_t digest_bytes(uint64_t h, const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void ReadSum::Add(const char* name, double x, double y, double z, const char* desc)
{
    ++points;
    size_t nameLength = strlen(name);
    size_t descLength = strlen(desc);
    chars += static_cast<long>(nameLength + descLength);
    if (!withDigest) return;
    digest = digest_bytes(digest, name, nameLength + 1);
    digest = digest_bytes(digest, &x, sizeof x);
    digest = digest_bytes(digest, &y, sizeof y);
    digest = digest_bytes(digest, &z, sizeof z);
    digest = digest_bytes(digest, desc, descLength + 1);
}

// The copy a field point makes of a text field: at most kFieldTextSize - 1 characters.
void copy_text(char* dst, const char* src, size_t width)
{
    size_t n = strnlen(src, width);
    if (n > kFieldTextSize - 1) n = kFieldTextSize - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Walks the file through CrdFile; false when it does not open.
bool walk_file(const char* path, ReadSum* sum)
{
    CrdFile file;
    if (!file.Open(path, 0, -1)) return false;
    file.SetRange(nullptr);
    CrdPoint p;
    char name[kFieldTextSize];
    char desc[kFieldTextSize];
    while (file.Next(&p)) {
        copy_text(name, p.GetName(), kCrdNameSize);
        copy_text(desc, p.GetDescription(), kCrdDescSize);
        rtrim(desc);
        sum->Add(name, p.x, p.y, p.z, desc);
    }
    file.Close();
    return true;
}

// Reads the file through the module's own step; false when that fails.
bool read_through_module(const char* path, ReadSum* sum)
{
    bounded_copy(CRDName, path);
    read_named_crd = 1;
    if (read_crd_file() != RTNORM) return false;
    for (const FieldPoint* fp = pt_root; fp; fp = fp->next) sum->Add(fp->name, fp->x, fp->y, fp->z, fp->desc);
    sum->digest = digest_bytes(sum->digest, highest_point, strlen(highest_point) + 1);
    return true;
}

bool has_word(int argc, char** argv, const char* word)
{
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_crd_read FILE [module] [digest]\n");
        return 2;
    }
    cadhost::set_echo(false);
    ReadSum sum;
    sum.withDigest = has_word(argc, argv, "digest");
    const bool module = has_word(argc, argv, "module");
    auto start = std::chrono::steady_clock::now();
    bool ok = module ? read_through_module(argv[1], &sum) : walk_file(argv[1], &sum);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release_field_points();  // the next read's work, not this one's
    if (!ok) {
        std::fprintf(stderr, "bench_crd_read: %s not read\n", argv[1]);
        return 1;
    }
    std::printf("points %ld chars %ld", sum.points, sum.chars);
    if (sum.withDigest) std::printf(" digest %016llx", static_cast<unsigned long long>(sum.digest));
    std::printf(" seconds %.4f\n", seconds);
    return 0;
}
