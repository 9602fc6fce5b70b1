// The walk over a point range of one coordinate file.
//
// The range text always holds what is still to be walked: an item whose walk stops inside it is
// put back in front of the text from the next record on, so a walk over 1-1000 on a file of ten
// points touches ten records, not a thousand names.
#include "coordfiles/crd_file.h"

#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "coordfiles/crd_range.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>


static_assert(kRangeBoundSize == kCrdNameSize, "a pending item's bounds are range bounds");

CrdList::CrdList() : listFile(nullptr), continuation(0), rangeText(nullptr), aheadIO(nullptr), aheadOrder(0), itemPending(false), pushedLastDiffers(false) {}

CrdList::CrdList(CrdFile* file) : CrdList() { Attach(file); }

CrdList::~CrdList() { delete rangeText; }

void CrdList::ResetWalk()
{
    continuation = 0;
    aheadIO = nullptr;
    itemPending = false;
    delete rangeText;
    rangeText = nullptr;
    cursor.Reset();
}

void CrdList::Attach(CrdFile* file)
{
    listFile = file;
    ResetWalk();
}

void CrdList::SetRange(const char* range)
{
    Attach(listFile);
    if (!listFile) return;
    qlString text(range ? range : "ALL");
    trim_qlstring(&text);
    upper_qlstring(&text);
    if (strcmp(text.buffer, "ALL") == 0 && listFile->IsOpen() && listFile->CountPoints(nullptr) > 0) {
        text = listFile->GetFirstName();
        text += "-";
        text += listFile->GetLastName();
    }
    ExpandGroups(&text);
    delete rangeText;  // reopening the file inside ExpandGroups may have reset this list
    rangeText = new qlString(text);
}

void CrdList::ExpandGroups(qlString* range)
{
    if (!listFile || !listFile->IsOpen() || !strstr(range->buffer, "GROUP")) return;
    std::string path = listFile->GetPath();
    listFile->Close();

    resbuf* args = acutBuildList(RTSTR, "vx:pointgroupmanager", RTSTR, path.c_str(), RTSTR, "ParseRange", 0);
    args = rb_append_long_string(range->buffer, args);
    resbuf* result = nullptr;
    if (acedInvoke(args, &result) == RTNORM) {
        const resbuf* answer = result;
        if (answer && answer->restype == RTLB) answer = answer->rbnext;
        qlString expanded;
        if (answer && answer->restype == RTSTR) {
            rb_read_long_string(answer, &expanded);
            range->Assign(expanded.buffer);
        }
    }
    acutRelRb(result);
    acutRelRb(args);

    listFile->Open(path.c_str(), 0, -1);
}

// 1 when the item first-last, written into a range text, reads back as the same bounds. A stored
// name that does not (one holding "-" or ",", one read as a point group, one with blanks around it:
// only a damaged file holds such names) cannot carry a walk on. a and b (kRangeBoundSize bytes)
// receive the bounds as the text reads back.
static int item_text_reads_back(const char* first, const char* last, char* a, char* b)
{
    // The item as range_push_item writes it into an empty range.
    char safeFirst[kRangeBoundSize];
    char safeLast[kRangeBoundSize];
    range_safe_name(safeFirst, first);
    range_safe_name(safeLast, last);
    char item[2 * kRangeBoundSize];
    size_t n = strlen(safeFirst);
    memcpy(item, safeFirst, n);
    if (safeLast[0] && strcasecmp(safeFirst, safeLast) != 0) {
        item[n++] = '-';
        size_t m = strlen(safeLast);
        memcpy(item + n, safeLast, m);
        n += m;
    }
    item[n] = 0;
    if (!range_next_item(item, a, b, nullptr, nullptr)) return 0;
    return strcmp(a, first) == 0 && (strcmp(b, last) == 0 || strcasecmp(first, last) == 0);
}

// 1 when a name begins as a point group does ("GROUP").
static bool is_group_name(const char* name) { return name[0] == 'G' && strncmp(name, "GROUP", 5) == 0; }

// A bound (terminated within kRangeBoundSize bytes) into to, a character at a time: bounds are
// short. Answers its length.
static size_t copy_bound(char* to, const char* from)
{
    size_t n = 0;
    for (; from[n]; ++n) to[n] = from[n];
    to[n] = 0;
    return n;
}

