// Fresh heap memory faulted in ahead of use by a thread of its own: the system zeroes every page
// a process touches first, and a large drawing touches gigabytes, so the zeroing is done beside
// the work instead of inside it.
#pragma once

// Starts the thread (once); the C heap then grows by a quarter of its size at a time (1-8 MB),
// and blocks below 32 MB come from it; every thread allocates from that heap. Faults nothing in
// where the system cannot fault memory in without writing it; does nothing under a sanitizer's
// own allocator.
void start_heap_prefault();
// Stops the thread and waits for it.
void stop_heap_prefault();
