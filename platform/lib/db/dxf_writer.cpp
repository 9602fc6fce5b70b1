// The DXF writer (AC1015).
#include "dxf_internal.h"
#include "ordered_slices.h"

#include "cadhost/sysvar.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace cadhost::db {

namespace {

// The bytes encode_dxf_string changes: the caret and the control characters.
constexpr std::array<bool, 256> kCaretBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 32; ++c) t[static_cast<size_t>(c)] = true;
    t['^'] = true;
    return t;
}();

// Nonzero when one of the 8 bytes of w is a control character or a caret.
uint64_t caret_flags(uint64_t w)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const uint64_t below32 = (w - 32 * kOnes) & ~w & kHighs;
    const uint64_t caret = w ^ ('^' * kOnes);
    return below32 | ((caret - kOnes) & ~caret & kHighs);
}

template <class T>
T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Copies the n bytes of text at src to dst in moves of 8, 4, 2 or 1 bytes (the last overlapping
// the one before) and tells whether one of them needs a caret (encode_dxf_string).
[[gnu::always_inline]] inline bool copy_telling_carets(char* dst, const char* src, size_t n)
{
    constexpr uint64_t kPlain = 0x4141414141414141ULL;  // "AAAAAAAA" fills short texts' words
    if (n >= 8) {
        uint64_t flags = 0;
        for (size_t i = 0; i + 8 < n; i += 8) {
            const uint64_t w = load<uint64_t>(src + i);
            flags |= caret_flags(w);
            store(dst + i, w);
        }
        const uint64_t last = load<uint64_t>(src + n - 8);
        store(dst + n - 8, last);
        return (flags | caret_flags(last)) != 0;
    }
    if (n >= 4) {
        const uint32_t head = load<uint32_t>(src), tail = load<uint32_t>(src + n - 4);
        store(dst, head);
        store(dst + n - 4, tail);
        return caret_flags(head | (uint64_t{tail} << 32)) != 0;
    }
    if (n >= 2) {
        const uint16_t head = load<uint16_t>(src), tail = load<uint16_t>(src + n - 2);
        store(dst, head);
        store(dst + n - 2, tail);
        return caret_flags((kPlain << 32) | head | (uint64_t{tail} << 16)) != 0;
    }
    if (n == 1) {
        dst[0] = src[0];
        return caret_flags((kPlain << 8) | static_cast<unsigned char>(src[0])) != 0;
    }
    return false;
}

bool needs_carets(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (kCaretBytes[static_cast<unsigned char>(p[i])]) return true;
    return false;
}

// The text in large pieces for the sink: a write per group costs more than the group. Groups are
// formatted straight into the buffer (room, then done). After a failed write the rest is dropped.
class Chunked {
public:
    // The room a text group of up to kMaxRoom - 32 bytes is written in at once.
    static constexpr size_t kMaxRoom = 256;

    explicit Chunked(const DxfSink& put) : put_(put), buf_(new char[kSize]), at_(buf_.get()), end_(buf_.get() + kSize) {}
    // Space for at least n (at most the buffer's size) more bytes; done(end) takes what was written there.
    char* room(size_t n)
    {
        if (static_cast<size_t>(end_ - at_) < n) flush();
        return at_;
    }
    void done(char* end) { at_ = end; }
    void write(const char* p, size_t n)
    {
        if (static_cast<size_t>(end_ - at_) < n) {
            flush();
            if (n > kSize) {
                ok_ = ok_ && put_(p, n);
                return;
            }
        }
        std::memcpy(at_, p, n);
        at_ += n;
    }
    bool ok() const { return ok_; }
    bool flush()
    {
        const size_t used = static_cast<size_t>(at_ - buf_.get());
        ok_ = ok_ && (used == 0 || put_(buf_.get(), used));
        at_ = buf_.get();
        return ok_;
    }

private:
    static constexpr size_t kSize = 1 << 18;
    const DxfSink& put_;
    std::unique_ptr<char[]> buf_;
    char* at_;         // where the next byte goes
    char* const end_;  // the end of buf_
    bool ok_ = true;
};

// An integer in decimal and a line end at p; the end.
char* put_int_line(char* p, int64_t v)
{
    p = std::to_chars(p, p + 24, v).ptr;
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The lines of the numbers 0 to 1071 ("10\r\n"), made once: 8 bytes each, the last its length, the
// one before it the value kind of the group code of that number. They are the group codes, and
// most integer values (flags, colours, counts) too.
class CodeLines {
public:
    static constexpr unsigned kCodes = 1072;
    CodeLines()
    {
        for (unsigned c = 0; c < kCodes; ++c) {
            char* line = lines_[c].data();
            line[7] = static_cast<char>(put_int_line(line, c) - line);
            line[6] = static_cast<char>(value_kind(static_cast<int>(c)));
        }
    }
    // The line of code (or number) c at p; the end.
    char* put(char* p, int64_t c) const
    {
        if (c < 0 || c >= kCodes) return put_int_line(p, c);
        return put_word(p, word(static_cast<unsigned>(c)));
    }
    // The 8 bytes of the line of c (below kCodes) with its kind and length.
    uint64_t word(unsigned c) const { return load<uint64_t>(lines_[c].data()); }
    static ValueKind kind_of(uint64_t word) { return static_cast<ValueKind>((word >> 48) & 255); }
    // The line of a word at p (8 bytes written); the end.
    static char* put_word(char* p, uint64_t word)
    {
        store(p, word);
        return p + (word >> 56);
    }

private:
    std::array<std::array<char, 8>, kCodes> lines_{};
};

const CodeLines kCodeLines;

// The two upper-case hexadecimal digits of each byte, the first in the low byte.
constexpr std::array<uint16_t, 256> kHexPairs = [] {
    std::array<uint16_t, 256> t{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint16_t>(kDigits[i >> 4] | (kDigits[i & 15] << 8));
    return t;
}();

// The eight hexadecimal digits of h (below 2^32), the first in the lowest byte.
uint64_t hex_digits(uint64_t h)
{
    return uint64_t{kHexPairs[(h >> 24) & 255]} | uint64_t{kHexPairs[(h >> 16) & 255]} << 16 |
           uint64_t{kHexPairs[(h >> 8) & 255]} << 32 | uint64_t{kHexPairs[h & 255]} << 48;
}

// A handle in upper-case hexadecimal and a line end at p; the end. It takes up to 10 bytes at p even
// when shorter.
char* put_hex_line(char* p, uint64_t h)
{
    const int digits = h == 0 ? 1 : (67 - __builtin_clzll(h)) / 4;
    if (digits <= 4) {  // most handles: two bytes' digits
        const uint32_t four = uint32_t{kHexPairs[(h >> 8) & 255]} | uint32_t{kHexPairs[h & 255]} << 16;
        store(p, four >> (8 * (4 - digits)));
    } else if (digits <= 8) {
        store(p, hex_digits(h) >> (8 * (8 - digits)));
    } else {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int i = digits - 1; i >= 0; --i, h >>= 4) p[i] = kDigits[h & 15];
    }
    p += digits;
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The texts of the reals written lately, by the value's bits in a slot they pick: the few values a
// drawing repeats over and over (heights, scales, zero) are formatted once.
class RealTexts {
public:
    // The text of v at p (format_real_into: at least 64 bytes of room); its length.
    size_t put(double v, char* p)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
        if (slot.length && slot.bits == bits) {
            std::memcpy(p, slot.text, sizeof slot.text);
            return slot.length;
        }
        const size_t n = format_real_into(v, p);
        if (n <= sizeof slot.text) {
            slot.bits = bits;
            slot.length = static_cast<uint8_t>(n);
            std::memcpy(slot.text, p, sizeof slot.text);
        }
        return n;
    }

private:
    struct Slot {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0: empty
        char text[32] = {};
    };
    static constexpr int kSlotBits = 12;
    std::unique_ptr<Slot[]> slots_ = std::make_unique<Slot[]>(size_t{1} << kSlotBits);  // 192 kB: not on the stack
};

// The whole lines of the string groups of the shared texts (GroupText) that more than one holder
// shares, by the text's index in the table of texts, in a slot that the index picks (another text
// in the slot replaces it): each keeps the line of the code it was last written with. Texts are
// neither made nor freed while a drawing is written.
class StringLines {
public:
    struct Line {
        uint32_t index = 0;  // 0: none kept
        int code = -1;
        uint8_t length = 0;
        char line[51] = {};
    };
    static constexpr size_t kLongest = 40;  // the longest text kept

    // The line kept for text index i; null when there is none.
    Line* kept(uint32_t i)
    {
        Line& line = slot(i);
        return line.index == i ? &line : nullptr;
    }
    // The line of text index i, replacing what its slot kept (it holds until the next one is made).
    Line& keep(uint32_t i)
    {
        Line& line = slot(i);
        line.index = i;
        return line;
    }

private:
    static constexpr int kSlotBits = 12;
    Line& slot(uint32_t i) { return lines_[(i * 0x9E3779B1u) >> (32 - kSlotBits)]; }
    std::unique_ptr<Line[]> lines_ = std::make_unique<Line[]>(size_t{1} << kSlotBits);  // 256 kB: not on the stack
};

struct TableInfo {
    const char* name;
    const char* recordMarker;
};

const TableInfo kTables[] = {
    {"VPORT", "AcDbViewportTableRecord"},   {"LTYPE", "AcDbLinetypeTableRecord"},
    {"LAYER", "AcDbLayerTableRecord"},      {"STYLE", "AcDbTextStyleTableRecord"},
    {"VIEW", "AcDbViewTableRecord"},        {"UCS", "AcDbUCSTableRecord"},
    {"APPID", "AcDbRegAppTableRecord"},     {"DIMSTYLE", "AcDbDimStyleTableRecord"},
    {"BLOCK_RECORD", "AcDbBlockTableRecord"},
};

class Writer {
public:
    // A writer whose header and entities so many worker threads help with (0: none).
    Writer(const Drawing& d, const DxfSink& put, unsigned workers = 0) : d_(d), workers_(workers), out_(put) {}

    // What the writer takes from a record type.
    struct TypeTraits {
        unsigned degreeCodes = 0;  // degree_codes
        bool lwpolyline = false;   // points without Z
        bool dimstyle = false;     // handle code 105
    };

    void code(int c) { out_.done(kCodeLines.put(out_.room(24), c)); }
    // A string group, with carets for control characters (encode_dxf_string).
    void str(int c, const char* s, size_t n)
    {
        if (n <= Chunked::kMaxRoom - 32) {
            char* p = kCodeLines.put(out_.room(n + 32), c);
            if (!copy_telling_carets(p, s, n)) return out_.done(put_line_end(p + n));
        }
        long_or_caret_str(c, s, n);
    }
    // A string group of a drawing's shared text (GroupText): the lines of the plain short texts that
    // several groups share are kept by text index, so that the many repeated ones (subclass
    // markers, layers, styles, tags) are copied whole.
    void shared_str(int c, const GroupText& t)
    {
        if (char* end = shared_str_at(out_.room(kGroupRoom), c, t)) return out_.done(end);
        str(c, t.str());
    }
    // shared_str at p (kGroupRoom bytes of room); the end, or null (nothing written) for a long text
    // or one that needs carets.
    [[gnu::always_inline]] char* shared_str_at(char* p, int c, const GroupText& t)
    {
        if (t.empty()) return put_line_end(kCodeLines.put(p, c));
        const StringLines::Line* kept = stringLines_.kept(t.index());
        if (kept && kept->code == c) {
            std::memcpy(p, kept->line, sizeof kept->line);
            return p + kept->length;
        }
        return new_shared_str_at(p, c, t);
    }
    // shared_str_at of a text without its line of code c: written, and the line kept when the text
    // is short, plain and shared.
    [[gnu::noinline]] char* new_shared_str_at(char* p, int c, const GroupText& t)
    {
        const std::string& s = t.str();
        const size_t n = s.size();
        if (n > StringLines::kLongest) return nullptr;
        char* text = kCodeLines.put(p, c);
        if (copy_telling_carets(text, s.data(), n)) return nullptr;
        char* end = put_line_end(text + n);
        const size_t length = static_cast<size_t>(end - p);
        if (GroupText::holders(t.index()) < 2 || length > sizeof StringLines::Line::line) return end;
        StringLines::Line& line = stringLines_.keep(t.index());
        line.code = c;
        line.length = static_cast<uint8_t>(length);
        std::memcpy(line.line, p, length);
        return end;
    }
    // The rest of str, apart so that the usual short plain text takes few steps.
    [[gnu::noinline]] void long_or_caret_str(int c, const char* s, size_t n)
    {
        if (n > Chunked::kMaxRoom - 32 && !needs_carets(s, n)) return text_line(c, s, n);
        const std::string encoded = encode_dxf_string(std::string(s, n));
        text_line(c, encoded.data(), encoded.size());
    }
    void str(int c, const std::string& s) { str(c, s.data(), s.size()); }
    void str(int c, const char* s) { str(c, s, std::strlen(s)); }
    [[gnu::always_inline]] void num(int c, int64_t v)
    {
        char* p = kCodeLines.put(out_.room(48), c);
        out_.done(kCodeLines.put(p, v));
    }
    [[gnu::always_inline]] void real(int c, double v) { out_.done(real_line(out_.room(kRealRoom), c, v)); }
    // The line of code c and the line of v at p; the end. The text of a real is at most 24 bytes,
    // but it is made in 64 (format_real_into).
    static constexpr size_t kRealLine = 8 + 24 + 2, kRealRoom = 8 + 64 + 2;
    static_assert(2 * kRealLine + kRealRoom <= Chunked::kMaxRoom);  // a point's three
    char* real_line(char* p, int c, double v) { return real_text_line(kCodeLines.put(p, c), v); }
    // The line of v at p; the end.
    char* real_text_line(char* p, double v)
    {
        p += realTexts_.put(v, p);
        return put_line_end(p);
    }
    [[gnu::always_inline]] void handle(int c, uint64_t h)
    {
        char* p = kCodeLines.put(out_.room(48), c);
        out_.done(put_hex_line(p, h));
    }

    // The most group_at writes (a point's three lines).
    static constexpr size_t kGroupRoom = 2 * kRealLine + kRealRoom;
    // How many groups are given room at once.
    static constexpr size_t kGroupsAtOnce = 16;

    // One group of a record at p (kGroupRoom bytes of room), its angle groups in degrees those of
    // degreeCodes (degree_codes; 0 for header and extended data) and its points 10 without Z in a
    // light polyline: kind and code line found in one word of the code lines. The end, or null
    // (nothing written) for the groups written apart (group_apart): long texts, texts that need
    // carets, binary chunks and codes outside the code lines.
    [[gnu::always_inline]] char* group_at(char* p, const Group& g, bool lwpolyline, unsigned degreeCodes)
    {
        const unsigned code = static_cast<unsigned>(g.code);
        if (code >= CodeLines::kCodes) return nullptr;
        const uint64_t line = kCodeLines.word(code);
        switch (CodeLines::kind_of(line)) {
        case ValueKind::Real: {
            // A zero angle (the usual rotation) is the same zero in degrees.
            const double v = g.pt[0] != 0.0 && in_degree_codes(degreeCodes, g.code) ? angle_to_file(g.pt[0]) : g.pt[0];
            return real_text_line(CodeLines::put_word(p, line), v);
        }
        case ValueKind::Point: return point_at(p, g, lwpolyline && code == 10);
        case ValueKind::Short:
        case ValueKind::Long: return kCodeLines.put(CodeLines::put_word(p, line), g.num);
        case ValueKind::String: return shared_str_at(p, g.code, g.text);
        case ValueKind::Binary: return nullptr;
        case ValueKind::Name: return put_hex_line(CodeLines::put_word(p, line), g.ref);
        case ValueKind::None: return put_line_end(CodeLines::put_word(p, line));
        }
        return nullptr;
    }
    // A group that group_at leaves to be written apart.
    [[gnu::noinline]] void group_apart(const Group& g)
    {
        switch (value_kind(g.code)) {
        case ValueKind::Real: real(g.code, g.pt[0]); break;
        case ValueKind::Point: point(g, false); break;
        case ValueKind::Short:
        case ValueKind::Long: num(g.code, g.num); break;
        case ValueKind::String: str(g.code, g.text.str()); break;
        case ValueKind::Binary: binary(g.code, g.text.str()); break;
        case ValueKind::Name: handle(g.code, g.ref); break;
        case ValueKind::None: out_.done(put_line_end(kCodeLines.put(out_.room(24), g.code))); break;
        }
    }
    // One group of the header.
    void group(const Group& g)
    {
        if (char* end = group_at(out_.room(kGroupRoom), g, false, 0)) return out_.done(end);
        group_apart(g);
    }
    // The groups from g to end (as group_at), up to kGroupsAtOnce in one room of the buffer.
    void groups_at_once(const Group* g, const Group* const end, bool lwpolyline, unsigned degreeCodes)
    {
        groups_at_once(g, static_cast<size_t>(end - g), lwpolyline, degreeCodes);
    }
    // The count groups from g (pointers or a list's iterator), as many at once as room allows.
    template <class GroupIterator>
    void groups_at_once(GroupIterator g, size_t count, bool lwpolyline, unsigned degreeCodes)
    {
        while (count) {
            const size_t n = std::min(count, kGroupsAtOnce);
            char* p = out_.room(n * kGroupRoom);
            size_t done = 0;
            for (; done != n; ++done, ++g) {
                char* next = group_at(p, *g, lwpolyline, degreeCodes);
                if (!next) break;
                p = next;
            }
            out_.done(p);
            if (done != n) {
                group_apart(*g);
                ++g, ++done;
            }
            count -= done;
        }
    }

    void groups(const Groups& gs, const TypeTraits& traits)
    {
        groups_at_once(gs.data(), gs.data() + gs.size(), traits.lwpolyline, traits.degreeCodes);
    }
    void groups(const GroupList& gs, const TypeTraits& traits)
    {
        groups_at_once(gs.begin(), gs.size(), traits.lwpolyline, traits.degreeCodes);
    }

    // The extended data of a record. That of the record before is kept with its text, so that an
    // equal one (a survey point's POINT and INSERT carry the same) is copied whole.
    void xdata(const Record& r)
    {
        if (r.xdata.empty()) return;
        // Equal bit for bit: the same applications and items. Texts are not made or freed while a
        // drawing is written, so equal text indexes are equal texts.
        const GroupList& list = r.xdata.list();
        if (lastXData_.list && list.same_bits(*lastXData_.list))
            return out_.write(lastXData_.text.data(), lastXData_.text.size());
        const Groups& g = xdataReadOut_.of(list);
        if (!xdata_kept(g, list)) xdata_apart(g);
    }
    // The extended data (1001 groups and items) written in one room and kept as the last; false
    // (nothing written, nothing kept) when it is large or holds a group written apart.
    bool xdata_kept(const Groups& xs, const GroupList& list)
    {
        lastXData_.list = nullptr;
        if (xs.size() > kMostKeptXDataGroups) return false;
        char* const start = out_.room(xs.size() * kGroupRoom);
        char* p = start;
        for (const Group& g : xs) {
            p = g.code == 1001 ? shared_str_at(p, 1001, g.text) : group_at(p, g, false, 0);
            if (!p) return false;
        }
        out_.done(p);
        lastXData_.list = &list;
        lastXData_.text.assign(start, p);
        return true;
    }
    // Each application: its 1001 group, then its items at once.
    void xdata_apart(const Groups& xs)
    {
        const Group* p = xs.data();
        const Group* end = p + xs.size();
        while (p != end) {
            shared_str(1001, p->text);
            const Group* items = ++p;
            while (p != end && p->code != 1001) ++p;
            groups_at_once(items, p, false, 0);
        }
    }
    static constexpr size_t kMostKeptXDataGroups = 256;

    // The type, handle and owner lines of a record.
    void object_head(const Record& r, const TypeTraits& traits)
    {
        char* p = shared_str_at(out_.room(3 * kGroupRoom), 0, r.type);
        if (!p) {
            str(0, r.type.str());
            p = out_.room(2 * kGroupRoom);
        }
        p = put_hex_line(kCodeLines.put(p, traits.dimstyle ? 105 : 5), r.handle);
        out_.done(owner_line_at(p, r.owner));
    }
    // The owner's lines at p; the end. Those of the owner before are kept: the records of a space,
    // and the sub-entities of one entity, come one after another.
    char* owner_line_at(char* p, uint64_t owner)
    {
        if (owner != lastOwner_.handle || !lastOwner_.length) {
            lastOwner_.length = static_cast<uint8_t>(put_hex_line(kCodeLines.put(lastOwner_.line, 330), owner) - lastOwner_.line);
            lastOwner_.handle = owner;
        }
        std::memcpy(p, lastOwner_.line, sizeof lastOwner_.line);
        return p + lastOwner_.length;
    }

    void entity(const Record& r)
    {
        const TypeTraits traits = type_traits(r.type);
        object_head(r, traits);
        groups(r.data, traits);
        xdata(r);
    }

    // A code line, then n bytes and a line end.
    void text_line(int c, const char* s, size_t n)
    {
        if (n <= Chunked::kMaxRoom - 32) {
            char* p = kCodeLines.put(out_.room(n + 32), c);
            std::memcpy(p, s, n);
            out_.done(put_line_end(p + n));
            return;
        }
        code(c);
        out_.write(s, n);
        out_.done(put_line_end(out_.room(2)));
    }
    static char* put_line_end(char* p)
    {
        *p++ = '\r';
        *p++ = '\n';
        return p;
    }
    void point(const Group& g, bool planPoint) { out_.done(point_at(out_.room(kGroupRoom), g, planPoint)); }
    // The lines of a point (without its Z in a plan point) at p; the end.
    char* point_at(char* p, const Group& g, bool planPoint)
    {
        p = real_line(p, g.code, g.pt[0]);
        p = real_line(p, g.code + 10, g.pt[1]);
        if (!planPoint) p = real_line(p, g.code + 20, g.pt[2]);
        return p;
    }
    // Binary chunks in hexadecimal, two digits a byte.
    void binary(int c, const std::string& bytes)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string h;
        h.reserve(bytes.size() * 2);
        for (unsigned char b : bytes) {
            h += kDigits[b >> 4];
            h += kDigits[b & 15];
        }
        text_line(c, h.data(), h.size());
    }

    void header()
    {
        section("HEADER");
        str(9, "$ACADVER");
        str(1, "AC1015");
        str(9, "$DWGCODEPAGE");
        str(3, "ANSI_1252");
        str(9, "$INSBASE");
        group(make_pt(10, 0, 0, 0));
        extents();
        str(9, "$CLAYER");
        str(8, sysvar_str("CLAYER", "0"));
        str(9, "$TEXTSTYLE");
        str(7, sysvar_str("TEXTSTYLE", "Standard"));
        str(9, "$TEXTSIZE");
        real(40, sysvar_real("TEXTSIZE", 0.2));
        str(9, "$LTSCALE");
        real(40, sysvar_real("LTSCALE", 1.0));
        str(9, "$TILEMODE");
        num(70, sysvar_int("TILEMODE", 1));
        str(9, "$HANDSEED");
        handle(5, d_.nextHandle);
        endsec();
    }

    void extents()
    {
        double lo[3], hi[3];
        sequence_extents(d_, sequence_records(), workers_, lo, hi);
        str(9, "$EXTMIN");
        group(make_pt(10, lo[0], lo[1], lo[2]));
        str(9, "$EXTMAX");
        group(make_pt(10, hi[0], hi[1], hi[2]));
    }

    void tables()
    {
        section("TABLES");
        for (const TableInfo& t : kTables) {
            auto it = d_.tables.find(t.name);
            if (it == d_.tables.end()) continue;
            const Record* tr = d_.find(it->second);
            std::vector<const Record*> records;
            for (uint64_t h : tr->children()) {
                const Record* r = d_.find(h);
                if (r && !r->erased) records.push_back(r);
            }
            str(0, "TABLE");
            str(2, t.name);
            handle(5, tr->handle);
            handle(330, 0);
            str(100, "AcDbSymbolTable");
            num(70, static_cast<int64_t>(records.size()));
            if (std::string(t.name) == "DIMSTYLE") {
                str(100, "AcDbDimStyleTable");
                num(71, 0);
            }
            for (const Record* r : records) {
                const TypeTraits traits = type_traits(r->type);
                object_head(*r, traits);
                str(100, "AcDbSymbolTableRecord");
                str(100, t.recordMarker);
                groups(r->data, traits);
                xdata(*r);
            }
            str(0, "ENDTAB");
        }
        endsec();
    }

    // The records of the model- and paper-space sequence (null for a missing one), found once for
    // the header's extents and the entities.
    const std::vector<const Record*>& sequence_records()
    {
        if (sequenceRecords_.size() != d_.sequence.size()) {
            sequenceRecords_.clear();
            sequenceRecords_.reserve(d_.sequence.size());
            for (uint64_t h : d_.sequence) sequenceRecords_.push_back(d_.find(h));
        }
        return sequenceRecords_;
    }

    // Erased itself or through its owner (effectively_erased). The sub-entities of a list follow
    // their owner, so owner (the last entity of the list that is no sub-entity) mostly is it.
    bool erased_in_list(const Record& r, const Record*& owner) const
    {
        if (!r.parent()) {
            owner = &r;
            return r.erased;
        }
        if (owner && owner->handle == r.parent()) return r.erased || owner->erased;
        return effectively_erased(d_, r);
    }

    void entity_list(const Record* const* at, const Record* const* end)
    {
        const Record* owner = nullptr;
        for (; at != end; ++at)
            if (const Record* r = *at; r && !erased_in_list(*r, owner)) entity(*r);
    }
    void entity_list(const std::vector<uint64_t>& list)
    {
        const Record* owner = nullptr;
        for (uint64_t h : list) {
            const Record* r = d_.find(h);
            if (r && !erased_in_list(*r, owner)) entity(*r);
        }
    }

    void blocks()
    {
        section("BLOCKS");
        const Record* t = d_.find(d_.tables.at("BLOCK_RECORD"));
        for (uint64_t h : t->children()) {
            const Record* br = d_.find(h);
            if (!br || br->erased) continue;
            if (const Record* b = d_.find(br->blockBegin())) entity(*b);
            if (h != d_.modelSpace && h != d_.paperSpace) entity_list(br->children());
            if (const Record* e = d_.find(br->blockEnd())) entity(*e);
        }
        endsec();
    }

    // The entities of the spaces, by the workers (see entities_by_workers) when there are many.
    void entities()
    {
        section("ENTITIES");
        const std::vector<const Record*>& records = sequence_records();
        if (workers_ == 0 || records.size() < kLeastSlices * kSliceRecords) entity_list(records.data(), records.data() + records.size());
        else entities_by_workers(records);
        endsec();
    }
    static constexpr size_t kSliceRecords = 2048, kLeastSlices = 4;

    // The entities written slice by slice by writers of their own on worker threads, each slice
    // put out in its order. Writing only reads the drawing: the groups' texts are named, not held.
    void entities_by_workers(const std::vector<const Record*>& records)
    {
        struct Helper {
            std::string* text = nullptr;  // where the slice in the making goes
            DxfSink sink;
            std::unique_ptr<Writer> writer;
        };
        std::vector<Helper> helpers(workers_);
        for (Helper& h : helpers)
            h.sink = [&h](const char* p, size_t n) {
                h.text->append(p, n);
                return true;
            };
        OrderedSlices work;
        work.slices = (records.size() + kSliceRecords - 1) / kSliceRecords;
        work.workers = workers_;
        work.make = [&](unsigned w, size_t s, std::string& text) {
            Helper& h = helpers[w];
            if (!h.writer) h.writer = std::make_unique<Writer>(d_, h.sink);
            h.text = &text;
            const size_t from = s * kSliceRecords, to = std::min(records.size(), from + kSliceRecords);
            h.writer->entity_list(records.data() + from, records.data() + to);
            h.writer->finish();
        };
        work.take = [this](const std::string& text) {
            out_.write(text.data(), text.size());
            return out_.ok();
        };
        run_ordered_slices(work);
    }

    void object(const Record& r, int depth)
    {
        if (depth > 64 || r.erased || !written_.insert(r.handle).second) return;
        const TypeTraits traits = type_traits(r.type);
        object_head(r, traits);
        if (r.type == "DICTIONARY") {
            str(100, "AcDbDictionary");
            num(281, 1);
            for (const auto& [key, h] : r.entries()) {
                str(3, key);
                handle(350, h);
            }
        } else if (r.type == "XRECORD") {
            str(100, "AcDbXrecord");
            num(280, 1);
            groups(r.data, traits);
        } else {
            groups(r.data, traits);
        }
        xdata(r);
        for (const auto& entry : r.entries())
            if (const Record* e = d_.find(entry.second)) object(*e, depth + 1);
    }

    void objects()
    {
        section("OBJECTS");
        if (const Record* root = d_.find(d_.namedDictionary)) object(*root, 0);
        endsec();
    }

    bool finish() { return out_.flush(); }

    void section(const char* name)
    {
        str(0, "SECTION");
        str(2, name);
    }
    void endsec() { str(0, "ENDSEC"); }

private:
    // The traits of a type, found once per type by the address of its shared text (records of
    // one type share one) in a slot that the address picks; another type in the slot replaces it.
    TypeTraits type_traits(const std::string& type)
    {
        const uint64_t key = reinterpret_cast<uintptr_t>(&type) * 0x9E3779B97F4A7C15ULL;
        KeptTraits& kept = keptTraits_[key >> (64 - kTraitSlotBits)];
        if (kept.type != &type) kept = {&type, {degree_codes(type), type == "LWPOLYLINE", type == "DIMSTYLE"}};
        return kept.traits;
    }
    struct KeptTraits {
        const std::string* type = nullptr;
        TypeTraits traits;
    };
    static constexpr int kTraitSlotBits = 6;

    const Drawing& d_;
    const unsigned workers_;
    std::array<KeptTraits, size_t{1} << kTraitSlotBits> keptTraits_{};
    RealTexts realTexts_;
    StringLines stringLines_;
    Chunked out_;
    GroupsReadOut xdataReadOut_;  // the extended data of a packed record, read out to be written
    std::set<uint64_t> written_;  // objects already in the OBJECTS section
    struct WrittenXData {
        const GroupList* list = nullptr;  // null: none kept
        std::string text;
    };
    WrittenXData lastXData_;
    struct OwnerLines {
        uint64_t handle = 0;
        uint8_t length = 0;  // 0: none kept
        char line[8 + 24] = {};  // the code line and up to 16 digits with the line end
    };
    OwnerLines lastOwner_;
    std::vector<const Record*> sequenceRecords_;
};

}  // namespace

