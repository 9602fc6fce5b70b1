/*
 * Exercises the wrappers around result buffers, system variables, LISP symbols and entity names
 * against the CAD host, mainly to pin down who frees or restores what. Most tests put a value into
 * the host through the plain ads calls, let a wrapper live in an inner scope, and read the host
 * again after the wrapper is gone. The later tests drive the growable entity-name array through
 * growth, a failed reallocation and conversion to and from selection sets. They all share one
 * host, so it is reset around each test.
 */
#include "util/ads_wrappers.h"
#include "util/ename_array.h"

#include "cadhost/db.h"
#include "cadhost/selection.h"
#include "common/chain.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

class AdsWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { start_fresh_host(); }
    void TearDown() override
    {
        // The allocator is a static member shared by every array, and one test swaps in a failing
        // one. It is put back here because teardown also runs when a fatal assertion ends the test
        // early.
        MtENameArray::reallocate = acad_realloc;
        reset_host();
    }
};

std::string clayer() { return cadhost::sysvar_str("CLAYER"); }

void make_layer(const char* name)
{
    // Chain holds the list by its rb member, so the early return of a failed ASSERT needs no
    // release call of its own.
    Chain layer(acutBuildList(RTDXF0, "LAYER", 2, name, 70, 0, 62, 7, 6, "CONTINUOUS", 0));
    ASSERT_EQ(acdbEntMake(layer.rb), RTNORM);
}

TEST_F(AdsWrapperTest, CurrentLayerNames)
{
    make_layer("FENCE");
    resbuf value{};
    value.restype = RTSTR;
    value.resval.rstring = const_cast<char*>("FENCE");
    ASSERT_EQ(acedSetVar("CLAYER", &value), RTNORM);
    // Only a leading "CLAYER" is replaced, in either case, and the rest of the name stays: with
    // FENCE current, "CLAYER_PTS" becomes "FENCE_PTS". "CLAYE" is one letter short and passes
    // through unchanged.
    const struct {
        const char* given;
        const char* resolved;
    } cases[] = {{"CLAYER_PTS", "FENCE_PTS"}, {"clayer", "FENCE"}, {"CLAYE", "CLAYE"}, {"TOPO", "TOPO"}, {"", ""}};
    for (const auto& c : cases) {
        ADSCLayer layer(c.given);
        EXPECT_STREQ(layer.GetString(), c.resolved) << c.given;
    }
    // Resolving a name must only read the current layer, not switch it.
    EXPECT_EQ(clayer(), "FENCE");
}

TEST_F(AdsWrapperTest, SystemVariableRestoredOnlyWhenAsked)
{
    const int before = cadhost::sysvar_int("OSMODE");
    // The scopes below store 0, so a starting value of 0 would let the restore check pass without
    // any restore.
    ASSERT_NE(before, 0);
    {
        // The constructor reads the value, and the last argument true makes the destructor write
        // it back. The variable is changed behind the wrapper's back, which must not affect the
        // value it kept.
        ADSSysVar kept("OSMODE", RTSHORT, true);
        set_sysvar_short("OSMODE", 0);
    }
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), before);
    {
        ADSSysVar left("OSMODE", RTSHORT, false);
        set_sysvar_short("OSMODE", 0);
    }
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), 0);
}

