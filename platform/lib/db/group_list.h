// Groups of the drawing and the list a record keeps them in.
#pragma once
#include "group_text.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

namespace cadhost::db {

// One DXF group. The kind follows value_kind(code): reals in pt[0], points in pt, 16/32-bit
// integers in num, strings and binary chunks in text, references to other objects in ref (handle).
// A group holds one kind of value, so the numbers share their place (read only the kind's member).
struct Group {
    int code = 0;
    GroupText text;  // four bytes: beside the code, before the numbers
    union {
        double pt[3] = {0, 0, 0};
        struct {
            int64_t num;
            uint64_t ref;
        };
    };
};
static_assert(sizeof(Group) == 32);
using Groups = std::vector<Group>;

// The groups of a record. While they are changed they are an open vector (edit()); pack() then
// keeps them in a few bytes each (the code, and the value in as many bytes as it needs; a group
// whose bytes a short form would not give back exactly is kept whole), until the next edit().
// Read in either state, group by group in order, as values.
class GroupList {
public:
    // Reads the groups in order. A packed group is read into the iterator, its text only named: the
    // group it gives holds until the iterator moves on (copy it to keep it).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Group;
        using difference_type = std::ptrdiff_t;
        using pointer = const Group*;
        using reference = const Group&;
        const_iterator() = default;
        const_iterator(const const_iterator& o) : place_(o.place_) { name(o.group_); }
        const_iterator& operator=(const const_iterator& o)
        {
            place_ = o.place_;
            group_.text.handed_over();
            name(o.group_);
            return *this;
        }
        ~const_iterator() { group_.text.handed_over(); }
        const Group& operator*() const { return place_.open ? *place_.open : group_; }
        const Group* operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.place_.open == b.place_.open && a.place_.at == b.place_.at && a.place_.index == b.place_.index;
        }

