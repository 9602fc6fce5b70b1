#include "group_text.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace cadhost::db {

GroupText::Entry** GroupText::slots_ = nullptr;

namespace {

using Entry = GroupText::Entry;

uint64_t load64(const char* s)
{
    uint64_t w;
    std::memcpy(&w, s, 8);
    return w;
}

uint32_t load32(const char* s)
{
    uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

// A hash of the bytes of a text (n > 0), read in words: all its bits depend on every byte.
uint32_t hash_of(const char* s, size_t n)
{
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        for (; n > 8; s += 8, n -= 8) h = mix(h ^ load64(s));
        h ^= load64(s + n - 8);
    } else if (n >= 4) {
        h ^= (uint64_t{load32(s)} << 32) | load32(s + n - 4);
    } else {
        auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(s[i])}; };
        h ^= (byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1);
    }
    h = mix(h * 0x94D049BB133111EBull);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

bool holds(const Entry* e, const char* s, size_t n)
{
    return e->text.size() == n && std::memcmp(e->text.data(), s, n) == 0;
}

// The entries by index (GroupText::slots_ is their data) and the indexes freed for reuse.
struct Slots {
    std::vector<Entry*> entries{nullptr};  // index 0: the empty string
    std::vector<uint32_t> freed;

    uint32_t add(Entry* e)
    {
        uint32_t i;
        if (!freed.empty()) {
            i = freed.back();
            freed.pop_back();
            entries[i] = e;
        } else {
            i = static_cast<uint32_t>(entries.size());
            entries.push_back(e);
            GroupText::slots_ = entries.data();
        }
        return i;
    }
    void remove(uint32_t i)
    {
        entries[i] = nullptr;
        freed.push_back(i);
    }
};

// The index of each text by its hash: open addressing with linear probing, at most 3/4 full. A
// bucket holds the hash and the index of its entry (index 0: a free bucket).
class TextTable {
public:
    uint32_t find(uint32_t hash, const char* s, size_t n, const Slots& slots) const
    {
        for (size_t b = hash & mask_;; b = (b + 1) & mask_) {
            const Bucket& k = buckets_[b];
            if (k.index == 0) return 0;
            if (k.hash == hash && holds(slots.entries[k.index], s, n)) return k.index;
        }
    }
    void insert(uint32_t hash, uint32_t index)
    {
        if ((count_ + 1) * 4 > buckets_.size() * 3) grow();
        place(hash, index);
        ++count_;
    }
    void erase(uint32_t hash, uint32_t index)
    {
        size_t b = hash & mask_;
        while (buckets_[b].index != index) b = (b + 1) & mask_;
        close_gap(b);
        --count_;
    }

private:
    struct Bucket {
        uint32_t hash = 0;
        uint32_t index = 0;
    };
    void place(uint32_t hash, uint32_t index)
    {
        size_t b = hash & mask_;
        while (buckets_[b].index != 0) b = (b + 1) & mask_;
        buckets_[b] = {hash, index};
    }
    // Moves back the buckets after a freed one that their probe would no longer reach.
    void close_gap(size_t gap)
    {
        for (size_t b = (gap + 1) & mask_; buckets_[b].index != 0; b = (b + 1) & mask_) {
            size_t home = buckets_[b].hash & mask_;
            if (((b - home) & mask_) >= ((b - gap) & mask_)) {
                buckets_[gap] = buckets_[b];
                gap = b;
            }
        }
        buckets_[gap] = Bucket{};
    }
    void grow()
    {
        std::vector<Bucket> old(buckets_.size() * 2);
        old.swap(buckets_);
        mask_ = buckets_.size() - 1;
        for (const Bucket& k : old)
            if (k.index != 0) place(k.hash, k.index);
    }
    std::vector<Bucket> buckets_ = std::vector<Bucket>(1024);
    size_t mask_ = 1023;
    size_t count_ = 0;
};

// The room of the entries: chunks of many (one allocation each), the room of freed entries used
// again first. An entry stays where it is made until it is freed.
class EntryRoom {
public:
    Entry* make(const char* s, size_t n, uint32_t hash)
    {
        return new (room()) Entry{std::string(s, n), 1, hash};
    }
    void free(Entry* e)
    {
        e->~Entry();
        freed_.push_back(e);
    }

private:
    Entry* room()
    {
        if (!freed_.empty()) {
            Entry* e = freed_.back();
            freed_.pop_back();
            return e;
        }
        if (usedInLast_ == kChunk) {
            last_ = std::allocator<Entry>().allocate(kChunk);  // held for the life of the process
            usedInLast_ = 0;
        }
        return last_ + usedInLast_++;
    }
    static constexpr size_t kChunk = 1024;
    Entry* last_ = nullptr;
    size_t usedInLast_ = kChunk;
    std::vector<Entry*> freed_;
};

// Live as long as the process: groups of static objects may outlive any other static.
EntryRoom& entry_room()
{
    static EntryRoom* r = new EntryRoom;
    return *r;
}

Slots& slots()
{
    static Slots* s = new Slots;
    return *s;
}

TextTable& table()
{
    static TextTable* t = new TextTable;
    return *t;
}

// The indexes of the texts asked for last, by the top bits of their hash: most texts asked for are
// ones asked for just before (subclass markers, layers, tags, application names), found here
// without a probe of the table. The hash is kept beside the index, so that another text in the slot
// is told apart without a look at its entry. An index leaves its slot when its entry is freed.
struct RecentText {
    uint32_t hash = 0;
    uint32_t index = 0;  // 0: none
};
constexpr size_t kRecentTexts = 256;
RecentText g_recent[kRecentTexts];

size_t recent_slot(uint32_t hash) { return hash >> 24; }  // 8 bits: kRecentTexts

}  // namespace

GroupText::GroupText(const char* s) : index_(acquire(s, s ? std::strlen(s) : 0)) {}

GroupText& GroupText::operator=(const char* s) { return assign(s, s ? std::strlen(s) : 0); }

GroupText& GroupText::assign(const char* s, size_t n)
{
    uint32_t i = acquire(s, n);
    release(index_);
    index_ = i;
    return *this;
}

GroupText& GroupText::append(const char* s, size_t n)
{
    std::string joined = str();
    joined.append(s, n);
    return assign(joined.data(), joined.size());
}

size_t GroupText::table_size() { return slots().entries.size(); }

const std::string& GroupText::empty_text()
{
    static const std::string* e = new std::string;
    return *e;
}

uint32_t GroupText::acquire(const char* s, size_t n)
{
    if (n == 0) return 0;
    uint32_t hash = hash_of(s, n);
    RecentText& recent = g_recent[recent_slot(hash)];
    if (recent.index != 0 && recent.hash == hash && holds(slots_[recent.index], s, n)) {
        ++slots_[recent.index]->refs;
        return recent.index;
    }
    Slots& all = slots();
    uint32_t found = table().find(hash, s, n, all);
    if (found != 0) {
        ++slots_[found]->refs;
        recent = {hash, found};
        return found;
    }
    uint32_t i = all.add(entry_room().make(s, n, hash));
    table().insert(hash, i);
    recent = {hash, i};
    return i;
}

void GroupText::free_entry(uint32_t i)
{
    Entry* e = slots_[i];
    RecentText& recent = g_recent[recent_slot(e->hash)];
    if (recent.index == i) recent = RecentText();
    table().erase(e->hash, i);
    slots().remove(i);
    entry_room().free(e);
}

}  // namespace cadhost::db
