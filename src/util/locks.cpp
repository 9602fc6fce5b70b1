/*
 * Wraps host mutexes and semaphores as lock objects, keeps the program's three shared locks, and
 * holds a small owned string used to decode character entities. A lock's constructor opens or
 * creates its handle and throws a heap-allocated exception when neither works; make_lock turns
 * that into a null pointer, so the accessors at the end can return null and callers must test
 * before locking. SingleLock ties a lock to a scope. The string side funnels its changes through
 * Assign, which owns the buffer and keeps it terminated.
 */
#include "util/locks.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// --- Mutex and Semaphore ---------------------------------------------------------------------

Mutex::Mutex(bool initialOwner, const char* name)
{
    if (name) m_handle = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
    // Also covers another process creating the name after the open failed: the call then returns a
    // handle to that mutex. initialOwner takes effect only when the mutex is really new.
    if (!m_handle) m_handle = CreateMutexA(nullptr, initialOwner, name);
    if (!m_handle) throw new SyncException("Cannot create mutex");
}

DWORD Mutex::Lock() { return WaitForSingleObject(m_handle, INFINITE); }

int Mutex::Unlock() { return ReleaseMutex(m_handle) ? 1 : 0; }

Mutex::~Mutex() { CloseHandle(m_handle); }

Semaphore::Semaphore(int initialCount, int maximumCount, const char* name)
{
    if (name) m_handle = OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, name);
    // The counts apply only to a new semaphore; an existing one of that name keeps its own.
    if (!m_handle) m_handle = CreateSemaphoreA(nullptr, initialCount, maximumCount, name);
    if (!m_handle) throw new SyncException("Cannot create Semaphore");
}

DWORD Semaphore::Lock() { return WaitForSingleObject(m_handle, INFINITE); }

DWORD Semaphore::Wait(unsigned timeout) { return WaitForSingleObject(m_handle, timeout); }

int Semaphore::Unlock() { return ReleaseSemaphore(m_handle, 1, nullptr) ? 1 : 0; }

Semaphore::~Semaphore() { CloseHandle(m_handle); }

// The object must not be null when it is locked, and it must outlive this holder, whose destructor
// may still unlock it.
SingleLock::SingleLock(LockObject* object, bool lockNow) : m_object(object), m_locked(lockNow)
{
    if (lockNow) m_object->Lock();
}

SingleLock::~SingleLock()
{
    if (m_locked) m_object->Unlock();
}

void SingleLock::Lock()
{
    // A repeated Lock must not wait again: on a semaphore with a single count this holder would
    // wait for itself forever.
    if (!m_locked) m_object->Lock();
    m_locked = true;
}

void SingleLock::Unlock()
{
    if (m_locked) m_object->Unlock();
    m_locked = false;
}

// --- Exceptions --------------------------------------------------------------------------------

