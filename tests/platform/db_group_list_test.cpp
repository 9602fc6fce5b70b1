/*
 * Compares group lists read while open, as a plain vector, with the same lists read after pack()
 * has turned them into bytes. A test builds a Groups vector, wraps it in a GroupList, packs it,
 * and reads it back through iterators, first(), view() or a GroupsReadOut, with the source vector
 * as the reference. Sharing between lists is seen from outside in two ways: same_bits() on packed
 * lists, and GroupText::holders() for a text that no other test here uses. The holder count is
 * taken before a scope and compared again after it, so a hold that was lost or kept too long shows
 * up as a wrong number.
 */
#include "../../platform/lib/db/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using cadhost::db::Group;
using cadhost::db::GroupList;
using cadhost::db::Groups;
using cadhost::db::GroupsReadOut;
using cadhost::db::GroupText;
using cadhost::db::make_int;
using cadhost::db::make_pt;
using cadhost::db::make_real;
using cadhost::db::make_ref;
using cadhost::db::make_str;
using cadhost::db::XDataList;

// Compares the point by its bytes, because == would call -0.0 equal to 0.0 and a NaN unequal to
// itself. Both kinds of value are among the test groups, and both have to come back exactly.
bool same_bits(const Group& a, const Group& b)
{
    return a.code == b.code && a.text == b.text && std::memcmp(a.pt, b.pt, sizeof a.pt) == 0;
}

// Walks the list by its iterators while indexing the reference vector, so the order of the groups
// is checked as well as their values. The label in when tells which stage of a test failed.
void expect_same(const Groups& want, const GroupList& got, const char* when)
{
    // Leaves the helper on a size mismatch, since a longer list would make want[i] read past the
    // end of the vector. A fatal assertion returns only from this function; the calling test runs
    // on.
    ASSERT_EQ(got.size(), want.size()) << when;
    size_t i = 0;
    for (const Group& g : got) {
        EXPECT_TRUE(same_bits(g, want[i])) << when << ": group " << i << " (code " << want[i].code << ")";
        ++i;
    }
}

// Groups of every kind and size of value, and groups a short form would not give back exactly.
Groups every_kind()
{
    const double inf = std::numeric_limits<double>::infinity();
    // This and the next three groups carry a second value beside the one their code calls for,
    // such as a number of 7 in a text group. An encoding chosen by the code alone would drop the
    // extra value.
    Group textWithNumber = make_str(1, "also a number");
    textWithNumber.num = 7;
    Group realWithText = make_real(40, 2.5);
    realWithText.text = "stray";
    Group intWithRef = make_int(70, 3);
    intWithRef.ref = 9;
    Group refWithNumber = make_ref(330, 0x1F);
    refWithNumber.num = 1;
    // The integers sit on both sides of storage sizes: 127 and 128 around a signed byte, -32769
    // just below 16 bits, then the 32-bit and 64-bit limits. The codes go outside a byte too, with
    // 5000 and -300. Among the reals, 2147483.647 is INT32_MAX thousandths, while 2147483648.0 is
    // one above INT32_MAX, and 0.1 + 0.2 is the double just beside 0.3. A shortened form may be
    // used for a value only if it restores the same bits.
    return {
        make_str(100, "AcDbEntity"), make_str(8, ""), make_str(1, std::string(300, 'x')),
        make_real(40, 0.0), make_real(41, -0.0), make_real(42, 1e-300), make_real(50, inf),
        make_real(43, std::nan("1")),
        make_pt(10, 1.5, -2.25, 0.0), make_pt(11, 1.5, -2.25, -0.0), make_pt(12, 0, 0, 0), make_pt(13, 1, 2, 3),
        make_int(70, 0), make_int(71, -128), make_int(72, 127), make_int(73, 128), make_int(74, -32769),
        make_int(90, INT32_MAX), make_int(91, INT32_MIN), make_int(160, INT64_MAX), make_int(161, INT64_MIN),
        make_ref(330, 0), make_ref(340, UINT32_MAX), make_ref(350, uint64_t{1} << 40),
        make_str(1000, "xdata"), make_int(1070, -5), make_int(1071, 1 << 20), make_real(1040, 3.25),
        make_str(-4, "<or"), make_int(5000, 12), make_str(-300, "far code"), make_int(0, 1),
        textWithNumber, realWithText, intWithRef, refWithNumber,
        // Decimal values, and values no short decimal gives back.
        make_pt(10, 10125.0, 20110.04, 98.732), make_pt(10, -0.001, 2147483.647, 0.0), make_pt(11, 0.5, 0.0, -0.0),
        make_pt(10, 1e12, 0.1, 0.2), make_pt(10, 0.1 + 0.2, 1, 1), make_pt(10, 1, std::nan(""), 1),
        make_real(40, 0.08), make_real(41, -2147483648.0), make_real(42, 2147483648.0), make_real(43, 1e-7),
        make_real(44, 123.4567891), make_real(45, -inf),
        // Finer and coarser scales, alone and mixed in one point.
        make_real(46, 1.00001), make_real(47, 3e6), make_real(48, 21474836.4), make_real(49, 2147483647.0),
        make_pt(14, 1.5, 3e6, 0.0), make_pt(15, 0.000001, 2.5, 7.0), make_pt(16, 10876.639000000001, 20092.844, 103.985),
        // Values a few units in the last place off a decimal one, or too far off.
        make_real(140, 20110.04 - 0.15), make_real(141, -(0.1 + 0.2)), make_real(142, std::nextafter(2.5, 9.0)),
        make_real(143, 1e-20), make_real(144, 1.0 + 300 * std::numeric_limits<double>::epsilon()),
        make_pt(17, 20110.04 - 0.15, -(0.1 + 0.2), 98.732), make_pt(18, 10125.1 - 0.3, 20109.74 + 0.15, 0.0),
        make_pt(19, -0.0, 0.1 + 0.2, 1.0), make_pt(20, std::nextafter(-5.0, 0.0), 5.0, std::nextafter(0.125, 1.0)),
    };
}

