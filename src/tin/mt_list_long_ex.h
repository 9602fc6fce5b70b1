// Paged integer list and the set of distinct values with its sorted index.
//
// MtListLongEx: handle h names page (h - 1) >> shift and slot (h - 1) & mask (pages of 65,536).
// MtSetLongEx: distinct non-zero values; its MtSetLongExAssist keeps the set's handles in
// ascending order of value in pages of 64 positions with gaps (0) between them, so that an
// insertion moves at most one page of entries, and finds a value by interpolation search.
#pragma once

#include <cstdint>
#include <vector>

class MtListLongEx {
public:
    explicit MtListLongEx(int growthHint);
    virtual ~MtListLongEx() = default;

    virtual void SplitHandle(int h, int* page, int* slot);
    virtual void MakeHandle(int page, int slot, int* h);
    virtual int Next(int h);          // 0 when h < 0 or h >= count
    virtual int Prev(int h);          // 0 when h <= 1 or h > count
    virtual int Get(int h);
    virtual int Append(int v);
    virtual int Add(int v);           // first 0 among 1..count, else Append
    virtual void Remove(int h);       // value 0; count unchanged
    virtual int Find(int v);
    virtual int SizeOf();
    virtual int MemoryUsage();
    virtual int Count();
    virtual void Swap(int h1, int h2);
    virtual void Clear();             // count 0, storage kept

    int count = 0;

protected:
    struct Page {
        std::vector<int32_t> values;  // size >= capacity
        int used = 0;                 // one more than the highest slot ever stored
        int capacity = 0;
    };

    int GetRaw(int h);                // the stored value, whatever the class
    void SetRaw(int h, int v);
    int StepOf(int slot);             // growth step of a page's array for that slot

    std::vector<Page> pages;          // the page table; size = entries
    int pagesInUse = 1;
    int shift = 16;
    int mask = 0xFFFF;
    int growthHint;
};

class MtSetLongEx;

class MtSetLongExAssist : public MtListLongEx {
public:
    MtSetLongExAssist(int growthHint, MtSetLongEx* owner);

    int Get(int p) override;          // the owner's value at the handle stored at p
    int Append(int h) override;       // inserts owner handle h in order; returns its position
    int Add(int h) override;
    int Find(int v) override;         // position of v (cached for the next Locate), else 0
    void Clear() override;

    int GetRaw(int p) { return MtListLongEx::GetRaw(p); }
    void SetPosition(int p, int h) { SetRaw(p, h); }
    // 0 v is at p (or belongs at the gap p with nothing on one side), 1 v lies to the right,
    // -1 to the left, 2 / -2 v is at the next / previous position, 3 v belongs in the gap p.
    int CompareAt(int p, int v);
    int Locate(int v);                // position where v is or belongs, 0 when none was found

private:
    int NextRaw(int p);
    int PrevRaw(int p);
    int ValueOrNext(int p);           // Get(p), or Get(Next(p)) for a gap
    int ValueOrPrev(int p);
    int InsertAt(int p, int h);
    void SplitPageAt(int page, int slot, int h);

    MtSetLongEx* owner;
    int cachedPos = -1;
    int cachedValue = 0;
};

class MtSetLongEx : public MtListLongEx {
public:
    explicit MtSetLongEx(int growthHint);

    int Append(int v) override;       // the handle already holding v, else a new one; 0 for v = 0
    int Add(int v) override;
    int Find(int v) override;
    void Remove(int h) override;
    void Swap(int h1, int h2) override;
    void Clear() override;

    int ValueAt(int h) { return GetRaw(h); }
    MtSetLongExAssist& Index() { return assist; }

private:
    MtSetLongExAssist assist;
};