TEST_F(AdsWrapperTest, SystemVariableRestoredWhenTheScopeThrows)
{
    const int before = cadhost::sysvar_int("OSMODE");
    try {
        // Unwinding destroys the wrapper before the handler is entered, so the old value is back
        // by the time of the check below.
        ADSSysVar kept("OSMODE", RTSHORT, true);
        set_sysvar_short("OSMODE", 4);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(cadhost::sysvar_int("OSMODE"), before);
}

TEST_F(AdsWrapperTest, FailedReadRestoresNothing)
{
    // Held by pointer so that the destructor runs at a chosen point, before the variable is asked
    // for again.
    ADSSysVar* unknown = new ADSSysVar("NOSUCHVAR", RTSHORT, true);
    EXPECT_FALSE(unknown->ReadOk());
    EXPECT_EQ(unknown->ValueKind(), RTNIL);
    delete unknown;  // no write of a value that was never read
    resbuf rb{};
    // The name is still unknown after the delete, so the destructor has not created it.
    EXPECT_NE(acedGetVar("NOSUCHVAR", &rb), RTNORM);
}

TEST_F(AdsWrapperTest, StringSystemVariableKeepsItsText)
{
    const std::string before = cadhost::sysvar_str("TEXTSTYLE");
    ADSSysVar style("TEXTSTYLE", RTSTR, true);
    EXPECT_EQ(style.GetString(), before);
    ADSSysVar copy(style);  // a copy owns its own text: both are freed once
    EXPECT_EQ(copy.GetString(), before);
}

TEST_F(AdsWrapperTest, CopiesOwnTheirTexts)
{
    ADSResultBuffer a;
    a.SetString("abc");
    {
        ADSResultBuffer b(a);
        b.SetString("xyz");
        EXPECT_STREQ(a.GetString(), "abc");
    }
    ADSResultBuffer c;
    // The zero in the middle tells a copy by count from a string copy, which would stop after the
    // first byte and lose the 2 that is checked below.
    const char bytes[] = {1, 0, 2};
    c.SetBytes({3, bytes});
    ADSResultBuffer d(c);
    EXPECT_EQ(d.resval.rbinary.clen, 3);
    EXPECT_EQ(d.resval.rbinary.buf[2], 2);
    EXPECT_NE(d.resval.rbinary.buf, c.resval.rbinary.buf);
    // Setting another kind replaces the binary value of d. GetString of a value that is not text
    // gives an empty string, not a null pointer.
    d.SetShort(7);
    EXPECT_EQ(d.ValueKind(), RTSHORT);
    EXPECT_STREQ(d.GetString(), "");
}

TEST_F(AdsWrapperTest, SymbolClearedAtTheEndOfItsScope)
{
    {
        // With the flag true the symbol is set to nil when the scope ends, unlike a system
        // variable, which gets its earlier value back.
        ADSSymbol running("bPointDrawRunning", RTSHORT, true);
        EXPECT_EQ(running.restype, RTNIL);  // unset
        ADSResultBuffer one(RTSHORT, 1);
        running.Set(&one);
        EXPECT_EQ(running.restype, RTSHORT);
        EXPECT_EQ(running.resval.rint, 1);
    }
    resbuf* value = nullptr;
    acedGetSym("bPointDrawRunning", &value);
    // An unset symbol may come back as no list at all or as a single RTNIL node, and both are
    // accepted.
    EXPECT_TRUE(value == nullptr || value->restype == RTNIL);
    acutRelRb(value);

    set_lisp_text("keepme", "text");
    {
        ADSSymbol kept("keepme", RTSTR, false);
        EXPECT_STREQ(kept.GetString(), "text");
    }
    acedGetSym("keepme", &value);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->resval.rstring, "text");
    acutRelRb(value);
}

TEST_F(AdsWrapperTest, MultiMapFindsTheEarlierGroup)
{
    // Group 1 occurs twice. Find has to give the one that comes first in the chain, while count
    // still sees both.
    resbuf* chain = acutBuildList(1, "first", 8, "LAYER", 1, "second", 0);
    ADSResultBufferMultiMap map(chain, true);
    ASSERT_NE(map.Find(1), nullptr);
    EXPECT_STREQ(map.Find(1)->resval.rstring, "first");
    EXPECT_EQ(map.Find(62), nullptr);
    EXPECT_EQ(map.count(1), 2u);
}

TEST_F(AdsWrapperTest, MultiMapOfAnEntity)
{
    const double p[3] = {1, 2, 3};
    Chain point(acutBuildList(RTDXF0, "POINT", 10, p, 0));
    ASSERT_EQ(acdbEntMake(point.rb), RTNORM);
    ads_name ent;
    acdbEntLast(ent);
    ADSResultBufferMultiMap map(ent, nullptr);
    ASSERT_NE(map.Find(0), nullptr);
    EXPECT_STREQ(map.Find(0)->resval.rstring, "POINT");
    // Group 10 holds the whole point, so index 1 is its Y, 2.0.
    EXPECT_DOUBLE_EQ(map.Find(10)->resval.rpoint[1], 2.0);
}

