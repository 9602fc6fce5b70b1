// MtMemBlob, a growable byte buffer, and MtBufferedFile, the stream wrapper of the TIN files.
//
// MtBufferedFile: pass-through (buffered 0, as the TIN files use it) every call goes straight to
// the stream; buffered mode collects writes in the blob up to `limit` bytes and reads ahead up to
// `limit` bytes. Its stream is a FILE* or an MtByteSink (write only), neither owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A destination of bytes: true when all of them were taken.
class MtByteSink {
public:
    virtual ~MtByteSink() = default;
    virtual bool Put(const void* data, size_t size) = 0;
};

class MtMemBlob {
public:
    MtMemBlob() = default;
    MtMemBlob(const MtMemBlob&) = delete;
    MtMemBlob& operator=(const MtMemBlob&) = delete;
    virtual ~MtMemBlob();

    // The bytes with a NUL after them; null when there is no buffer or growing failed.
    uint8_t* Data();
    uint32_t Length() const { return length; }
    void Clear();
    // 1, or 0 when memory runs out (nothing appended then).
    int Append(const void* bytes, uint32_t n);
    // Drops the first n bytes in use (n at most length).
    void DropFront(uint32_t n);
    // Room for n more bytes and the NUL after them; false when memory runs out.
    bool Reserve(uint32_t n);

    uint32_t capacity = 0;
    uint32_t length = 0;
    uint8_t* data = nullptr;

private:
    bool Grow(uint64_t wanted);
};

class MtBufferedFile {
public:
    explicit MtBufferedFile(FILE* stream) : file(stream) {}
    explicit MtBufferedFile(MtByteSink* output) : sink(output) {}
    MtBufferedFile(const MtBufferedFile&) = delete;
    MtBufferedFile& operator=(const MtBufferedFile&) = delete;
    ~MtBufferedFile();

    bool Eof();
    int Flush();                                     // 0 on success, EOF on failure
    size_t Write(const void* bytes, size_t size, size_t count);
    size_t Read(void* bytes, size_t size, size_t count);
    // Buffered reading: the next n (> 0) bytes where they lie in the buffer (good until the next call),
    // or null when fewer are left (nothing is taken then; unbuffered: always null).
    const uint8_t* Take(size_t n)
    {
        if (buffered && blob.length - position >= n) {
            const uint8_t* p = blob.data + position;
            position += static_cast<uint32_t>(n);
            return p;
        }
        return TakeAfterFill(n);
    }
    // Buffered reading: the bytes read ahead and not taken go back to the stream (it seeks back
    // over them) and the buffer is emptied.
    void ReturnReadAhead();

    int32_t buffered = 0;
    FILE* file = nullptr;
    MtByteSink* sink = nullptr;
    MtMemBlob blob;
    uint32_t limit = 0x40000;
    uint32_t position = 0;

private:
    bool writing = false;  // the blob holds written bytes (not read-ahead ones)
    size_t PutRaw(const void* bytes, size_t size, size_t count);
    // Buffered reading: the unread bytes moved to the front when the next `total` would pass
    // the limit, and the buffer filled from the stream up to the limit or what the call takes.
    void Fill(uint64_t total);
    const uint8_t* TakeAfterFill(size_t n);
    bool StreamEnd();
};
