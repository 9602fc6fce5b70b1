// Rewriting a file whole without ever damaging it: the new contents go to a temporary file beside
// it (temp_path_beside), which is flushed to disk and renamed over the file only when every
// write, the flush and the close succeeded; the folder is flushed after the rename. Until the
// rename, and after any failure, the old file is exactly as it was and the temporary file is
// removed. A symbolic link is rewritten through: the file it leads to is replaced, the link stays.
//
// State (module-wide, for tests only): the fault plan of rewrite_fail_at_write /
// rewrite_fail_at_rename / rewrite_fail_at_sync and the count of writes since the last
// rewrite_reset_faults.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class SafeRewrite {
public:
    // Opens the temporary file beside path (a path of the module, mapped by the path shim). The
    // temporary file takes the old file's permissions when there is one.
    explicit SafeRewrite(const char* path);
    ~SafeRewrite();  // a rewrite not committed removes its temporary file
    SafeRewrite(const SafeRewrite&) = delete;
    SafeRewrite& operator=(const SafeRewrite&) = delete;

    // false once anything failed (also when the temporary file could not be made).
    bool Ok() const { return file_ != nullptr && ok_; }
    // One write: size bytes of data. false when it (or anything before it) failed.
    bool Write(const void* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes, closes and renames the temporary file over the file. true when the file now holds
    // what was written; false leaves the old file and removes the temporary one.
    bool Commit();

private:
    void Discard();

    std::string target_;  // system path of the file
    std::string temp_;    // system path of the temporary file
    FILE* file_ = nullptr;
    bool ok_ = true;
};

// Flushes the closed temporary file temp to disk and renames it over target in one step (module
// paths; a link at target is replaced through, so temp must lie on the same file system as the
// file the link leads to): 1, or 0 on failure. Every rewrite ends here, so the rename and sync
// faults below reach all of them.
int rewrite_replace(const char* temp, const char* target);
// The system path a rewrite of the module path replaces: the file at the end of any chain of
// symbolic links.
std::string rewrite_target(const char* path);

// Counts one write of a rewrite; true when the fault plan says this write fails. Writers that
// write their temporary files through their own code call it before each write.
bool rewrite_write_fails();

// Test hooks. The n-th write counted from the last reset fails (0 = none); every rename fails
// while the rename fault is on; every flush of a temporary file to disk fails while the sync
// fault is on.
void rewrite_fail_at_write(int n);
void rewrite_fail_at_rename(bool on);
void rewrite_fail_at_sync(bool on);
// Clears every fault and the count of writes.
void rewrite_reset_faults();
// Writes counted since the last reset.
int rewrite_write_count();