TEST(GroupListTest, PackedGroupsReadBackBitForBit)
{
    const Groups groups = every_kind();
    GroupList list(groups);
    expect_same(groups, list, "open");
    list.pack();
    EXPECT_FALSE(list.is_open());
    expect_same(groups, list, "packed");
    // The view may refer into room, so room is declared first and left alone for as long as view
    // is read.
    Groups room;
    const Groups& view = list.view(room);
    ASSERT_EQ(view.size(), groups.size());
    for (size_t i = 0; i < groups.size(); ++i) EXPECT_TRUE(same_bits(view[i], groups[i])) << "view " << i;
    // Taken while the list is packed and compared again at the end, after the list itself was
    // edited and packed a second time.
    const GroupList copy = list;
    expect_same(groups, copy, "copy of packed");
    // No group has the code 999, so first() must come back empty for it; the other codes are all
    // present.
    for (const int code : {8, 13, 161, 350, 5000, -300, 999})
        EXPECT_EQ(list.first(code).has_value(), code != 999) << code;
    EXPECT_TRUE(same_bits(*list.first(13), make_pt(13, 1, 2, 3)));
    // Changed after packing: open again with the same groups, changed in place.
    Groups& open = list.edit();
    EXPECT_TRUE(list.is_open());
    // The change goes through the reference that edit() gave, before the list is packed again. The
    // same change is made to a separate vector, so the expected groups don't come from the list
    // under test.
    open[0] = make_str(100, "AcDbText");
    Groups changed = groups;
    changed[0] = make_str(100, "AcDbText");
    expect_same(changed, list, "edited");
    list.pack();
    expect_same(changed, list, "packed again");
    expect_same(groups, copy, "copy unchanged");
}

