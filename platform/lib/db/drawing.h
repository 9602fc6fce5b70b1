// The in-memory drawing (inside libcadhost only; the host interface is in cadhost/db.h).
//
// Every object of the drawing is a Record keyed by its handle: entities, table records, the tables
// themselves, block begin/end markers, dictionaries and Xrecords. A record's data are DXF groups
// without the groups the drawing derives (-1, 0, 5, 330 owner), so that the DXF writer and
// acdbEntGet read the same list.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "group_list.h"
#include "selection_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadhost::db {


Group make_str(int code, const std::string& s);
Group make_int(int code, int64_t v);
Group make_real(int code, double v);
Group make_pt(int code, double x, double y, double z);
Group make_ref(int code, uint64_t h);

// Extended data of one application: the items after its 1001 group.
// (The application name is held once for all its data, like the strings of groups.)
struct XData {
    GroupText app;
    Groups items;
};

// The extended data of a record in one list: each application's 1001 group (its name) followed by
// its items, the applications in their order. Items never have code 1001. Kept packed like a
// record's groups (pack()); read application by application as {app, items} out of a room.
class XDataList {
public:
    struct App {
        const GroupText& app;
        std::span<const Group> items;
    };
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = App;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = App;
        Iterator() = default;
        Iterator(const Group* at, const Group* end) : at_(at), end_(end), next_(next_app(at, end)) {}
        App operator*() const { return {at_->text, std::span<const Group>(at_ + 1, next_)}; }
        Iterator& operator++()
        {
            at_ = next_;
            next_ = next_app(at_, end_);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        static const Group* next_app(const Group* at, const Group* end)
        {
            if (at == end) return end;
            for (++at; at != end && at->code != 1001; ++at) {}
            return at;
        }
        const Group* at_ = nullptr;
        const Group* end_ = nullptr;
        const Group* next_ = nullptr;
    };
    struct Apps {
        Iterator b, e;
        Iterator begin() const { return b; }
        Iterator end() const { return e; }
    };

    // The applications, read out into room (they hold until its next use).
    Apps apps(GroupsReadOut& room) const
    {
        const Groups& g = room.of(list_);
        return {{g.data(), g.data() + g.size()}, {g.data() + g.size(), g.data() + g.size()}};
    }
    bool empty() const { return list_.empty(); }
    void clear() { list_.clear(); }
    void reserve(size_t groups) { list_.edit().reserve(groups); }
    // The list as groups: 1001 groups and items.
    const GroupList& list() const { return list_; }
    void pack() { list_.pack(); }

    // Building in order: an application, then its items.
    void add_app(const GroupText& app);
    void add_item(Group&& g) { list_.edit().push_back(std::move(g)); }
    void add_item(const Group& g) { list_.edit().push_back(g); }
    // Takes applications parsed apart, in their order (those without items stay, as given).
    XDataList& operator=(std::vector<XData>&& apps)
    {
        if (apps.empty()) list_.clear();  // most new records: no call
        else take(std::move(apps));
        return *this;
    }
    // Removes the application of that name (same_name) with its items; false when it has none.
    bool remove_app(const GroupText& app);
    // Without applications that have no items.
    void drop_empty_apps();
    // Given data merged in: an application without items removes the one of its name, one with
    // items replaces the items of the one of its name in its place or is added at the end.
    void merge(XDataList&& given);
    void merge(std::vector<XData>&& given);

private:
    // The groups to change (open until pack()).
    Groups& open() { return list_.edit(); }
    // The place of the 1001 group of the application of that name, or the count of groups.
    size_t find_app(const Groups& g, const GroupText& app) const;
    // Whether the group at i is the 1001 group of an application without items.
    static bool empty_app_at(const Groups& g, size_t i);
    static bool has_empty_app(const Groups& g);
    // One past the last item of the application whose 1001 group is at `at`.
    static size_t end_of_app(const Groups& g, size_t at);
    void merge_app(const GroupText& app, const Group* items, size_t count, bool move);
    void take(std::vector<XData>&& apps);
    GroupList list_;
};

