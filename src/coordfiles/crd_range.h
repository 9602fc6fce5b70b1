// Point ranges: the small text language that names a part of a coordinate file.
//
// A range text is a list of items separated by commas. An item is one point name ("7", "A12"),
// two names joined by "-" in either order ("1-20", "20-1"), a point group ("GROUP[CURBS]" or the
// bare word "GROUP", compared as a plain name here; CrdList expands groups), or the whole text
// "ALL" (any case, blanks around it allowed), which selects every point.
// Names are compared with natural_compare: numbers as numbers, other characters without case.
// A name holding "-" or "," cannot stand in a range; range_safe_name turns them into "_".
#pragma once
#include "util/qlstring.h"

#include <cstddef>
#include <string>
#include <unordered_set>

constexpr int kRangeBoundSize = 256;  // a bound keeps at most 255 characters; the rest is dropped

// 1 when name lies in range, else 0. Null texts count as empty.
int point_in_range(const char* name, const char* range);
// 1 when the two ranges can share at least one name (touching bounds overlap), else 0.
int ranges_overlap(const char* range1, const char* range2);

// Adds a point number to a compact range text: nothing when the text covers it already; an empty
// text becomes the number; a last run a-b grows by one when the number follows b in its
// direction; a last single number s becomes the run s-n when n is s - 1 or s + 1; otherwise
// ",n" is appended. Runs are started or grown only from bounds that are plain numbers (all digits,
// no leading zero); any other last item (A1, 007, 5-) is never taken for a number.
void range_add_number(qlString* range, long number);

// Adds one point name of a point-number list to its text form (the name made range-safe first):
// an empty text becomes the name; a name that is a plain number (its "%ld" form is its text) goes through
// range_add_number; any other name (A12, 007) is appended as ",name" as it stands.
void range_append_name(qlString* range, const char* name);

// The text of a list of point names made name by name: the same text as range_append_name on
// each name in turn, in time linear in the names. While every item is a plain number, a run of
// them or a name that cannot hold a number, the last item is kept as numbers and the numbers
// already written in a set. From the first name the range rule reads in its own way (blanks at
// an end, GROUP, ALL, an empty name) on, each name goes through range_append_name.
class RangeTextBuilder {
public:
    // Goes on from start (null or empty for a new text); a non-empty start takes range_append_name.
    explicit RangeTextBuilder(const char* start = nullptr);
    void Add(const char* name);
    const char* Text() const { return general ? mixed.buffer : text.c_str(); }

private:
    enum class LastItem { None, Name, Single, Run };

    void AddNumber(long number, const char* digits, size_t length);
    void AddName(const char* safe, size_t length);
    void StartItem(const char* separator, const char* digits, size_t length);
    bool Written(long number);
    void CollectWritten();
    void Note(long number);
    void GoGeneral();

    std::string text;
    qlString mixed;        // the text once names go through range_append_name
    bool general = false;
    LastItem last = LastItem::None;
    long runStart = 0;     // a Run's first number
    long lastNumber = 0;   // a Single's number, a Run's end
    size_t lastAt = 0;     // where the last number's digits begin in text
    bool anyNumber = false;
    long lowest = 0;
    long highest = 0;
    std::unordered_set<long> numberSet;  // the numbers written, made when first needed
    bool haveSet = false;
};

// Splits off the first item of text into its two bounds (kRangeBoundSize bytes each; a single name
// gives first == last). rest (when given) receives the text after the item and its comma; next
// (when given) points there. rest may be the string that text lies in. 1 with an item, 0 when there
// is none (empty text, or an item that begins with "-").
int range_next_item(const char* text, char* first, char* last, qlString* rest, const char** next);

// Adds the item first-last (or first alone when last is empty or equal without case) to a range:
// an empty range becomes the item; append 1 puts ",item" behind it, append 0 "item," in front.
// Both names are made range-safe first.
void range_push_item(qlString* range, const char* first, const char* last, int append);

// Copy of name in out (outSize bytes, always terminated) with every "-" and "," turned into "_".
void range_safe_name(char* out, const char* name, size_t outSize = kRangeBoundSize);

// RTNORM when the description matches the wildcard pattern (both upper-cased) or equals it after
// upper-casing; otherwise what the host's wildcard match answers. RTNONE when either is null.
int description_matches(const char* description, const char* pattern);