namespace {

// Powers of ten that doubles hold exactly, for the decimals of short_decimal_into.
constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                            1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
constexpr int kMostDecimals = 17;

// Two decimal digits of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// The decimal digits of m ending at end (and '0's before them as far as the caller filled); their count.
int put_digits_before(char* end, uint64_t m)
{
    char* p = end;
    while (m >= 100) {
        const size_t pair = static_cast<size_t>(m % 100) * 2;
        m /= 100;
        p -= 2;
        p[0] = kDigitPairs[pair];
        p[1] = kDigitPairs[pair + 1];
    }
    if (m >= 10) {
        p -= 2;
        p[0] = kDigitPairs[static_cast<size_t>(m) * 2];
        p[1] = kDigitPairs[static_cast<size_t>(m) * 2 + 1];
    } else {
        *--p = static_cast<char>('0' + m);
    }
    return static_cast<int>(end - p);
}

// m / 10^d (m below 2^53, d at most kMostDecimals) in fixed form: "-" when negative, "0." before a
// fraction below one, ".0" after an integer. 0 when the exponent form of its digits is no longer.
// Writes up to 48 bytes at buf, past the text's end.
size_t fixed_text_into(bool negative, uint64_t m, int d, char* buf)
{
    if (m == 0) {
        std::memcpy(buf, negative ? "-0.0" : "0.0", negative ? 4 : 3);
        return negative ? 4 : 3;
    }
    char text[64];
    std::memset(text, '0', sizeof text);  // also the zeros between the point and a small fraction's digits
    char* const end = text + 40;
    const int digits = put_digits_before(end, m);
    int significant = digits;
    if (d == 0)
        while (end[significant - digits - 1] == '0') --significant;
    const int scientificLength = significant + (significant > 1 ? 1 : 0) + 4;  // "e+dd": the exponent is -17 to 15
    const int fixedLength = d == 0 ? digits : (digits > d ? digits + 1 : d + 2);
    if (scientificLength <= fixedLength) return 0;
    char* p = buf;
    if (negative) *p++ = '-';
    const int whole = digits > d ? digits - d : 0;
    if (whole == 0) *p++ = '0';
    else std::memcpy(p, end - digits, 16), p += whole;  // whole has at most 16 digits
    *p++ = '.';
    if (d == 0) {
        *p++ = '0';
    } else {
        std::memcpy(p, end - d, 24);
        p += d;
    }
    return static_cast<size_t>(p - buf);
}

// fixed_text_into of m / 1000, the millimetres of most coordinates: from one, the whole part's
// digits, the point and the three decimals.
size_t millimetres_into(bool negative, uint64_t m, char* buf)
{
    if (m < 1000) return fixed_text_into(negative, m, 3, buf);
    char* p = buf;
    *p = '-';
    p += negative ? 1 : 0;
    const uint64_t whole = m / 1000;
    const size_t decimals = static_cast<size_t>(m - whole * 1000);
    p = std::to_chars(p, p + 20, whole).ptr;
    p[0] = '.';
    p[1] = static_cast<char>('0' + decimals / 100);
    std::memcpy(p + 2, &kDigitPairs[decimals % 100 * 2], 2);
    return static_cast<size_t>(p + 4 - buf);
}

// Below this a value times ten to its decimals is within a quarter of the one integer that can
// read back as it, so rounding finds that integer and the decimal is the only one of its length.
constexpr double kExactScaled = 0x1p50;

// a * 10^d rounded to an integer (a * 10^d below kExactScaled).
uint64_t scaled_decimal(double a, int d) { return static_cast<uint64_t>(static_cast<int64_t>(a * kTens[d] + 0.5)); }

// Whether the integer *m nearest a * 10^d (below kExactScaled) over 10^d reads back as a.
bool reads_back_with(double a, int d, uint64_t* m)
{
    *m = scaled_decimal(a, d);
    return static_cast<double>(static_cast<int64_t>(*m)) / kTens[d] == a;
}

// The text std::to_chars gives a value in its fixed form, without the shortest-digit search: the
// fewest decimals d whose rounded v * 10^d reads back as v are the shortest digits, as long as
// v * 10^d stays below kExactScaled. 0 (nothing written) for the values left to the exact search
// (*from: the fewest decimals it need try; -1 when it need not) and to std::to_chars.
size_t short_decimal_into(double v, char* buf, int* from)
{
    const double a = std::fabs(v);
    *from = a < kExactScaled ? -1 : 0;
    if (!(a < kExactScaled)) return 0;  // also infinities and NaN
    // Below kExactScaled a value with d decimals also reads back with more, so a miss at d tells
    // that none of fewer will do: those with three decimals (millimetres) take two tries.
    int d = 0;
    if (a * kTens[3] < kExactScaled) {
        uint64_t m3, m2;
        if (!reads_back_with(a, 3, &m3)) d = 4;
        else if (!reads_back_with(a, 2, &m2)) return millimetres_into(std::signbit(v), m3, buf);
    }
    for (; d <= kMostDecimals; ++d) {
        if (a * kTens[d] >= kExactScaled) {
            *from = d;
            return 0;
        }
        uint64_t m;
        if (reads_back_with(a, d, &m)) return fixed_text_into(std::signbit(v), m, d, buf);
    }
    return 0;
}

using u128 = unsigned __int128;

// Powers of ten up to 10^kMostExactDecimals in 128 bits.
constexpr int kMostExactDecimals = 21;
constexpr std::array<u128, kMostExactDecimals + 1> kWideTens = [] {
    std::array<u128, kMostExactDecimals + 1> t{};
    t[0] = 1;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
}();

// The values exact_decimal_into takes: from 10^-4 (at most 21 decimals for 17 digits) to 2^53
// (integers and fractions), so that its products stay within 128 bits.
constexpr double kExactLow = 1e-4, kExactHigh = 0x1p53;

// The shortest decimal with d decimals or more that reads back as v (kExactLow <= |v| < kExactHigh),
// found in integers: v is M * 2^-s, the values that read back as v lie between the halfway points
// to its neighbours (themselves when M is even), and of the integers n whose n / 10^d lie there the
// one nearest to v * 10^d (halfway: the even one) is the text. 0 when none is found by
// kMostExactDecimals or the exponent form is shorter.
size_t exact_decimal_into(double v, int d, char* buf)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - exponent + 2;  // v = 4m / 2^shift
    const bool even = (m & 1) == 0;
    const u128 low = 4 * u128{m} - (m == (uint64_t{1} << 52) ? 1 : 2), high = 4 * u128{m} + 2, scaled = 4 * u128{m};
    const u128 mask = (u128{1} << shift) - 1;
    for (; d <= kMostExactDecimals; ++d) {
        const u128 lo = low * kWideTens[static_cast<size_t>(d)], hi = high * kWideTens[static_cast<size_t>(d)];
        const u128 first = (lo >> shift) + ((lo & mask) != 0 || !even ? 1 : 0);
        const u128 last = (hi >> shift) - ((hi & mask) == 0 && !even ? 1 : 0);
        if (first > last) continue;
        const u128 x = scaled * kWideTens[static_cast<size_t>(d)];
        u128 n = x >> shift;
        const u128 rest = x & mask, half = u128{1} << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
        n = std::clamp(n, first, last);
        return fixed_text_into(std::signbit(v), static_cast<uint64_t>(n), d, buf);
    }
    return 0;
}

}  // namespace

