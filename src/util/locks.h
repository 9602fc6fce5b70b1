// Locks over the host's mutexes and semaphores, the exception thrown when one cannot be made,
// and the small string class that decodes character entities ("&tab;", "&amp;" ...).
//
// State (locks.cpp): the program's locks, made when the module is loaded and closed when it is
// unloaded: the mutex "Global\QuenlorOpenGL", the semaphore "Global\QuenlorOpenGLTimer" (1 of 1)
// and the unnamed semaphore (1 of 1) that serialises drawing previews.
#pragma once
#include "cadhost/sync.h"

class LockObject {
public:
    virtual DWORD Lock() = 0;
    virtual int Unlock() = 0;
    virtual ~LockObject() = default;
};

// A mutex: a named one is opened when it exists, else created. Throws a new SyncException.
class Mutex : public LockObject {
public:
    Mutex(bool initialOwner, const char* name);
    DWORD Lock() override;  // waits without time-out; the wait result
    int Unlock() override;  // 1 on success
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    HANDLE m_handle = nullptr;
};

class Semaphore : public LockObject {
public:
    Semaphore(int initialCount, int maximumCount, const char* name);
    DWORD Lock() override;
    DWORD Wait(unsigned timeout);
    int Unlock() override;
    ~Semaphore() override;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

private:
    HANDLE m_handle = nullptr;
};

// Holds a lock object (not owned) locked until Unlock or the end of its scope.
class SingleLock {
public:
    SingleLock(LockObject* object, bool lockNow);
    virtual ~SingleLock();
    virtual void Lock();
    virtual void Unlock();
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

private:
    LockObject* m_object;
    bool m_locked;
};

// Thrown as a pointer made with new; the catcher releases it with Delete.
class Exception {
public:
    Exception(const char* name, int code, const char* message);
    virtual ~Exception();
    virtual void Delete();
    const char* Name() const { return m_name; }
    int Code() const { return m_code; }
    const char* Message() const { return m_message; }
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;

private:
    char* m_name;
    int m_code;
    char* m_message;
};

class SyncException : public Exception {
public:
    explicit SyncException(const char* message);
};

// A text on new[] with the capacity rule: n + 6 bytes below 11 characters, else n * 4 / 3 + 1.
class String {
public:
    String(const char* text);
    String(const String& other);
    String& operator=(const String& other);
    virtual ~String();
    void Assign(const char* text);
    const char* GetText() const { return m_text; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }
    void Replace(int position, int count, const char* with);
    int Find(const char* what, int from) const;  // -1 when none
    void ReplaceAll(const char* what, const char* with, bool all);
    static int CapacityFor(int length);

private:
    char* m_text = nullptr;
    int m_length = 0;
    int m_capacity = 0;
};

// The text with every entity of the table replaced, in table order ("&amp;lt;" ends as "<").
String decode_entities(const char* text);

// The program's locks (null when they could not be made).
Mutex* opengl_mutex();
Semaphore* opengl_timer_semaphore();
Semaphore* preview_semaphore();
