// Integer containers of the TIN library: a growable list, a list with eight values inline, a
// first-in first-out queue and a bounded ring of recent values.
//
// Conventions shared by every integer container: values are addressed by 1-based handles, the
// value 0 marks an empty position, and a handle outside the filled range reads as 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Growable array of values; handles 1..count.
class MtListLong {
public:
    explicit MtListLong(int capacity);
    virtual ~MtListLong() = default;

    virtual int Next(int h);          // first handle after h with a non-zero value, else 0
    virtual int Prev(int h);          // last handle before h with a non-zero value; 0 when h >= count
    virtual int Get(int h);
    virtual int Append(int v);        // grows by capacity / 2 (at least 3) when full; returns count
    virtual int Add(int v);           // first 0 among 1..count, else Append
    virtual void Remove(int h);       // value 0; count falls by one when h is the last handle
    virtual int Find(int v);          // first handle holding v (never 0)
    virtual int Count();              // non-zero values
    virtual int SizeOf();
    virtual int MemoryUsage();        // 4 x capacity
    virtual void Swap(int h1, int h2);

    int capacity;
    int count = 0;

protected:
    std::vector<int32_t> values;      // values[h - 1]; size follows capacity
    int firstFree = 1;                // every handle below it holds a value: Add starts here
    void Grow(int newCapacity);
};

// First-in first-out queue of values entered with Append.
class MtQueueLong : public MtListLong {
public:
    explicit MtQueueLong(int capacity) : MtListLong(capacity) {}
    int SizeOf() override;
    // The oldest value not yet taken, 0 when none; taking the last one resets the queue.
    int Pop();

    int readPos = 0;                  // handles 1..readPos have been taken
};

// Bounded ring of the most recent values: Get(1) is the oldest, Get(count) the newest.
class MtStackLong : public MtListLong {
public:
    explicit MtStackLong(int capacity) : MtListLong(capacity) {}

    int Next(int h) override;
    int Prev(int h) override;
    int Get(int i) override;
    int Append(int v) override;       // push; overwrites the oldest once maxCapacity is reached
    int Add(int v) override;
    void Remove(int i) override;      // the i-th oldest becomes 0; count unchanged
    int Find(int v) override;
    int Count() override;
    int SizeOf() override;
    void Swap(int i1, int i2) override;

    int top = 0;                      // position of the newest value, 0 when empty
    int bottom = 0;                   // position of the oldest value, 0 when empty
    int maxCapacity = 3;              // the owner may raise it

private:
    int PositionOf(int i) const;      // array position of the i-th oldest value, 0 outside 1..count
};

// Eight values inline, further ones in an owned overflow list (handle h > 8 is its h - 8). No
// virtual calls: one of these is in every point.
class MtListFixedGrowLong {
public:
    MtListFixedGrowLong() = default;
    MtListFixedGrowLong(const MtListFixedGrowLong&) = delete;
    MtListFixedGrowLong& operator=(const MtListFixedGrowLong&) = delete;
    ~MtListFixedGrowLong() = default;

    int Next(int h);
    int Prev(int h);          // 0 when h >= count
    int Get(int h);
    int Append(int v);
    int Add(int v);           // refills the first empty inline value first
    void Remove(int h);       // count unchanged
    int Find(int v);
    int Count();
    int SizeOf();
    int MemoryUsage();        // the overflow's size and usage, 0 without one

    int count = 0;

private:
    int32_t inlineValues[8] = {};
    std::unique_ptr<MtListLong> overflow;
};