TEST(GroupListTest, PackedListsHoldTheirTextsAndGiveThemBack)
{
    const GroupText probe("a text only these lists hold");
    const uint32_t index = probe.index();
    // The probe is itself a holder, so the counts below are written as this number plus what the
    // lists add.
    const uint32_t alone = GroupText::holders(index);
    {
        GroupList list(Groups{make_str(1, probe.str()), make_str(3, probe.str()), make_int(70, 1)});
        // The list has two groups with the probe's text. The temporary vector is gone by the end
        // of the statement above, so only the list's own two holds are left.
        EXPECT_EQ(GroupText::holders(index), alone + 2);
        list.pack();
        EXPECT_EQ(GroupText::holders(index), alone + 2) << "packing moves the holds";
        {
            // Reading names the texts: iterators copied by the algorithms, and a group kept.
            EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Group& g) { return g.code != 70; }), 2);
            auto it = std::find_if(list.begin(), list.end(), [](const Group& g) { return g.code == 3; });
            // Copied before it is moved back to the start: again must stay on the group of code 3,
            // so two iterators can't share one current group.
            auto again = it;
            it = list.begin();
            EXPECT_EQ(again->text, probe);
            EXPECT_EQ(GroupText::holders(index), alone + 2);
            // A Group copied out of an iterator takes a hold of its own, which makes three; it is
            // given up at the closing brace.
            const Group kept = *again;
            EXPECT_EQ(GroupText::holders(index), alone + 3);
        }
        EXPECT_EQ(GroupText::holders(index), alone + 2);
        GroupList copy = list;
        EXPECT_EQ(GroupText::holders(index), alone + 2) << "a copy shares the packed bytes";
        {
            GroupsReadOut readOut;
            const Groups& read = readOut.of(copy);
            EXPECT_EQ(read[0].text, probe);
            EXPECT_EQ(GroupText::holders(index), alone + 2) << "a read-out only names the texts";
            // The same read-out is used for a second list, and the reference from the first call
            // is not read after this.
            readOut.of(list);
        }
        EXPECT_EQ(GroupText::holders(index), alone + 2);
        copy.edit();
        // Two holds belong to the packed bytes that list still uses and two to the vector that
        // edit() made for the copy: 2 + 2 = 4.
        EXPECT_EQ(GroupText::holders(index), alone + 4) << "opened, the copy holds its own";
        // Assigning an empty vector gives up the copy's two holds and leaves the packed list with
        // its own.
        copy = Groups{};
        EXPECT_EQ(GroupText::holders(index), alone + 2);
        list.clear();
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(GroupText::holders(index), alone);
}

TEST(GroupListTest, ListsEmptyOrLongPackAndRead)
{
    // Texts of high indexes among those of low ones.
    std::vector<GroupText> texts;
    while (GroupText::table_size() < 70000) texts.emplace_back("text " + std::to_string(texts.size()));
    Groups named;
    // Takes every 997th text, so the sample runs through all the texts made by the loop. A table
    // of 70000 entries goes beyond 65535, the largest index that fits in two bytes. The vector of
    // texts stays alive through the test, which keeps those entries in use.
    for (size_t i = 0; i < texts.size(); i += 997) named.push_back(make_str(1, texts[i].str()));
    GroupList namedList(named);
    namedList.pack();
    expect_same(named, namedList, "texts of every index");

    GroupList none;
    // An empty list can be packed too, and must then give equal begin and end iterators.
    none.pack();
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
    Groups many;
    // Odd numbers give points and even ones reals: 3 becomes the point (3, -3, 0.003) and 4 the
    // real 2.0. The count of groups also goes beyond 16 bits.
    for (int i = 0; i < 70000; ++i) many.push_back(i % 2 ? make_pt(10, i, -i, i * 0.001) : make_real(42, i * 0.5));
    GroupList list(many);
    list.pack();
    expect_same(many, list, "70000 groups");
    const GroupList copy = list;
    EXPECT_TRUE(copy.same_bits(list));
    expect_same(many, copy, "a copy of 70000 groups");
}

// Equal lists packed one after another share their bytes; each reads and changes as its own.
TEST(GroupListTest, EqualPackedListsShareTheirBytes)
{
    const GroupText probe("a text of shared lists");
    const uint32_t index = probe.index();
    const Groups groups = {make_str(1000, probe.str()), make_int(1070, 1), make_pt(10, 1.5, 2.5, 3.5)};
    const uint32_t alone = GroupText::holders(index);  // the probe and the groups
    {
        // Both lists start open with vectors of their own, so each holds the text until it is
        // packed.
        GroupList a(groups), b(groups);
        a.pack();
        b.pack();
        EXPECT_TRUE(a.same_bits(b));
        // Packing b finds the bytes a already made, so the two holds of the open lists become one.
        EXPECT_EQ(GroupText::holders(index), alone + 1) << "one packed copy holds the text";
        GroupList c = b;
        EXPECT_EQ(GroupText::holders(index), alone + 1);
        // Opening b gives it a vector of its own, hence one more hold; a and c stay on the shared
        // bytes and must not see the new number.
        b.edit()[1] = make_int(1070, 2);
        EXPECT_EQ(GroupText::holders(index), alone + 2);
        expect_same(groups, a, "a, after b changed");
        expect_same(groups, c, "c, after b changed");
        b.pack();
        EXPECT_FALSE(a.same_bits(b));
        // The list that made the shared bytes lets go of them, but c still uses them, so they have
        // to stay.
        a.clear();
        expect_same(groups, c, "c, after a was cleared");
        // A new list with the old groups must find the bytes that c keeps, although a different
        // list was packed in between.
        GroupList d(groups);
        d.pack();
        EXPECT_TRUE(d.same_bits(c));
    }
    EXPECT_EQ(GroupText::holders(index), alone);
}

