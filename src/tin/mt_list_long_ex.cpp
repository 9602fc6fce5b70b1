// MtListLongEx, MtSetLongEx and the sorted index MtSetLongExAssist.
#include "tin/mt_list_long_ex.h"

#include <algorithm>
#include <utility>

// ---- MtListLongEx ----

MtListLongEx::MtListLongEx(int hint) : pages(1), growthHint(hint) {}

// With shift 16, handle 65536 is page 0, slot 65535, and handle 65537 is page 1, slot 0.
void MtListLongEx::SplitHandle(int h, int* page, int* slot)
{
    *page = (h - 1) >> shift;
    *slot = (h - 1) & mask;
}

void MtListLongEx::MakeHandle(int page, int slot, int* h) { *h = ((page << shift) | slot) + 1; }

int MtListLongEx::GetRaw(int h)
{
    if (h < 1 || h > count) return 0;
    int page, slot;
    MtListLongEx::SplitHandle(h, &page, &slot);
    if (page >= static_cast<int>(pages.size()) || slot >= pages[page].capacity) return 0;
    return pages[page].values[slot];
}

void MtListLongEx::SetRaw(int h, int v)
{
    if (h < 1 || h > count) return;
    int page, slot;
    MtListLongEx::SplitHandle(h, &page, &slot);
    if (page >= static_cast<int>(pages.size()) || slot >= pages[page].capacity) return;
    pages[page].values[slot] = v;
}

int MtListLongEx::Get(int h) { return GetRaw(h); }

int MtListLongEx::StepOf(int slot)
{
    // The hint only falls: a hint of 100 asked about slot 0 becomes 1, and the step is then the
    // minimum of 3.
    if (slot + 1 < growthHint) growthHint = slot + 1;
    return std::max(growthHint / 4, 3);
}

int MtListLongEx::Append(int v)
{
    int index = count;
    int page = index >> shift;
    int slot = index & mask;
    if (static_cast<int>(pages.size()) < page + 1) pages.resize(page + 1);
    pagesInUse = std::max(pagesInUse, page + 1);
    Page& pg = pages[page];
    if (pg.capacity < slot + 1) {
        int step = StepOf(slot);
        int capacity = pg.capacity;
        while (capacity < slot + 1) capacity += step;
        if (static_cast<int>(pg.values.size()) < capacity) pg.values.resize(capacity);
        // Zeroing begins at used, so values already stored in the page survive its growth.
        std::fill(pg.values.begin() + std::min(pg.used, capacity), pg.values.begin() + capacity, 0);
        pg.capacity = capacity;
    }
    pg.used = std::max(pg.used, slot + 1);
    pg.values[slot] = v;
    return ++count;
}

int MtListLongEx::Add(int v)
{
    for (int h = 1; h <= count; ++h)
        if (GetRaw(h) == 0) {
            SetRaw(h, v);
            return h;
        }
    return Append(v);
}

void MtListLongEx::Remove(int h) { SetRaw(h, 0); }

int MtListLongEx::Next(int h)
{
    if (h < 0 || h >= count) return 0;
    for (int i = h + 1; i <= count; ++i)
        if (GetRaw(i) != 0) return i;
    return 0;
}

int MtListLongEx::Prev(int h)
{
    if (h <= 1 || h > count) return 0;
    for (int i = h - 1; i >= 1; --i)
        if (GetRaw(i) != 0) return i;
    return 0;
}

int MtListLongEx::Find(int v)
{
    if (v == 0) return 0;
    for (int h = 1; h <= count; ++h)
        if (GetRaw(h) == v) return h;
    return 0;
}

int MtListLongEx::SizeOf() { return sizeof(MtListLongEx); }

int MtListLongEx::MemoryUsage()
{
    int bytes = 4 * static_cast<int>(pages.capacity());
    for (const Page& pg : pages) bytes += 4 * pg.capacity;
    return bytes;
}

int MtListLongEx::Count()
{
    int n = 0;
    for (int h = 1; h <= count; ++h)
        if (GetRaw(h) != 0) ++n;
    return n;
}

void MtListLongEx::Swap(int h1, int h2)
{
    if (h1 < 1 || h1 > count || h2 < 1 || h2 > count) return;
    int v1 = GetRaw(h1);
    SetRaw(h1, GetRaw(h2));
    SetRaw(h2, v1);
}

// Old values stay in the pages; GetRaw hides them by its check against count, and Append writes
// over them.
void MtListLongEx::Clear() { count = 0; }

// ---- MtSetLongExAssist ----

