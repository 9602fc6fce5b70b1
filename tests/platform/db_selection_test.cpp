/*
 * Runs the selection calls against a small drawing with known members, which the fixture builds
 * anew before each test, and compares the sets that come back. Filters, boxes, stored answers and
 * a callback in the user's place choose entities. The results are read as creation numbers where
 * the fixture's handle list covers them and as raw handles where the test makes more entities.
 * Every set a test obtains has to be freed before it ends, because the fixture counts the open
 * sets on the way out. The later tests work on one set directly: adding, removing, naming by
 * index, and the cost of finding a member.
 */
#include "db_test_util.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/selection.h"

#include <vector>

namespace {

// Six live entities (numbered 1..6 in creation order) and one erased line.
class SelectionTest : public DrawingTest {
protected:
    // The order of creation is part of the tests: the numbers in every expected list are positions
    // in this sequence, so a new entity belongs after the sixth and would also move the erased
    // line from handles[6].
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Both application names are registered before any entity carries extended data under
        // them.
        ASSERT_EQ(acdbRegApp("TARNEX"), RTNORM);
        ASSERT_EQ(acdbRegApp("PNTNO"), RTNORM);
        double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {5, 5, 0}, p[3] = {20, 20, 3}, t[3] = {2, 2, 0};
        double l1[3] = {0, 10, 0}, l2[3] = {10, 10, 0}, q[3] = {1, 1, 0}, e1[3] = {100, 100, 0}, e2[3] = {101, 101, 0};
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 62, 1, 10, a, 11, b, -3, 1001, "TARNEX", 1000,
                                     "f.crd", 0)), RTNORM);
        // The centre (5,5) and radius 1 give extents from 4 to 6 on both axes, which the box cases
        // rely on.
        ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 8, "TREES", 10, c, 40, 1.0, 0)), RTNORM);
        // The one entity with data of two applications; it tells a filter that needs both from one
        // that needs either.
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 8, "PNTS", 10, p, -3, 1001, "PNTNO", 1000, "7", 1001,
                                     "TARNEX", 1000, "f.crd", 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "TEXT", 8, "FENCE", 10, t, 40, 1.0, 1, "ABC", 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LWPOLYLINE", 8, "CURB", 62, 3, 10, l1, 10, l2, 0)), RTNORM);
        // Group 67 with 1 puts this point in paper space, so it lies at (1,1) yet must stay out of
        // box selections there.
        ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 67, 1, 10, q, 0)), RTNORM);
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 8, "FENCE", 10, e1, 11, e2, 0)), RTNORM);
        ads_name gone;
        // The line just made is the last entity, so this name is the one to erase.
        acdbEntLast(gone);
        ASSERT_EQ(acdbEntDel(gone), RTNORM);
        // With true the list holds the erased line too, as handles[6], after the six live ones.
        handles = cadhost::entity_handles(true);
    }
    void TearDown() override
    {
        // Counted before the base class resets the drawing, while a set left open can still be
        // seen.
        EXPECT_EQ(cadhost::selection_set_count(), 0u) << "a test left a selection set";
        // The callback may refer to locals of a test that has ended, so it is removed before
        // another test can reach it.
        cadhost::set_user_selection(nullptr);
        DrawingTest::TearDown();
    }
    // The numbers of the entities of a set (and frees it).
    std::vector<int> numbers(ads_name ss)
    {
        // The outer loop follows the set, so the numbers come out in the set's own order and not
        // sorted. A handle that is not in the fixture's list adds nothing to the result.
        std::vector<int> out;
        for (uint64_t h : cadhost::selection_handles(ss))
            for (size_t i = 0; i < handles.size(); ++i)
                if (handles[i] == h) out.push_back(static_cast<int>(i) + 1);
        // The name is dead after this; a test may reuse the variable for its next selection but
        // not read the set again.
        acedSSFree(ss);
        return out;
    }
    std::vector<uint64_t> handles;
};