// Lists of the codes of one packed before keep only the groups that differ from it; they read,
// copy and change as lists of their own, and outlive it.
TEST(GroupListTest, ListsLikeAnEarlierOneKeepOnlyTheirDifferences)
{
    const GroupText tag("a tag of derived lists");
    // Makes eleven groups of which only two depend on the arguments: the point at position 3 and
    // the text at position 5. The tag at position 9 is the same in each call, so its holder count
    // tells which lists store it.
    const auto attrib = [&](double x, const std::string& value) {
        return Groups{make_str(100, "AcDbEntity"), make_str(8, "LAYER-D"), make_str(100, "AcDbText"),
                      make_pt(10, x, 2.5, 0.125), make_real(40, 0.08), make_str(1, value), make_real(50, 0),
                      make_real(41, 1), make_str(100, "AcDbAttribute"), make_str(2, tag.str()), make_int(70, 0)};
    };
    const Groups first = attrib(1, "one"), second = attrib(2, "two"), third = attrib(2, "two");
    const uint32_t alone = GroupText::holders(tag.index());  // the tag and the three vectors
    {
        GroupList a(first), b(second), c(third);
        a.pack();
        b.pack();
        c.pack();
        // Open, the three lists held the tag once each. Packed, b and c leave it to the bytes of
        // a, so 3 holds become 1.
        EXPECT_EQ(GroupText::holders(tag.index()), alone + 1) << "the tag is held by the first list only";
        expect_same(second, b, "derived");
        // The tag is read through the earlier list, while the text "two" is one of the differences
        // b keeps itself; first() has to find both.
        EXPECT_EQ(b.first(2)->text, tag);
        EXPECT_EQ(b.first(1)->text, "two");
        EXPECT_TRUE(b.same_bits(c)) << "equal differences from one list";
        EXPECT_FALSE(a.same_bits(b));
        GroupsReadOut room;
        const Groups& read = room.of(b);
        ASSERT_EQ(read.size(), second.size());
        for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(same_bits(read[i], second[i])) << i;
        // The list a is emptied, but its packed bytes must live on, as b and c can't be read
        // without them.
        a.clear();
        expect_same(second, b, "derived, after its base was cleared");
        GroupList d = b;
        // Position 5 is the group of code 1. The copy d was made from packed bytes, so opening b
        // must leave both d and c with the text "two".
        b.edit()[5] = make_str(1, "changed");
        expect_same(second, d, "a copy, after the list changed");
        expect_same(second, c, "another, after the list changed");
        b.pack();
        Groups changed = second;
        changed[5] = make_str(1, "changed");
        expect_same(changed, b, "changed and packed again");
    }
    // With the last derived list gone, the earlier list it relied on must let go of the tag too.
    EXPECT_EQ(GroupText::holders(tag.index()), alone);
}