namespace {

// The copy comes from strdup, so the destructor must use free, not delete. Callers may drop their
// text after the throw.
char* copy_or_null(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

Exception::Exception(const char* name, int code, const char* message)
    : m_name(copy_or_null(name)), m_code(code), m_message(copy_or_null(message))
{
}

Exception::~Exception()
{
    free(m_name);
    free(m_message);
}

void Exception::Delete() { delete this; }

SyncException::SyncException(const char* message) : Exception("SyncException", 1, message) {}

// --- String ----------------------------------------------------------------------------------

int String::CapacityFor(int length) { return length < 11 ? length + 6 : length * 4 / 3 + 1; }

String::String(const char* text) { Assign(text); }

String::String(const String& other) { Assign(other.m_text); }

String& String::operator=(const String& other)
{
    Assign(other.m_text);
    return *this;
}

String::~String() { delete[] m_text; }

void String::Assign(const char* text)
{
    // True for self-assignment or a text such as GetText() + 3. The characters must then be copied
    // out before the old buffer is deleted.
    bool inside = text && m_text && text >= m_text && text <= m_text + m_capacity;
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    if (inside) {
        int capacity = CapacityFor(n);
        char* fresh = new char[capacity];
        std::memcpy(fresh, text, n + 1);
        delete[] m_text;
        m_text = fresh;
        m_capacity = capacity;
        m_length = n;
        return;
    }
    // 10 characters get 16 bytes and 12 get 17; a buffer that is large enough is kept. Since the
    // capacity starts at 0, even a null text allocates here, so m_text is never null after
    // construction.
    if (m_capacity < n + 1) {
        int capacity = CapacityFor(n);
        // Allocated before the old buffer goes, so a failed new leaves the string unchanged.
        char* fresh = new char[capacity];
        delete[] m_text;
        m_text = fresh;
        m_capacity = capacity;
    }
    if (n) std::memcpy(m_text, text, n);
    m_text[n] = '\0';
    m_length = n;
}

void String::Replace(int position, int count, const char* with)
{
    std::string s(m_text, m_length);
    // A position beyond the end, or a negative one, makes std::string throw out_of_range; a count
    // that runs past the end is cut.
    s.replace(static_cast<size_t>(position), static_cast<size_t>(count), with ? with : "");
    Assign(s.c_str());
}

int String::Find(const char* what, int from) const
{
    if (!what || from < 0 || from > m_length) return -1;
    size_t at = std::string(m_text, m_length).find(what, static_cast<size_t>(from));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void String::ReplaceAll(const char* what, const char* with, bool all)
{
    if (m_length == 0 || !what || !*what) return;
    int withLength = with ? static_cast<int>(std::strlen(with)) : 0;
    int whatLength = static_cast<int>(std::strlen(what));
    int from = 0;
    for (;;) {
        int at = Find(what, from);
        if (at < 0) return;
        Replace(at, whatLength, with);
        // The search resumes behind the inserted text, so a replacement that contains the searched
        // text cannot loop: "&amp;amp;" becomes "&amp;" in one pass.
        from = at + withLength;
        if (!all || from >= m_length) return;
    }
}

String decode_entities(const char* text)
{
    static const struct {
        const char* entity;
        const char* becomes;
    } kEntities[] = {
        {"&bell;", "\x07"}, {"&back;", "\x08"}, {"&form;", "\x0C"}, {"&new;", "\x0A"},
        {"&ret;", "\x0D"},  {"&tab;", "\x09"},  {"&vtab;", "\x0B"}, {"&quote;", "\""},
        {"&amp;", "&"},     {"&apos;", "'"},    {"&lt;", "<"},      {"&gt;", ">"},
        {"&tilde;", "~"},   {"&deg;", "\xB0"},  {"&per;", "%"},     {"&copy;", "\xA9"},
        {"&trade;", "\x99"}, {"&reg;", "\xAE"},
    };
    String out(text);
    // Each entity gets one pass, so text produced by a later entry is not matched against earlier
    // ones: "&amp;tab;" ends as "&tab;".
    for (const auto& e : kEntities) out.ReplaceAll(e.entity, e.becomes, true);
    return out;
}

// --- The program's locks -----------------------------------------------------------------------

namespace {

template <typename T, typename... Args>
std::unique_ptr<T> make_lock(Args... args)
{
    try {
        // The locks are built during static initialisation, where an escaping exception would end
        // the program, so a failure becomes null.
        return std::make_unique<T>(args...);
    } catch (Exception* e) {
        e->Delete();
        return nullptr;
    }
}

struct ProgramLocks {
    std::unique_ptr<Mutex> opengl = make_lock<Mutex>(false, "Global\\QuenlorOpenGL");
    // With a count of 1 of 1 it admits one holder like a mutex, but a different thread may release
    // it.
    std::unique_ptr<Semaphore> openglTimer = make_lock<Semaphore>(1, 1, "Global\\QuenlorOpenGLTimer");
    std::unique_ptr<Semaphore> preview = make_lock<Semaphore>(1, 1, static_cast<const char*>(nullptr));
};

ProgramLocks program_locks;

}  // namespace

// The accessors lend their pointers; program_locks keeps ownership, so callers must not delete
// them.
Mutex* opengl_mutex() { return program_locks.opengl.get(); }
Semaphore* opengl_timer_semaphore() { return program_locks.openglTimer.get(); }
Semaphore* preview_semaphore() { return program_locks.preview.get(); }
