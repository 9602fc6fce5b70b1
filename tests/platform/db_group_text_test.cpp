/*
 * Checks the text type that groups carry, of which equal values share one stored copy. Equal
 * c_str() pointers are taken as the proof of sharing, since comparing contents would pass for two
 * separate copies as well. The larger tests make many texts, free some or all of them and make
 * texts again, so that lookups run over a table with freed places in it.
 */
#include "../../platform/lib/db/drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cadhost::db::Group;
using cadhost::db::GroupText;

TEST(GroupText, EqualTextsShareOneCopyAndChangesLeaveTheOthers)
{
    GroupText a = std::string("AcDbEntity");
    GroupText b = "AcDbEntity";
    GroupText c = std::string("AcDbText");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.c_str(), b.c_str());  // one copy
    EXPECT_FALSE(a == c);
    GroupText d = a;
    a = "LAYER1";
    // The text is shared until it is changed; b and d still name "AcDbEntity" and must not see
    // either the assignment or the added character.
    a += '2';
    EXPECT_EQ(a.str(), "LAYER12");
    EXPECT_EQ(d.str(), "AcDbEntity");
    EXPECT_EQ(b.str(), "AcDbEntity");
    GroupText moved = std::move(d);
    EXPECT_EQ(moved.str(), "AcDbEntity");
    {
        GroupText gone = "only here";
        EXPECT_EQ(gone.size(), 9u);
    }
    GroupText again = "only here";  // made anew after the last holder went
    EXPECT_EQ(again.str(), "only here");
}

TEST(GroupText, TextsAlikeAtTheirEndsStayApartAndAreMadeAnewAfterRelease)
{
    // Same length, same first and last eight bytes: only the middle tells them apart.
    auto text = [](int i) {
        // The text has 8 + 4 + 8 = 20 characters, so it fits with its terminating zero.
        char b[32];
        std::snprintf(b, sizeof b, "BEGINNER%04dFINISHED", i);
        return std::string(b);
    };
    std::vector<GroupText> held;
    for (int i = 0; i < 600; ++i) held.emplace_back(text(i));
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(held[static_cast<size_t>(i)].str(), text(i));
        EXPECT_TRUE(held[static_cast<size_t>(i)] == GroupText(text(i)));
        EXPECT_FALSE(held[static_cast<size_t>(i)] == GroupText(text(i + 1)));
    }
    held.clear();  // every one of them deleted
    // The second round repeats texts the first one made and freed, as a and b both go at the end
    // of each pass.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 600; ++i) {
            GroupText a = text(i);
            GroupText b = text(i);
            EXPECT_EQ(a.c_str(), b.c_str());
            EXPECT_EQ(b.str(), text(i));
        }
    }
}

TEST(GroupText, TextsLeftAfterOthersAreFreedAreStillFoundAndFreedIndexesServeNewTexts)
{
    // Many texts in one table, freed in a scattered order: the ones left must still be found as the
    // same copy, and new texts (on freed indexes) must not take the place of a held one.
    auto text = [](const char* kind, int i) { return kind + std::to_string(i); };
    std::vector<GroupText> held;
    for (int i = 0; i < 5000; ++i) held.emplace_back(text("T", i));
    // 7919 leaves 2 when divided by 3, so the test is zero just for multiples of 3: 1667 texts are
    // kept and 3333 freed. The 4000 new texts below are more than the freed places, so they must
    // both reuse and extend. The checking loop needs the same formula to know which ones were
    // kept.
    for (int i = 0; i < 5000; ++i)
        if ((i * 7919) % 3 != 0) held[static_cast<size_t>(i)] = GroupText();
    std::vector<GroupText> fresh;
    for (int i = 0; i < 4000; ++i) fresh.emplace_back(text("N", i));
    for (int i = 0; i < 5000; ++i) {
        const GroupText& h = held[static_cast<size_t>(i)];
        if ((i * 7919) % 3 != 0) {
            EXPECT_TRUE(h.empty());
            continue;
        }
        GroupText again = text("T", i);
        EXPECT_EQ(h.str(), text("T", i));
        // The same pointer shows that the lookup found the held copy and didn't make a second one
        // past a gap.
        EXPECT_EQ(again.c_str(), h.c_str());
        EXPECT_TRUE(again == h);
    }
    for (int i = 0; i < 4000; ++i) {
        GroupText again = text("N", i);
        EXPECT_EQ(fresh[static_cast<size_t>(i)].str(), text("N", i));
        EXPECT_TRUE(again == fresh[static_cast<size_t>(i)]);
        EXPECT_FALSE(fresh[static_cast<size_t>(i)] == GroupText(text("T", i)));
    }
}

TEST(GroupText, EmptyAndBinaryTextsKeepTheirBytes)
{
    GroupText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty == GroupText(""));
    // The zero bytes are part of the text. Read as C strings, both values would be just "a", so
    // length and bytes have to be compared.
    const char bytes[] = {'a', '\0', 'b', '\0'};
    GroupText bin;
    bin.assign(bytes, 4);
    GroupText prefix;
    prefix.assign(bytes, 1);
    EXPECT_EQ(bin.size(), 4u);
    EXPECT_EQ(bin.str(), std::string(bytes, 4));
    EXPECT_FALSE(bin == prefix);
}

TEST(GroupText, GroupsInVectorsKeepTheirValuesAcrossCopiesAndGrowth)
{
    std::vector<Group> groups;
    for (int i = 0; i < 200; ++i) {
        // Only seven different texts, P0 to P6, serve 200 groups, so many groups share a copy
        // while the vector grows and moves them.
        groups.push_back(cadhost::db::make_str(1, "P" + std::to_string(i % 7)));
        groups.push_back(cadhost::db::make_int(70, -i));
        groups.push_back(cadhost::db::make_ref(330, 0x1000u + i));
        groups.push_back(cadhost::db::make_pt(10, i, -i, 0.5));
    }
    std::vector<Group> copy = groups;
    // The copy is read after the original groups are gone, so its texts need holds of their own.
    // Each round added four groups, which puts the point of round i at 4 * i + 3.
    groups.clear();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(copy[4 * i].text.str(), "P" + std::to_string(i % 7));
        EXPECT_EQ(copy[4 * i + 1].num, -i);
        EXPECT_EQ(copy[4 * i + 2].ref, 0x1000u + i);
        EXPECT_EQ(copy[4 * i + 3].pt[1], -i);
        EXPECT_EQ(copy[4 * i + 3].pt[2], 0.5);
    }
}

}  // namespace
