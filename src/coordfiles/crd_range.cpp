// Point ranges: parsing, testing and building range texts.
#include "coordfiles/crd_range.h"

#include "cadhost/adscodes.h"
#include "cadhost/geometry.h"
#include "util/cstring_helpers.h"
#include "util/qlstring.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr size_t kNumberTextSize = 32;

// Copies n characters of src into a bound buffer, keeping at most kRangeBoundSize - 1 of them.
void set_bound(char* bound, const char* src, size_t n)
{
    if (n > kRangeBoundSize - 1) n = kRangeBoundSize - 1;
    memcpy(bound, src, n);
    bound[n] = 0;
}

// The range text trimmed and upper-cased.
qlString normalized_range(const char* range)
{
    qlString r(range);
    trim_qlstring(&r);
    upper_qlstring(&r);
    return r;
}

bool is_all_text(const qlString& r) { return strcmp(r.buffer, "ALL") == 0; }

// 1 when name lies between a and b inclusive, in either order.
bool between(const char* name, const char* a, const char* b)
{
    int ca = natural_compare(name, a);
    int cb = natural_compare(name, b);
    return (ca >= 0 && cb <= 0) || (cb >= 0 && ca <= 0);
}

// True when text is a plain number: all digits, no leading zero (except "0" itself), and short
// enough that its value fits a long. Only such bounds may start or grow a run.
bool is_plain_number(const char* text, size_t len)
{
    if (len == 0 || len > 18) return false;
    for (size_t i = 0; i < len; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return !(text[0] == '0' && len > 1);
}

long plain_number_value(const char* text) { return strtol(text, nullptr, 10); }

// The value of a plain number of len characters; false for any other text.
bool plain_number_of(const char* text, size_t len, long* value)
{
    if (!is_plain_number(text, len)) return false;
    long v = 0;
    for (size_t i = 0; i < len; ++i) v = v * 10 + (text[i] - '0');
    *value = v;
    return true;
}

// number in decimal, as "%ld" writes it, into t (of kNumberTextSize characters).
void write_long(char* t, long number)
{
    *std::to_chars(t, t + kNumberTextSize - 1, number).ptr = 0;
}

void append_number(qlString* range, const char* separator, long number)
{
    char t[kNumberTextSize];
    write_long(t, number);
    *range += separator;
    *range += t;
}

}  // namespace

int range_next_item(const char* text, char* first, char* last, qlString* rest, const char** next)
{
    first[0] = 0;
    last[0] = 0;
    if (!text || !*text) return 0;

    size_t len = strlen(text);
    size_t end;  // where the rest begins
    if (strncmp(text, "GROUP", 5) == 0) {
        size_t itemEnd = 5;
        if (text[5] == '[') {
            const char* close = strchr(text + 5, ']');
            itemEnd = close ? static_cast<size_t>(close - text) + 1 : len;
        }
        set_bound(first, text, itemEnd);
        set_bound(last, text, itemEnd);
        end = itemEnd;
        if (text[end] == ',') ++end;
    } else {
        size_t i = strcspn(text, "-,");
        set_bound(first, text, i);
        if (text[i] == ',') {
            set_bound(last, first, strlen(first));
            end = i + 1;
        } else {
            if (first[0] == 0) return 0;  // an item that begins with "-", or nothing at all
            if (text[i] == '-') {
                size_t j = i + 1 + strcspn(text + i + 1, ",");
                set_bound(last, text + i + 1, j - i - 1);
                end = text[j] == ',' ? j + 1 : j;
            } else {
                end = i;
            }
            if (last[0] == 0) set_bound(last, first, strlen(first));
        }
    }
    if (next) *next = text + end;
    if (rest) rest->Assign(text + end);  // safe when text lies inside rest
    return 1;
}

int point_in_range(const char* name, const char* range)
{
    qlString r = normalized_range(range);
    if (is_all_text(r)) return 1;
    if (!name) name = "";
    char a[kRangeBoundSize];
    char b[kRangeBoundSize];
    const char* p = r.buffer;
    while (range_next_item(p, a, b, nullptr, &p))
        if (between(name, a, b)) return 1;
    return 0;
}