// What only tables, dictionaries and block records hold (most records are entities: they hold it
// apart, made when first needed).
struct RecordLists {
    using Entries = std::vector<std::pair<std::string, uint64_t>>;
    // Dictionaries: entries in insertion order (key, handle of the entry).
    Entries entries;
    // Tables: the records in order. Block records: their entities (main and sub) in order.
    std::vector<uint64_t> children;
    uint64_t blockBegin = 0, blockEnd = 0;  // block records: the BLOCK and ENDBLK markers
    // Stamped anew (never 0, never given twice in a process) each time the lists are given out to
    // change (Record::lists): lists of the same stamp hold the same entries and children.
    uint64_t version = 0;
};

// A handle held in 32 bits; one from 2^32 - 1 on (a read file may bring any) is held apart, in a
// table by the address of the field, copied and moved with it. Reads and assigns as a uint64_t.
class HandleField {
public:
    HandleField() = default;
    HandleField(uint64_t h) { set(h); }  // NOLINT: implicit
    HandleField(const HandleField& o) { set(o); }
    HandleField(HandleField&& o) noexcept { take(o); }
    HandleField& operator=(const HandleField& o)
    {
        if (this != &o) set(o);
        return *this;
    }
    HandleField& operator=(HandleField&& o) noexcept
    {
        if (this != &o) {
            if (v_ == kFar) drop();
            v_ = 0;
            take(o);
        }
        return *this;
    }
    HandleField& operator=(uint64_t h)
    {
        set(h);
        return *this;
    }
    ~HandleField()
    {
        if (v_ == kFar) drop();
    }
    operator uint64_t() const { return v_ != kFar ? v_ : far(); }  // NOLINT: implicit

private:
    static constexpr uint32_t kFar = UINT32_MAX;
    void set(uint64_t h)
    {
        if (h < kFar) {
            if (v_ == kFar) drop();
            v_ = static_cast<uint32_t>(h);
        } else {
            set_far(h);
        }
    }
    uint64_t far() const;
    void set_far(uint64_t h);
    void drop();
    void take(HandleField& o) noexcept;  // o's value (this holds none)
    uint32_t v_ = 0;
};

struct Record {
private:
    // The lists held apart, in a table of their own by the holder's address (few records have
    // them), copied with the record and moved with it.
    class HeldLists {
    public:
        HeldLists() = default;
        HeldLists(const HeldLists& o);
        HeldLists(HeldLists&& o) noexcept;
        HeldLists& operator=(const HeldLists& o);
        HeldLists& operator=(HeldLists&& o) noexcept;
        ~HeldLists()
        {
            if (has_) drop();
        }
        explicit operator bool() const { return has_; }
        RecordLists* operator->() const { return get(); }
        RecordLists* get() const;
        RecordLists& make();

    private:
        void drop();
        void take(HeldLists& o) noexcept;  // o's lists, if any (this holds none)
        bool has_ = false;
    };

public:
    HandleField handle;
    GroupText type;         // DXF object type: "LINE", "LAYER", "TABLE", "DICTIONARY", "XRECORD", ...
    HandleField owner;      // owning object (block record, parent entity, table, dictionary)
    bool erased = false;
    bool sub = false;       // a sub-entity: its owner is its POLYLINE or INSERT

private:
    HeldLists lists_;

public:
    GroupList data;         // see the file comment (packed once in the drawing)
    XDataList xdata;

    // Sub-entities: their POLYLINE or INSERT (their owner); 0 for other records.
    uint64_t parent() const { return sub ? uint64_t{owner} : 0; }
    // Makes the record a sub-entity of h, owned by it (0: no sub-entity).
    void set_parent(uint64_t h)
    {
        sub = h != 0;
        if (sub) owner = h;
    }

