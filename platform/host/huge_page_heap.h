// The C heap on transparent huge pages: a drawing of a large survey touches hundreds of megabytes,
// one page fault per 4 KB page otherwise.
#pragma once

// Where the system gives huge pages only to memory that asks for them and the C library's malloc
// can ask (its tunable glibc.malloc.hugetlb), starts this program again with the same arguments
// and the tunable added to the environment. Returns when it does not: the tunable is already set
// (also by the user, to any value), a library is preloaded (a tool such as valgrind runs the
// program), the system has no such mode, or the start failed.
void restart_with_huge_page_heap(char** argv);