// --- MtENameArray ------------------------------------------------------------------------

TEST_F(AdsWrapperTest, ArrayGrowsByTenPercent)
{
    MtENameArray names(0);
    std::string capacities;
    for (long i = 1; i <= 12; ++i) {
        ads_name n = {i, 1};
        ASSERT_EQ(names.Append(n), 1);
        capacities += std::to_string(names.Capacity()) + " ";
    }
    // The new capacity is the needed count plus a tenth of it in whole numbers. Up to 9 the tenth
    // is 0 and each append adds one slot; the 10th gives 10 + 1 = 11, the 11th still fits, and the
    // 12th gives 12 + 1 = 13.
    EXPECT_EQ(capacities, "1 2 3 4 5 6 7 8 9 11 11 13 ");
    ads_name out;
    names.Get(11, out);
    EXPECT_EQ(out[0], 12);
    ads_name untouched = {99, 99};
    names.Get(12, untouched);  // out of range: reported, out unchanged
    EXPECT_EQ(untouched[0], 99);
    names.Get(-1, untouched);
    EXPECT_EQ(untouched[0], 99);
}

TEST_F(AdsWrapperTest, ArrayThatCannotGrowStoresNothing)
{
    MtENameArray names(1);
    ads_name n = {5, 1};
    ASSERT_EQ(names.Append(n), 1);
    // From here on every reallocation fails. The array is full at 1, so the next append asks for 2
    // slots, the number in the message, and must leave count and capacity as they were.
    MtENameArray::reallocate = [](void*, size_t) -> void* { return nullptr; };
    EXPECT_EQ(names.Append(n), 0);
    EXPECT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Capacity(), 1);
    EXPECT_TRUE(printed("Error: unable to reserve 2 MtEName objects, aborting!"));
    names.Reserve(-3);  // a caller error: nothing changes
    EXPECT_EQ(names.Capacity(), 1);
}

TEST_F(AdsWrapperTest, ArrayToAndFromSelectionSets)
{
    const double p[3] = {0, 0, 0};
    ads_name made[3];
    for (auto& m : made) {
        Chain point(acutBuildList(RTDXF0, "POINT", 10, p, 0));
        ASSERT_EQ(acdbEntMake(point.rb), RTNORM);
        acdbEntLast(m);
    }
    ads_name ss;
    // A null set name makes acedSSAdd create a new set with the entity in it; the next two calls
    // add to that same set.
    ASSERT_EQ(acedSSAdd(made[0], nullptr, ss), RTNORM);
    acedSSAdd(made[1], ss, ss);
    acedSSAdd(made[2], ss, ss);
    MtENameArray fromSet(ss);
    ASSERT_EQ(fromSet.Count(), 3);
    ads_name second;
    fromSet.Get(1, second);
    EXPECT_TRUE(ads_name_equal(second, made[1]));

    ads_name copy;
    // With true the array builds a new set, which the test has to free on its own.
    fromSet.ToSelectionSet(copy, true);
    long length = 0;
    ASSERT_EQ(acedSSLength(copy, &length), RTNORM);
    EXPECT_EQ(length, 3);

    MtENameArray empty(0);
    ads_name fresh;
    empty.ToSelectionSet(fresh, true);
    ASSERT_EQ(acedSSLength(fresh, &length), RTNORM);
    EXPECT_EQ(length, 0);
    // With false the given set is added to, not replaced: an empty array leaves its three members
    // alone.
    empty.ToSelectionSet(ss, false);
    acedSSLength(ss, &length);
    EXPECT_EQ(length, 3);

    ads_name freed;
    // The copied name still refers to the set after it is freed, so the array is built from a set
    // that no longer exists and must come out empty.
    ads_name_set(fresh, freed);
    acedSSFree(freed);
    MtENameArray bad(freed);
    EXPECT_EQ(bad.Count(), 0);
    acedSSFree(ss);
    acedSSFree(copy);
}

}  // namespace