TEST_F(SelectionTest, FilterTableAgainstASmallDrawing)
{
    double p44[3] = {4, 4, 0};
    struct Case {
        const char* what;
        resbuf* filter;
        std::vector<int> expected;  // empty: no selection (RTERROR)
    };
    // Conditions without an operator must all hold. Entities without group 62 count as 256, hence
    // 2, 3, 4 and 6. In the xor row the text is on FENCE and is a TEXT, so both sides hold and it
    // drops out, leaving the line. A relational operator governs just the next group: in the "not
    // equal" row the type list is still a plain match. The per-coordinate row takes the polyline
    // because one of its vertices, (10,10), passes, although (0,10) fails on x.
    Case cases[] = {
        {"no filter", nullptr, {1, 2, 3, 4, 5, 6}},
        {"type", acutBuildList(RTDXF0, "LINE", 0), {1}},
        {"type list", acutBuildList(RTDXF0, "LINE,CIRCLE", 0), {1, 2}},
        {"negated type", acutBuildList(RTDXF0, "~LINE", 0), {2, 3, 4, 5, 6}},
        {"layer wildcard", acutBuildList(8, "F*", 0), {1, 4}},
        {"layer case", acutBuildList(8, "fence", 0), {1, 4}},
        {"xdata app", acutBuildList(-3, 1001, "TARNEX", 0), {1, 3}},
        {"two apps", acutBuildList(-3, 1001, "PNTNO", 1001, "TARNEX", 0), {3}},
        {"app wildcard", acutBuildList(-3, 1001, "PNT*", 0), {3}},
        {"colour", acutBuildList(62, 1, 0), {1}},
        {"colour by layer default", acutBuildList(62, 256, 0), {2, 3, 4, 6}},
        {"paper space", acutBuildList(67, 1, 0), {6}},
        {"or", acutBuildList(-4, "<OR", RTDXF0, "CIRCLE", 8, "CURB", -4, "OR>", 0), {2, 5}},
        {"not", acutBuildList(-4, "<NOT", RTDXF0, "POINT", -4, "NOT>", 0), {1, 2, 4, 5}},
        {"and", acutBuildList(-4, "<AND", RTDXF0, "POINT", 67, 1, -4, "AND>", 0), {6}},
        {"xor", acutBuildList(-4, "<xor", 8, "FENCE", RTDXF0, "TEXT", -4, "xor>", 0), {1}},
        {"nested", acutBuildList(-4, "<OR", -4, "<AND", 8, "FENCE", RTDXF0, "TEXT", -4, "AND>", RTDXF0, "CIRCLE",
                                 -4, "OR>", 0), {2, 4}},
        {"point per coordinate", acutBuildList(-4, ">,>,*", 10, p44, 0), {2, 3, 5}},
        {"real less", acutBuildList(-4, "<", 40, 2.0, 0), {2, 4}},
        {"not equal", acutBuildList(-4, "!=", 8, "FENCE", RTDXF0, "LINE,TEXT,CIRCLE", 0), {2}},
        {"bit test", acutBuildList(-4, "&", 62, 1, 0), {1, 5}},
        {"nothing", acutBuildList(RTDXF0, "ARC", 0), {}},
    };
    for (Case& c : cases) {
        ads_name ss;
        int rc = acedSSGet("X", nullptr, nullptr, c.filter, ss);
        // Freed before the checks, so a failed assertion that leaves the test does not leak the
        // filter.
        acutRelRb(c.filter);
        // A selection that matches nothing is an error and not an empty set, so there is no set to
        // free here.
        if (c.expected.empty()) {
            EXPECT_EQ(rc, RTERROR) << c.what;
            continue;
        }
        ASSERT_EQ(rc, RTNORM) << c.what;
        EXPECT_EQ(numbers(ss), c.expected) << c.what;
    }
}

TEST_F(SelectionTest, MalformedFiltersAreErrors)
{
    // In order: a group never closed, a NOT with two operands, an XOR with one, an unknown
    // operator, an operator with no group after it, extended data without an application name, and
    // an unknown group name.
    resbuf* bad[] = {
        acutBuildList(-4, "<OR", RTDXF0, "LINE", 0),
        acutBuildList(-4, "<NOT", RTDXF0, "LINE", RTDXF0, "ARC", -4, "NOT>", 0),
        acutBuildList(-4, "<XOR", RTDXF0, "LINE", -4, "XOR>", 0),
        acutBuildList(-4, "<<", 62, 1, 0),
        acutBuildList(-4, "<", 0),
        acutBuildList(-3, 0),
        acutBuildList(-4, "<WHAT", RTDXF0, "LINE", -4, "WHAT>", 0),
    };
    for (resbuf* f : bad) {
        ads_name ss;
        EXPECT_EQ(acedSSGet("X", nullptr, nullptr, f, ss), RTERROR);
        EXPECT_EQ(errno_value(), 56);
        acutRelRb(f);
    }
}

