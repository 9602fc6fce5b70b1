#include "huge_page_heap.h"
#include "own_malloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gnu/libc-version.h>
#include <string>
#include <unistd.h>

#ifndef CADHOST_OWN_MALLOC
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugeHeap = "glibc.malloc.hugetlb";

// True when transparent huge pages are given on request only ("[madvise]" selected).
bool huge_pages_on_request()
{
    FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    char mode[128] = {};
    bool onRequest = std::fgets(mode, sizeof mode, f) && std::strstr(mode, "[madvise]");
    std::fclose(f);
    return onRequest;
}

// glibc reads the tunable from 2.35 on.
bool malloc_takes_huge_page_tunable()
{
    int major = 0, minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2) return false;
    return major > 2 || (major == 2 && minor >= 35);
}

}  // namespace
#endif

void restart_with_huge_page_heap(char** argv)
{
#ifdef CADHOST_OWN_MALLOC
    (void)argv;  // the sanitizer's allocator takes no glibc tunable
#else
    // A preloaded library is a tool's (valgrind, heaptrack) or the user's: start only once.
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && *preload) return;
    const char* tunables = std::getenv(kTunables);
    if (tunables && std::strstr(tunables, kHugeHeap)) return;
    if (!malloc_takes_huge_page_tunable() || !huge_pages_on_request()) return;
    std::string before = tunables ? tunables : "";
    std::string with = before.empty() ? std::string(kHugeHeap) + "=1" : before + ":" + kHugeHeap + "=1";
    if (setenv(kTunables, with.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not started again: go on as we are, with the environment as it was.
    if (tunables) setenv(kTunables, before.c_str(), 1);
    else unsetenv(kTunables);
#endif
}