// Lists of one kind whose name groups (code 2) differ, packed in turn (the attributes of an
// insert's tags), each keep only their differences from a list of their own name; a list equal
// to a derived one shares it; short lists (a point's four groups) are derived too.
TEST(GroupListTest, ListsAreDerivedFromOnesOfTheirNameAndShareEqualOnes)
{
    const GroupText tagA("tag A of interleaved lists"), tagB("tag B of interleaved lists"), value("a shared value");
    const GroupText layer("a layer of derived points");
    // Both tags use the same value text and differ in the name group, so a list is told from the
    // other kind by code 2 alone, apart from the y of its point.
    const auto attrib = [&](const GroupText& tag, double y) {
        return Groups{make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbText"), make_pt(10, 1, y, 0),
                      make_real(40, 0.08), make_str(1, value.str()), make_real(50, 0), make_real(41, 1),
                      make_str(100, "AcDbAttribute"), make_str(2, tag.str()), make_int(70, 0)};
    };
    const auto point = [&](double x) {
        return Groups{make_str(100, "AcDbEntity"), make_str(8, layer.str()), make_str(100, "AcDbPoint"), make_pt(10, x, 2, 3)};
    };
    const uint32_t aloneA = GroupText::holders(tagA.index()), aloneB = GroupText::holders(tagB.index());
    const uint32_t aloneLayer = GroupText::holders(layer.index());
    {
        std::vector<GroupList> lists;
        std::vector<Groups> made;
        // Each round packs a list of tag A, one of tag B and a point, so a list never directly
        // follows one of its own name. Remembering just the list packed last would find nothing to
        // derive from.
        for (int i = 0; i < 4; ++i) {
            made.push_back(attrib(tagA, i)), made.push_back(attrib(tagB, i)), made.push_back(point(i));
            // Handles the three vectors added in this round, which are the last three of made.
            for (size_t k = made.size() - 3; k < made.size(); ++k) {
                lists.emplace_back(made[k]);
                lists.back().pack();
            }
        }
        made.push_back(attrib(tagB, 3));  // equal to the last list of tag B
        lists.emplace_back(made.back());
        lists.back().pack();
        // Four vectors come from the loop and one from the repeated list; tag A has only the four.
        const uint32_t vectors = 5;  // vectors of made holding each tag
        EXPECT_EQ(GroupText::holders(tagA.index()), aloneA + 4 + 1) << "one list of tag A holds it";
        EXPECT_EQ(GroupText::holders(tagB.index()), aloneB + vectors + 1) << "one list of tag B holds it";
        EXPECT_EQ(GroupText::holders(layer.index()), aloneLayer + 4 + 1) << "one point holds the layer";
        // There are 13 lists, so size() - 3 is index 10: the tag B list of the last round, equal
        // to the one at index 12.
        EXPECT_TRUE(lists.back().same_bits(lists[lists.size() - 3]));
        for (size_t k = 0; k < lists.size(); ++k) expect_same(made[k], lists[k], ("derived " + std::to_string(k)).c_str());
        // The first round's three lists are the ones the later lists rely on. After the erase, the
        // list at k belongs to made[k + 3].
        lists.erase(lists.begin(), lists.begin() + 3);  // the bases go; the derived lists hold them
        for (size_t k = 0; k < lists.size(); ++k) expect_same(made[k + 3], lists[k], ("after the bases went " + std::to_string(k)).c_str());
    }
    EXPECT_EQ(GroupText::holders(tagA.index()), aloneA);
    EXPECT_EQ(GroupText::holders(tagB.index()), aloneB);
    EXPECT_EQ(GroupText::holders(layer.index()), aloneLayer);
}

// Extended data read and changed while packed, as drawing records hold it.
TEST(GroupListTest, PackedExtendedDataReadsAndChangesLikeOpen)
{
    XDataList x;
    // Items added after an application belong to it until the next add_app, so APP1 gets two items
    // and APP2 one.
    x.add_app("APP1");
    x.add_item(make_str(1000, "one"));
    x.add_item(make_int(1070, 2));
    x.add_app("APP2");
    x.add_item(make_real(1040, 0.5));
    const XDataList open = x;
    x.pack();
    EXPECT_FALSE(x.list().is_open());
    EXPECT_FALSE(x.list().same_bits(open.list())) << "a packed and an open list are not compared";
    XDataList packedCopy = x;
    EXPECT_TRUE(packedCopy.list().same_bits(x.list()));
    // Gives apps() a place for the groups of a packed list, so it must outlive the loops that read
    // them.
    GroupsReadOut room;
    std::vector<std::string> seen;
    // The size counts the items after the application's name, not the name group itself, hence
    // "APP1:2".
    for (const XDataList::App a : x.apps(room)) seen.push_back(a.app.str() + ":" + std::to_string(a.items.size()));
    EXPECT_EQ(seen, (std::vector<std::string>{"APP1:2", "APP2:1"}));
    // Removing works directly on the packed data and ignores case; an application that isn't there
    // gives false.
    EXPECT_TRUE(x.remove_app("app1"));
    EXPECT_FALSE(x.remove_app("APP3"));
    x.pack();
    seen.clear();
    for (const XDataList::App a : x.apps(room)) seen.push_back(a.app.str() + ":" + std::to_string(a.items.size()));
    EXPECT_EQ(seen, (std::vector<std::string>{"APP2:1"}));
    // The copy made before the removal still has both applications, so the two must no longer
    // share bytes.
    EXPECT_FALSE(packedCopy.list().same_bits(x.list()));
}

}  // namespace
