/*
 * Checks the resbuf chains that carry values between host and modules: building them from a
 * variable argument list, copying and releasing them, and the mapping from a type or group code to
 * the kind of value it holds.
 */
#include "cadhost/adscodes.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(ResbufTest, BuildListCarriesEveryValueKind)
{
    ads_point p = {1, 2, 3};
    ads_name n = {5, 6};
    // The zero in the middle shows that binary data is copied by its length and does not stop like
    // a string.
    const char bytes[] = {1, 0, 2};
    // Each code is followed by its value, except RTLB, RTT, RTNIL, RTLE and -3, which have none,
    // and 1004, which takes a length and then a pointer. A 0 where a code is expected ends the
    // list.
    resbuf* rb = acutBuildList(RTREAL, 1.5, RTPOINT, p, RT3DPOINT, p, RTSHORT, 7, RTLONG, 70000, RTSTR, "abc",
                               RTENAME, n, RTLB, RTT, RTNIL, RTLE, 8, "LAYER", 10, p, 62, 3, 1004, 3, bytes,
                               -3, 1001, "APP", 1071, 123456, 0);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(cadhost::chain_length(rb), 18);
    const resbuf* r = rb;
    EXPECT_EQ(r->restype, RTREAL); EXPECT_DOUBLE_EQ(r->resval.rreal, 1.5); r = r->rbnext;
    // The same p is passed for both point types; RTPOINT drops its third coordinate, 3, and stores
    // 0.
    EXPECT_EQ(r->restype, RTPOINT); EXPECT_DOUBLE_EQ(r->resval.rpoint[2], 0.0); r = r->rbnext;
    EXPECT_EQ(r->restype, RT3DPOINT); EXPECT_DOUBLE_EQ(r->resval.rpoint[2], 3.0); r = r->rbnext;
    EXPECT_EQ(r->resval.rint, 7); r = r->rbnext;
    EXPECT_EQ(r->resval.rlong, 70000); r = r->rbnext;
    EXPECT_STREQ(r->resval.rstring, "abc"); r = r->rbnext;
    EXPECT_EQ(r->resval.rlname[1], 6); r = r->rbnext;
    // Steps over RTT and RTNIL to reach the closing RTLE.
    EXPECT_EQ(r->restype, RTLB); r = r->rbnext->rbnext->rbnext;
    EXPECT_EQ(r->restype, RTLE); r = r->rbnext;
    EXPECT_STREQ(r->resval.rstring, "LAYER"); r = r->rbnext;
    EXPECT_DOUBLE_EQ(r->resval.rpoint[1], 2.0); r = r->rbnext;
    EXPECT_EQ(r->resval.rint, 3); r = r->rbnext;
    EXPECT_EQ(r->resval.rbinary.clen, 3);
    EXPECT_EQ(std::memcmp(r->resval.rbinary.buf, bytes, 3), 0);

    resbuf* copy = cadhost::copy_chain(rb);
    ASSERT_NE(copy, nullptr);
    // Five steps lead to the sixth node, the string "abc".
    EXPECT_NE(copy->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rstring,
              rb->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rstring);
    // The original is released first, so the read below works only if the copy has its own string.
    acutRelRb(rb);
    EXPECT_STREQ(copy->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rstring, "abc");
    acutRelRb(copy);
}

TEST(ResbufTest, UnknownTypeGivesNothingAndLeaksNothing)
{
    // 12345 is no known code, so the whole list is given up, including the node already built for
    // "a".
    EXPECT_EQ(acutBuildList(RTSTR, "a", 12345, 0), nullptr);
    EXPECT_EQ(acutRelRb(nullptr), RTNORM);
}

TEST(ResbufTest, GroupCodeKinds)
{
    // Codes are sorted by range and not by size: 1070 is a short, but its neighbour 1071 is a
    // long.
    struct Case { int code; cadhost::ValueKind kind; } cases[] = {
        {0, cadhost::ValueKind::String}, {-1, cadhost::ValueKind::Name}, {5, cadhost::ValueKind::String},
        {10, cadhost::ValueKind::Point}, {40, cadhost::ValueKind::Real}, {62, cadhost::ValueKind::Short},
        {70, cadhost::ValueKind::Short}, {90, cadhost::ValueKind::Long}, {100, cadhost::ValueKind::String},
        {210, cadhost::ValueKind::Point}, {330, cadhost::ValueKind::Name}, {1000, cadhost::ValueKind::String},
        {1004, cadhost::ValueKind::Binary}, {1010, cadhost::ValueKind::Point}, {1040, cadhost::ValueKind::Real},
        {1070, cadhost::ValueKind::Short}, {1071, cadhost::ValueKind::Long}, {-3, cadhost::ValueKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(cadhost::value_kind(c.code), c.kind) << c.code;
}