MtSetLongExAssist::MtSetLongExAssist(int hint, MtSetLongEx* setOwner) : MtListLongEx(hint), owner(setOwner)
{
    // Both must change together and before the first entry is stored, since they decide where each
    // position lies; mask is (1 << shift) - 1.
    shift = 6;
    mask = 63;
}

// The position gives an owner handle and the handle gives the value. A gap holds handle 0, which
// the owner reads as 0 too.
int MtSetLongExAssist::Get(int p) { return owner->ValueAt(GetRaw(p)); }

int MtSetLongExAssist::NextRaw(int p) { return MtListLongEx::Next(p); }
int MtSetLongExAssist::PrevRaw(int p) { return MtListLongEx::Prev(p); }

int MtSetLongExAssist::ValueOrNext(int p)
{
    int x = Get(p);
    return x != 0 ? x : Get(NextRaw(p));
}

int MtSetLongExAssist::ValueOrPrev(int p)
{
    int x = Get(p);
    return x != 0 ? x : Get(PrevRaw(p));
}

// For a gap between the values 10 and 20, v = 15 gives 3, v = 5 gives -1, v = 20 gives 2 and v =
// 25 gives 1.
int MtSetLongExAssist::CompareAt(int p, int v)
{
    int x = Get(p);
    if (x == v) return 0;
    if (x != 0) return x < v ? 1 : -1;
    // A gap: decided by its neighbours. With nothing to its left the gap is only the place for
    // v when v is smaller than everything to its right.
    int q = PrevRaw(p);
    if (q != 0) {
        int xq = Get(q);
        if (xq == v) return -2;
        if (xq > v) return -1;
    }
    int r = NextRaw(p);
    if (r == 0) return 0;
    int xr = Get(r);
    if (xr == v) return 2;
    if (v < xr) return 3;
    return 1;
}

int MtSetLongExAssist::Locate(int v)
{
    // Values left of the last hit are smaller than cachedValue, so a v at or above it can't lie
    // there and the search may start at cachedPos. This still holds when Remove has turned that
    // position into a gap.
    int lo = cachedPos >= 1 && cachedPos <= count && v >= cachedValue ? cachedPos : 1;
    int hi = count;

    // In an empty index position 1 reads as a gap without neighbours, so the result is 1 and
    // InsertAt appends. Testing both ends first lets the loop assume that v lies between lo and
    // hi.
    int r = CompareAt(lo, v);
    if (r == 0 || r == -1 || r == 3) return lo;
    if (r == 2) return NextRaw(lo);
    if (r == -2) return PrevRaw(lo);
    long long vlo = ValueOrNext(lo);

    r = CompareAt(hi, v);
    if (r == 0 || r == 3) return hi;
    if (r == 1) return hi + 1;
    if (r == -2) return PrevRaw(hi);
    if (r == 2) return NextRaw(hi);
    long long vhi = ValueOrPrev(hi);

    while (lo < hi) {
        int span = hi - lo;
        int mid;
        // Spans of at most 63 are halved; wider ones are interpolated unless equal end values
        // would make the divisor 0. With lo 1, hi 101, vlo 100, vhi 1100 and v 350 the probe is
        // 250 * 100 / 1000 + 1 = 26.
        if (span > mask && vhi != vlo) {
            // Interpolation probe, in 64 bits so that wide values cannot overflow.
            long long probe = (static_cast<long long>(v) - vlo) * span / (vhi - vlo) + lo;
            // A probe on either end would trigger the stop test below too early, so it is moved
            // inward by an eighth of the span, 12 positions for a span of 100.
            if (probe <= lo) probe = lo + span / 8;
            if (probe >= hi) probe = hi - span / 8;
            mid = static_cast<int>(probe);
        } else {
            mid = lo + span / 2;
        }
        // With a span of 1 the midpoint is lo and nothing is left between the ends: v sorts just
        // before hi, so hi is its place.
        if (mid == hi || mid == lo) return hi;
        r = CompareAt(mid, v);
        if (r == 0 || r == 3) return mid;
        if (r == 2) return NextRaw(mid);
        if (r == -2) return PrevRaw(mid);
        if (r == -1) {
            hi = mid;
            vhi = ValueOrPrev(mid);
        } else {
            lo = mid;
            vlo = ValueOrNext(mid);
        }
    }
    return 0;
}

int MtSetLongExAssist::Find(int v)
{
    if (v == 0) return 0;
    int p = Locate(v);
    // Locate also returns the place where an absent v would go, possibly count + 1, so the value
    // found there decides.
    if (p < 1 || p > count || Get(p) != v) return 0;
    cachedPos = p;
    cachedValue = v;
    return p;
}