    // The lists of tables, dictionaries and block records (empty for other records).
    const RecordLists::Entries& entries() const { return read_lists().entries; }
    const std::vector<uint64_t>& children() const { return read_lists().children; }
    uint64_t blockBegin() const { return lists_ ? lists_->blockBegin : 0; }
    uint64_t blockEnd() const { return lists_ ? lists_->blockEnd : 0; }
    // The stamp of the lists (RecordLists::version; 0 while the record has none): while it is the
    // same, a block record holds the same entities in the same order.
    uint64_t lists_version() const { return lists_ ? lists_->version : 0; }
    // The lists to change (made when first needed).
    RecordLists& lists();

private:
    const RecordLists& read_lists() const;
};

static_assert(sizeof(Record) <= 32);

// A complex entity or block definition being made with acdbEntMake.
struct Pending {
    std::vector<Record> parts;  // header first
};

// Values by index in blocks of 2^16, so that growing never moves (or copies) what it holds and
// leaves at most one block unused.
template <class T>
class BlockVector {
public:
    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> kBits][i & kMask]; }
    const T& operator[](size_t i) const { return blocks_[i >> kBits][i & kMask]; }
    // Covers indexes below n (at least), the new ones set to fill.
    void grow_to(size_t n, T fill)
    {
        while (size_ < n) {
            auto block = std::make_unique<T[]>(kBlock);
            std::fill(block.get(), block.get() + kBlock, fill);
            blocks_.push_back(std::move(block));
            size_ += kBlock;
        }
    }

private:
    static constexpr size_t kBits = 16, kBlock = size_t{1} << kBits, kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

// The position of each entity in the drawing's sequence. The handles a drawing hands out run
// densely from 1, so their positions are held in a vector by handle; far handles (a read file may
// bring any) go to a map.
class SequencePositions {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    void set(uint64_t h, size_t pos);
    size_t get(uint64_t h) const;  // npos when h has no position

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    bool near(uint64_t h) const { return h < near_.size(); }
    void cover(size_t handles);
    BlockVector<uint32_t> near_;  // by handle; kNone: no position
    std::unordered_map<uint64_t, size_t> far_;
};

// The records of a drawing by handle. Like the sequence positions, the densely handed-out handles
// index a vector and far handles (a read file may bring any) go to a map; every far handle lies
// beyond the vector. Records given by value are held in chunks of the store's own (one allocation
// for many); records given by pointer stay where they are. A record keeps its address while held.
class RecordStore {
public:
    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    ~RecordStore();
    Record* find(uint64_t h) const
    {
        if (h < near_.size()) return at(near_[static_cast<size_t>(h)]);
        return far_.empty() ? nullptr : find_far(h);
    }
    // Holds r under its handle (a record held there before is deleted) and returns it.
    Record* put(std::unique_ptr<Record> r);  // kept where it was made
    Record* put(Record&& r);                 // moved into the chunks
    // Deletes the record of h; the number deleted (0 or 1).
    size_t erase(uint64_t h);
    size_t count(uint64_t h) const { return find(h) ? 1 : 0; }
    size_t size() const { return size_; }
    // The handles of every record, ascending.
    std::vector<uint64_t> handles() const;

private:
    // Where a record is, in 32 bits: 0 none; with kApartBit the index of a record made apart in
    // apart_; else 1 + its place in the chunks, chunk k holding the places from k << kChunkBits on.
    using Place = uint32_t;
    static constexpr Place kApartBit = 0x80000000u;
    static constexpr unsigned kChunkBits = 13;  // the largest chunk's records
    Record* at(Place p) const
    {
        if (p == 0) return nullptr;
        if (p & kApartBit) return apart_[p & ~kApartBit];
        --p;
        return chunks_[p >> kChunkBits].at + (p & ((Place{1} << kChunkBits) - 1));
    }
    Record* find_far(uint64_t h) const;
    void cover(size_t handles);
    Record* hold(Place p);  // files the record at p under its handle, deleting the record held there before
    Place room();           // room for one record in the chunks (not yet made)
    void drop(Place p);     // deletes a held record
    struct Chunk {
        Record* at;
        size_t size;
    };
    std::vector<Chunk> chunks_;
    size_t usedInLast_ = 0;          // records made in the last chunk
    std::vector<Place> freeRoom_;    // room of deleted records in the chunks
    std::vector<Record*> apart_;     // records made apart (null: free)
    std::vector<Place> freeApart_;   // free indexes of apart_
    BlockVector<Place> near_;        // by handle
    std::unordered_map<uint64_t, Place> far_;
    size_t size_ = 0;
};