size_t format_real_into(double v, char* buf)
{
    int from;
    if (size_t n = short_decimal_into(v, buf, &from)) return n;
    const double a = std::fabs(v);
    if (from >= 0 && a >= kExactLow && a < kExactHigh)
        if (size_t n = exact_decimal_into(v, from, buf)) return n;
    char* end = std::to_chars(buf, buf + 60, v).ptr;
    static constexpr char kMarks[] = ".eEn";  // a text without any of these reads as an integer
    if (std::find_first_of(buf, end, kMarks, kMarks + 4) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    return static_cast<size_t>(end - buf);
}

std::string format_real(double v)
{
    char buf[64];
    return std::string(buf, format_real_into(v, buf));
}

std::string encode_dxf_string(const std::string& s)
{
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '^') {
            out += "^ ";
        } else if (u < 32) {
            out += '^';
            out += static_cast<char>(u + 64);
        } else {
            out += c;
        }
    }
    return out;
}

bool write_dxf(const Drawing& d, const DxfSink& put) { return write_dxf(d, put, slice_workers()); }

bool write_dxf(const Drawing& d, const DxfSink& put, unsigned workers)
{
    Writer w(d, put, workers);
    w.header();
    w.section("CLASSES");
    w.endsec();
    w.tables();
    w.blocks();
    w.entities();
    w.objects();
    w.str(0, "EOF");
    return w.finish();
}