// Length of a name that a bound keeps whole and that range_safe_name leaves as it is; -1 for any
// other name.
static long safe_bound_length(const char* name)
{
    size_t n = 0;
    for (; name[n]; ++n)
        if (name[n] == '-' || name[n] == ',') return -1;
    return n < kRangeBoundSize ? static_cast<long>(n) : -1;
}

// item_text_reads_back without writing the text: an item whose first bound is a safe name, not
// read as a point group, reads back as that name and the safe form of last (or the name alone).
static int item_reads_back(const char* first, const char* last, char* a, char* b)
{
    if (is_group_name(first)) return item_text_reads_back(first, last, a, b);
    long firstLength = safe_bound_length(first);
    if (firstLength <= 0) return 0;
    char safeLast[kRangeBoundSize];
    const char* second = last;
    long lastLength = safe_bound_length(last);
    if (lastLength < 0) {
        range_safe_name(safeLast, last);
        second = safeLast;
        lastLength = static_cast<long>(strlen(safeLast));
    }
    if (!second[0] || strcasecmp(first, second) == 0) {
        second = first;
        lastLength = firstLength;
    }
    memcpy(a, first, static_cast<size_t>(firstLength) + 1);
    memcpy(b, second, static_cast<size_t>(lastLength) + 1);
    if (second == last) return 1;  // b is last itself
    return strcmp(b, last) == 0 || strcasecmp(first, last) == 0;
}

// safe_bound_length of a name held in a field of kRangeBoundSize bytes, copied into to (the bytes
// after its terminator there are left undefined) and read a word at a time.
static long copy_safe_bound(char* to, const char* name)
{
    for (size_t n = 0; n + 8 <= kRangeBoundSize; n += 8) {
        uint64_t w;
        memcpy(&w, name + n, 8);
        memcpy(to + n, &w, 8);
        uint64_t stops = crd_zero_bytes_of(w) | crd_zero_bytes_of(w ^ 0x2d2d2d2d2d2d2d2dull) |
                         crd_zero_bytes_of(w ^ 0x2c2c2c2c2c2c2c2cull);  // "\0", "-", ","
        if (stops) {
            size_t at = n + static_cast<size_t>(std::countr_zero(stops)) / 8;
            return name[at] == 0 ? static_cast<long>(at) : -1;
        }
    }
    return -1;
}

// item_reads_back for a last bound of lastLength characters that is itself a read-back bound
// outside a point group (a safe name, never empty) and already in b: only b's case-equal
// replacement by first is written, and *bChanged tells whether it was.
// first lies in a field of kRangeBoundSize bytes.
static int item_reads_back_to_bound(const char* first, const char* last, size_t lastLength, char* a, char* b,
                                    bool* bChanged)
{
    *bChanged = true;
    if (is_group_name(first)) return item_text_reads_back(first, last, a, b);
    long firstLength = std::endian::native == std::endian::little ? copy_safe_bound(a, first) : safe_bound_length(first);
    if (firstLength <= 0) return 0;
    size_t n = static_cast<size_t>(firstLength);
    if (std::endian::native != std::endian::little) memcpy(a, first, n + 1);
    *bChanged = n == lastLength && strcasecmp(first, last) == 0;
    if (*bChanged) memcpy(b, first, n + 1);
    return 1;
}

const char* CrdList::RangeText() const
{
    WritePendingItem();
    return rangeText ? rangeText->buffer : nullptr;
}

void CrdList::WritePendingItem() const
{
    if (!itemPending) return;
    itemPending = false;
    range_push_item(rangeText, nextFirst, pushedLastDiffers ? pushedLast : nextLast, 0);
}

int CrdList::NextItem(char* first, char* last)
{
    if (itemPending) {
        itemPending = false;
        memcpy(first, nextFirst, strlen(nextFirst) + 1);
        memcpy(last, nextLast, strlen(nextLast) + 1);
        return 1;
    }
    if (rangeText->buffer[0] == 0) return 0;
    return range_next_item(rangeText->buffer, first, last, rangeText, nullptr);
}