class Drawing {
public:
    Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    uint64_t serial = 0;             // word 1 of every entity name of this drawing
    uint64_t nextHandle = 1;         // HANDSEED
    RecordStore objects;             // see handles() for their order
    std::vector<uint64_t> sequence;  // model- and paper-space entities, subs after their owner
    SequencePositions seqPos;        // position of each handle in sequence
    std::map<std::string, uint64_t> tables;  // table name (upper case) -> TABLE record
    uint64_t namedDictionary = 0;
    uint64_t modelSpace = 0, paperSpace = 0;  // BLOCK_RECORD handles
    double insbase[3] = {0, 0, 0};   // $INSBASE: the base point when the drawing is inserted as a block
    // acdbEntMake in progress: a block definition, and a complex entity inside it or in a space.
    std::optional<Pending> pendingBlock;
    std::optional<Pending> pendingComplex;
    // Selection sets by number (word 0 of the set's name), and the last set made by acedSSGet.
    std::map<long, SelectionSet> selections;
    long nextSelection = 1;
    std::vector<uint64_t> previousSelection;
    // acdbTblNext positions per table (index into the table's children).
    std::map<std::string, size_t> tableCursor;
    // Counts renames and erasures of records (they may change which record a table name finds).
    uint64_t recordEdits = 0;
    // Counts changes in place of entities of named blocks (their data, xdata or erasure); a block
    // with the same entities is as it was while the count is the same.
    uint64_t blockEdits = 0;

    // The handles of every object, ascending.
    std::vector<uint64_t> handles() const { return objects.handles(); }
    Record* find(uint64_t h) { return objects.find(h); }
    const Record* find(uint64_t h) const { return objects.find(h); }
    uint64_t take_handle() { return nextHandle++; }
    // Adds a record under a new handle (or its own when set) and returns it.
    Record* add(std::unique_ptr<Record> r);
    Record* add(Record&& r);  // held in the store's chunks (see RecordStore)
    // Counts a change of entity r to come when it belongs to a named block (see blockEdits).
    void note_entity_edit(const Record& r);

    // Tables: the record of a name (case ignored), or null. tbl is the DXF table name.
    Record* table_record(const std::string& tbl, const std::string& name);
    // table_record of a name as groups hold it: the record last found for that text is given
    // again while it keeps the name, is not erased and no record was renamed or erased.
    Record* table_record_of_text(const std::string& tbl, const GroupText& name);
    Record* add_table_record(const std::string& tbl, const std::string& type, Groups data);
    Record* table(const std::string& tbl);
    // Block record of a block name (case ignored; also *Model_Space), or null.
    Record* block_record(const std::string& name);
    // The list that holds an entity: the sequence, or a named block's children.
    std::vector<uint64_t>* list_of(const Record& entity);

    // Index of entity h in list, the list that holds it (list_of): by seqPos for the sequence,
    // else by a search; list.size() when h is not in list.
    size_t position_in(const std::vector<uint64_t>& list, uint64_t h) const;
    // The sub-entities (VERTEX, ATTRIB, SEQEND) that follow the complex entity h in list, in order.
    std::vector<uint64_t> subs_in(const std::vector<uint64_t>& list, uint64_t h) const;

