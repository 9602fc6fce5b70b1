#include "group_text.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace cadhost::db {

struct GroupText::Entry {
    std::string text;
    uint32_t refs = 1;
    uint32_t hash = 0;  // of text, kept for the pool (in the room the count leaves)
};

namespace {

using Entry = GroupText::Entry;

uint32_t hash_of(std::string_view s) { return static_cast<uint32_t>(std::hash<std::string_view>()(s)); }

struct EntryHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return hash_of(s); }
    size_t operator()(const Entry* e) const noexcept { return e->hash; }
};
// Entries in the pool differ in their texts, so two entries are equal only when they are one.
struct EntryEqual {
    using is_transparent = void;
    bool operator()(const Entry* a, const Entry* b) const noexcept { return a == b; }
    bool operator()(std::string_view a, const Entry* b) const noexcept { return a == std::string_view(b->text); }
    bool operator()(const Entry* a, std::string_view b) const noexcept { return std::string_view(a->text) == b; }
};
using Pool = std::unordered_set<Entry*, EntryHash, EntryEqual>;

// Lives as long as the process: groups of static objects may outlive any other static.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

// The texts asked for last, by a quick hash of their bytes: most texts asked for are ones asked for
// just before (subclass markers, layers, tags, application names), found here without the pool's
// hash. An entry leaves its slot when it is deleted.
constexpr size_t kRecentTexts = 256;
Entry* g_recent[kRecentTexts];

size_t recent_slot(const char* s, size_t n)
{
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, s, n < 8 ? n : 8);
    if (n > 8) std::memcpy(&tail, s + n - 8, 8);
    uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
    return static_cast<size_t>(((h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull) >> 56);  // 8 bits: kRecentTexts
}

bool holds(const Entry* e, const char* s, size_t n)
{
    return e && e->text.size() == n && std::memcmp(e->text.data(), s, n) == 0;
}

const std::string& empty_string()
{
    static const std::string* e = new std::string;
    return *e;
}

}  // namespace

GroupText::GroupText(const char* s) : entry_(acquire(s, s ? std::strlen(s) : 0)) {}

GroupText& GroupText::operator=(const GroupText& o)
{
    retain(o.entry_);
    release(entry_);
    entry_ = o.entry_;
    return *this;
}

GroupText& GroupText::operator=(GroupText&& o) noexcept
{
    if (this != &o) {
        release(entry_);
        entry_ = o.entry_;
        o.entry_ = nullptr;
    }
    return *this;
}

GroupText& GroupText::operator=(const char* s) { return assign(s, s ? std::strlen(s) : 0); }

GroupText& GroupText::assign(const char* s, size_t n)
{
    Entry* e = acquire(s, n);
    release(entry_);
    entry_ = e;
    return *this;
}

GroupText& GroupText::append(const char* s, size_t n)
{
    std::string joined = str();
    joined.append(s, n);
    return assign(joined.data(), joined.size());
}

const std::string& GroupText::str() const { return entry_ ? entry_->text : empty_string(); }

GroupText::Entry* GroupText::acquire(const char* s, size_t n)
{
    if (n == 0) return nullptr;
    Entry*& recent = g_recent[recent_slot(s, n)];
    if (holds(recent, s, n)) {
        ++recent->refs;
        return recent;
    }
    std::string_view key(s, n);
    Pool& p = pool();
    auto it = p.find(key);
    if (it != p.end()) {
        retain(*it);
        recent = *it;
        return *it;
    }
    Entry* e = new Entry{std::string(key), 1, hash_of(key)};
    p.insert(e);
    recent = e;
    return e;
}

void GroupText::retain(Entry* e)
{
    if (e) ++e->refs;
}

void GroupText::release(Entry* e)
{
    if (!e || --e->refs > 0) return;
    Entry*& recent = g_recent[recent_slot(e->text.data(), e->text.size())];
    if (recent == e) recent = nullptr;
    pool().erase(e);
    delete e;
}

}  // namespace cadhost::db
