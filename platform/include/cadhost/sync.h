// Win32 synchronisation objects of the one process: mutexes (owned by a thread, recursive) and
// counting semaphores, unnamed or shared by name between every opener in the process.
//
// A named object lives while a handle to it is open; opening a name that no object has fails.
// A wait with a time-out measures time on the host's wait clock (milliseconds), which tests may
// replace so that a time-out is reached without sleeping.
#pragma once
#include "cadhost/win32types.h"

#include <cstdint>
#include <functional>

typedef void* HANDLE;

enum : DWORD {
    WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 0x102, WAIT_FAILED = 0xFFFFFFFF, INFINITE = 0xFFFFFFFF,
    SYNCHRONIZE = 0x00100000, MUTEX_MODIFY_STATE = 0x1, SEMAPHORE_MODIFY_STATE = 0x2
};

HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);
BOOL ReleaseMutex(HANDLE mutex);  // FALSE when the calling thread does not own it
HANDLE CreateSemaphoreA(void* security, LONG initialCount, LONG maximumCount, const char* name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, const char* name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous);  // FALSE past the maximum
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

namespace cadhost {
// Replaces the wait clock (null restores the steady clock). With a replaced clock a wait never
// sleeps: it polls the object and the clock until one of them answers.
void set_wait_clock(std::function<uint64_t()> milliseconds);
// Makes the next count creations of mutexes and semaphores fail (tests); 0 restores.
void fail_sync_creation(int count);
// Open handles of synchronisation objects (tests).
int open_sync_handles();
}  // namespace cadhost
