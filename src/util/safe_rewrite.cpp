// Whole-file rewrites through a temporary file, and their fault hooks for tests.
//
// A rewrite of a symbolic link rewrites the file the link leads to: the temporary file is made
// beside that file and renamed over it, so the link stays. The temporary file is flushed to disk
// before the rename and the folder after it.
//
// State: fail_write_at (the write that fails, 0 = none), fail_rename, fail_sync, writes_counted;
// all only set by the test hooks and by rewrite_write_fails.
#include "util/safe_rewrite.h"

#include "util/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail_write_at = 0;
bool fail_rename = false;
bool fail_sync = false;
int writes_counted = 0;

constexpr int kMaxLinkSteps = 40;  // as the system's own path walk allows

// The folder part of a system path ("." when it has none).
std::string folder_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a system path leads to through any chain of symbolic links (the path itself when it
// is no link; a dangling link gives the missing file it names).
std::string link_target(const std::string& path)
{
    std::string current = path;
    for (int step = 0; step < kMaxLinkSteps; ++step) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char text[PATH_MAX];
        ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
        if (n <= 0) return current;
        text[n] = '\0';
        current = text[0] == '/' ? std::string(text) : folder_of(current) + "/" + text;
    }
    return current;  // a loop of links: the rename below fails on it like the open does
}

bool sync_fd(int fd) { return !fail_sync && fsync(fd) == 0; }

// Flushes a closed file to disk.
bool sync_file(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = sync_fd(fd);
    close(fd);
    return ok;
}

// Makes the rename of an entry of the folder durable. The rename has happened whatever this
// answers, so a folder that cannot be flushed is not a failed rewrite.
void sync_folder_of(const std::string& path)
{
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The rename of every rewrite (system paths); the folder is flushed after it.
bool replace_native(const std::string& temp, const std::string& target)
{
    if (fail_rename || std::rename(temp.c_str(), target.c_str()) != 0) return false;
    sync_folder_of(target);
    return true;
}

}  // namespace

bool rewrite_write_fails()
{
    ++writes_counted;
    return fail_write_at > 0 && writes_counted == fail_write_at;
}

void rewrite_fail_at_write(int n) { fail_write_at = n; }
void rewrite_fail_at_rename(bool on) { fail_rename = on; }
void rewrite_fail_at_sync(bool on) { fail_sync = on; }
void rewrite_reset_faults()
{
    fail_write_at = 0;
    fail_rename = false;
    fail_sync = false;
    writes_counted = 0;
}
int rewrite_write_count() { return writes_counted; }

std::string rewrite_target(const char* path) { return link_target(native_path(path)); }

int rewrite_replace(const char* temp, const char* target)
{
    if (!temp || !*temp || !target || !*target) return 0;
    std::string from = native_path(temp);
    if (!sync_file(from)) return 0;
    return replace_native(from, rewrite_target(target)) ? 1 : 0;
}

SafeRewrite::SafeRewrite(const char* path)
{
    if (!path || !*path) return;
    target_ = rewrite_target(path);
    std::string temp = temp_path_beside(target_.c_str());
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
    bool ok = ok_ && std::fflush(file_) == 0 && !std::ferror(file_) && sync_fd(fileno(file_));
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