TEST_F(SelectionTest, CrossingAndWindowUseEntityExtents)
{
    struct Case {
        const char* mode;
        double a[3], b[3];
        std::vector<int> expected;
    };
    // C takes what the box touches, W what lies wholly inside. For the box from -1 to 3, the line
    // along y = 0 and the text starting at (2,2) overlap it, while the circle begins at 4. The
    // second row gives the corners in reverse order and must find the same. The point at (1,1) is
    // missing from each result because it is in paper space.
    Case cases[] = {
        {"C", {-1, -1, 0}, {3, 3, 0}, {1, 4}},
        {"_C", {3, 3, 0}, {-1, -1, 0}, {1, 4}},
        {"W", {-1, -1, 0}, {11, 1, 0}, {1}},
        {"W", {1.9, 1.9, 0}, {4, 3.1, 0}, {4}},
        {"C", {5.5, 5.5, 0}, {9, 9, 0}, {2}},
        {"W", {3.9, 3.9, 0}, {6.1, 6.1, 0}, {2}},
        {"C", {50, 50, 0}, {60, 60, 0}, {}},
    };
    for (Case& c : cases) {
        ads_name ss;
        int rc = acedSSGet(c.mode, c.a, c.b, nullptr, ss);
        if (c.expected.empty()) {
            EXPECT_EQ(rc, RTERROR);
            continue;
        }
        ASSERT_EQ(rc, RTNORM) << c.mode;
        EXPECT_EQ(numbers(ss), c.expected) << c.mode << " " << c.a[0];
    }
    double lo[3], hi[3];
    ads_name text;
    ASSERT_TRUE(cadhost::name_of_handle(handles[3], text));
    ASSERT_TRUE(cadhost::entity_extents(text, lo, hi));
    // The width is estimated as 0.6 of the height per character: three characters of height 1 give
    // 1.8, so the right edge is at 3.8.
    EXPECT_DOUBLE_EQ(hi[0], 2 + 3 * 0.6);
    EXPECT_DOUBLE_EQ(hi[1], 3.0);
}

TEST_F(SelectionTest, LastPreviousAndUserModes)
{
    ads_name ss;
    // Entity 6 is the newest live one; the erased line made after it is passed over, and being in
    // paper space does not exclude it.
    ASSERT_EQ(acedSSGet("L", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(numbers(ss), std::vector<int>{6});
    resbuf* f = acutBuildList(8, "FENCE", 0);
    ASSERT_EQ(acedSSGet("X", nullptr, nullptr, f, ss), RTNORM);
    acutRelRb(f);
    // The set is freed first on purpose: the previous selection has to remember its members
    // without depending on the set that held them.
    acedSSFree(ss);
    ASSERT_EQ(acedSSGet("P", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(numbers(ss), (std::vector<int>{1, 4}));

    const char* prompts[2] = {"Select points: ", ""};
    EXPECT_EQ(acedSSGet(":$", prompts, nullptr, nullptr, ss), RTCAN) << "no answer: cancel";
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
    // An unknown mode is an error, told apart from the cancel that a missing answer gives.
    EXPECT_EQ(acedSSGet("Q", nullptr, nullptr, nullptr, ss), RTERROR);

    std::string seenPrompt;
    cadhost::set_user_selection([&](const std::string&, const std::string& prompt, std::vector<uint64_t>* out) {
        seenPrompt = prompt;
        *out = {handles[0], handles[2], handles[6]};
        return RTNORM;
    });
    f = acutBuildList(RTDXF0, "POINT", 0);
    ASSERT_EQ(acedSSGet(":$", prompts, nullptr, f, ss), RTNORM);
    acutRelRb(f);
    EXPECT_EQ(seenPrompt, "Select points: ");
    EXPECT_EQ(numbers(ss), std::vector<int>{3}) << "filtered; the erased entity is dropped";
}

// An entity the user gives twice is in the set once, in its first place: in a small drawing and
// among a few entities of a large one (handles far above their number).
TEST_F(SelectionTest, UserSelectionKeepsEachEntityOnce)
{
    const double at[3] = {0, 0, 0};
    for (int i = 0; i < 6000; ++i) ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, at, 0)), RTNORM);
    const std::vector<uint64_t> late = cadhost::entity_handles();
    const size_t last = late.size() - 1;
    struct Case {
        const char* what;
        // A repeat must not move an entity: 4, 2, 4, 2 gives 4, 2.
        std::vector<uint64_t> given, expected;
    } cases[] = {
        {"small handles", {handles[3], handles[1], handles[3], handles[1]}, {handles[3], handles[1]}},
        {"large handles", {late[last], late[last - 1], late[last]}, {late[last], late[last - 1]}},
    };
    for (const Case& c : cases) {
        cadhost::set_user_selection([&](const std::string&, const std::string&, std::vector<uint64_t>* out) {
            *out = c.given;
            return RTNORM;
        });
        ads_name ss;
        ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM) << c.what;
        // Compared as handles, because numbers() knows just the entities made in SetUp and would
        // drop the new points.
        EXPECT_EQ(cadhost::selection_handles(ss), c.expected) << c.what;
        acedSSFree(ss);
    }
}

