// Point ranges: the small text language that names a part of a coordinate file.
//
// A range text is a list of items separated by commas. An item is one point name ("7", "A12"),
// two names joined by "-" in either order ("1-20", "20-1"), a point group ("GROUP[CURBS]" or the
// bare word "GROUP", compared as a plain name here; CrdList expands groups), or the whole text
// "ALL" (any case, blanks around it allowed), which selects every point.
// Names are compared with natural_compare: numbers as numbers, other characters without case.
// A name holding "-" or "," cannot stand in a range; range_safe_name turns them into "_".
#pragma once
#include <cstddef>

class qlString;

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