int CrdList::Next(CrdPoint* out)
{
    if (!listFile) return 0;
    if (!listFile->IsOpen()) {
        acutPrintf("\nError1: crd file not open");
        return 0;
    }
    CrdIO* io = listFile->IO();
    if (itemPending && continuation && aheadIO == io) return TakeAhead(io, out);
    CrdPoint p;
    if (!rangeText || (!itemPending && strcasecmp(rangeText->buffer, "ALL") == 0)) {
        if (!io->ReadNext(&cursor, &p, 1)) return 0;
        crd_convert_point(io->Format(), crd_caller_format(), &p, out);
        return 1;
    }
    char first[kRangeBoundSize];
    char last[kRangeBoundSize];
    for (;;) {
        if (!NextItem(first, last)) return 0;
        int d = io->ComparePointNames(last, first);
        int found;
        if (!continuation) {
            found = listFile->FindPointAt(first, &p, 1, d, &cursor);
            if (found) io->GetCursor(&cursor);
        } else if (aheadIO == io) {
            cursor = aheadCursor;
            crd_convert_point(io->Format(), crd_caller_format(), &aheadPoint, &p);
            found = 1;
        } else {
            CrdPoint raw;
            found = io->ReadNext(&cursor, &raw, d);
            if (found) crd_convert_point(io->Format(), crd_caller_format(), &raw, &p);
        }
        continuation = 0;
        aheadIO = nullptr;
        if (!found) continue;

        int c = io->ComparePointNames(last, p.name);
        if (c == 0) break;
        if (c != d) continue;  // beyond the item: the item is done
        ReadAheadInside(io, last, d);
        break;
    }
    out->Copy(&p);
    return 1;
}

// The pending item begins at the record read ahead, which lies strictly inside it: the item's
// direction and the record's order against its last bound are both aheadOrder, so the record is
// the answer.
int CrdList::TakeAhead(CrdIO* io, CrdPoint* out)
{
    char last[kRangeBoundSize];
    size_t lastLength = copy_bound(last, nextLast);
    itemPending = false;
    continuation = 0;
    aheadIO = nullptr;
    cursor = aheadCursor;
    crd_convert_point(io->Format(), crd_caller_format(), &aheadPoint, out);
    // Outside a point-group item nextLast was written as a safe bound.
    ReadAheadFromCursor(io, last, aheadOrder, is_group_name(nextFirst) ? -1 : static_cast<long>(lastLength));
    return 1;
}

// The cursor's record lies strictly inside the item ending at last (direction d): what is left of
// the item, from the next record on, is put back.
void CrdList::ReadAheadInside(CrdIO* io, const char* last, int d)
{
    aheadCursor = cursor;
    ReadAheadFromCursor(io, last, d, -1);
}

// ReadAheadInside with aheadCursor already at the cursor. boundLength >= 0: last is the pending
// item's read-back last bound of that length, still held in nextLast.
void CrdList::ReadAheadFromCursor(CrdIO* io, const char* last, int d, long boundLength)
{
    CrdPoint& q = aheadPoint;
    if (!io->ReadNext(&aheadCursor, &q, d)) return;
    bool nextLastChanged = true;
    if (boundLength >= 0 ? !item_reads_back_to_bound(q.name, last, static_cast<size_t>(boundLength), nextFirst,
                                                     nextLast, &nextLastChanged)
                         : !item_reads_back(q.name, last, nextFirst, nextLast))
        return;
    int c2 = io->ComparePointNames(last, q.name);
    if (c2 == 0 || c2 == d) PutBack(last, nextLastChanged);  // nextFirst is q.name
    if (c2 == d) {
        continuation = 1;
        aheadIO = io;
        aheadOrder = c2;
    }
}

void CrdList::PutBack(const char* last, bool nextLastChanged)
{
    // The first bound pushed is nextFirst itself; the last one mostly nextLast.
    pushedLastDiffers = nextLastChanged && strcmp(last, nextLast) != 0;
    if (pushedLastDiffers) memcpy(pushedLast, last, strlen(last) + 1);
    itemPending = true;
    // In front of further items, a point-group item reads back to its "]" (which may lie in them).
    if (rangeText->buffer[0] && is_group_name(nextFirst)) WritePendingItem();
}