TEST_F(SelectionTest, UserSelectsThroughThePromptAnswers)
{
    std::string error;
    // The four selections below use these up in order. The first takes the pick at (5,5), the
    // window from (-1,-1) to (11,1), the miss at (50,50) and the enter that ends it. The second
    // takes ALL, the third esc, and the fourth finds nothing left.
    ASSERT_TRUE(cadhost::load_answers_text("prompt point 5,5\nprompt text W\nprompt point -1,-1\nprompt point 11,1\n"
                                           "prompt point 50,50\nprompt enter\n"
                                           "prompt text ALL\n"
                                           "prompt esc\n",
                                           "selection answers", &error))
        << error;
    const char* prompts[2] = {"\nSelect points: ", ""};
    ads_name ss;
    ASSERT_EQ(acedSSGet(":$", prompts, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(numbers(ss), (std::vector<int>{2, 1})) << "picked circle, then the window; a miss picks nothing";
    EXPECT_NE(cadhost::transcript().find("Select points: "), std::string::npos);
    resbuf* f = acutBuildList(RTDXF0, "~POINT", 0);
    // The S option ends the selection after one choice, which is why no enter follows ALL in the
    // answers.
    ASSERT_EQ(acedSSGet(":S", nullptr, nullptr, f, ss), RTNORM);
    acutRelRb(f);
    EXPECT_EQ(numbers(ss), (std::vector<int>{1, 2, 4, 5})) << "current space only, filtered, one choice";
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN) << "esc";
    // Emptied so that the text searched for below can only come from the next call.
    cadhost::clear_transcript();
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN) << "no answer left";
    EXPECT_NE(cadhost::transcript().find("[no answer]"), std::string::npos);
    cadhost::clear_answers();
}

TEST_F(SelectionTest, AddDeleteNameAndFree)
{
    ads_name ss, e1, e5, gone, same;
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    // Starts at a value no set can have, so the 0 below proves that the call wrote it.
    long n = -1;
    ASSERT_EQ(acedSSLength(ss, &n), RTNORM);
    EXPECT_EQ(n, 0);
    cadhost::name_of_handle(handles[0], e1);
    cadhost::name_of_handle(handles[4], e5);
    cadhost::name_of_handle(handles[6], gone);
    ASSERT_EQ(acedSSAdd(e5, ss, same), RTNORM);
    EXPECT_TRUE(ads_name_equal(same, ss));
    ASSERT_EQ(acedSSAdd(e1, ss, same), RTNORM);
    ASSERT_EQ(acedSSAdd(e5, ss, same), RTNORM) << "adding twice keeps one";
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2);
    ads_name first;
    ASSERT_EQ(acedSSName(ss, 0, first), RTNORM);
    EXPECT_TRUE(ads_name_equal(first, e5)) << "order of adding";
    // With two members the valid indexes are 0 and 1; the length itself is already out of range.
    EXPECT_EQ(acedSSName(ss, 2, first), RTERROR);
    EXPECT_EQ(acedSSName(ss, -1, first), RTERROR);
    EXPECT_EQ(acedSSAdd(gone, ss, same), RTERROR) << "erased";
    EXPECT_EQ(acedSSAdd(ss, ss, same), RTERROR) << "a set is not an entity";

    // A sub-entity is refused.
    double a[3] = {0, 0, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, a, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    ads_name pl, vx;
    // The last entity is the polyline as a whole, not its vertex or end marker, so one step on
    // from it reaches the vertex.
    acdbEntLast(pl);
    acdbEntNext(pl, vx);
    EXPECT_EQ(acedSSAdd(vx, ss, same), RTERROR);
    // The refusal must also leave no new set behind, which the count in TearDown would show.
    EXPECT_EQ(acedSSAdd(vx, nullptr, same), RTERROR);

    EXPECT_EQ(acedSSDel(e5, ss), RTNORM);
    EXPECT_EQ(acedSSDel(e5, ss), RTERROR);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 1);
    ads_name single;
    // Without a set to add to, a new one is made with this single member, apart from ss.
    ASSERT_EQ(acedSSAdd(e1, nullptr, single), RTNORM);
    EXPECT_FALSE(ads_name_equal(single, ss));
    EXPECT_EQ(acedSSFree(single), RTNORM);
    EXPECT_EQ(acedSSFree(ss), RTNORM);
    EXPECT_EQ(acedSSFree(ss), RTERROR) << "freed twice";
    EXPECT_EQ(acedSSLength(ss, &n), RTERROR);
    EXPECT_EQ(acedSSLength(e1, &n), RTERROR) << "an entity is not a set";
}

