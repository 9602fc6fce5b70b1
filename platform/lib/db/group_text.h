// The string of a drawing group: the index of a shared, reference-counted copy of the text in the
// table of texts, so that the many equal strings of a drawing (subclass markers, layers, tags,
// application names) are held once. Reads as a const std::string; every change makes or finds
// another shared copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cadhost::db {

class GroupText {
public:
    GroupText() = default;
    GroupText(const std::string& s) : index_(acquire(s.data(), s.size())) {}  // NOLINT: implicit
    GroupText(const char* s);                                                   // NOLINT: implicit
    GroupText(const GroupText& o) : index_(o.index_) { retain(index_); }
    GroupText(GroupText&& o) noexcept : index_(o.index_) { o.index_ = 0; }
    ~GroupText() { release(index_); }
    GroupText& operator=(const GroupText& o)
    {
        retain(o.index_);
        release(index_);
        index_ = o.index_;
        return *this;
    }
    GroupText& operator=(GroupText&& o) noexcept
    {
        if (this != &o) {
            release(index_);
            index_ = o.index_;
            o.index_ = 0;
        }
        return *this;
    }
    GroupText& operator=(const std::string& s) { return assign(s.data(), s.size()); }
    GroupText& operator=(const char* s);
    GroupText& operator=(char c) { return assign(&c, 1); }
    GroupText& assign(const char* s, size_t n);
    GroupText& operator+=(const std::string& s) { return append(s.data(), s.size()); }
    GroupText& operator+=(char c) { return append(&c, 1); }

    const std::string& str() const { return index_ ? slots_[index_]->text : empty_text(); }
    operator const std::string&() const { return str(); }  // NOLINT: implicit
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    size_t size() const { return str().size(); }
    size_t length() const { return str().size(); }
    bool empty() const { return index_ == 0; }
    // The text's index in the table of texts (0: the empty string); it holds while the text is held.
    uint32_t index() const { return index_; }
    // The text of index i as another holder of it (i: an index held elsewhere, or 0).
    static GroupText shared(uint32_t i)
    {
        retain(i);
        return adopted(i);
    }
    // Takes over a hold of index i that was handed out by handed_over.
    static GroupText adopted(uint32_t i)
    {
        GroupText t;
        t.index_ = i;
        return t;
    }
    // Hands this text's hold over as its index (released with drop_index); this becomes empty.
    uint32_t handed_over()
    {
        const uint32_t i = index_;
        index_ = 0;
        return i;
    }
    static void hold_index(uint32_t i) { retain(i); }
    static void drop_index(uint32_t i) { release(i); }
    // How many groups and other holders share the text of index i (0 for the empty string).
    static uint32_t holders(uint32_t i) { return i ? slots_[i]->refs : 0; }
    // One past the highest index the table has given out so far.
    static size_t table_size();
    char operator[](size_t i) const { return str()[i]; }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::string substr(size_t pos, size_t n = std::string::npos) const { return str().substr(pos, n); }
    size_t find(char c, size_t pos = 0) const { return str().find(c, pos); }
    size_t find(const char* s, size_t pos = 0) const { return str().find(s, pos); }
    size_t find_first_of(const char* s, size_t pos = 0) const { return str().find_first_of(s, pos); }
    size_t rfind(const char* s, size_t pos = std::string::npos) const { return str().rfind(s, pos); }
    int compare(const std::string& s) const { return str().compare(s); }

    // Equal texts share one copy, so equality is an index comparison.
    friend bool operator==(const GroupText& a, const GroupText& b) { return a.index_ == b.index_; }
    friend bool operator==(const GroupText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const GroupText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const GroupText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const GroupText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const GroupText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const GroupText& b) { return a + b.str(); }

    // A shared text of the table.
    struct Entry {
        std::string text;
        uint32_t refs = 1;
        uint32_t hash = 0;  // of text, kept for the lookup of the table
    };
    // The table of texts: the entry of each index (0: none, the empty string). Entries stay where
    // they are while the table grows, so str() holds while other texts are made.
    static Entry** slots_;

private:
    GroupText& append(const char* s, size_t n);
    static const std::string& empty_text();
    static uint32_t acquire(const char* s, size_t n);
    static void retain(uint32_t i)
    {
        if (i) ++slots_[i]->refs;
    }
    static void release(uint32_t i)
    {
        if (i && --slots_[i]->refs == 0) free_entry(i);
    }
    static void free_entry(uint32_t i);
    uint32_t index_ = 0;  // 0: the empty string
};
static_assert(sizeof(GroupText) == 4);

}  // namespace cadhost::db