    private:
        friend class GroupList;
        // Where a list is read: its open groups, or its packed ones (a derived list's own groups and
        // those of its base, one of the two by the mask bit of each).
        struct Place {
            const Group* open = nullptr;
            const unsigned char* at = nullptr;      // the list's next packed group of its own
            const unsigned char* baseAt = nullptr;  // derived: the base's group of this index
            const unsigned char* mask = nullptr;    // derived: bit i set: group i is the list's own
            uint32_t index = 0, count = 0;
        };
        explicit const_iterator(const Place& place);
        // Takes g's value, naming its text.
        void name(const Group& g)
        {
            group_.code = g.code;
            std::memcpy(group_.pt, g.pt, sizeof group_.pt);
            group_.text = GroupText::adopted(g.text.index());
        }
        bool own() const { return !place_.mask || (place_.mask[place_.index >> 3] >> (place_.index & 7) & 1); }
        void read();  // the packed group at the place into group_
        Place place_;
        Group group_;
    };

    GroupList() = default;
    GroupList(const Groups& g) : bits_(g.empty() ? 0 : held(new Groups(g))) {}  // NOLINT: implicit, like the vector it was
    GroupList(Groups&& g) : bits_(g.empty() ? 0 : held(new Groups(std::move(g)))) {}  // NOLINT
    GroupList(std::initializer_list<Group> g) : GroupList(Groups(g)) {}
    GroupList(const GroupList& o);
    GroupList(GroupList&& o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
    GroupList& operator=(const GroupList& o);
    GroupList& operator=(GroupList&& o) noexcept;
    GroupList& operator=(const Groups& g);
    GroupList& operator=(Groups&& g);
    GroupList& operator=(std::initializer_list<Group> g) { return *this = Groups(g); }
    ~GroupList() { drop(); }

    size_t size() const
    {
        if (packed()) return packed_count();
        const Groups* o = open();
        return o ? o->size() : 0;
    }
    bool empty() const { return size() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    // The groups as a vector to change; they stay open until pack().
    Groups& edit();
    // A copy of the groups.
    Groups unpack() const;
    // The groups as a vector to read: the open one, or room (its groups replaced) holding a copy.
    const Groups& view(Groups& room) const
    {
        if (const Groups* o = open_groups()) return *o;
        room.clear();
        unpack_into(&room, false);
        return room;
    }
    // Whether the groups are open (edit() gives them without a copy).
    bool is_open() const { return !packed(); }
    // The open groups (an empty vector for none), or null while packed.
    const Groups* open_groups() const
    {
        if (packed()) return nullptr;
        const Groups* o = open();
        return o ? o : &kNone;
    }
    // Keeps the groups packed (nothing while there are none or they are packed already).
    void pack();
    void push_back(const Group& g) { edit().push_back(g); }
    void push_back(Group&& g) { edit().push_back(std::move(g)); }
    void clear() { drop(); }
    // Whether the lists hold the same groups bit for bit (false also for a packed and an open one).
    // Equal lists packed one soon after another share their bytes.
    bool same_bits(const GroupList& o) const;
    // The first group of a code.
    std::optional<Group> first(int code) const;

private:
    friend class GroupsReadOut;
    static const Groups kNone;
    static uintptr_t held(Groups* g) { return reinterpret_cast<uintptr_t>(g); }
    // The open vector, or null (packed, or no groups).
    Groups* open() const { return (bits_ & 1) ? nullptr : reinterpret_cast<Groups*>(bits_); }
    // kDerivedBit: the packed bytes give some groups and take the others from those of a base
    // list: after the head the base's number, a mask of the groups given, then those groups.
    static constexpr uintptr_t kPackedBit = 1, kLongHeadBit = 2, kDerivedBit = 4, kFlagBits = 7;
    // The packed bytes, or null.
    unsigned char* packed() const
    {
        return (bits_ & kPackedBit) ? reinterpret_cast<unsigned char*>(bits_ & ~kFlagBits) : nullptr;
    }
    // The head of packed bytes: how many lists hold them, the count of groups and the bytes after
    // the head, in 16 bits each (in 32 with kLongHeadBit).
    size_t head_bytes() const { return (bits_ & kLongHeadBit) ? 12 : 6; }
    uint32_t holders() const { return head_word(0); }
    uint32_t packed_count() const { return head_word(1); }
    uint32_t packed_bytes() const { return head_word(2); }
    uint32_t head_word(int i) const
    {
        if (bits_ & kLongHeadBit) {
            uint32_t n;
            std::memcpy(&n, packed() + 4 * i, sizeof n);
            return n;
        }
        uint16_t n;
        std::memcpy(&n, packed() + 2 * i, sizeof n);
        return n;
    }
    // Another holder of the packed bytes, when their count has room for one.
    bool hold_packed() const;
    bool derived() const { return (bits_ & kDerivedBit) != 0; }
    // Derived: the base list's word (its number in the table of bases after the head), and the mask.
    uintptr_t base_bits() const;
    const unsigned char* mask() const { return packed() + head_bytes() + sizeof(uint32_t); }
    // Derived: the packed groups of the base.
    const unsigned char* base_groups_begin() const;
    // Derived: the bytes its groups take as a plain list, after the count of holders (the count
    // of groups and their bytes, then the groups), written at out (kMostPlainForm bytes of room);
    // their length.
    size_t plain_form(unsigned char* out) const;
    static constexpr size_t kMostPlainForm = 4 + 64 * 34;
    static size_t mask_bytes(uint32_t count) { return (count + 7) / 8; }
    // The packed groups of the list's own.
    const unsigned char* groups_begin() const
    {
        return derived() ? mask() + mask_bytes(packed_count()) : packed() + head_bytes();
    }
    const unsigned char* groups_end() const { return packed() + head_bytes() + packed_bytes(); }
    const_iterator::Place place_at_begin() const;
    // Tries to keep the packed list p (n bytes, short head) as derived from the recent list of the
    // same codes hash (basesSlot); true when it did (p then given back).
    bool derive(unsigned char* p, size_t n, size_t basesSlot);
    void drop();
    // Appends the packed groups to out, their texts held again or (borrow) only named.
    void unpack_into(Groups* out, bool borrow) const;
    // 0: no groups; kPackedBit set: the packed bytes (their head, then the groups); else the open
    // vector.
    uintptr_t bits_ = 0;
};

// Reads lists out as vectors into one room, again and again, without holding their texts again:
// what of() gives holds while the list is unchanged and until the next of().
class GroupsReadOut {
public:
    GroupsReadOut() = default;
    GroupsReadOut(const GroupsReadOut&) = delete;
    GroupsReadOut& operator=(const GroupsReadOut&) = delete;
    ~GroupsReadOut() { give_back(); }
    const Groups& of(const GroupList& list);

private:
    void give_back();
    Groups room_;
};

}  // namespace cadhost::db