void MtSetLongExAssist::SplitPageAt(int page, int slot, int h)
{
    Page fresh;
    fresh.values.assign(65, 0);
    fresh.capacity = 65;
    fresh.used = 64;
    int moving = 64 - slot;
    // Entries are spread over every second slot if they fit. From slot 32 on, the 32 entries take
    // slots 0, 2, up to 62; from slot 31, the 33 entries would need slot 64, so they are packed.
    bool spaced = 2 * (63 - slot) + 2 < 65;
    Page& full = pages[page];
    for (int j = 0; j < moving; ++j) {
        fresh.values[spaced ? 2 * j : j] = full.values[slot + j];
        full.values[slot + j] = 0;
    }
    full.values[slot] = h;
    // This insert may move the page table and invalidate the reference full, so the old page is
    // finished before it.
    pages.insert(pages.begin() + page + 1, std::move(fresh));
    ++pagesInUse;
    // Entries of later pages keep their slots but rise by one page, so count rises by 64 with
    // them.
    count += 64;
}

int MtSetLongExAssist::InsertAt(int p, int h)
{
    if (p > count) return MtListLongEx::Append(h);
    if (GetRaw(p) == 0) {
        SetRaw(p, h);
        return p;
    }
    int page, slot, lastPage, lastSlot;
    SplitHandle(p, &page, &slot);
    SplitHandle(count, &lastPage, &lastSlot);
    if (page == lastPage) {
        // Append copies the last entry one position up, into a new page if need be, and the loop
        // shifts the rest. It can reallocate the page table and the array, so the reference v is
        // taken only afterwards.
        MtListLongEx::Append(GetRaw(count));
        std::vector<int32_t>& v = pages[page].values;
        for (int i = lastSlot - 1; i >= slot; --i) v[i + 1] = v[i];
        v[slot] = h;
        return p;
    }
    std::vector<int32_t>& v = pages[page].values;
    // The first gap to the right absorbs the shift, so other pages and count stay as they are.
    // Only a page without one is split.
    for (int gap = slot + 1; gap <= 63; ++gap)
        if (v[gap] == 0) {
            for (int i = gap - 1; i >= slot; --i) v[i + 1] = v[i];
            v[slot] = h;
            return p;
        }
    SplitPageAt(page, slot, h);
    return p;
}

int MtSetLongExAssist::Append(int h)
{
    if (h == 0) return 0;
    // An insertion can shift entries, which would leave the cached position wrong, so the cache is
    // dropped first.
    cachedPos = -1;
    cachedValue = 0;
    int v = owner->ValueAt(h);
    int p = Locate(v);
    if (p < 1) p = count + 1;
    if (p <= count && Get(p) == v) return p;
    return InsertAt(p, h);
}

int MtSetLongExAssist::Add(int h) { return Append(h); }

void MtSetLongExAssist::Clear()
{
    cachedPos = -1;
    cachedValue = 0;
    MtListLongEx::Clear();
}

// ---- MtSetLongEx ----

MtSetLongEx::MtSetLongEx(int hint) : MtListLongEx(hint), assist(hint, this) {}

int MtSetLongEx::Append(int v)
{
    if (v == 0) return 0;
    int p = assist.Find(v);
    if (p != 0) return assist.GetRaw(p);
    // The value must be stored before its handle is indexed, because the index reads it back
    // through ValueAt. New values go to the end; handles freed by Remove are not refilled.
    int h = MtListLongEx::Append(v);
    assist.Append(h);
    return h;
}

int MtSetLongEx::Add(int v) { return Append(v); }

int MtSetLongEx::Find(int v)
{
    int p = assist.Find(v);
    return p != 0 ? assist.GetRaw(p) : 0;
}

void MtSetLongEx::Remove(int h)
{
    int v = GetRaw(h);
    if (v == 0) return;
    // The index entry goes first: once the value is 0, its position would read as a gap and Find
    // could no longer reach it.
    int p = assist.Find(v);
    if (p != 0) assist.Remove(p);
    SetRaw(h, 0);
}

void MtSetLongEx::Swap(int h1, int h2)
{
    if (h1 < 1 || h1 > count || h2 < 1 || h2 > count) return;
    // Positions are looked up before the values move, since Find reads them through the handles.
    // An empty handle gives position 0.
    int p1 = assist.Find(GetRaw(h1));
    int p2 = assist.Find(GetRaw(h2));
    // The index follows the values: a position whose value moves to the other handle names it.
    if (p1 != 0 && p2 != 0) assist.Swap(p1, p2);
    else if (p1 != 0) assist.SetPosition(p1, h2);
    else if (p2 != 0) assist.SetPosition(p2, h1);
    MtListLongEx::Swap(h1, h2);
}

void MtSetLongEx::Clear()
{
    assist.Clear();
    MtListLongEx::Clear();
}
