// Result buffers: allocation, release, copies and acutBuildList.
#include "cadhost/adscodes.h"

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// Allocates, builds, copies and releases chains of resbufs, each of which owns its string or
// binary data. The value kind of a node's restype decides which union member is in use, and so
// what acutBuildList reads, copy_value duplicates and acutRelRb gives back. Released nodes and
// small text blocks go on free lists, from which acutNewRb and acad_malloc serve later requests
// before they turn to the heap. Those lists have no locks, and text placed in a resbuf must be a
// block of the C heap, since its release asks the heap for the block's size.
void* take_kept_text(size_t size);
void keep_text(void* p);

}  // namespace

// A size of zero is treated as one, so null means only that memory ran out. A kept block still
// holds old bytes; callers must fill what they use.
void* acad_malloc(size_t size)
{
    if (void* kept = take_kept_text(size ? size : 1)) return kept;
    return std::malloc(size ? size : 1);
}
// Goes straight to the heap, because kept blocks are not zeroed.
void* acad_calloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void* acad_realloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void acad_free(void* p) { keep_text(p); }

// Null is copied as an empty string, so a null result can only mean a failed allocation.
char* acad_strdup(const char* s)
{
    if (!s) s = "";
    size_t n = std::strlen(s) + 1;
    char* d = static_cast<char*>(acad_malloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

namespace cadhost {

namespace {

// The named result types are settled first, then the group codes by range. Order matters where a
// single code sits inside a range: 1004 is Binary and must be tested before 1000 to 1009, which
// would make it String. Codes in the gaps, such as 80 or 150, end as None.
constexpr ValueKind kind_by_rules(int t)
{
    switch (t) {
    case RTREAL: case RTANG: case RTORINT: return ValueKind::Real;
    case RTPOINT: case RT3DPOINT: return ValueKind::Point;
    case RTSHORT: return ValueKind::Short;
    case RTLONG: return ValueKind::Long;
    case RTSTR: case RTDXF0: return ValueKind::String;  // RTDXF0 is group 0 (the entity type)
    case RTENAME: case RTPICKS: return ValueKind::Name;
    case RTNONE: case RTVOID: case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT:
    case RTRESBUF: case RTMODELESS: return ValueKind::None;
    default: break;
    }
    // DXF group codes.
    if (t == -1 || t == -2 || t == -5) return ValueKind::Name;
    if (t == -3) return ValueKind::None;
    if (t == -4) return ValueKind::String;
    if (t >= 0 && t <= 9) return ValueKind::String;
    if (t >= 10 && t <= 17) return ValueKind::Point;
    if (t >= 18 && t <= 59) return ValueKind::Real;
    if (t >= 60 && t <= 79) return ValueKind::Short;
    if (t >= 90 && t <= 99) return ValueKind::Long;
    if (t >= 100 && t <= 109) return ValueKind::String;
    if (t >= 110 && t <= 112) return ValueKind::Point;
    if (t >= 113 && t <= 149) return ValueKind::Real;
    if (t >= 160 && t <= 169) return ValueKind::Long;
    if (t >= 170 && t <= 179) return ValueKind::Short;
    if (t == 210) return ValueKind::Point;
    if (t >= 211 && t <= 239) return ValueKind::Real;
    if (t >= 270 && t <= 299) return ValueKind::Short;
    if (t >= 300 && t <= 309) return ValueKind::String;
    if (t >= 310 && t <= 319) return ValueKind::Binary;
    if (t >= 320 && t <= 329) return ValueKind::String;
    if (t >= 330 && t <= 369) return ValueKind::Name;
    if (t >= 370 && t <= 389) return ValueKind::Short;
    if (t >= 390 && t <= 399) return ValueKind::Name;
    if (t >= 400 && t <= 409) return ValueKind::Short;
    if (t >= 410 && t <= 419) return ValueKind::String;
    if (t >= 420 && t <= 429) return ValueKind::Long;
    if (t >= 430 && t <= 439) return ValueKind::String;
    if (t >= 440 && t <= 459) return ValueKind::Long;
    if (t >= 460 && t <= 469) return ValueKind::Real;
    if (t >= 470 && t <= 479) return ValueKind::String;
    if (t >= 480 && t <= 481) return ValueKind::Name;
    if (t == 999) return ValueKind::String;
    if (t == 1004) return ValueKind::Binary;
    if (t >= 1000 && t <= 1009) return ValueKind::String;
    if (t >= 1010 && t <= 1013) return ValueKind::Point;
    if (t >= 1014 && t <= 1059) return ValueKind::Real;
    if (t >= 1060 && t <= 1070) return ValueKind::Short;
    if (t == 1071) return ValueKind::Long;
    return ValueKind::None;
}

// The rules tabled for the group codes of drawings, when the program is compiled.
constexpr std::array<ValueKind, kLastTabledCode - kFirstTabledCode + 1> kTabledKinds = [] {
    // Entry i belongs to code kFirstTabledCode + i, so both ends of the range are included.
    std::array<ValueKind, kLastTabledCode - kFirstTabledCode + 1> k{};
    for (int c = kFirstTabledCode; c <= kLastTabledCode; ++c)
        k[static_cast<size_t>(c - kFirstTabledCode)] = kind_by_rules(c);
    return k;
}();

}  // namespace

// constinit guarantees that the table is filled before any constructor of a static object runs, so
// lists can be built that early.
constinit const std::array<ValueKind, kLastTabledCode - kFirstTabledCode + 1> kTabledValueKinds = kTabledKinds;

ValueKind value_kind_by_rules(int t)
{
    return kind_by_rules(t);
}

// Copies the whole union, then replaces an owned pointer with a copy of its data; otherwise both
// nodes would release the same block. False means an allocation failed, and d then holds null
// there, so it can still be passed to acutRelRb.
static bool copy_value(struct resbuf* d, const struct resbuf* s)
{
    d->restype = s->restype;
    d->resval = s->resval;
    switch (value_kind(s->restype)) {
    case ValueKind::String:
        d->resval.rstring = s->resval.rstring ? acad_strdup(s->resval.rstring) : nullptr;
        return !s->resval.rstring || d->resval.rstring;
    case ValueKind::Binary: {
        short n = s->resval.rbinary.clen;
        // Cleared before the allocation so that an empty or failed copy does not keep the source's
        // pointer.
        d->resval.rbinary.buf = nullptr;
        if (s->resval.rbinary.buf && n > 0) {
            d->resval.rbinary.buf = static_cast<char*>(acad_malloc(static_cast<size_t>(n)));
            if (!d->resval.rbinary.buf) return false;
            std::memcpy(d->resval.rbinary.buf, s->resval.rbinary.buf, static_cast<size_t>(n));
        }
        return true;
    }
    default:
        return true;
    }
}

struct resbuf* copy_one(const struct resbuf* rb)
{
    if (!rb) return nullptr;
    struct resbuf* d = acutNewRb(rb->restype);
    if (!d) return nullptr;
    if (!copy_value(d, rb)) {
        acutRelRb(d);
        return nullptr;
    }
    d->rbnext = nullptr;
    return d;
}

// All or nothing: if one node fails, the nodes copied so far are released. Null therefore means
// either an empty source or a failure, and a caller that must know which has to look at what it
// passed in.
struct resbuf* copy_chain(const struct resbuf* rb)
{
    struct resbuf* head = nullptr;
    struct resbuf** tail = &head;
    for (; rb; rb = rb->rbnext) {
        struct resbuf* d = copy_one(rb);
        if (!d) {
            acutRelRb(head);
            return nullptr;
        }
        *tail = d;
        tail = &d->rbnext;
    }
    return head;
}

int chain_length(const struct resbuf* rb)
{
    int n = 0;
    for (; rb; rb = rb->rbnext) ++n;
    return n;
}

struct resbuf* chain_last(struct resbuf* rb)
{
    while (rb && rb->rbnext) rb = rb->rbnext;
    return rb;
}

}  // namespace cadhost

namespace {

// Released resbufs are kept for the next ones: every group of every list made, read or built is a
// resbuf of its own, asked for and released in turn. The host runs on one thread, as its drawing
// does. Under the address sanitizer each resbuf stays an allocation of its own, so that a resbuf
// used after its release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CADHOST_KEEP_RESBUFS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested above.
#define CADHOST_KEEP_RESBUFS 0
#endif
#endif
#ifndef CADHOST_KEEP_RESBUFS
#define CADHOST_KEEP_RESBUFS 1
#endif

// A limit of zero makes keep_resbuf free every node, so the list stays empty and each request goes
// to malloc without any other switch.
constexpr size_t kMaxKeptResbufs = CADHOST_KEEP_RESBUFS ? 16384 : 0;

struct KeptResbufs {
    struct resbuf* head = nullptr;  // linked through rbnext
    size_t count = 0;
};
KeptResbufs g_kept;

// The node comes back with its old contents, or uninitialised from malloc; acutNewRb zeroes it.
struct resbuf* take_kept_resbuf()
{
    struct resbuf* rb = g_kept.head;
    if (!rb) return static_cast<struct resbuf*>(std::malloc(sizeof(struct resbuf)));
    g_kept.head = rb->rbnext;
    --g_kept.count;
    return rb;
}

void keep_resbuf(struct resbuf* rb)
{
    if (g_kept.count >= kMaxKeptResbufs) {
        std::free(rb);
        return;
    }
    // Overwrites the chain link, so whoever walks a chain must have read rbnext before this call.
    rb->rbnext = g_kept.head;
    g_kept.head = rb;
    ++g_kept.count;
}

// Small blocks released by acutRelRb and acad_free (the texts of the lists made and read) are
// kept for the next acad_malloc of their size class. They stay blocks of the C heap: a block
// handed out again may be given back with free(). Class c holds blocks of 8 + 16 c usable bytes
// (the heap's chunks of 32, 48 and 64 bytes).
constexpr size_t kTextClasses = 4;
// With these limits only classes 1 to 3 are filled: 24 bytes is class 1, 40 is class 2 and 56 is
// class 3. Class 0 stays empty, which lets the class number index the arrays directly.
constexpr size_t kSmallestKeptText = 24, kLargestKeptText = 56;
constexpr size_t kMaxKeptTexts = CADHOST_KEEP_RESBUFS ? 16384 : 0;

struct KeptTexts {
    void* head[kTextClasses] = {};  // linked through their first bytes
    size_t count[kTextClasses] = {};
};
KeptTexts g_texts;

void* take_kept_text(size_t size)
{
    if (size > kLargestKeptText) return nullptr;
    // Rounds up to a class whose blocks are large enough: 25 and 40 bytes both give 2, while 41
    // gives 3. Sizes up to 24 are set to 1 because the formula would give 0 for the smallest.
    const size_t c = size <= kSmallestKeptText ? 1 : (size + 7) / 16;
    void* p = g_texts.head[c];
    if (!p) return nullptr;
    std::memcpy(&g_texts.head[c], p, sizeof(void*));
    --g_texts.count[c];
    return p;
}

// Gives a block to the free list of its class, or to free() when its size does not fit a class or
// the list is full. Null is ignored.
void keep_text(void* p)
{
    if (!p) return;
    // The size comes from the heap and not from the caller, so blocks made by acad_calloc or
    // acad_realloc can be kept as well.
    const size_t usable = malloc_usable_size(p);
    const size_t c = (usable - 8) / 16;
    // The range tests must stand before the count test: below 8 bytes the subtraction wraps
    // around, and c is then no valid index.
    if (usable < kSmallestKeptText || usable > kLargestKeptText || (usable - 8) % 16 != 0 ||
        g_texts.count[c] >= kMaxKeptTexts) {
        std::free(p);
        return;
    }
    std::memcpy(p, &g_texts.head[c], sizeof(void*));
    g_texts.head[c] = p;
    ++g_texts.count[c];
}

}  // namespace

struct resbuf* acutNewRb(int type)
{
    struct resbuf* rb = take_kept_resbuf();
    if (!rb) return nullptr;
    // Zeroing leaves null pointers in the node, so it can be released before a value has been
    // stored.
    std::memset(rb, 0, sizeof *rb);
    rb->restype = static_cast<short>(type);
    return rb;
}

// Releases rb and everything after it; a node in front that still links to rb must be unlinked by
// the caller. The restype has to match what resval holds, since it alone decides whether a pointer
// is released.
int acutRelRb(struct resbuf* rb)
{
    while (rb) {
        // Read first, because keep_resbuf reuses rbnext for its own list.
        struct resbuf* next = rb->rbnext;
        switch (cadhost::value_kind(rb->restype)) {
        case cadhost::ValueKind::String: keep_text(rb->resval.rstring); break;
        case cadhost::ValueKind::Binary: keep_text(rb->resval.rbinary.buf); break;
        default: break;
        }
        keep_resbuf(rb);
        rb = next;
    }
    return RTNORM;
}

// Reads pairs of type and value until a type of 0, so acutBuildList(RTSTR, "a", RTSHORT, 5, 0)
// makes two nodes. Types without a value, such as RTLB, are followed directly by the next type.
// Since 0 ends the list, group 0 has to be passed as RTDXF0. The caller owns the result.
struct resbuf* acutBuildList(int rtype, ...)
{
    va_list ap;
    va_start(ap, rtype);
    struct resbuf* head = nullptr;
    struct resbuf** tail = &head;
    for (int t = rtype; t != 0; t = va_arg(ap, int)) {
        struct resbuf* rb = acutNewRb(t);
        if (!rb) break;
        *tail = rb;
        tail = &rb->rbnext;
        bool known = true;
        switch (cadhost::value_kind(t)) {
        case cadhost::ValueKind::Real: rb->resval.rreal = va_arg(ap, double); break;
        case cadhost::ValueKind::Point: {
            const double* p = va_arg(ap, const double*);
            // Three numbers are read even for RTPOINT, so the argument must point to three
            // doubles. Null gives the origin.
            for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p ? p[i] : 0.0;
            if (t == RTPOINT) rb->resval.rpoint[2] = 0.0;
            break;
        }
        case cadhost::ValueKind::Short: rb->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        // Read as an int, like the short values, so callers must not pass a wider type here.
        case cadhost::ValueKind::Long: rb->resval.rlong = static_cast<int32_t>(va_arg(ap, int)); break;
        case cadhost::ValueKind::String: rb->resval.rstring = acad_strdup(va_arg(ap, const char*)); break;
        case cadhost::ValueKind::Name: {
            const long* n = va_arg(ap, const long*);
            rb->resval.rlname[0] = n ? n[0] : 0;
            rb->resval.rlname[1] = n ? n[1] : 0;
            break;
        }
        case cadhost::ValueKind::Binary: {
            int len = va_arg(ap, int);
            const char* bytes = va_arg(ap, const char*);
            // clen is a short, so 32767 is the longest length it can hold. A length outside the
            // range gives an empty value.
            if (len < 0 || len > 32767) len = 0;
            rb->resval.rbinary.clen = static_cast<short>(len);
            if (len > 0 && bytes) {
                rb->resval.rbinary.buf = static_cast<char*>(acad_malloc(static_cast<size_t>(len)));
                if (rb->resval.rbinary.buf) std::memcpy(rb->resval.rbinary.buf, bytes, static_cast<size_t>(len));
            }
            break;
        }
        case cadhost::ValueKind::None:
            // A type not listed here may be followed by an argument of unknown size, which makes
            // the rest of the arguments unreadable. The whole list is then dropped and null
            // returned. RTRESBUF and RTMODELESS end this way too.
            known = t == RTLB || t == RTLE || t == RTDOTE || t == RTNIL || t == RTT || t == RTNONE ||
                    t == RTVOID || t == -3;
            break;
        }
        if (!known) {
            acutRelRb(head);
            head = nullptr;
            break;
        }
    }
    va_end(ap);
    return head;
}

void ads_name_set(const ads_name from, ads_name to)
{
    to[0] = from[0];
    to[1] = from[1];
}
void ads_name_clear(ads_name n) { n[0] = n[1] = 0; }
int ads_name_nil(const ads_name n) { return n[0] == 0 && n[1] == 0; }
int ads_name_equal(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }
void ads_point_set(const ads_point from, ads_point to)
{
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}