TEST_F(SelectionTest, MembersAreFoundWithoutWalkingTheSet)
{
    const int count = 4000;
    for (int i = 0; i < count; ++i) {
        double a[3] = {double(i), 0, 0}, b[3] = {double(i), 1, 0};
        ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    }
    const std::vector<uint64_t> all = cadhost::entity_handles(true);
    // Handles are listed in creation order, so the last 4000 are the lines made above.
    const std::vector<uint64_t> made(all.end() - count, all.end());
    ads_name ss, same, e;
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    // The counter runs on across calls, so just the difference from here is judged. The limit of
    // 16000 allows two comparisons for each of the 8000 adds; walking the set would need about 8
    // million.
    const size_t before = cadhost::selection_member_comparisons();
    for (int pass = 0; pass < 2; ++pass)  // the second pass finds every one a member already
        for (uint64_t h : made) {
            cadhost::name_of_handle(h, e);
            ASSERT_EQ(acedSSAdd(e, ss, same), RTNORM);
        }
    // A walk of the set would compare count * count / 2 times and more.
    EXPECT_LE(cadhost::selection_member_comparisons() - before, size_t(4 * count));
    EXPECT_EQ(cadhost::selection_handles(ss), made);

    // Removing keeps the order and the places of the others: each is found, named and removed again.
    std::vector<uint64_t> kept;
    for (size_t i = 0; i < made.size(); ++i) {
        // Takes out indexes 0, 3, 6 and so on to 3999, 1334 members in all, which leaves 2666 and
        // gaps spread over the whole set.
        if (i % 3 == 0) {
            cadhost::name_of_handle(made[i], e);
            ASSERT_EQ(acedSSDel(e, ss), RTNORM);
        } else {
            kept.push_back(made[i]);
        }
    }
    EXPECT_EQ(cadhost::selection_handles(ss), kept);
    cadhost::name_of_handle(made[0], e);
    ASSERT_EQ(acedSSAdd(e, ss, same), RTNORM);
    kept.push_back(made[0]);
    EXPECT_EQ(cadhost::selection_handles(ss), kept) << "a member removed comes back at the end";
    for (int k = 0; k < 3; ++k) {  // the first, a middle and the last member
        // The size is read anew each round, as each round removes a member: the indexes are 0 of
        // 2667, 1333 of 2666 and 2664 of 2665. The last of them is the line that was added back.
        const size_t i = k == 0 ? 0 : (k == 1 ? kept.size() / 2 : kept.size() - 1);
        ads_name at;
        ASSERT_EQ(acedSSName(ss, long(i), at), RTNORM);
        cadhost::name_of_handle(kept[i], e);
        EXPECT_TRUE(ads_name_equal(at, e)) << i;
        ASSERT_EQ(acedSSDel(e, ss), RTNORM);
        EXPECT_EQ(acedSSDel(e, ss), RTERROR) << i;
        kept.erase(kept.begin() + long(i));
        EXPECT_EQ(cadhost::selection_handles(ss), kept) << i;
    }
    acedSSFree(ss);
}

}  // namespace