int ranges_overlap(const char* range1, const char* range2)
{
    qlString r1 = normalized_range(range1);
    qlString r2 = normalized_range(range2);
    if (is_all_text(r1) || is_all_text(r2)) return 1;
    char a1[kRangeBoundSize], a2[kRangeBoundSize], b1[kRangeBoundSize], b2[kRangeBoundSize];
    const char* p = r1.buffer;
    while (range_next_item(p, a1, a2, nullptr, &p)) {
        const char* q = r2.buffer;
        while (range_next_item(q, b1, b2, nullptr, &q)) {
            int c[4] = {natural_compare(a1, b1), natural_compare(a1, b2), natural_compare(a2, b1),
                        natural_compare(a2, b2)};
            bool before = c[0] < 0 && c[1] < 0 && c[2] < 0 && c[3] < 0;
            bool after = c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0;
            if (!before && !after) return 1;
        }
    }
    return 0;
}

void range_add_number(qlString* range, long number)
{
    char t[kNumberTextSize];
    write_long(t, number);
    if (point_in_range(t, range->buffer)) return;
    if (range->buffer[0] == 0) {
        range->Assign(t);
        return;
    }
    const char* comma = strrchr(range->buffer, ',');
    const char* item = comma ? comma + 1 : range->buffer;
    const char* hyphen = strchr(item, '-');
    if (hyphen && hyphen[1] != 0) {
        const char* bText = hyphen + 1;
        bool plain = is_plain_number(item, static_cast<size_t>(hyphen - item)) &&
                     is_plain_number(bText, strlen(bText));
        if (plain) {
            long a = plain_number_value(item);
            long b = plain_number_value(bText);
            if ((a < b && number == b + 1) || (a > b && number == b - 1)) {
                // Cut behind the hyphen and put the new end there.
                (*range)[static_cast<int>(bText - range->buffer)] = 0;
                append_number(range, "", number);
                return;
            }
        }
        append_number(range, ",", number);
        return;
    }
    if (!hyphen && is_plain_number(item, strlen(item))) {
        long s = plain_number_value(item);
        if (number == s - 1 || number == s + 1) {
            append_number(range, "-", number);
            return;
        }
    }
    append_number(range, ",", number);
}

void range_append_name(qlString* range, const char* name)
{
    char safe[kRangeBoundSize];
    range_safe_name(safe, name);
    if (range->buffer[0] == 0) {
        range->Assign(safe);
        return;
    }
    if (!is_plain_number(safe, strlen(safe))) {
        *range += ",";
        *range += safe;
        return;
    }
    range_add_number(range, plain_number_value(safe));
}

