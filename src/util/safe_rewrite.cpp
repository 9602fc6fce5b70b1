// Whole-file rewrites through a temporary file, and their fault hooks for tests.
//
// State: fail_write_at (the write that fails, 0 = none), fail_rename, writes_counted; all only
// set by the test hooks and by rewrite_write_fails.
#include "util/safe_rewrite.h"

#include "util/files.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail_write_at = 0;
bool fail_rename = false;
int writes_counted = 0;

// The rename of every rewrite (system paths).
bool replace_native(const std::string& temp, const std::string& target)
{
    return !fail_rename && std::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace

bool rewrite_write_fails()
{
    ++writes_counted;
    return fail_write_at > 0 && writes_counted == fail_write_at;
}

void rewrite_fail_at_write(int n) { fail_write_at = n; }
void rewrite_fail_at_rename(bool on) { fail_rename = on; }
void rewrite_reset_faults()
{
    fail_write_at = 0;
    fail_rename = false;
    writes_counted = 0;
}
int rewrite_write_count() { return writes_counted; }

int rewrite_replace(const char* temp, const char* target)
{
    if (!temp || !*temp || !target || !*target) return 0;
    return replace_native(native_path(temp), native_path(target)) ? 1 : 0;
}

SafeRewrite::SafeRewrite(const char* path)
{
    if (!path || !*path) return;
    target_ = native_path(path);
    std::string temp = native_path(temp_path_beside(path).c_str());
    file_ = std::fopen(temp.c_str(), "wb");
    if (!file_) return;
    temp_ = temp;  // ours from here on: removed unless committed
    struct stat old;
    if (stat(target_.c_str(), &old) == 0) fchmod(fileno(file_), old.st_mode & 07777);
}

SafeRewrite::~SafeRewrite() { Discard(); }

bool SafeRewrite::Write(const void* data, size_t size)
{
    if (!Ok()) return false;
    if (rewrite_write_fails() || (size && std::fwrite(data, 1, size, file_) != size)) ok_ = false;
    return ok_;
}

bool SafeRewrite::Commit()
{
    if (!file_) return false;
    bool ok = ok_ && std::fflush(file_) == 0 && !std::ferror(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (ok && !replace_native(temp_, target_)) ok = false;
    if (ok) temp_.clear();
    ok_ = ok;
    Discard();
    return ok;
}

void SafeRewrite::Discard()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}