namespace {

// The file a save replaces: path itself, or the file its chain of symbolic links ends at, so that
// the link stays a link.
bool file_behind_links(const std::string& path, std::string* target, std::string* error)
{
    namespace fs = std::filesystem;
    fs::path at = path;
    for (int depth = 0;; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        fs::path link = fs::read_symlink(at, ec);
        if (ec || depth == 40) {
            if (error) *error = "cannot write " + path + ": " + (ec ? ec.message() : "too many symbolic links");
            return false;
        }
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    *target = at.string();
    return true;
}

bool write_all(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a file in order, handing each full stretch of it to the disk while the rest is still
// being made, so that the flush at the end has little left to wait for.
class StreamingFile {
public:
    explicit StreamingFile(int fd) : fd_(fd) {}
    bool write(const char* data, size_t size)
    {
        if (!write_all(fd_, data, size)) return false;
        written_ += size;
        if (written_ - handed_ >= kStretch) {
            ::sync_file_range(fd_, static_cast<off_t>(handed_), static_cast<off_t>(written_ - handed_),
                              SYNC_FILE_RANGE_WRITE);  // a hint: fsync still decides
            handed_ = written_;
        }
        return true;
    }

private:
    static constexpr size_t kStretch = 8u << 20;
    int fd_;
    size_t written_ = 0, handed_ = 0;
};

// Flushes the folder of a renamed file, so that the rename itself survives a crash.
bool sync_folder_of(const std::string& file)
{
    std::string folder = std::filesystem::path(file).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    ::close(fd);
    return ok;
}

}  // namespace

// The one save path: the content goes to TARGET.tmp beside the file (through symbolic links to
// the file they name), is flushed to disk and renamed over the file; then the folder is flushed.
// A temporary file that an interrupted save left is replaced, never kept beside it.
bool write_file_atomically(const std::string& path, const std::function<bool(const DxfSink&)>& write,
                           std::string* error)
{
    std::string target;
    if (!file_behind_links(path, &target, error)) return false;
    const std::string tmp = target + ".tmp";
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + path + ": " + std::strerror(errno);
        return false;
    };
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot write ");
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool written = false;
    try {
        StreamingFile file(fd);
        written = write([&file](const char* data, size_t size) { return file.write(data, size); });
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    written = written && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && written) written = false, savedErrno = errno;
    if (!written) {
        ::unlink(tmp.c_str());
        errno = savedErrno;
        return fail("cannot write ");
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        savedErrno = errno;
        ::unlink(tmp.c_str());
        errno = savedErrno;
        return fail("cannot replace ");
    }
    if (!sync_folder_of(target)) return fail("cannot flush the folder of ");
    return true;
}

}  // namespace cadhost::db

namespace cadhost {

bool save_dxf(const std::string& path, std::string* error)
{
    try {
        const db::Drawing& d = db::drawing();
        return db::write_file_atomically(path, [&d](const db::DxfSink& put) { return db::write_dxf(d, put); }, error);
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot save ") + path + ": " + e.what();
        return false;
    }
}

}  // namespace cadhost