    void append_to_sequence(uint64_t h)
    {
        seqPos.set(h, sequence.size());
        if (sequence.size() == sequence.capacity()) sequence.reserve(sequence.size() + sequence.size() / 4 + 64);
        sequence.push_back(h);
    }
    void make_standard_contents();

private:
    // What table_record found for a name (upper case) per table: the record (0 = none) while the
    // table had that many records and recordEdits was unchanged.
    struct NameLookup {
        uint64_t handle = 0;
        size_t records = 0;
        uint64_t edits = 0;
        GroupText text;  // the record's name when found: while it holds the same text, it still matches
    };
    // Names hashed and compared with case ignored, looked up without a copy.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    // The block records block_record found last (a name may be asked in two spellings in turn):
    // given again for the same name while no record was renamed or erased and each holds the name
    // it had.
    struct BlockLookup {
        std::string name;  // as asked
        GroupText text;    // the record's name
        uint64_t handle = 0;
        uint64_t edits = 0;
    };
    std::array<BlockLookup, 2> lastBlocks_;
    size_t nextBlockLookup_ = 0;
    using NameLookups = std::unordered_map<std::string, NameLookup, NameHash, NameEqual>;
    std::unordered_map<uint64_t, NameLookups> nameLookups_;
    // A text as written, compared in whole words: its length and its first and last eight bytes
    // (all of its bytes up to 16).
    struct TextKey {
        size_t size = 0;
        uint64_t head = 0, tail = 0;
        static TextKey of(const std::string& s);
        bool operator==(const TextKey& o) const { return size == o.size && head == o.head && tail == o.tail; }
    };
    // The records table_record_of_text found last (a few tables are asked in turn), the one found
    // last asked first.
    struct TextLookup {
        std::string tbl;
        GroupText name;
        uint64_t handle = 0;
        uint64_t edits = 0;
    };
    std::array<TextLookup, 4> textLookups_;
    size_t nextTextLookup_ = 0;
    size_t lastTextHit_ = 0;
    Record* known_text_record(const TextLookup& known, const std::string& tbl, const GroupText& name);
    struct RecentLookup {
        Record* table = nullptr;
        std::string tbl, name;
        TextKey tblKey, nameKey;
        NameLookup* lookup = nullptr;  // in nameLookups_ (its entries stay where they are)
        bool holds(const std::string& t, const TextKey& tk, const std::string& n, const TextKey& nk) const;
    };
    static constexpr size_t kRecentLookups = 32;
    RecentLookup recent_[kRecentLookups];
    // The lookup entry of a name in a table (made when new), and the table; null without the table.
    NameLookup* recent_lookup(const std::string& tbl, const std::string& name, Record** table);
    static size_t recent_set(const TextKey& tbl, const TextKey& name);
    Record* scan_table(Record& table, const std::string& name);
};

// The current drawing.
Drawing& drawing();
// Replaces the current drawing (entity names of the old one become invalid).
void replace_drawing(std::unique_ptr<Drawing> d);
std::unique_ptr<Drawing> new_drawing();

// Names and handles.
bool decode_name(const Drawing& d, const ads_name n, uint64_t* h);
void encode_name(const Drawing& d, uint64_t h, ads_name n);
// The record an entity name of d names (found once), or null when it names no entity of d.
Record* entity_of_name(Drawing& d, const ads_name n);
std::string hex(uint64_t h);
bool parse_hex(const std::string& s, uint64_t* h);

// A resbuf of a code with a zero value, as acutNewRb makes it but set member by member (no zeroing
// allocation).
resbuf* new_rb(int code);
// Conversions between resbuf chains and groups (names resolve against d; bad names give ref 0).
Groups groups_from_chain(const Drawing& d, const resbuf* rb);
void group_of_rb(const Drawing& d, const resbuf* rb, Group* g);  // g: a new group
resbuf* chain_from_groups(const Drawing& d, std::span<const Group> g);
resbuf* chain_from_groups(const Drawing& d, const GroupList& g);
inline resbuf* chain_from_groups(const Drawing& d, const Groups& g) { return chain_from_groups(d, std::span<const Group>(g)); }
// Appends (-3 (1001 . app) items ...) for the data chosen by the filter (null = every app).
resbuf* xdata_chain(const Drawing& d, const Record& r, const std::vector<std::string>* apps);