namespace {

bool starts_with_word(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
        if (upper_ascii_of(*text) != *word) return false;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// True when the range rule reads the range-safe name as one item that covers only itself: not
// empty, no blank at an end (the text is trimmed), no GROUP item, not the word ALL.
bool reads_as_own_item(const char* safe, size_t length)
{
    if (length == 0 || is_blank(safe[0]) || is_blank(safe[length - 1])) return false;
    if (starts_with_word(safe, "GROUP")) return false;
    return !(length == 3 && starts_with_word(safe, "ALL"));
}

// range_safe_name into safe (kRangeBoundSize bytes); answers the length.
size_t safe_name_length(char* safe, const char* name)
{
    size_t n = 0;
    for (; name && name[n] && n < kRangeBoundSize - 1; ++n)
        safe[n] = (name[n] == '-' || name[n] == ',') ? '_' : name[n];
    safe[n] = 0;
    return n;
}

// Where the first "-" of text[at, end) lies; end when there is none.
size_t hyphen_between(const std::string& text, size_t at, size_t end)
{
    const void* hyphen = memchr(text.data() + at, '-', end - at);
    return hyphen ? static_cast<size_t>(static_cast<const char*>(hyphen) - text.data()) : end;
}

}  // namespace

RangeTextBuilder::RangeTextBuilder(const char* start)
{
    if (start && start[0]) {
        mixed.Assign(start);
        general = true;
    }
}

void RangeTextBuilder::Add(const char* name)
{
    if (general) {
        range_append_name(&mixed, name);
        return;
    }
    char safe[kRangeBoundSize];
    size_t length = safe_name_length(safe, name);
    long number = 0;
    if (!reads_as_own_item(safe, length)) {
        GoGeneral();
        range_append_name(&mixed, name);
    } else if (plain_number_of(safe, length, &number)) {
        AddNumber(number, safe, length);
    } else {
        AddName(safe, length);
    }
}

// range_add_number on a text of plain items: a number lies in it only when it was written.
void RangeTextBuilder::AddNumber(long number, const char* digits, size_t length)
{
    if (last == LastItem::None) {
        text.assign(digits, length);
        last = LastItem::Single;
        lastNumber = number;
        Note(number);
        return;
    }
    if (Written(number)) return;
    bool grows = last == LastItem::Run && ((runStart < lastNumber && number == lastNumber + 1) ||
                                           (runStart > lastNumber && number == lastNumber - 1));
    if (grows) {
        text.resize(lastAt);
        text.append(digits, length);
    } else if (last == LastItem::Single && (number == lastNumber - 1 || number == lastNumber + 1)) {
        runStart = lastNumber;
        StartItem("-", digits, length);
        last = LastItem::Run;
    } else {
        StartItem(",", digits, length);
        last = LastItem::Single;
    }
    lastNumber = number;
    Note(number);
}

void RangeTextBuilder::AddName(const char* safe, size_t length)
{
    if (last != LastItem::None) text += ',';
    text.append(safe, length);
    last = LastItem::Name;
}

void RangeTextBuilder::StartItem(const char* separator, const char* digits, size_t length)
{
    text += separator;
    lastAt = text.size();
    text.append(digits, length);
}

// Numbers mostly come in order: only one between the lowest and the highest needs the set.
bool RangeTextBuilder::Written(long number)
{
    if (!anyNumber || number < lowest || number > highest) return false;
    if (!haveSet) CollectWritten();
    return numberSet.count(number) != 0;
}

// The set of the numbers of the text's single numbers and runs (every other item is a name).
void RangeTextBuilder::CollectWritten()
{
    haveSet = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        size_t hyphen = hyphen_between(text, at, end);
        long a = 0;
        long b = 0;
        if (hyphen < end && plain_number_of(text.data() + at, hyphen - at, &a) &&
            plain_number_of(text.data() + hyphen + 1, end - hyphen - 1, &b)) {
            for (long n = std::min(a, b); n <= std::max(a, b); ++n) numberSet.insert(n);
        } else if (hyphen >= end && plain_number_of(text.data() + at, end - at, &a)) {
            numberSet.insert(a);
        }
        at = end + 1;
    }
}

void RangeTextBuilder::Note(long number)
{
    if (!anyNumber || number < lowest) lowest = number;
    if (!anyNumber || number > highest) highest = number;
    anyNumber = true;
    if (haveSet) numberSet.insert(number);
}

void RangeTextBuilder::GoGeneral()
{
    mixed.Assign(text.c_str());
    general = true;
}

void range_safe_name(char* out, const char* name, size_t outSize)
{
    if (outSize == 0) return;
    bounded_copy(out, outSize, name);
    for (char* p = out; *p; ++p)
        if (*p == '-' || *p == ',') *p = '_';
}

void range_push_item(qlString* range, const char* first, const char* last, int append)
{
    char a[kRangeBoundSize];
    char b[kRangeBoundSize];
    range_safe_name(a, first);
    range_safe_name(b, last);
    // The item and, put in front, the rest after it, made in one text.
    const size_t rest = append ? 0 : strlen(range->buffer);
    std::string item;
    item.reserve(strlen(a) + strlen(b) + rest + 2);
    item = a;
    if (b[0] && strcasecmp(a, b) != 0) {
        item += '-';
        item += b;
    }
    if (range->buffer[0] == 0) {
        range->Assign(item.c_str());
    } else if (append) {
        *range += ",";
        *range += item.c_str();
    } else {
        item += ',';
        item.append(range->buffer, rest);
        range->Assign(item.c_str());
    }
}

int description_matches(const char* description, const char* pattern)
{
    if (!description || !pattern) return RTNONE;
    qlString d(description);
    qlString p(pattern);
    upper_qlstring(&d);
    upper_qlstring(&p);
    int match = acutWcMatch(d.buffer, p.buffer);
    if (match == RTNORM) return RTNORM;
    if (strcmp(d.buffer, p.buffer) == 0) return RTNORM;
    return match;
}
