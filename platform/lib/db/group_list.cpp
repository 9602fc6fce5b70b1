#include "group_list.h"

#include "cadhost/adscodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace cadhost::db {

namespace {

// A packed group: two bytes of head (the code plus kCodeBias in the low 11 bits, the form in the
// high five), then its value in the form's bytes.
constexpr int kCodeBias = 16;
constexpr int kCodeBits = 11;
constexpr int kLowestCode = -kCodeBias, kHighestCode = (1 << kCodeBits) - 1 - kCodeBias;

enum Form : unsigned {
    kText,         // 4: the text's index (held by the list)
    kReal,         // 8
    kZeroReal,     // 0: +0.0
    kPoint,        // 24
    kFlatPoint,    // 16: z is +0.0
    kInt8,         // 1
    kInt16,        // 2
    kInt32,        // 4
    kInt64,        // 8
    kRef32,        // 4
    kRef64,        // 8
    kWhole,        // 32: the group's own bytes (its text index held by the list)
    kText16,       // 2: the index of a text below 65536
    kDecimalReal,  // 5: a scale k, then m (32 bits): the value is m / 10^k
    kDecimalPoint, // 13: k, then x, y and z as such m
    kDecimalFlatPoint,  // 9: k, then x and y; z is +0.0
    // Near-decimal values (sums and differences of decimal ones): a value is m / 10^3 moved by d
    // units in the last place, d in 8 bits after the m (32 bits) of each value.
    kNearReal,       // 5: m, d
    kNearPoint,      // 15: x, y and z as such m, then their d
    kNearFlatPoint,  // 10: x and y as such m, then their d; z is +0.0
};
constexpr unsigned kFormBits = 5;  // a form with its scale in one byte: the scale above the form

uint64_t bits(double d)
{
    uint64_t w;
    std::memcpy(&w, &d, 8);
    return w;
}

size_t value_bytes(unsigned form)
{
    static constexpr unsigned char kBytes[] = {4, 8, 0, 24, 16, 1, 2, 4, 8, 4, 8, 32, 2, 5, 13, 9, 5, 15, 10};
    return kBytes[form];
}

// Decimal values: m / 10^k for a scale k up to kMostScale, m in 32 bits, read back bit for bit.
constexpr int kMostScale = 6;
constexpr double kPowersOfTen[kMostScale + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

double decimal(int32_t m, unsigned k) { return static_cast<double>(m) / kPowersOfTen[k]; }

// The whole number of 10^-k nearest v, for |v| * 10^k within 32 bits (a value of so many
// decimals is within a unit in the last place of it).
int32_t decimal_units(double v, unsigned k)
{
    const double m = v * kPowersOfTen[k];
    return static_cast<int32_t>(m < 0 ? m - 0.5 : m + 0.5);
}

bool in_decimal_range(double v, int k)
{
    const double m = v * kPowersOfTen[k];
    return m > -2147483647.0 && m < 2147483647.0;  // false also for NaN and infinities
}

// Whether v, in range at scale k, is decimal there.
bool decimal_at(double v, int k)
{
    return bits(decimal(decimal_units(v, static_cast<unsigned>(k)), static_cast<unsigned>(k))) == bits(v);
}

// A scale at which each of the n values is decimal, or -1. Survey values have up to three
// decimals: that scale is tried first, then the finer ones, then the coarser ones (for values
// too large for it). A value out of range at a scale is out of range at the finer ones; a value in
// range at scale 3 that is decimal at a coarser scale is decimal at 3 too, so the coarser ones are
// tried only for values out of range at 3.
int decimal_scale(const double* v, int n)
{
    bool inRangeAt3 = false;
    const auto decimal_all = [&](int k, bool* inRange) {
        bool all = true;
        *inRange = true;
        for (int i = 0; i < n && *inRange; ++i) {
            *inRange = in_decimal_range(v[i], k);
            all = all && *inRange && decimal_at(v[i], k);
        }
        return all;
    };
    for (int k = 3; k <= kMostScale; ++k) {
        bool inRange;
        const bool decimalAll = decimal_all(k, &inRange);
        if (!inRange) break;
        if (decimalAll) return k;
        if (k == 3) {
            inRangeAt3 = true;
            // A value decimal at a scale is decimal at the finer ones it is in range at: values
            // in range at the finest scale but not all decimal there are so at none from 3 on.
            bool inRangeAtMost;
            if (!decimal_all(kMostScale, &inRangeAtMost) && inRangeAtMost) return -1;
        }
    }
    if (inRangeAt3) return -1;
    for (int k = 0; k < 3; ++k) {
        int i = 0;
        while (i < n && in_decimal_range(v[i], k) && decimal_at(v[i], k)) ++i;
        if (i == n) return k;
    }
    return -1;
}

// The units in the last place from m / 10^k to v, where they fit in 8 bits (both of one sign,
// v finite and m not 0); the scale of the near forms is that of survey values.
constexpr int kNearScale = 3;
bool near_decimal(double v, int32_t& m, int8_t& d)
{
    if (!in_decimal_range(v, kNearScale)) return false;
    m = decimal_units(v, kNearScale);
    const double base = decimal(m, kNearScale);
    if (m == 0 || std::signbit(base) != std::signbit(v)) return false;
    const int64_t delta = static_cast<int64_t>(bits(v)) - static_cast<int64_t>(bits(base));
    if (delta < INT8_MIN || delta > INT8_MAX) return false;
    d = static_cast<int8_t>(delta);
    return true;
}

bool near_decimal_all(const double* v, int n)
{
    int32_t m;
    int8_t d;
    for (int i = 0; i < n; ++i)
        if (!near_decimal(v[i], m, d)) return false;
    return true;
}

double near_value(int32_t m, int8_t d)
{
    const uint64_t w = bits(decimal(m, kNearScale)) + static_cast<uint64_t>(static_cast<int64_t>(d));
    double v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

unsigned with_scale(unsigned form, int k) { return form | (static_cast<unsigned>(k) << kFormBits); }

// The short form that gives g back exactly, or kWhole; a decimal form with its scale (with_scale).
unsigned form_of(const Group& g)
{
    if (g.code < kLowestCode || g.code > kHighestCode) return kWhole;
    const bool noText = g.text.empty();
    const uint64_t third = bits(g.pt[2]);
    switch (value_kind(g.code)) {
    case ValueKind::String:
    case ValueKind::Binary:
        if (g.num != 0 || g.ref != 0 || third != 0) return kWhole;
        return g.text.index() <= UINT16_MAX ? kText16 : kText;
    case ValueKind::Real: {
        if (!noText || g.ref != 0 || third != 0) return kWhole;
        if (bits(g.pt[0]) == 0) return kZeroReal;
        const int k = decimal_scale(g.pt, 1);
        if (k >= 0) return with_scale(kDecimalReal, k);
        return near_decimal_all(g.pt, 1) ? kNearReal : kReal;
    }
    case ValueKind::Point: {
        if (!noText) return kWhole;
        const int n = third == 0 ? 2 : 3;
        const int k = decimal_scale(g.pt, n);
        if (k >= 0) return with_scale(third == 0 ? kDecimalFlatPoint : kDecimalPoint, k);
        if (near_decimal_all(g.pt, n)) return third == 0 ? kNearFlatPoint : kNearPoint;
        return third == 0 ? kFlatPoint : kPoint;
    }
    case ValueKind::Short:
    case ValueKind::Long:
        if (!noText || g.ref != 0 || third != 0) return kWhole;
        if (g.num >= INT8_MIN && g.num <= INT8_MAX) return kInt8;
        if (g.num >= INT16_MIN && g.num <= INT16_MAX) return kInt16;
        if (g.num >= INT32_MIN && g.num <= INT32_MAX) return kInt32;
        return kInt64;
    case ValueKind::Name:
        if (!noText || g.num != 0 || third != 0) return kWhole;
        return g.ref <= UINT32_MAX ? kRef32 : kRef64;
    default:
        return kWhole;
    }
}

template <class T>
void put(unsigned char*& at, T v)
{
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
}

template <class T>
T get(const unsigned char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void set_holders(unsigned char* p, bool longHead, uint32_t n)
{
    if (longHead) std::memcpy(p, &n, 4);
    else {
        const uint16_t s = static_cast<uint16_t>(n);
        std::memcpy(p, &s, 2);
    }
}

// Writes g at `at` in its form, taking over its text's hold; returns the end.
unsigned char* write_group(unsigned char* at, Group& g, unsigned formAndScale)
{
    const unsigned form = formAndScale & ((1u << kFormBits) - 1), k = formAndScale >> kFormBits;
    put(at, static_cast<uint16_t>((form << kCodeBits) | static_cast<unsigned>(form == kWhole ? 0 : g.code + kCodeBias)));
    switch (form) {
    case kText: put(at, g.text.handed_over()); break;
    case kText16: put(at, static_cast<uint16_t>(g.text.handed_over())); break;
    case kDecimalReal: put(at, static_cast<uint8_t>(k)), put(at, decimal_units(g.pt[0], k)); break;
    case kDecimalPoint:
        put(at, static_cast<uint8_t>(k)), put(at, decimal_units(g.pt[0], k)), put(at, decimal_units(g.pt[1], k));
        put(at, decimal_units(g.pt[2], k));
        break;
    case kDecimalFlatPoint:
        put(at, static_cast<uint8_t>(k)), put(at, decimal_units(g.pt[0], k)), put(at, decimal_units(g.pt[1], k));
        break;
    case kNearReal:
    case kNearPoint:
    case kNearFlatPoint: {
        const int n = form == kNearReal ? 1 : form == kNearPoint ? 3 : 2;
        int32_t m[3];
        int8_t d[3];
        for (int i = 0; i < n; ++i) near_decimal(g.pt[i], m[i], d[i]);
        for (int i = 0; i < n; ++i) put(at, m[i]);
        for (int i = 0; i < n; ++i) put(at, d[i]);
        break;
    }
    case kReal: put(at, g.pt[0]); break;
    case kZeroReal: break;
    case kPoint: put(at, g.pt[0]), put(at, g.pt[1]), put(at, g.pt[2]); break;
    case kFlatPoint: put(at, g.pt[0]), put(at, g.pt[1]); break;
    case kInt8: put(at, static_cast<int8_t>(g.num)); break;
    case kInt16: put(at, static_cast<int16_t>(g.num)); break;
    case kInt32: put(at, static_cast<int32_t>(g.num)); break;
    case kInt64: put(at, g.num); break;
    case kRef32: put(at, static_cast<uint32_t>(g.ref)); break;
    case kRef64: put(at, g.ref); break;
    default: {
        Group whole;
        whole.code = g.code;
        std::memcpy(whole.pt, g.pt, sizeof whole.pt);
        const uint32_t text = g.text.handed_over();
        std::memcpy(at, &whole, sizeof whole);
        std::memcpy(at + offsetof(Group, text), &text, sizeof text);
        at += sizeof whole;
    }
    }
    return at;
}

unsigned form_at(const unsigned char* at) { return get<uint16_t>(at) >> kCodeBits; }

const unsigned char* next_group(const unsigned char* at) { return at + 2 + value_bytes(form_at(at)); }

// The text index a packed group holds, or 0.
uint32_t text_at(const unsigned char* at)
{
    const unsigned form = form_at(at);
    if (form == kText) return get<uint32_t>(at + 2);
    if (form == kText16) return get<uint16_t>(at + 2);
    if (form == kWhole) return get<uint32_t>(at + 2 + offsetof(Group, text));
    return 0;
}

// Reads the group at `at` into g (a group without a text); its text is held again, or with
// borrow only named (see GroupsReadOut).
void read_group_into(const unsigned char* at, Group& g, bool borrow)
{
    const uint16_t head = get<uint16_t>(at);
    const unsigned form = head >> kCodeBits;
    const unsigned char* v = at + 2;
    const auto text = [borrow](uint32_t i) { return borrow ? GroupText::adopted(i) : GroupText::shared(i); };
    if (form == kWhole) {
        g.code = get<int>(v + offsetof(Group, code));
        std::memcpy(g.pt, v + offsetof(Group, pt), sizeof g.pt);
        g.text = text(get<uint32_t>(v + offsetof(Group, text)));
        return;
    }
    g.code = static_cast<int>(head & ((1u << kCodeBits) - 1)) - kCodeBias;
    switch (form) {
    case kText: g.text = text(get<uint32_t>(v)); break;
    case kText16: g.text = text(get<uint16_t>(v)); break;
    case kDecimalPoint: g.pt[2] = decimal(get<int32_t>(v + 9), v[0]); [[fallthrough]];
    case kDecimalFlatPoint: g.pt[1] = decimal(get<int32_t>(v + 5), v[0]); [[fallthrough]];
    case kDecimalReal: g.pt[0] = decimal(get<int32_t>(v + 1), v[0]); break;
    case kNearReal: g.pt[0] = near_value(get<int32_t>(v), get<int8_t>(v + 4)); break;
    case kNearPoint: g.pt[2] = near_value(get<int32_t>(v + 8), get<int8_t>(v + 14)); [[fallthrough]];
    case kNearFlatPoint: {
        const int n = form == kNearPoint ? 3 : 2;
        g.pt[0] = near_value(get<int32_t>(v), get<int8_t>(v + 4 * n));
        g.pt[1] = near_value(get<int32_t>(v + 4), get<int8_t>(v + 4 * n + 1));
        break;
    }
    case kReal: g.pt[0] = get<double>(v); break;
    case kPoint: g.pt[2] = get<double>(v + 16); [[fallthrough]];
    case kFlatPoint: g.pt[0] = get<double>(v), g.pt[1] = get<double>(v + 8); break;
    case kInt8: g.num = get<int8_t>(v); break;
    case kInt16: g.num = get<int16_t>(v); break;
    case kInt32: g.num = get<int32_t>(v); break;
    case kInt64: g.num = get<int64_t>(v); break;
    case kRef32: g.ref = get<uint32_t>(v); break;
    case kRef64: g.ref = get<uint64_t>(v); break;
    default: break;
    }
}

Group read_group(const unsigned char* at)
{
    Group g;
    read_group_into(at, g, false);
    return g;
}

// Room for packed lists: blocks of a few sizes cut from large chunks, reused once given back (the
// chunks stay for the process). Under a sanitizer every list has an allocation of its own, checked.
class PackedRoom {
public:
    // The bytes a block of n bytes takes (the same under a sanitizer, so that the lists are too).
    static size_t room_of(size_t n) { return class_of(n) * kGrain; }
    void* take(size_t n)
    {
        if (kOwnAllocations || n > kLargest) return checked(std::malloc(n));
        const size_t c = class_of(n);
        if (void* p = free_[c]) {
            std::memcpy(&free_[c], p, sizeof(void*));
            return p;
        }
        const size_t bytes = c * kGrain;
        if (static_cast<size_t>(end_ - at_) < bytes) {
            at_ = static_cast<unsigned char*>(checked(std::malloc(kChunk)));
            end_ = at_ + kChunk;
        }
        void* p = at_;
        at_ += bytes;
        return p;
    }
    void give(void* p, size_t n)
    {
        if (kOwnAllocations || n > kLargest) return std::free(p);
        const size_t c = class_of(n);
        std::memcpy(p, &free_[c], sizeof(void*));
        free_[c] = p;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kOwnAllocations = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    static constexpr bool kOwnAllocations = true;
#else
    static constexpr bool kOwnAllocations = false;
#endif
#else
    static constexpr bool kOwnAllocations = false;
#endif
    static constexpr size_t kGrain = 8, kLargest = 512, kChunk = size_t{1} << 18;
    static size_t class_of(size_t n) { return (std::max(n, sizeof(void*)) + kGrain - 1) / kGrain; }
    static void* checked(void* p)
    {
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* free_[kLargest / kGrain + 1] = {};  // per class: the blocks given back, linked through their first word
    unsigned char* at_ = nullptr;
    unsigned char* end_ = nullptr;
};

PackedRoom& packed_room()
{
    static PackedRoom* room = new PackedRoom;  // used until the process ends
    return *room;
}

// Lists packed lately, by a hash of their bytes after the count of holders (not held from here:
// a list is forgotten as its bytes are given back).
struct RecentPacked {
    const unsigned char* bytes = nullptr;
    bool longHead = false;
    bool derived = false;  // then hashed by the bytes of its plain form (GroupList::plain_form)
    uint64_t hash = 0;     // of those bytes
};
constexpr size_t kRecentPacked = 256;
RecentPacked recent_packed[kRecentPacked];

uint64_t bytes_hash(const unsigned char* p, size_t n)
{
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    for (; n >= 8; p += 8, n -= 8) h = (h ^ get<uint64_t>(p)) * 0xBF58476D1CE4E5B9ull;
    for (; n > 0; ++p, --n) h = (h ^ *p) * 0x94D049BB133111EBull;
    return h;
}

size_t recent_slot(uint64_t hash) { return static_cast<size_t>(hash >> 56) % kRecentPacked; }

// The slot of recent_packed that holds a derived list, by the list's address: the hash of its
// plain form is not at hand when it is given back. A derived list in recent_packed has its entry
// here; one that loses it to another is taken out of recent_packed.
struct RecentDerived {
    const unsigned char* bytes = nullptr;
    size_t slot = 0;
};
RecentDerived recent_derived[kRecentPacked];

RecentDerived& recent_derived_of(const unsigned char* p)
{
    return recent_derived[static_cast<size_t>(((reinterpret_cast<uintptr_t>(p) >> 3) * 0x9E3779B97F4A7C15ull) >> 56) % kRecentPacked];
}

void remember_derived(const unsigned char* p, uint64_t plainHash)
{
    RecentDerived& known = recent_derived_of(p);
    if (known.bytes && recent_packed[known.slot].bytes == known.bytes) recent_packed[known.slot] = {};
    const size_t slot = recent_slot(plainHash);
    known = {p, slot};
    recent_packed[slot] = {p, false, true, plainHash};
}

void forget_derived(const unsigned char* p)
{
    RecentDerived& known = recent_derived_of(p);
    if (known.bytes != p) return;
    if (recent_packed[known.slot].bytes == p) recent_packed[known.slot] = {};
    known = {};
}

// Whether n bytes (n <= 32, a packed group) at a and b are equal.
bool same_bytes(const unsigned char* a, const unsigned char* b, size_t n)
{
    if (n >= 8) {
        for (; n > 8; a += 8, b += 8, n -= 8)
            if (get<uint64_t>(a) != get<uint64_t>(b)) return false;
        return get<uint64_t>(a + n - 8) == get<uint64_t>(b + n - 8);
    }
    if (n >= 4) return get<uint32_t>(a) == get<uint32_t>(b) && get<uint32_t>(a + n - 4) == get<uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The code of the packed group at `at`.
int code_at(const unsigned char* at)
{
    const uint16_t head = get<uint16_t>(at);
    if ((head >> kCodeBits) == kWhole) return get<int>(at + 2 + offsetof(Group, code));
    return static_cast<int>(head & ((1u << kCodeBits) - 1)) - kCodeBias;
}

// Plain packed lists (short head, at most kMostDerived groups) lately made, by a hash of their
// codes and the text of their first name group (code 2: an attribute's tag, an insert's block):
// the bases that lists of the same codes and name are derived from (not held from here either).
constexpr uint32_t kMostDerived = 64, kLeastDerived = 4;
constexpr size_t kRecentBases = 256;
struct RecentBase {
    const unsigned char* bytes = nullptr;
    uint32_t number = 0;  // its number among the bases (BaseNumbers), once numbered
    bool numbered = false;
};
RecentBase recent_bases[kRecentBases];

struct CodesHash {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    bool named = false;
    // A group of the list: its code, and the index of its text.
    void add(int code, uint32_t text)
    {
        h = (h ^ static_cast<uint32_t>(code)) * 0xBF58476D1CE4E5B9ull;
        if (code != 2 || named) return;
        named = true;
        h = (h ^ (uint64_t{text} << 32)) * 0xBF58476D1CE4E5B9ull;
    }
    size_t slot() const { return static_cast<size_t>(h >> 56) % kRecentBases; }
};

// The bases that derived lists hold, by a number of 32 bits that the derived lists keep instead
// of the base's address: a base is numbered while it is held.
class BaseNumbers {
public:
    uint32_t number_of(const unsigned char* base)
    {
        auto [it, fresh] = numbers_.try_emplace(base, 0);
        if (!fresh) return it->second;
        if (!free_.empty()) {
            it->second = free_.back();
            free_.pop_back();
            bases_[it->second] = base;
        } else {
            it->second = static_cast<uint32_t>(bases_.size());
            bases_.push_back(base);
        }
        return it->second;
    }
    const unsigned char* base(uint32_t n) const { return bases_[n]; }
    // A list given back: its number, if it had one, is free again.
    void forget(const unsigned char* list)
    {
        auto it = numbers_.find(list);
        if (it == numbers_.end()) return;
        bases_[it->second] = nullptr;
        free_.push_back(it->second);
        numbers_.erase(it);
    }

private:
    std::unordered_map<const unsigned char*, uint32_t> numbers_;
    std::vector<const unsigned char*> bases_;
    std::vector<uint32_t> free_;
};

BaseNumbers& base_numbers()
{
    static BaseNumbers* numbers = new BaseNumbers;  // used until the process ends
    return *numbers;
}

size_t bases_slot_of(const unsigned char* groups, const unsigned char* end)
{
    CodesHash h;
    for (const unsigned char* at = groups; at != end; at = next_group(at)) h.add(code_at(at), text_at(at));
    return h.slot();
}

}  // namespace

GroupList::const_iterator::const_iterator(const Place& place) : place_(place)
{
    if (!place_.open && place_.index != place_.count) read();
}

void GroupList::const_iterator::read()
{
    group_.text.handed_over();
    std::memset(group_.pt, 0, sizeof group_.pt);
    read_group_into(own() ? place_.at : place_.baseAt, group_, true);
}

GroupList::const_iterator& GroupList::const_iterator::operator++()
{
    if (place_.open) {
        ++place_.open;
        return *this;
    }
    if (own()) place_.at = next_group(place_.at);
    if (place_.mask) place_.baseAt = next_group(place_.baseAt);
    if (++place_.index != place_.count) read();
    return *this;
}

const Groups GroupList::kNone;

GroupList::const_iterator::Place GroupList::place_at_begin() const
{
    const_iterator::Place place;
    if (!packed()) {
        const Groups* o = open();
        place.open = o ? o->data() : nullptr;
        return place;
    }
    place.at = groups_begin();
    place.count = packed_count();
    if (derived()) {
        place.baseAt = base_groups_begin();
        place.mask = mask();
    }
    return place;
}

uintptr_t GroupList::base_bits() const
{
    return reinterpret_cast<uintptr_t>(base_numbers().base(get<uint32_t>(packed() + head_bytes()))) | kPackedBit;
}

const unsigned char* GroupList::base_groups_begin() const
{
    GroupList base;
    base.bits_ = base_bits();
    const unsigned char* groups = base.groups_begin();
    base.bits_ = 0;  // only looked at
    return groups;
}

size_t GroupList::plain_form(unsigned char* out) const
{
    static_assert(kMostPlainForm >= 4 + kMostDerived * (2 + 32));  // a group takes at most 34 bytes
    unsigned char* at = out + 4;
    const unsigned char* own = groups_begin();
    const unsigned char* from = base_groups_begin();
    const unsigned char* mask = this->mask();
    const uint32_t count = packed_count();
    for (uint32_t k = 0; k != count; ++k, from = next_group(from)) {
        const bool given = mask[k >> 3] >> (k & 7) & 1;
        const unsigned char* group = given ? own : from;
        const unsigned char* end = next_group(group);
        std::memcpy(at, group, static_cast<size_t>(end - group));
        at += end - group;
        if (given) own = end;
    }
    const uint16_t head[2] = {static_cast<uint16_t>(count), static_cast<uint16_t>(at - out - 4)};
    std::memcpy(out, head, sizeof head);
    return static_cast<size_t>(at - out);
}

GroupList::const_iterator GroupList::begin() const { return const_iterator(place_at_begin()); }

GroupList::const_iterator GroupList::end() const
{
    const_iterator::Place place;
    if (packed()) {
        place.at = groups_end();
        place.index = place.count = packed_count();
    } else if (const Groups* o = open()) {
        place.open = o->data() + o->size();
    }
    return const_iterator(place);
}

GroupList::GroupList(const GroupList& o)
{
    if (const Groups* g = o.open()) {
        bits_ = held(new Groups(*g));
        return;
    }
    const unsigned char* from = o.packed();
    if (!from) return;
    if (o.hold_packed()) {
        bits_ = o.bits_;
        return;
    }
    if (o.derived()) {  // held by as many lists as its count takes: a list of its own
        *this = o.unpack();
        pack();
        return;
    }
    const size_t n = o.head_bytes() + o.packed_bytes();
    unsigned char* p = static_cast<unsigned char*>(packed_room().take(n));
    std::memcpy(p, from, n);
    bits_ = reinterpret_cast<uintptr_t>(p) | (o.bits_ & (kPackedBit | kLongHeadBit));
    set_holders(p, (bits_ & kLongHeadBit) != 0, 1);
    for (const unsigned char *at = groups_begin(), *end = groups_end(); at != end; at = next_group(at))
        GroupText::hold_index(text_at(at));
}

GroupList& GroupList::operator=(const GroupList& o)
{
    if (this != &o) *this = GroupList(o);
    return *this;
}

GroupList& GroupList::operator=(GroupList&& o) noexcept
{
    if (this != &o) {
        drop();
        bits_ = o.bits_;
        o.bits_ = 0;
    }
    return *this;
}

GroupList& GroupList::operator=(const Groups& g)
{
    if (Groups* o = open()) {
        *o = g;
        return *this;
    }
    drop();
    if (!g.empty()) bits_ = held(new Groups(g));
    return *this;
}

GroupList& GroupList::operator=(Groups&& g)
{
    if (Groups* o = open()) {
        *o = std::move(g);
        return *this;
    }
    drop();
    if (!g.empty()) bits_ = held(new Groups(std::move(g)));
    return *this;
}

bool GroupList::hold_packed() const
{
    unsigned char* p = packed();
    const uint32_t n = holders();
    if (n == ((bits_ & kLongHeadBit) ? UINT32_MAX : UINT16_MAX)) return false;
    set_holders(p, (bits_ & kLongHeadBit) != 0, n + 1);
    return true;
}

void GroupList::drop()
{
    if (unsigned char* p = packed()) {
        const bool longHead = (bits_ & kLongHeadBit) != 0;
        if (const uint32_t n = holders(); n > 1) {
            set_holders(p, longHead, n - 1);
            bits_ = 0;
            return;
        }
        const size_t holderBytes = longHead ? 4 : 2, n = head_bytes() + packed_bytes();
        if (derived()) {
            forget_derived(p);
            GroupList base;
            base.bits_ = base_bits();  // one holder less
        } else {
            RecentPacked& recent = recent_packed[recent_slot(bytes_hash(p + holderBytes, n - holderBytes))];
            if (recent.bytes == p) recent = {};
            if (!longHead && packed_count() <= kMostDerived && packed_count() >= kLeastDerived) {
                RecentBase& base = recent_bases[bases_slot_of(groups_begin(), groups_end())];
                if (base.bytes == p) base = {};
                base_numbers().forget(p);
            }
        }
        for (const unsigned char *at = groups_begin(), *end = groups_end(); at != end; at = next_group(at))
            GroupText::drop_index(text_at(at));
        packed_room().give(p, n);
    } else {
        delete open();
    }
    bits_ = 0;
}

void GroupList::unpack_into(Groups* out, bool borrow) const
{
    size_t i = out->size();
    out->resize(i + packed_count());
    Group* g = out->data() + i;
    if (!derived()) {
        for (const unsigned char *at = groups_begin(), *end = groups_end(); at != end; at = next_group(at))
            read_group_into(at, *g++, borrow);
        return;
    }
    // Each group from the list's own or from the base's of its index.
    const unsigned char* own = groups_begin();
    const unsigned char* from = base_groups_begin();
    const unsigned char* mask = this->mask();
    for (uint32_t k = 0, n = packed_count(); k != n; ++k, ++g, from = next_group(from)) {
        if (mask[k >> 3] >> (k & 7) & 1) {
            read_group_into(own, *g, borrow);
            own = next_group(own);
        } else {
            read_group_into(from, *g, borrow);
        }
    }
}

Groups& GroupList::edit()
{
    if (Groups* o = open()) return *o;
    auto made = std::make_unique<Groups>();
    if (packed()) {
        unpack_into(made.get(), false);
        drop();
    }
    Groups* o = made.release();
    bits_ = held(o);
    return *o;
}

Groups GroupList::unpack() const
{
    if (const Groups* o = open_groups()) return *o;
    Groups out;
    unpack_into(&out, false);
    return out;
}

void GroupList::pack()
{
    Groups* open = this->open();
    if (!open) return;  // packed, or none
    if (open->empty()) {
        drop();
        return;
    }
    Groups& g = *open;
    if (g.size() > UINT32_MAX / 40) return;  // stays open
    // The forms, found once (on the stack for most lists).
    constexpr size_t kOnStack = 64;
    unsigned char stackForms[kOnStack];
    std::vector<unsigned char> heapForms;
    unsigned char* forms = stackForms;
    if (g.size() > kOnStack) {
        heapForms.resize(g.size());
        forms = heapForms.data();
    }
    size_t bytes = 0;
    CodesHash codes;
    for (size_t i = 0; i < g.size(); ++i) {
        codes.add(g[i].code, g[i].text.index());
        forms[i] = static_cast<unsigned char>(form_of(g[i]));
        bytes += 2 + value_bytes(forms[i] & ((1u << kFormBits) - 1));
    }
    const bool longHead = g.size() > UINT16_MAX || bytes > UINT16_MAX;
    const size_t holderBytes = longHead ? 4 : 2, n = (longHead ? 12 : 6) + bytes;
    unsigned char* p = static_cast<unsigned char*>(packed_room().take(n));
    unsigned char* at = p;
    if (longHead) put(at, uint32_t{1}), put(at, static_cast<uint32_t>(g.size())), put(at, static_cast<uint32_t>(bytes));
    else put(at, uint16_t{1}), put(at, static_cast<uint16_t>(g.size())), put(at, static_cast<uint16_t>(bytes));
    for (size_t i = 0; i < g.size(); ++i) at = write_group(at, g[i], forms[i]);
    const size_t count = g.size();
    delete open;
    const uintptr_t flags = kPackedBit | (longHead ? kLongHeadBit : 0);
    // An equal list packed lately: held once more instead.
    const uint64_t hash = bytes_hash(p + holderBytes, n - holderBytes);
    RecentPacked& recent = recent_packed[recent_slot(hash)];
    const auto same_as = [&](const unsigned char* q) {
        // The same count and byte size first: then q has as many bytes.
        return std::memcmp(q + holderBytes, p + holderBytes, 2 * holderBytes) == 0 &&
               std::memcmp(q + holderBytes, p + holderBytes, n - holderBytes) == 0;
    };
    const auto same_as_derived = [&](const unsigned char* q) {
        GroupList d;
        d.bits_ = reinterpret_cast<uintptr_t>(q) | kPackedBit | kDerivedBit;
        unsigned char plain[kMostPlainForm];
        const size_t m = d.plain_form(plain);
        d.bits_ = 0;  // only looked at
        return m == n - holderBytes && std::memcmp(plain, p + holderBytes, m) == 0;
    };
    uintptr_t equal = 0;
    if (recent.bytes && recent.hash == hash) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(recent.bytes);
        if (recent.derived) equal = !longHead && same_as_derived(recent.bytes) ? at | kPackedBit | kDerivedBit : 0;
        else equal = recent.longHead == longHead && same_as(recent.bytes) ? at | flags : 0;
    }
    if (equal) {
        bits_ = equal;
        if (hold_packed()) {
            for (const unsigned char *x = p + (longHead ? 12 : 6), *end = p + n; x != end; x = next_group(x))
                GroupText::drop_index(text_at(x));
            packed_room().give(p, n);
            return;
        }
    }
    bits_ = reinterpret_cast<uintptr_t>(p) | flags;
    recent = {p, longHead, false, hash};
    if (longHead || count > kMostDerived || count < kLeastDerived) return;
    if (derive(p, n, codes.slot())) {
        remember_derived(packed(), hash);
        return;
    }
    recent_bases[codes.slot()] = {p, 0, false};
}

bool GroupList::derive(unsigned char* p, size_t n, size_t basesSlot)
{
    const unsigned char* groups = p + 6;
    const unsigned char* end = p + n;
    RecentBase& recentBase = recent_bases[basesSlot];
    const unsigned char* base = recentBase.bytes;
    const uint32_t count = get<uint16_t>(p + 2);
    if (!base || get<uint16_t>(base + 2) != count || get<uint16_t>(base) == UINT16_MAX) return false;
    // The groups that differ from the base's of their index: their bytes, and the mask.
    unsigned char maskBytes[kMostDerived / 8] = {};
    unsigned char lengths[kMostDerived];  // of each group, found once
    size_t given = 0;
    const unsigned char* b = base + 6;
    uint32_t i = 0;
    for (const unsigned char* at = groups; at != end; ++i) {
        const unsigned char* next = next_group(at);
        const unsigned char* baseNext = next_group(b);
        const size_t len = static_cast<size_t>(next - at);
        lengths[i] = static_cast<unsigned char>(len);
        if (static_cast<size_t>(baseNext - b) != len || !same_bytes(at, b, len)) {
            maskBytes[i >> 3] = static_cast<unsigned char>(maskBytes[i >> 3] | (1u << (i & 7)));
            given += len;
        }
        at = next, b = baseNext;
    }
    const size_t mbytes = mask_bytes(count);
    const size_t bytes = sizeof(uint32_t) + mbytes + given, m = 6 + bytes;
    if (PackedRoom::room_of(m) >= PackedRoom::room_of(n)) return false;  // not worth it
    unsigned char* q = static_cast<unsigned char*>(packed_room().take(m));
    unsigned char* out = q;
    put(out, uint16_t{1}), put(out, static_cast<uint16_t>(count)), put(out, static_cast<uint16_t>(bytes));
    const uintptr_t baseBits = reinterpret_cast<uintptr_t>(base) | kPackedBit;
    if (!recentBase.numbered) recentBase.number = base_numbers().number_of(base), recentBase.numbered = true;
    put(out, recentBase.number);
    std::memcpy(out, maskBytes, mbytes);
    out += mbytes;
    i = 0;
    for (const unsigned char* at = groups; at != end; at += lengths[i], ++i) {
        const size_t len = lengths[i];
        if (maskBytes[i >> 3] >> (i & 7) & 1) {
            std::memcpy(out, at, len);  // with its text's hold
            out += len;
        } else {
            GroupText::drop_index(text_at(at));  // the base's equal group holds it
        }
    }
    GroupList held;
    held.bits_ = baseBits;
    held.hold_packed();
    held.bits_ = 0;
    packed_room().give(p, n);
    bits_ = reinterpret_cast<uintptr_t>(q) | kPackedBit | kDerivedBit;
    return true;
}

bool GroupList::same_bits(const GroupList& o) const
{
    const unsigned char *a = packed(), *b = o.packed();
    if (a && b) {
        if (a == b) return true;
        const size_t holderBytes = (bits_ & kLongHeadBit) ? 4 : 2;
        return (bits_ & kFlagBits) == (o.bits_ & kFlagBits) && packed_bytes() == o.packed_bytes() &&
               std::memcmp(a + holderBytes, b + holderBytes, head_bytes() + packed_bytes() - holderBytes) == 0;
    }
    if (a || b) return false;
    const Groups &x = *open_groups(), &y = *o.open_groups();
    return x.size() == y.size() &&
           std::memcmp(static_cast<const void*>(x.data()), static_cast<const void*>(y.data()), x.size() * sizeof(Group)) == 0;
}

std::optional<Group> GroupList::first(int code) const
{
    const unsigned char* p = packed();
    if (p && derived()) {
        for (const_iterator it = begin(), e = end(); it != e; ++it)
            if (it->code == code) return Group(*it);
        return std::nullopt;
    }
    if (!p) {
        for (const Group& g : *open_groups())
            if (g.code == code) return g;
        return std::nullopt;
    }
    for (const unsigned char *at = groups_begin(), *end = groups_end(); at != end; at = next_group(at)) {
        if (code_at(at) == code) return read_group(at);
    }
    return std::nullopt;
}

const Groups& GroupsReadOut::of(const GroupList& list)
{
    give_back();
    if (const Groups* open = list.open_groups()) return *open;
    list.unpack_into(&room_, true);
    return room_;
}

void GroupsReadOut::give_back()
{
    for (Group& g : room_) g.text.handed_over();  // named, not held
    room_.clear();
}

}  // namespace cadhost::db
