// The drawing: records by handle, standard contents of a fresh drawing, names, group conversions.
//
// State: one current Drawing (g_current), replaced whole by reset_drawing and by a DXF load (the
// one current at exit is not taken apart: the process's end frees it at once); g_serial counts
// drawings so that names of a replaced drawing never resolve again.
#include "drawing.h"

#include "cadhost/sysvar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>

namespace cadhost::db {

namespace {

// Null until drawing() is first called, which builds a drawing on demand. replace_drawing is the
// one place that deletes it, so a Drawing& or Record* held across a replacement is left dangling.
Drawing* g_current = nullptr;  // owned
// Raised before use, so the first drawing gets 0x5A000001. The number travels as the second word
// of every entity name that encode_name writes, and decode_name compares it with the drawing's
// own.
uint64_t g_serial = 0x5A000000;

// make_standard_contents creates the tables in this order, so the order also decides which handles
// they get in a fresh drawing.
const char* const kTableNames[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                   "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};

}  // namespace

namespace {

// Moves the entry a field held apart under its address to the field's new address (no allocation).
template <class Table>
void move_held_apart(Table& t, const void* from, const void* to) noexcept
{
    // An entry for from must exist, since an empty node has no key to set. The target address must
    // hold no entry of its own: insert keeps the one already there and the moved one would be
    // lost. That is why move assignment of HeldLists drops first.
    auto node = t.extract(from);
    node.key() = to;
    t.insert(std::move(node));
}

using ListsTable = std::unordered_map<const void*, std::unique_ptr<RecordLists>>;

ListsTable& lists_table()
{
    // Allocated and not deleted, so a record destroyed late in the process, after other statics
    // are gone, can still find and erase its entry.
    static ListsTable* table = new ListsTable;  // used until the process ends
    return *table;
}

using FarHandles = std::unordered_map<const void*, uint64_t>;

FarHandles& far_handles()
{
    static FarHandles* table = new FarHandles;  // used until the process ends
    return *table;
}

}  // namespace

// Valid only while v_ is kFar: the entry is then sure to be in the table, and the result of find
// is used without a check.
uint64_t HandleField::far() const { return far_handles().find(this)->second; }

// Keeps a handle outside the field itself, in a table keyed by the field's address, with kFar in
// v_ as the sign to look there. The entry is stored first, so a failed allocation leaves v_ as it
// was.
void HandleField::set_far(uint64_t h)
{
    far_handles()[this] = h;
    v_ = kFar;
}

// The entry must go before the field's address is used again. One left behind would block a later
// move to that address, because move_held_apart does not overwrite.
void HandleField::drop()
{
    far_handles().erase(this);
    v_ = 0;
}

// A value that fits the field is copied and stays in o as well. A far one has a single table
// entry, which moves to this address, so o must go to 0 or it would point at an entry it no longer
// has.
void HandleField::take(HandleField& o) noexcept
{
    v_ = o.v_;
    if (o.v_ != kFar) return;
    move_held_apart(far_handles(), &o, this);
    o.v_ = 0;
}

// Copies the lists themselves, so the two records can then change apart. has_ is set after the
// entry is stored: get() relies on has_ meaning that an entry exists.
Record::HeldLists::HeldLists(const HeldLists& o)
{
    if (o.has_) {
        lists_table()[this] = std::make_unique<RecordLists>(*o.get());
        has_ = true;
    }
}

Record::HeldLists::HeldLists(HeldLists&& o) noexcept { take(o); }

Record::HeldLists& Record::HeldLists::operator=(const HeldLists& o)
{
    if (this == &o) return *this;
    if (!o.has_) {
        if (has_) drop();
        return *this;
    }
    // The copy is complete before the table is touched, so if copying runs out of memory the old
    // lists are still in place. Storing it then frees the old lists through the unique_ptr.
    auto copy = std::make_unique<RecordLists>(*o.get());
    lists_table()[this] = std::move(copy);
    has_ = true;
    return *this;
}

// The own entry is dropped before take, since the table cannot accept a second entry for this
// address. Without the self check, that drop would destroy the very lists about to be moved.
Record::HeldLists& Record::HeldLists::operator=(HeldLists&& o) noexcept
{
    if (this == &o) return *this;
    if (has_) drop();
    take(o);
    return *this;
}

void Record::HeldLists::take(HeldLists& o) noexcept
{
    if (!o.has_) return;
    move_held_apart(lists_table(), &o, this);
    has_ = true;
    o.has_ = false;
}

// The lists sit behind a unique_ptr, so the pointer returned stays good when the table rehashes or
// the holder moves. It ends with drop() or when other lists are assigned over these.
RecordLists* Record::HeldLists::get() const
{
    if (!has_) return nullptr;
    return lists_table().find(this)->second.get();
}

RecordLists& Record::HeldLists::make()
{
    if (!has_) {
        lists_table()[this] = std::make_unique<RecordLists>();
        has_ = true;
    }
    return *get();
}

void Record::HeldLists::drop()
{
    lists_table().erase(this);
    has_ = false;
}

// Access for writing: it creates the lists if there are none and gives them a new version, even if
// the caller then changes nothing. The stamp is set when the reference is handed out, so a
// reference kept and written through later does not change the version again. Code that just reads
// should use read_lists().
RecordLists& Record::lists()
{
    static uint64_t stamps = 0;  // of the process: a copied record's lists keep theirs
    RecordLists& l = lists_.make();
    l.version = ++stamps;
    return l;
}

// Records without lists share one empty object, so reading neither adds an entry to the table nor
// changes a version.
const RecordLists& Record::read_lists() const
{
    static const RecordLists* none = new RecordLists;
    const RecordLists* l = lists_.get();
    return l ? *l : *none;
}

// These make_ functions do not check that the code calls for the kind of value given.
// value_kind(code) decides later which field is read, so a number stored under a text code would
// be ignored when rb_of_group converts it.
Group make_str(int code, const std::string& s)
{
    Group g;
    g.code = code;
    g.text = s;
    return g;
}
Group make_int(int code, int64_t v)
{
    Group g;
    g.code = code;
    g.num = v;
    return g;
}
Group make_real(int code, double v)
{
    Group g;
    g.code = code;
    g.pt[0] = v;
    return g;
}
Group make_pt(int code, double x, double y, double z)
{
    Group g;
    g.code = code;
    g.pt[0] = x;
    g.pt[1] = y;
    g.pt[2] = z;
    return g;
}
Group make_ref(int code, uint64_t h)
{
    Group g;
    g.code = code;
    g.ref = h;
    return g;
}

std::string upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u) c = ascii_upper(c);
    return u;
}

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;  // mostly written alike
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// Accepts 1 to 255 bytes. Spaces are allowed inside but not at either end: "A B" passes, " A" does
// not. Bytes from 128 up pass. As '*' is barred, callers cannot create names like "*Model_Space"
// through the functions that check here; make_standard_contents adds those directly.
bool valid_table_name(const std::string& s)
{
    // The characters a name may not hold: controls and <>/\":;?,*|=`.
    static const std::array<bool, 256> kBad = [] {
        std::array<bool, 256> bad{};
        for (int c = 0; c < 32; ++c) bad[static_cast<size_t>(c)] = true;
        for (const char* c = "<>/\\\":;?,*|=`"; *c; ++c) bad[static_cast<unsigned char>(*c)] = true;
        return bad;
    }();
    if (s.empty() || s.size() > 255) return false;
    for (char c : s)
        if (kBad[static_cast<unsigned char>(c)]) return false;
    return s.front() != ' ' && s.back() != ' ';
}