// Entity helpers shared by the units.
bool is_entity_type(const std::string& type);  // false for tables, dictionaries, markers
bool is_sub_type(const std::string& type);      // VERTEX, ATTRIB, SEQEND
// The first group of a code, or null (inline: asked for several times per entity made or read).
inline const Group* first_group(const Groups& g, int code)
{
    for (const Group& x : g)
        if (x.code == code) return &x;
    return nullptr;
}
inline std::optional<Group> first_group(const GroupList& g, int code) { return g.first(code); }
inline Group* first_group(Groups& g, int code)
{
    for (Group& x : g)
        if (x.code == code) return &x;
    return nullptr;
}
std::string entity_layer(const Record& r);
bool effectively_erased(const Drawing& d, const Record& r);  // erased itself or through its owner
// Builds the entity data of a type from input groups in the host's order with subclass markers.
// false with ERRNO set when a mandatory group is missing or a value is bad.
bool normalize_entity(Drawing& d, const std::string& type, const Groups& in, Groups* out, int* err);
bool normalize_entity(Drawing& d, const std::string& type, Groups&& in, Groups* out, int* err);  // takes in apart
// acdbEntMakeX of the groups groups_from_chain reads from an entity list (code 0: the type).
int make_entity_from_groups(const Groups& all, ads_name result);
int make_entity_from_groups(Groups&& all, ads_name result);  // takes all apart; its room stays with it
// make_entity_from_groups of a list already in normal form after its type group (0): the AcDbEntity
// marker, the common groups, each subclass's marker and groups in the host's order, no extended data
// and no defaults left to add, except that a list without a layer (8) takes CLAYER's (a part of a
// complex entity its header's, and its header's space) in the layer's place. The same records and
// errors as from make_entity_from_groups, with only the checks such a list can fail; others go
// through make_entity_from_groups. Takes all apart; its room stays with it.
int make_entity_in_normal_form(Groups&& all, ads_name result);
// make_entity_in_normal_form of the list of type and data, the data given from its AcDbEntity marker
// on: kept as the record's data when it is that already (after the marker the space unless it is
// model space, then the layer), so that data made in its own room is not copied again.
int make_entity_from_normal_data(const Group& type, Groups&& data, ads_name result);
// The layer group (8) of CLAYER, made again only after a system variable changed.
const Group& current_layer_group();
// Whether two groups have the same code, text and number bytes.
inline bool same_group_bits(const Group& a, const Group& b)
{
    return a.code == b.code && a.text == b.text && std::memcmp(a.pt, b.pt, sizeof a.pt) == 0;
}
// Validates extended data (registered apps, items) and splits it per application.
bool parse_xdata(const Drawing& d, const Groups& after, std::vector<XData>* out, int* err);
bool parse_xdata(const Drawing& d, Groups&& after, std::vector<XData>* out, int* err);  // moves the items
// The same, read from a resbuf chain (the groups after -3) without a group list in between.
bool parse_xdata_chain(const Drawing& d, const resbuf* rb, XDataList* out, int* err);
void set_errno(int e);

// acedTextBox of the data of a TEXT, ATTRIB or ATTDEF; false without a text group.
bool text_box_of(const Groups& g, double lo[3], double hi[3]);
// World extents of an entity (an INSERT covers its block's entities and its attributes).
bool entity_extents(const Drawing& d, const Record& r, double lo[3], double hi[3]);

// The host's wildcard match (see acutWcMatch); ignoreCase for table and application names.
bool wc_match(const std::string& text, const std::string& pattern, bool ignoreCase);

// Upper-case copy and case-insensitive equality.
// std::toupper of the "C" locale (the host never sets another), without its call.
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(const std::string& s);
bool same_name(const std::string& a, const std::string& b);
bool valid_table_name(const std::string& s);

}  // namespace cadhost::db
