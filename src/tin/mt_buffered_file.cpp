// MtMemBlob and MtBufferedFile.
#include "tin/mt_buffered_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

MtMemBlob::~MtMemBlob() { std::free(data); }

// Allocates half as much again as asked, so wanted 100 gives 150 bytes and runs of small appends
// seldom reallocate. On failure the old buffer and capacity stay as they were. Growing may move
// the bytes, which ends pointers into them.
bool MtMemBlob::Grow(uint64_t wanted)
{
    const uint64_t size = wanted * 3 / 2;
    if (size > UINT32_MAX) return false;
    auto* bigger = static_cast<uint8_t*>(std::realloc(data, size));
    if (bigger == nullptr) return false;
    // capacity is still the old size here, so just the added tail is zeroed.
    std::memset(bigger + capacity, 0, size - capacity);
    data = bigger;
    capacity = static_cast<uint32_t>(size);
    return true;
}

uint8_t* MtMemBlob::Data()
{
    if (capacity == 0) return nullptr;
    if (capacity <= length + 1u && !Grow(uint64_t{length} + 1)) return nullptr;
    data[length] = 0;
    return data;
}

void MtMemBlob::Clear()
{
    if (data != nullptr) std::memset(data, 0, length);
    length = 0;
}

// The bytes must not lie in this blob, because Grow may move it before they are copied.
int MtMemBlob::Append(const void* bytes, uint32_t n)
{
    const uint64_t wanted = uint64_t{length} + n + 1;
    if (wanted > capacity && !Grow(wanted)) return 0;
    if (n != 0) std::memcpy(data + length, bytes, n);
    length += n;
    data[length] = 0;
    return 1;
}

bool MtMemBlob::Reserve(uint32_t n)
{
    const uint64_t wanted = uint64_t{length} + n + 1;
    return wanted <= capacity || Grow(wanted);
}

void MtMemBlob::DropFront(uint32_t n)
{
    if (n > length) n = length;
    if (n == 0) return;
    std::memmove(data, data + n, length - n);
    length -= n;
    std::memset(data + length, 0, n);
}

// Pending writes go out here, so the stream or sink must outlive this object; neither is closed.
MtBufferedFile::~MtBufferedFile() { Flush(); }

bool MtBufferedFile::StreamEnd() { return file == nullptr || std::feof(file) != 0; }

bool MtBufferedFile::Eof()
{
    if (!buffered) return StreamEnd();
    return position >= blob.Length() && StreamEnd();
}

size_t MtBufferedFile::PutRaw(const void* bytes, size_t size, size_t count)
{
    if (size == 0 || count == 0) return 0;
    // A sink takes everything or nothing, so partial counts come only from a FILE*.
    if (sink != nullptr) return sink->Put(bytes, size * count) ? count : 0;
    if (file == nullptr) return 0;
    return std::fwrite(bytes, size, count, file);
}

// Passes the blob to the stream or sink but does not fflush the FILE*. On failure the blob keeps
// its bytes.
int MtBufferedFile::Flush()
{
    if (!buffered || !writing || blob.Length() == 0) return 0;
    if (PutRaw(blob.data, blob.Length(), 1) != 1) return EOF;
    blob.Clear();
    position = 0;
    return 0;
}

size_t MtBufferedFile::Write(const void* bytes, size_t size, size_t count)
{
    if (!buffered) return PutRaw(bytes, size, count);
    writing = true;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        if (!blob.Append(p + i * size, static_cast<uint32_t>(size))) return 0;
        position += static_cast<uint32_t>(size);
        // Checked after each item, so the blob may pass the limit by one item: with 100-byte items
        // and the default limit of 262,144 the flush comes at item 2,622. A result of 0 can
        // therefore follow items already sent.
        if (blob.Length() > limit && Flush() != 0) return 0;
    }
    return count;
}

// With limit 262,144, position 262,000 and total 400, the unread bytes move to the front and
// position restarts at 0. This, or a reallocation in Reserve, invalidates pointers that Take gave
// out.
void MtBufferedFile::Fill(uint64_t total)
{
    if (position + total > limit) {
        blob.DropFront(position);
        position = 0;
    }
    // Read ahead straight into the blob, up to the limit or what this call takes.
    const uint64_t wanted = std::max<uint64_t>(position + total, limit);
    if (blob.Length() < wanted && wanted < UINT32_MAX && !std::feof(file) &&
        blob.Reserve(static_cast<uint32_t>(wanted - blob.Length()))) {
        while (blob.length < wanted) {
            const size_t got = std::fread(blob.data + blob.length, 1, wanted - blob.length, file);
            // End of file and a read error both end the loop; callers notice from the bytes left
            // in the blob.
            if (got == 0) break;
            blob.length += static_cast<uint32_t>(got);
        }
        blob.data[blob.length] = 0;
    }
}

const uint8_t* MtBufferedFile::TakeAfterFill(size_t n)
{
    if (!buffered || file == nullptr || n == 0) return nullptr;
    Fill(n);
    if (blob.Length() - position < n) return nullptr;
    const uint8_t* p = blob.data + position;
    position += static_cast<uint32_t>(n);
    return p;
}

size_t MtBufferedFile::Read(void* bytes, size_t size, size_t count)
{
    if (!buffered) return file != nullptr && size != 0 ? std::fread(bytes, size, count, file) : 0;
    if (size == 0 || file == nullptr) return 0;
    Fill(uint64_t{size} * count);
    size_t copied = 0;
    auto* out = static_cast<uint8_t*>(bytes);
    // Only whole items are copied; the bytes of an incomplete last item stay unread in the blob.
    while (copied < count && blob.Length() - position >= size) {
        std::memcpy(out + copied * size, blob.data + position, size);
        position += static_cast<uint32_t>(size);
        ++copied;
    }
    return copied;
}

// After 262,144 bytes read ahead and 1,000 taken, the stream seeks back 261,144, so that direct
// reads on the FILE* continue at the first byte not taken. The stream must be seekable for this.
void MtBufferedFile::ReturnReadAhead()
{
    if (!buffered || writing || file == nullptr) return;
    const uint32_t unread = position < blob.Length() ? blob.Length() - position : 0;
    if (unread != 0) std::fseek(file, -static_cast<long>(unread), SEEK_CUR);
    blob.Clear();
    position = 0;
}