void set_errno(int e)
{
    resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = static_cast<short>(e);
    force_sysvar("ERRNO", v);
}

Drawing::Drawing() : serial(++g_serial) {}

// Each position is kept in one of two places: the 32-bit vector near_ or the map far_. With near_
// empty the reach is 1024, so handle 1023 makes the vector grow and handle 1024 goes to the map.
// Either branch clears the other place, as get() would otherwise find an old position.
void SequencePositions::set(uint64_t h, size_t pos)
{
    // The vector grows to cover handles up to about twice what it covers (dense ones), not to a far one.
    size_t reach = 2 * near_.size() + 1024;
    if (h < reach && pos < kNone) {
        if (!near(h)) cover(static_cast<size_t>(h) + 1);
        near_[static_cast<size_t>(h)] = static_cast<uint32_t>(pos);
        if (!far_.empty()) far_.erase(h);
        return;
    }
    if (near(h)) near_[static_cast<size_t>(h)] = kNone;
    far_[h] = pos;
}

// Covers the handles below handles and moves the far positions now covered into the blocks.
void SequencePositions::cover(size_t handles)
{
    // New slots start as kNone, meaning not held here. A position too large for 32 bits, or equal
    // to that mark, stays in far_ even though its handle is now covered, and get() still finds it
    // there.
    near_.grow_to(handles, kNone);
    for (auto it = far_.begin(); it != far_.end();) {
        if (it->first >= near_.size() || it->second >= kNone) {
            ++it;
            continue;
        }
        near_[static_cast<size_t>(it->first)] = static_cast<uint32_t>(it->second);
        it = far_.erase(it);
    }
}

// kNone in the vector does not settle the matter, since the position may be too large for it, so
// the map is asked before giving npos.
size_t SequencePositions::get(uint64_t h) const
{
    if (near(h) && near_[static_cast<size_t>(h)] != kNone) return near_[static_cast<size_t>(h)];
    auto it = far_.find(h);
    return it == far_.end() ? npos : it->second;
}

// Records are destroyed first, because those put by value live inside the chunks. The chunks are
// raw memory from the allocator and must be given back with the size they were allocated with.
RecordStore::~RecordStore()
{
    for (size_t h = 0; h < near_.size(); ++h)
        if (near_[h]) drop(near_[h]);
    for (auto& entry : far_) drop(entry.second);
    std::allocator<Record> alloc;
    for (const Chunk& c : chunks_) alloc.deallocate(c.at, c.size);
}

// Takes over a record already on the heap. Its address does not change, so a raw pointer taken
// before the call stays good. Its place is an index into apart_ with kApartBit set, which tells
// at() and drop() apart from chunk places; freed indexes are used again first.
Record* RecordStore::put(std::unique_ptr<Record> r)
{
    r->data.pack();
    r->xdata.pack();
    Place index;
    if (!freeApart_.empty()) {
        index = freeApart_.back();
        freeApart_.pop_back();
        apart_[index] = r.release();
    } else {
        if (apart_.size() >= kApartBit - 1) throw std::length_error("too many records");
        index = static_cast<Place>(apart_.size());
        apart_.push_back(r.release());
    }
    return hold(kApartBit | index);
}

// Moves the record into a chunk, so it gets a new address: callers must go on with the returned
// pointer, not with r. Chunks are not resized, and the address then holds until the record is
// dropped.
Record* RecordStore::put(Record&& r)
{
    r.data.pack();
    r.xdata.pack();
    const Place p = room();
    new (at(p)) Record(std::move(r));
    return hold(p);
}

// Files the place under the record's handle, which must be set by now. A handle is in far_ only
// when it lies beyond near_. With 1024 handles covered the limit is 3072: handle 2304 makes the
// vector grow, handle 5000 goes to the map.
Record* RecordStore::hold(Place p)
{
    Record* r = at(p);
    const uint64_t h = r->handle;
    Place* slot;
    // The vector grows to cover handles up to about twice what it covers (dense ones), not to a far one.
    if (h < 2 * near_.size() + 1024) {
        if (h >= near_.size()) cover(static_cast<size_t>(h) + 1);
        slot = &near_[static_cast<size_t>(h)];
    } else {
        slot = &far_[h];
    }
    // A record already filed under this handle is destroyed here, which ends all pointers to it,
    // and the count stays the same. The new record already has its own place, so the two cannot
    // collide.
    if (*slot) drop(*slot);
    else ++size_;
    *slot = p;
    return r;
}

// Chunks grow from a few hundred records to 2^kChunkBits.
RecordStore::Place RecordStore::room()
{
    if (!freeRoom_.empty()) {
        const Place p = freeRoom_.back();
        freeRoom_.pop_back();
        return p;
    }
    // Records in full chunks must not move, so a new chunk is added and the old ones are left
    // alone. Sizes run 256, 512, 1024 and so on up to the limit. The memory is raw: put()
    // constructs the record in it. The bound on the number of chunks keeps places clear of
    // kApartBit.
    if (chunks_.empty() || usedInLast_ == chunks_.back().size) {
        constexpr size_t kFirst = 256, kMost = size_t{1} << kChunkBits;
        if (chunks_.size() >= (kApartBit >> kChunkBits) - 1) throw std::length_error("too many records");
        size_t n = chunks_.empty() ? kFirst : std::min(2 * chunks_.back().size, kMost);
        chunks_.push_back({std::allocator<Record>().allocate(n), n});
        usedInLast_ = 0;
    }
    // Chunk number in the high bits, slot in the low kChunkBits, plus one so that 0 can mean no
    // record. Slot 5 of the second chunk is (1 << kChunkBits) + 6. Small early chunks leave the
    // rest of their number range unused.
    return static_cast<Place>(((chunks_.size() - 1) << kChunkBits) + usedInLast_++) + 1;
}

// Ends the record and frees its place for the next put, but leaves size_ and the handle's slot
// alone. The caller must clear or overwrite the slot, as erase() and hold() do, or it would lead
// to whatever record takes the place next.
void RecordStore::drop(Place p)
{
    if (p & kApartBit) {
        const Place index = p & ~kApartBit;
        delete apart_[index];
        apart_[index] = nullptr;
        freeApart_.push_back(index);
        return;
    }
    at(p)->~Record();
    freeRoom_.push_back(p);
}

// Covers the handles below handles and moves the far records now covered into the blocks.
void RecordStore::cover(size_t handles)
{
    // Every far record now covered has to move, because erase() looks in the vector alone for a
    // handle below near_.size().
    near_.grow_to(handles, 0);
    for (auto it = far_.begin(); it != far_.end();) {
        if (it->first >= near_.size()) {
            ++it;
            continue;
        }
        near_[static_cast<size_t>(it->first)] = it->second;
        it = far_.erase(it);
    }
}

// The swap reads the slot and empties it in one step. Gives the number of records removed, 0 or 1,
// so an unknown handle does no harm. Tables and entity lists that name the handle are not touched.
size_t RecordStore::erase(uint64_t h)
{
    Place p = 0;
    if (h < near_.size()) {
        std::swap(p, near_[static_cast<size_t>(h)]);
    } else if (auto it = far_.find(h); it != far_.end()) {
        p = it->second;
        far_.erase(it);
    }
    if (!p) return 0;
    drop(p);
    --size_;
    return 1;
}

Record* RecordStore::find_far(uint64_t h) const
{
    auto it = far_.find(h);
    return it == far_.end() ? nullptr : at(it->second);
}

// Ascending order: the vector is walked by index, and the map's handles are all larger, so sorting
// that tail alone is enough.
std::vector<uint64_t> RecordStore::handles() const
{
    std::vector<uint64_t> out;
    out.reserve(size_);
    for (size_t h = 0; h < near_.size(); ++h)
        if (near_[h]) out.push_back(h);
    const size_t nearCount = out.size();
    for (const auto& entry : far_) out.push_back(entry.first);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(nearCount), out.end());  // all beyond the near ones
    return out;
}

// Handle 0 asks for a new one. A record that brings its own handle pushes nextHandle past it: 0x50
// with nextHandle at 0x20 makes it 0x51, so a later new handle cannot hit a stored record. An
// occupied handle has its record replaced. The record is not entered in any table or entity list
// here.
Record* Drawing::add(std::unique_ptr<Record> r)
{
    if (r->handle == 0) r->handle = take_handle();
    if (r->handle >= nextHandle) nextHandle = r->handle + 1;
    return objects.put(std::move(r));
}

Record* Drawing::add(Record&& r)
{
    if (r.handle == 0) r.handle = take_handle();
    if (r.handle >= nextHandle) nextHandle = r.handle + 1;
    return objects.put(std::move(r));
}

// The list is recognised by its address, not its contents: a copy of sequence takes the slow
// search. Whoever changes sequence must keep seqPos in step. A handle not in the list gives
// list.size(), as the end position.
size_t Drawing::position_in(const std::vector<uint64_t>& list, uint64_t h) const
{
    if (&list == &sequence) {
        size_t at = seqPos.get(h);
        return at == SequencePositions::npos ? list.size() : at;
    }
    return static_cast<size_t>(std::find(list.begin(), list.end(), h) - list.begin());
}

// Sub-entities directly follow their owner, so the walk ends at the first entry with another
// parent. For a polyline P in the list P, V1, V2, S, L the result is V1, V2, S. Erased
// sub-entities are included. An h not in the list starts the loop past the end and gives nothing.
std::vector<uint64_t> Drawing::subs_in(const std::vector<uint64_t>& list, uint64_t h) const
{
    std::vector<uint64_t> out;
    for (size_t i = position_in(list, h) + 1; i < list.size(); ++i) {
        const Record* s = find(list[i]);
        if (!s || s->parent() != h) break;
        out.push_back(list[i]);
    }
    return out;
}

// A walk over the few tables, comparing without an upper-case copy of the name.
Record* Drawing::table(const std::string& tbl)
{
    for (const auto& [name, h] : tables)
        if (name.size() == tbl.size() && same_name(name, tbl)) return find(h);
    return nullptr;
}

// The first record not erased wins if two share a name. The cost grows with the table, which is
// why table_record keeps what it found.
Record* Drawing::scan_table(Record& table, const std::string& name)
{
    for (uint64_t h : table.children()) {
        Record* r = find(h);
        if (!r || r->erased) continue;
        auto n = first_group(r->data, 2);
        if (n && same_name(n->text, name)) return r;
    }
    return nullptr;
}

// FNV-1a of the upper-case name.
size_t Drawing::NameHash::operator()(std::string_view s) const noexcept
{
    uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(ascii_upper(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

// Must fold case in the same way as NameHash. If the two differed, names counted as equal could
// hash apart and not be found.
bool Drawing::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// Records are only ever appended to a table, so a record found stays the first one of its name
// until a record is renamed or erased (or unerased); a name not found stays unknown until then or
// until a record is added.
Record* Drawing::table_record(const std::string& tbl, const std::string& name)
{
    Record* t = nullptr;
    NameLookup* entry = recent_lookup(tbl, name, &t);
    if (!entry) return nullptr;
    NameLookup& known = *entry;
    // A kept miss is tied to the record count as well. Asking for an unknown layer in a table of 3
    // stores handle 0 with count 3; once a fourth is added the counts differ and the table is
    // scanned again. Code that renames, erases or unerases a record must change recordEdits.
    if (known.edits == recordEdits && (known.handle || known.records == t->children().size())) {
        if (!known.handle) return nullptr;
        // A kept handle is checked against the record's present state too. If it is gone, erased
        // or renamed, control falls through to the scan, which renews the entry.
        Record* r = find(known.handle);
        std::optional<Group> n = r && !r->erased ? first_group(r->data, 2) : std::nullopt;
        if (n && (n->text == known.text || same_name(n->text, name))) return r;
    }
    Record* r = scan_table(*t, name);
    known = {r ? uint64_t{r->handle} : 0, t->children().size(), recordEdits, r ? first_group(r->data, 2)->text : GroupText()};
    return r;
}

// The record a kept lookup found for the name in table tbl, while it still holds it.
inline Record* Drawing::known_text_record(const TextLookup& known, const std::string& tbl, const GroupText& name)
{
    // Compares the spelling exactly, unlike same_name. A name in other case just misses here and
    // goes the longer way through table_record.
    if (!(known.name == name) || known.edits != recordEdits || !known.handle || known.tbl != tbl) return nullptr;
    Record* r = find(known.handle);
    std::optional<Group> n = r && !r->erased ? first_group(r->data, 2) : std::nullopt;
    return n && n->text == name ? r : nullptr;
}

// Tries the lookup that hit last, then the others in a ring; kKept must be a power of two for the
// & to wrap round. table_record does the work on a miss.
Record* Drawing::table_record_of_text(const std::string& tbl, const GroupText& name)
{
    constexpr size_t kKept = std::tuple_size_v<decltype(textLookups_)>;
    static_assert((kKept & (kKept - 1)) == 0);
    if (Record* r = known_text_record(textLookups_[lastTextHit_], tbl, name)) return r;
    for (size_t k = 1; k < kKept; ++k) {
        const size_t at = (lastTextHit_ + k) & (kKept - 1);
        if (Record* r = known_text_record(textLookups_[at], tbl, name)) {
            lastTextHit_ = at;
            return r;
        }
    }
    Record* r = table_record(tbl, name.str());
    auto n = r ? first_group(r->data, 2) : std::nullopt;
    // A record whose name is written differently is returned but not kept: known_text_record
    // demands the exact text, so a lookup of "wall" for a layer "WALL" could not hit and would
    // push out a useful one.
    if (n && n->text == name) {
        lastTextHit_ = nextTextLookup_;
        textLookups_[nextTextLookup_] = {tbl, name, r->handle, recordEdits};
        nextTextLookup_ = (nextTextLookup_ + 1) % kKept;
    }
    return r;
}

// Size, first eight and last eight bytes. Up to 16 bytes the two parts cover the whole text,
// overlapping if need be: "BLOCK_RECORD" gives "BLOCK_RE" and "K_RECORD". Comparing keys is then a
// full comparison without touching the strings.
Drawing::TextKey Drawing::TextKey::of(const std::string& s)
{
    TextKey k;
    k.size = s.size();
    std::memcpy(&k.head, s.data(), k.size < 8 ? k.size : 8);
    if (k.size > 8) std::memcpy(&k.tail, s.data() + k.size - 8, 8);
    return k;
}

bool Drawing::RecentLookup::holds(const std::string& t, const TextKey& tk, const std::string& n, const TextKey& nk) const
{
    if (!lookup || !(nameKey == nk) || !(tblKey == tk)) return false;
    // Longer texts differ in their middle too.
    return (nk.size <= 16 || n == name) && (tk.size <= 16 || t == tbl);
}

// The same few names are asked for over and over: the last ones asked (as written) keep where their
// lookup is, so that neither the table nor the name is searched again. A table record stays where
// it is made for the life of the drawing, and lookups stay where they are made.
Drawing::NameLookup* Drawing::recent_lookup(const std::string& tbl, const std::string& name, Record** table)
{
    const TextKey tk = TextKey::of(tbl), nk = TextKey::of(name);
    // Two ways per set of slots: the newer first.
    size_t set = recent_set(tk, nk);
    for (size_t way = set; way < set + 2; ++way) {
        const RecentLookup& recent = recent_[way];
        if (!recent.holds(tbl, tk, name, nk)) continue;
        *table = recent.table;
        return recent.lookup;
    }
    *table = this->table(tbl);
    // An unknown table is not kept, so asking again walks the tables again.
    if (!*table) return nullptr;
    auto& names = nameLookups_[(*table)->handle];
    auto at = names.find(name);
    // A name is entered here even if no record has it, which gives table_record a place to keep
    // the miss.
    if (at == names.end()) at = names.emplace(name, NameLookup{}).first;
    // The former first way moves to second place and the older of the two is overwritten, so two
    // names that share a set do not push each other out.
    std::swap(recent_[set], recent_[set + 1]);
    recent_[set] = {*table, tbl, name, tk, nk, &at->second};
    return &at->second;
}

// The first set of recent_ for a name as written.
size_t Drawing::recent_set(const TextKey& tbl, const TextKey& name)
{
    // Gives the even index of a pair of slots: a hash that reduces to 5 means slots 10 and 11. A
    // poor spread would only cost speed, since holds() checks the texts.
    uint64_t h = (name.head * 0x9E3779B97F4A7C15ull) ^ (name.tail * 0xC2B2AE3D27D4EB4Full) ^ (name.size << 7) ^
                 (tbl.size * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 40) % (kRecentLookups / 2) * 2;
}

// Gives null for an unknown table. It does not look for a record of the same name, so callers
// check first. The new child changes the table's record count, which is what makes kept misses in
// table_record expire.
Record* Drawing::add_table_record(const std::string& tbl, const std::string& type, Groups data)
{
    Record* t = table(tbl);
    if (!t) return nullptr;
    auto r = std::make_unique<Record>();
    r->type = type;
    r->owner = t->handle;
    r->data = std::move(data);
    Record* raw = add(std::move(r));
    t->lists().children.push_back(raw->handle);
    return raw;
}

// Keeps both the name as asked and the name as stored, so "door" for a block "DOOR" hits the next
// time as well. The stored text is compared again on a hit, so a renamed or erased block is not
// returned.
Record* Drawing::block_record(const std::string& name)
{
    for (const BlockLookup& known : lastBlocks_) {
        if (!known.handle || known.edits != recordEdits || known.name != name) continue;
        Record* r = find(known.handle);
        std::optional<Group> n = r && !r->erased ? first_group(r->data, 2) : std::nullopt;
        if (n && n->text == known.text) return r;
    }
    static const std::string kBlockTable = "BLOCK_RECORD";
    Record* r = table_record(kBlockTable, name);
    if (auto n = r ? first_group(r->data, 2) : std::nullopt) {
        lastBlocks_[nextBlockLookup_] = {name, n->text, r->handle, recordEdits};
        nextBlockLookup_ = (nextBlockLookup_ + 1) % lastBlocks_.size();
    }
    return r;
}

// A sub-entity's owner is its main entity, so the list comes from that entity's owner. Both spaces
// share sequence; other blocks use their own children, and taking those for writing gives them a
// new version. Null when the owner has no record.
std::vector<uint64_t>* Drawing::list_of(const Record& entity)
{
    uint64_t owner = entity.parent() ? 0 : uint64_t{entity.owner};
    if (entity.parent()) {
        const Record* p = find(entity.parent());
        owner = p ? uint64_t{p->owner} : 0;
    }
    if (owner == modelSpace || owner == paperSpace) return &sequence;
    Record* b = find(owner);
    return b ? &b->lists().children : nullptr;
}

static Groups block_marker_data(const std::string& name, bool paper, bool begin)
{
    Groups g;
    g.push_back(make_str(100, "AcDbEntity"));
    if (paper) g.push_back(make_int(67, 1));
    g.push_back(make_str(8, "0"));
    if (begin) {
        g.push_back(make_str(100, "AcDbBlockBegin"));
        g.push_back(make_str(2, name));
        g.push_back(make_int(70, 0));
        g.push_back(make_pt(10, 0, 0, 0));
        g.push_back(make_str(3, name));
        g.push_back(make_str(1, ""));
    } else {
        g.push_back(make_str(100, "AcDbBlockEnd"));
    }
    return g;
}

// Needs the BLOCK_RECORD table, so it runs after the tables are made. br stays valid while the two
// markers are added, because stored records do not move.
static Record* add_block(Drawing& d, const std::string& name, bool paper)
{
    Record* br = d.add_table_record("BLOCK_RECORD", "BLOCK_RECORD", {make_str(2, name)});
    auto b = std::make_unique<Record>();
    b->type = "BLOCK";
    b->owner = br->handle;
    b->data = block_marker_data(name, paper, true);
    br->lists().blockBegin = d.add(std::move(b))->handle;
    auto e = std::make_unique<Record>();
    e->type = "ENDBLK";
    e->owner = br->handle;
    e->data = block_marker_data(name, paper, false);
    br->lists().blockEnd = d.add(std::move(e))->handle;
    return br;
}

// Run once on an empty drawing, by new_drawing. The order matters: the root dictionary comes
// before its entry, the tables before their records, and the two spaces last because each is a
// block record.
void Drawing::make_standard_contents()
{
    auto root = std::make_unique<Record>();
    root->type = "DICTIONARY";
    namedDictionary = add(std::move(root))->handle;
    auto group = std::make_unique<Record>();
    group->type = "DICTIONARY";
    group->owner = namedDictionary;
    uint64_t gh = add(std::move(group))->handle;
    find(namedDictionary)->lists().entries.push_back({"ACAD_GROUP", gh});

    for (const char* name : kTableNames) {
        auto t = std::make_unique<Record>();
        t->type = "TABLE";
        t->data.push_back(make_str(2, name));
        tables[name] = add(std::move(t))->handle;
    }
    add_table_record("VPORT", "VPORT",
                     {make_str(2, "*Active"), make_int(70, 0), make_pt(10, 0, 0, 0), make_pt(11, 1, 1, 0),
                      make_pt(12, 6.2288, 4.5, 0), make_pt(13, 0, 0, 0), make_pt(14, 0.5, 0.5, 0),
                      make_pt(15, 0.5, 0.5, 0), make_pt(16, 0, 0, 1), make_pt(17, 0, 0, 0), make_real(40, 9.0),
                      make_real(41, 1.3841), make_real(42, 50.0), make_real(43, 0.0), make_real(44, 0.0),
                      make_real(50, 0.0), make_real(51, 0.0), make_int(71, 0), make_int(72, 100),
                      make_int(73, 1), make_int(74, 3), make_int(75, 0), make_int(76, 0), make_int(77, 0),
                      make_int(78, 0)});
    for (const char* lt : {"ByBlock", "ByLayer"})
        add_table_record("LTYPE", "LTYPE", {make_str(2, lt), make_int(70, 0), make_str(3, ""), make_int(72, 65),
                                            make_int(73, 0), make_real(40, 0.0)});
    add_table_record("LTYPE", "LTYPE", {make_str(2, "Continuous"), make_int(70, 0), make_str(3, "Solid line"),
                                        make_int(72, 65), make_int(73, 0), make_real(40, 0.0)});
    add_table_record("LAYER", "LAYER", {make_str(2, "0"), make_int(70, 0), make_int(62, 7),
                                        make_str(6, "Continuous")});
    add_table_record("STYLE", "STYLE", {make_str(2, "Standard"), make_int(70, 0), make_real(40, 0.0),
                                        make_real(41, 1.0), make_real(50, 0.0), make_int(71, 0),
                                        make_real(42, 0.2), make_str(3, "txt"), make_str(4, "")});
    add_table_record("APPID", "APPID", {make_str(2, "ACAD"), make_int(70, 0)});
    add_table_record("DIMSTYLE", "DIMSTYLE", {make_str(2, "Standard"), make_int(70, 0)});
    modelSpace = add_block(*this, "*Model_Space", false)->handle;
    paperSpace = add_block(*this, "*Paper_Space", true)->handle;
}

Drawing& drawing()
{
    if (!g_current) g_current = new_drawing().release();
    return *g_current;
}

std::unique_ptr<Drawing> new_drawing()
{
    auto d = std::make_unique<Drawing>();
    d->make_standard_contents();
    return d;
}

// The new drawing is in place before the old one is destroyed, so drawing() does not return a
// half-destroyed one. Passing null leaves no drawing, and the next drawing() call builds one.
void replace_drawing(std::unique_ptr<Drawing> d)
{
    Drawing* old = g_current;
    g_current = d.release();
    delete old;
}

// Accepts any kind of record, erased ones too, whereas entity_of_name accepts entities alone. *h
// is written only on success.
bool decode_name(const Drawing& d, const ads_name n, uint64_t* h)
{
    if (!n || n[0] <= 0 || static_cast<uint64_t>(n[1]) != d.serial) return false;
    uint64_t v = static_cast<uint64_t>(n[0]);
    if (!d.find(v)) return false;
    *h = v;
    return true;
}

Record* entity_of_name(Drawing& d, const ads_name n)
{
    if (!n || n[0] <= 0 || static_cast<uint64_t>(n[1]) != d.serial) return nullptr;
    Record* r = d.find(static_cast<uint64_t>(n[0]));
    return r && is_entity_type(r->type) ? r : nullptr;
}

void encode_name(const Drawing& d, uint64_t h, ads_name n)
{
    n[0] = static_cast<long>(h);
    n[1] = static_cast<long>(d.serial);
}

// Upper case, without prefix or leading zeros: 255 gives "FF", 0 gives "0". 64 bits need at most
// 16 digits, so the buffer always suffices.
std::string hex(uint64_t h)
{
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, h, 16).ptr;
    for (char* c = buf; c != end; ++c) *c = ascii_upper(*c);
    return std::string(buf, end);
}

// At most 16 digits, so the value cannot overflow 64 bits. "1F" runs 1, then 1 * 16 + 15 = 31. A
// sign, space or "0x" is refused, and *h is left alone on failure.
bool parse_hex(const std::string& s, uint64_t* h)
{
    if (s.empty() || s.size() > 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int x;
        if (c >= '0' && c <= '9') x = c - '0';
        else if (c >= 'a' && c <= 'f') x = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') x = c - 'A' + 10;
        else return false;
        v = v * 16 + static_cast<uint64_t>(x);
    }
    *h = v;
    return true;
}

// Sets just the field that the code's kind uses, so out should be a fresh Group. A name that does
// not resolve in this drawing leaves ref untouched, and a null string becomes empty text.
void group_of_rb(const Drawing& d, const resbuf* rb, Group* out)
{
    Group& g = *out;
    g.code = rb->restype == RTDXF0 ? 0 : rb->restype;
    switch (value_kind(g.code)) {
    case ValueKind::Real: g.pt[0] = rb->resval.rreal; break;
    case ValueKind::Point:
        for (int i = 0; i < 3; ++i) g.pt[i] = rb->resval.rpoint[i];
        break;
    case ValueKind::Short: g.num = rb->resval.rint; break;
    case ValueKind::Long: g.num = rb->resval.rlong; break;
    case ValueKind::String: g.text = rb->resval.rstring ? rb->resval.rstring : ""; break;
    case ValueKind::Binary:
        if (rb->resval.rbinary.buf && rb->resval.rbinary.clen > 0)
            g.text.assign(rb->resval.rbinary.buf, static_cast<size_t>(rb->resval.rbinary.clen));
        break;
    case ValueKind::Name: {
        uint64_t h = 0;
        if (decode_name(d, rb->resval.rlname, &h)) g.ref = h;
        break;
    }
    case ValueKind::None: break;
    }
}

// Each node gives one group, even one whose kind has no value, so groups and nodes match in number
// and order.
Groups groups_from_chain(const Drawing& d, const resbuf* rb)
{
    Groups out;
    out.reserve(static_cast<size_t>(chain_length(rb)));
    for (; rb; rb = rb->rbnext) group_of_rb(d, rb, &out.emplace_back());
    return out;
}

// A copy of a group's text for a resbuf (its length is known: no strlen).
static char* text_copy(const GroupText& t)
{
    const std::string& s = t.str();
    auto* c = static_cast<char*>(acad_malloc(s.size() + 1));
    if (c) std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

resbuf* new_rb(int code)
{
    return acutNewRb(code);
}

static resbuf* rb_of_group(const Drawing& d, const Group& g)
{
    resbuf* rb = new_rb(g.code);
    if (!rb) return nullptr;
    switch (value_kind(g.code)) {
    case ValueKind::Real: rb->resval.rreal = g.pt[0]; break;
    case ValueKind::Point:
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = g.pt[i];
        break;
    case ValueKind::Short: rb->resval.rint = static_cast<short>(g.num); break;
    case ValueKind::Long: rb->resval.rlong = static_cast<int32_t>(g.num); break;
    case ValueKind::String: rb->resval.rstring = text_copy(g.text); break;
    case ValueKind::Binary:
        rb->resval.rbinary.clen = static_cast<short>(g.text.size());
        rb->resval.rbinary.buf = nullptr;
        if (!g.text.empty()) {
            rb->resval.rbinary.buf = static_cast<char*>(acad_malloc(g.text.size()));
            if (rb->resval.rbinary.buf) std::memcpy(rb->resval.rbinary.buf, g.text.data(), g.text.size());
        }
        break;
    case ValueKind::Name:
        // A reference of 0 goes out as the name {0, 0}, which decode_name refuses, so it reads
        // back as no reference.
        if (g.ref) encode_name(d, g.ref, rb->resval.rlname);
        else rb->resval.rlname[0] = rb->resval.rlname[1] = 0;
        break;
    case ValueKind::None: break;
    }
    return rb;
}

namespace {

template <class GroupRange>
resbuf* chain_of(const Drawing& d, const GroupRange& gs)
{
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const Group& g : gs) {
        resbuf* rb = rb_of_group(d, g);
        // A failed node releases the part built so far: callers get a whole chain or null. An
        // empty range gives null as well, so null alone does not prove a failure.
        if (!rb) {
            acutRelRb(head);
            return nullptr;
        }
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

}  // namespace

resbuf* chain_from_groups(const Drawing& d, std::span<const Group> gs) { return chain_of(d, gs); }
resbuf* chain_from_groups(const Drawing& d, const GroupList& gs)
{
    if (const Groups* open = gs.open_groups()) return chain_of(d, *open);
    return chain_of(d, gs);
}

std::string entity_layer(const Record& r)
{
    auto g = first_group(r.data, 8);
    return g ? g->text : "0";
}

// Raises blockEdits for changes inside block definitions. A sub-entity is judged by its main
// entity, whose owner names the block. Entities in model or paper space return early, so ordinary
// drawing edits leave the count alone.
void Drawing::note_entity_edit(const Record& r)
{
    static const GroupText kBlockRecord("BLOCK_RECORD");
    const Record* header = r.parent() ? find(r.parent()) : &r;
    if (header && (header->owner == modelSpace || header->owner == paperSpace)) return;
    const Record* block = header ? find(header->owner) : nullptr;
    // An entity of no known owner counts too.
    if (block ? block->type == kBlockRecord : is_entity_type(r.type)) ++blockEdits;
}

bool is_sub_type(const std::string& t)
{
    return t == "VERTEX" || t == "ATTRIB" || t == "SEQEND";
}

bool is_entity_type(const std::string& t)
{
    // The records that are no entities (tables, dictionaries, markers), by their first letter.
    auto is = [&](std::string_view name) { return std::string_view(t) == name; };
    // Types not listed below count as entities. A new kind of non-entity record must be added to
    // the switch, or name_of_handle would hand out entity names for it.
    if (t.empty()) return false;
    switch (t[0]) {
    case 'A': return !is("APPID");
    case 'B': return !is("BLOCK") && !is("BLOCK_RECORD");
    case 'D': return !is("DICTIONARY") && !is("DIMSTYLE");
    case 'E': return !is("ENDBLK");
    case 'L': return !is("LAYER") && !is("LTYPE") && !is("LAYOUT");
    case 'S': return !is("STYLE");
    case 'T': return !is("TABLE");
    case 'U': return !is("UCS");
    case 'V': return !is("VPORT") && !is("VIEW");
    case 'X': return !is("XRECORD");
    default: return true;
    }
}

// Erasing a main entity need not mark its sub-entities: they count as erased through their parent,
// and also when the parent is missing.
bool effectively_erased(const Drawing& d, const Record& r)
{
    if (r.erased) return true;
    if (r.parent()) {
        const Record* p = d.find(r.parent());
        return !p || p->erased;
    }
    return false;
}

}  // namespace cadhost::db

// ---- host-side view -------------------------------------------------------------------------

namespace cadhost {

using namespace cadhost::db;

// Names handed out before stop resolving, as the new drawing has a new serial. The variables are
// set after the replacement, so they name records that exist in the new drawing.
void reset_drawing()
{
    replace_drawing(new_drawing());
    // The drawing's current layer and text style are records of the drawing.
    for (auto [var, value] : {std::pair<const char*, const char*>{"CLAYER", "0"}, {"TEXTSTYLE", "Standard"}}) {
        resbuf v{};
        v.restype = RTSTR;
        v.resval.rstring = const_cast<char*>(value);
        force_sysvar(var, v);
    }
}

// Main entities of both spaces in drawing order; sub-entities are left out.
std::vector<uint64_t> entity_handles(bool includeErased)
{
    Drawing& d = drawing();
    std::vector<uint64_t> out;
    for (uint64_t h : d.sequence) {
        const Record* r = d.find(h);
        if (!r || r->parent()) continue;
        if (!includeErased && r->erased) continue;
        out.push_back(h);
    }
    return out;
}

// Erased entities get a name too. result is not written when the answer is false.
bool name_of_handle(uint64_t handle, ads_name result)
{
    Drawing& d = drawing();
    const Record* r = d.find(handle);
    if (!r || !is_entity_type(r->type)) return false;
    encode_name(d, handle, result);
    return true;
}

uint64_t handle_of_name(const ads_name ent)
{
    const Record* r = entity_of_name(drawing(), ent);
    return r ? uint64_t{r->handle} : 0;
}

std::string handle_text(const ads_name ent)
{
    uint64_t h = handle_of_name(ent);
    return h ? hex(h) : std::string();
}

bool is_sub_entity(const ads_name ent)
{
    const Record* r = entity_of_name(drawing(), ent);
    return r && r->parent() != 0;
}

bool is_erased(const ads_name ent)
{
    uint64_t h = handle_of_name(ent);
    return h && effectively_erased(drawing(), *drawing().find(h));
}

std::string entity_type(const ads_name ent)
{
    const Record* r = entity_of_name(drawing(), ent);
    return r ? r->type.str() : std::string();
}

Space current_space()
{
    // Paper space needs both: TILEMODE 0 and CVPORT 1. TILEMODE 0 with CVPORT 2 means working in
    // model space through a viewport, so it gives Model.
    return sysvar_int("TILEMODE", 1) == 0 && sysvar_int("CVPORT", 2) == 1 ? Space::Paper : Space::Model;
}

std::string current_space_name()
{
    return current_space() == Space::Paper ? "*Paper_Space" : "*Model_Space";
}

// The records of model and paper space sit in the same table but do not count as blocks here.
bool block_exists(const std::string& name)
{
    Drawing& d = drawing();
    Record* b = d.block_record(name);
    return b && b->handle != d.modelSpace && b->handle != d.paperSpace;
}

std::vector<std::string> block_names()
{
    Drawing& d = drawing();
    std::vector<std::string> out;
    for (uint64_t h : d.table("BLOCK_RECORD")->children()) {
        const Record* r = d.find(h);
        if (!r || r->erased || h == d.modelSpace || h == d.paperSpace) continue;
        out.push_back(first_group(r->data, 2)->text);
    }
    return out;
}

// -1 for no such block, 0 for an empty one. A polyline counts once, without its vertices.
int block_entity_count(const std::string& name)
{
    if (!block_exists(name)) return -1;
    Drawing& d = drawing();
    int n = 0;
    for (uint64_t h : d.block_record(name)->children()) {
        const Record* r = d.find(h);
        if (r && !r->parent() && !r->erased) ++n;
    }
    return n;
}

bool table_has(const std::string& tbl, const std::string& name)
{
    // "BLOCK" in any case stands for the BLOCK_RECORD table and goes through block_exists, so
    // asking for "*Model_Space" gives false although its record is there.
    std::string t = upper(tbl) == "BLOCK" ? "BLOCK_RECORD" : tbl;
    if (upper(t) == "BLOCK_RECORD") return block_exists(name);
    return drawing().table_record(t, name) != nullptr;
}

// A layer that exists is left as it is, and colour and linetype are then ignored. An unknown
// linetype gives false and adds nothing. The layer stores the linetype's name as its table spells
// it: "continuous" becomes "Continuous".
bool ensure_layer(const std::string& name, int colour, const std::string& linetype)
{
    Drawing& d = drawing();
    if (!valid_table_name(name)) return false;
    if (d.table_record("LAYER", name)) return true;
    Record* lt = d.table_record("LTYPE", linetype);
    if (!lt) return false;
    d.add_table_record("LAYER", "LAYER", {make_str(2, name), make_int(70, 0), make_int(62, colour),
                                          make_str(6, first_group(lt->data, 2)->text)});
    return true;
}

bool define_linetype(const std::string& name, const std::string& description, const std::vector<double>& pattern)
{
    Drawing& d = drawing();
    if (!valid_table_name(name)) return false;
    Groups g = {make_str(2, name), make_int(70, 0), make_str(3, description), make_int(72, 65),
                make_int(73, static_cast<int64_t>(pattern.size()))};
    // Gaps are negative, so the total adds absolute lengths. The pattern {0.5, -0.25} gives 2 in
    // group 73, 0.75 in group 40, then a 49 and 74 pair for each element.
    double total = 0;
    for (double v : pattern) total += v < 0 ? -v : v;
    g.push_back(make_real(40, total));
    for (double v : pattern) {
        g.push_back(make_real(49, v));
        g.push_back(make_int(74, 0));
    }
    if (Record* r = d.table_record("LTYPE", name)) {
        // A redefinition keeps the record, its handle and the old spelling of its name. Because
        // the name stays the same, kept lookups remain right without a change to recordEdits. g[0]
        // must therefore be the name group.
        g[0].text = first_group(r->data, 2)->text;
        r->data = std::move(g);
        return true;
    }
    d.add_table_record("LTYPE", "LTYPE", std::move(g));
    return true;
}

// An existing style is left unchanged. Height 0 means the style fixes no height, so group 42, the
// last height used, falls back to 0.2; with 2.5 both 40 and 42 hold 2.5.
bool ensure_text_style(const std::string& name, const std::string& font, double height)
{
    Drawing& d = drawing();
    if (!valid_table_name(name)) return false;
    if (d.table_record("STYLE", name)) return true;
    d.add_table_record("STYLE", "STYLE", {make_str(2, name), make_int(70, 0), make_real(40, height),
                                          make_real(41, 1.0), make_real(50, 0.0), make_int(71, 0),
                                          make_real(42, height > 0 ? height : 0.2), make_str(3, font),
                                          make_str(4, "")});
    return true;
}

// Gives the first problem found, or an empty string. owner 0 stands for the drawing's sequence,
// where either space will do. openComplex is the main entity whose sub-entities are being read:
// POLYLINE sets it, each VERTEX must name it as parent, SEQEND clears it. Meeting another main
// entity, or the end, before that is an error. An INSERT opens one only if group 66 is 1.
static std::string check_entity_list(const Drawing& d, const std::vector<uint64_t>& list, uint64_t owner)
{
    uint64_t openComplex = 0;
    for (uint64_t h : list) {
        const Record* r = d.find(h);
        if (!r) return "missing entity " + hex(h);
        if (!is_entity_type(r->type)) return "non-entity " + hex(h) + " in an entity list";
        if (r->parent()) {
            if (r->parent() != openComplex) return "sub-entity " + hex(h) + " outside its owner";
            if (r->owner != r->parent()) return "sub-entity " + hex(h) + " with a wrong owner";
            if (r->type == "SEQEND") openComplex = 0;
            continue;
        }
        if (openComplex) return "complex entity " + hex(openComplex) + " without SEQEND";
        if (owner && r->owner != owner) return "entity " + hex(h) + " with a wrong owner";
        if (owner == 0 && r->owner != d.modelSpace && r->owner != d.paperSpace)
            return "entity " + hex(h) + " outside both spaces";
        if (!first_group(r->data, 8)) return "entity " + hex(h) + " without a layer";
        auto g66 = first_group(r->data, 66);
        if (r->type == "POLYLINE" || (r->type == "INSERT" && g66 && g66->num == 1)) openComplex = h;
    }
    if (openComplex) return "complex entity " + hex(openComplex) + " without SEQEND";
    return "";
}

static std::string check_dictionary(const Drawing& d, const Record& dict, int depth)
{
    // Dictionaries that lead back to themselves would recurse without end; the limit turns that
    // into an error. The root is depth 0, so 65 levels pass.
    if (depth > 64) return "dictionaries nested too deep";
    for (const auto& [key, h] : dict.entries()) {
        const Record* e = d.find(h);
        if (!e) return "dictionary entry " + key + " points nowhere";
        if (e->owner != dict.handle) return "dictionary entry " + key + " with a wrong owner";
        if (e->type == "DICTIONARY") {
            std::string s = check_dictionary(d, *e, depth + 1);
            if (!s.empty()) return s;
        }
    }
    return "";
}

std::string check_drawing()
{
    const Drawing& d = drawing();
    for (uint64_t h : d.handles()) {
        const Record* r = d.find(h);
        if (r->handle != h) return "record filed under a wrong handle " + hex(h);
        // Drawing::add keeps nextHandle above every stored handle. Without that, the next new
        // record could replace an existing one.
        if (h >= d.nextHandle) return "handle " + hex(h) + " at or above the seed";
    }
    std::string s = check_entity_list(d, d.sequence, 0);
    if (!s.empty()) return s;
    for (const auto& [name, th] : d.tables) {
        const Record* t = d.find(th);
        if (!t) return "table " + name + " missing";
        for (uint64_t h : t->children()) {
            const Record* r = d.find(h);
            if (!r || r->owner != th) return "table " + name + " holds a foreign record";
            if (!first_group(r->data, 2)) return "table record " + hex(h) + " without a name";
            // The entities of the two spaces are in sequence, checked above, so their block
            // records are skipped here.
            if (name == "BLOCK_RECORD" && h != d.modelSpace && h != d.paperSpace) {
                s = check_entity_list(d, r->children(), h);
                if (!s.empty()) return s;
            }
        }
    }
    const Record* root = d.find(d.namedDictionary);
    if (!root || root->type != "DICTIONARY") return "named-object dictionary missing";
    return check_dictionary(d, *root, 0);
}

}  // namespace cadhost
