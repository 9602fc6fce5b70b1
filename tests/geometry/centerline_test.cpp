/*
 * Exercises the centerline file reader, the conversion of its stations into a vertex chain, and
 * the functions that generate spiral points. The fixture's tests write small files, read them into
 * a station list and check that list or the printed messages; some go on to convert the list to a
 * chain. Messages are looked up in the shared cadhost transcript, so it is cleared before a call
 * whose output matters. The reader drops the last station it reads, which is why expected counts
 * are one lower than the files suggest.
 */
#include "geometry/centerline.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"

#include "chain_builder.h"
#include "common/test_folder.h"
#include "common/text_file.h"
#include "common/transcript.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lets unique_ptr free a whole station list from its head. A null list, which the reader returns
// for unusable files, never reaches the deleter.
struct StationsFree {
    void operator()(CenterlineStation* head) const { freeStationList(head); }
};
using OwnedStations = std::unique_ptr<CenterlineStation, StationsFree>;

int count(const CenterlineStation* s)
{
    int n = 0;
    for (; s; s = s->next) ++n;
    return n;
}

class CenterlineTest : public ::testing::Test {
protected:
    // Numbers the files within a test (line1.cl, line2.cl), so a second write does not replace the
    // first and a message can be matched to its own path.
    std::string write(const std::string& text)
    {
        const std::string path = folder.path().string() + "/line" + std::to_string(++files) + ".cl";
        write_text(path, text);
        return path;
    }
    TestFolder folder;
    int files = 0;
};

TEST_F(CenterlineTest, SkippedLinesAndMissingFile)
{
    // None of these lines yields a station, and a file without stations gives a null list.
    EXPECT_EQ(readCenterlineFile(write("EQ,100,PT,5,5\n#\nab\n\n").c_str()), nullptr);
    cadhost::clear_transcript();
    const std::string missing = folder.path().string() + "/none.cl";
    EXPECT_EQ(readCenterlineFile(missing.c_str()), nullptr);
    EXPECT_TRUE(printed("\nError: Can't open centerline file " + missing + "."));
    OwnedStations s(readCenterlineFile(write("-3,0,PT,1,1\n1,0,PT,0,0\n2,10,PT,0,10\n").c_str()));
    EXPECT_EQ(count(s.get()), 1);  // the negative name skipped, the last read dropped
}

TEST_F(CenterlineTest, ThreePlainStationsGiveTwoVertices)
{
    OwnedStations s(readCenterlineFile(write("1,0,POT,100,200\n2,50,POT,150,200\n3,80,POT,180,200\n").c_str()));
    ASSERT_EQ(count(s.get()), 2);
    // The file gives y before x: the fields 100,200 become x = 200 and y = 100.
    EXPECT_EQ(s->x, 200.0);
    EXPECT_EQ(s->y, 100.0);
    EXPECT_STREQ(s->next->name, "2");
    OwnedChain c(centerlineToChain(s.get()));
    ASSERT_EQ(chainCount(c.get()), 2);
    EXPECT_EQ(c->next->y, 150.0);
}

TEST_F(CenterlineTest, AnglesInDegreesMinutesSeconds)
{
    // Angles are written as degrees, a point, then minutes and seconds: -45.30 means -(45 + 30/60)
    // = -45.5 degrees. The line after the PC station belongs to that station and carries the
    // curve's name, its angle and a centre. That centre is at x = 10, y = 50 and the station at x
    // = 10, y = 0, so the radius is 50.
    OwnedStations s(readCenterlineFile(write("1,0,POT,0,0\n"
                                             "2,10,PC,0,10\n"
                                             "CURVE-NAME-TOO-LONG,-45.30,x,50,10\n"
                                             "3,20,ST,0,20,12.30\n"
                                             "4,30,POT,0,30\n")
                                           .c_str()));
    ASSERT_EQ(count(s.get()), 3);
    const CenterlineStation* pc = s->next;
    EXPECT_NEAR(pc->delta, -45.5 * kPi / 180, 1e-12);
    EXPECT_NEAR(pc->radius, 50, 1e-12);
    EXPECT_STREQ(pc->name2, "CURVE-NAME-T");  // cut to 12 characters
    EXPECT_NEAR(pc->next->delta, 12.5 * kPi / 180, 1e-12);
}

TEST_F(CenterlineTest, PlainStationOnACurveStationReplacesIt)
{
    OwnedStations s(readCenterlineFile(write("1,0,POT,0,0\n"
                                             "2,10,PC,0,10\n"
                                             "C1,30.00,x,50,10\n"
                                             "3,10,PT,0.005,10\n"
                                             "4,30,POT,0,30\n"
                                             "5,40,POT,0,40\n")
                                           .c_str()));
    // Station 3 lies 0.005 from station 2 and takes its place, keeping the curve data already
    // read: the name becomes "3" but the 30 degrees stay. Five stations less one merged and one
    // dropped leave three.
    ASSERT_EQ(count(s.get()), 3);
    EXPECT_STREQ(s->next->name, "3");
    EXPECT_NEAR(s->next->delta, 30 * kPi / 180, 1e-12);
    // An "ST" station there is no plain station: both stay.
    OwnedStations st(readCenterlineFile(write("1,0,POT,0,0\n"
                                              "2,10,PC,0,10\n"
                                              "C1,30.00,x,50,10\n"
                                              "3,10,ST,0.005,10\n"
                                              "4,30,POT,0,30\n")
                                            .c_str()));
    // This file has only four stations, so a count of three means that just the last was dropped
    // and nothing merged.
    EXPECT_EQ(count(st.get()), 3);
}

TEST_F(CenterlineTest, BadFilesStopWithTheLine)
{
    struct Case { const char* text; const char* message; };
    // The first file ends where the PC station's curve line should follow. The second has a letter
    // O in its station value, and the third a bad angle on the curve line, which counts as a line
    // of its own in the message.
    const Case cases[] = {
        {"1,0,POT,0,0\n2,10,PC,0,10\n", "ends early at line 2"},
        {"1,0,POT,0,0\n2,1O,POT,0,10\n3,20,POT,0,20\n", "line 2: unreadable number \"1O\""},
        {"1,0,POT,0,0\n2,10,PC,0,10\nC,45.x,,50,10\n3,20,POT,0,20\n", "line 3: unreadable number \"45.x\""},
    };
    for (const Case& k : cases) {
        const std::string path = write(k.text);
        cadhost::clear_transcript();
        // One bad line rejects the whole file, including the stations already read before it.
        EXPECT_EQ(readCenterlineFile(path.c_str()), nullptr) << k.text;
        EXPECT_TRUE(printed("centerline file " + path)) << cadhost::transcript();
        EXPECT_TRUE(printed(k.message)) << cadhost::transcript();
    }
}

// Direction of travel along a left-turning clothoid entering a curve of radius R: s^2 / (2 R Ls).
void integrate(double start[2], double heading0, double Ls, double R, bool entering, double out[2])
{
    // Simpson's rule needs an even number of intervals: the weights run 1, 4, 2, ..., 4, 1 and the
    // sum is scaled by h / 3 at the end.
    const int n = 20000;
    const double h = Ls / n;
    double x = 0, y = 0;
    for (int i = 0; i <= n; ++i) {
        const double s = i * h;
        // Entering, the curvature grows from 0 to 1/R; leaving, it falls from 1/R to 0. Either way
        // the total turn is Ls / (2R).
        const double turn = entering ? s * s / (2 * R * Ls) : s / R - s * s / (2 * R * Ls);
        const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        x += w * std::cos(heading0 + turn), y += w * std::sin(heading0 + turn);
    }
    out[0] = start[0] + x * h / 3, out[1] = start[1] + y * h / 3;
}

std::string fmt(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", v);
    return text;
}

TEST_F(CenterlineTest, SpiralCurveSpiralReadsToItsStations)
{
    const double R = 100, thetaS = 5 * kPi / 180, deltaC = 20 * kPi / 180;
    // Gives Ls of about 17.453 and Lc of about 34.907. Since Ls / (2R) = thetaS, each spiral turns
    // exactly 5 degrees.
    const double Ls = 2 * thetaS * R, Lc = deltaC * R;
    double ts[2] = {100, 0}, sc[2], cs[2], st[2];
    integrate(ts, 0, Ls, R, true, sc);
    // The curve turns left, so its centre lies R to the left of the heading thetaS at sc. The end
    // cs is found from the same centre at the heading thetaS + deltaC.
    const double centre[2] = {sc[0] - R * std::sin(thetaS), sc[1] + R * std::cos(thetaS)};
    cs[0] = centre[0] + R * std::sin(thetaS + deltaC), cs[1] = centre[1] - R * std::cos(thetaS + deltaC);
    integrate(cs, thetaS + deltaC, Ls, R, false, st);
    const double total = 2 * thetaS + deltaC;
    const double pot[2] = {st[0] + 50 * std::cos(total), st[1] + 50 * std::sin(total)};
    // Writes p[1] before p[0], the order in which the reader takes coordinates.
    auto line = [](const char* name, double station, const char* type, const double p[2], const std::string& extra) {
        return std::string(name) + "," + fmt(station) + "," + type + "," + fmt(p[1]) + "," + fmt(p[0]) + extra + "\n";
    };
    const double origin[2] = {0, 0};
    std::string text = line("1", 900, "POT", origin, "");
    text += line("2", 1000, "TS", ts, ",0");
    // The point on this line lies R to the left of the TS point, so the radius read back is 100.
    text += "TS2,5.0000,x," + fmt(ts[1] + R) + "," + fmt(ts[0]) + "\n";
    text += line("3", 1000 + Ls, "SC", sc, "");
    text += "C1,20.0000,x," + fmt(centre[1]) + "," + fmt(centre[0]) + "\n";
    text += line("4", 1000 + Ls + Lc, "CS", cs, "");
    text += line("5", 1000 + 2 * Ls + Lc, "ST", st, ",5.0000");
    text += line("6", 1000 + 2 * Ls + Lc + 50, "POT", pot, "");
    // Exists to be the dropped last station; without it the final 50 units of tangent would be
    // lost.
    text += line("7", 2000, "POT", pot, "");
    OwnedStations s(readCenterlineFile(write(text).c_str()));
    ASSERT_EQ(count(s.get()), 6);  // the last station read is dropped
    EXPECT_EQ(s->next->kind, 1);
    EXPECT_NEAR(s->next->radius, R, 1e-9);
    OwnedChain c(centerlineToChain(s.get()));
    ASSERT_TRUE(c);
    // The chain runs through the computed points at the stations the file gives.
    const double tol = 2e-4;
    // In numbers, 100 + 34.907 + 34.907 + 50, about 219.81.
    EXPECT_NEAR(chainLength(c.get()), 100 + 2 * Ls + Lc + 50, tol);
    // Distances along the chain start at 0 where the file's stations start at 900, so 900 is taken
    // off each station.
    for (const auto& [p, station] : {std::pair{sc, 100 + Ls}, {cs, 100 + Ls + Lc}, {st, 100 + 2 * Ls + Lc}}) {
        double out[2];
        // closestPointOnChain returns a squared distance, hence the root before comparing with
        // tol.
        EXPECT_LT(std::sqrt(closestPointOnChain(p, c.get(), nullptr, out)), tol) << station;
        double at[3];
        ASSERT_EQ(pointAtDistance(c.get(), station, at, nullptr), 1);
        EXPECT_NEAR(at[0], p[0], tol) << station;
        EXPECT_NEAR(at[1], p[1], tol) << station;
    }
    // The circular curve is one arc of the right angle.
    int arcs = 0;
    // The spirals are approximated by straight segments with bulge 0, so a single bulged vertex
    // should remain: the 20 degree curve, with tan(5 degrees), about 0.0875.
    for (const VertexNode* n = c.get(); n; n = n->next)
        if (n->bulge != 0.0) {
            ++arcs;
            EXPECT_NEAR(n->bulge, std::tan(deltaC / 4), 1e-12);
        }
    EXPECT_EQ(arcs, 1);
}

TEST_F(CenterlineTest, SpiralGroupMissingStations)
{
    // The group begins with TS and SC, but a POT follows where CS and ST are needed. Reading
    // succeeds with three stations; it is the conversion that prints the error and leaves a chain
    // of one vertex.
    OwnedStations s(readCenterlineFile(write("1,0,POT,0,0\n"
                                             "2,100,TS,0,100\n"
                                             "T,5.0000,x,100,100\n"
                                             "3,117,SC,1,117\n"
                                             "C,20.0000,x,100,117\n"
                                             "4,150,POT,5,150\n")
                                           .c_str()));
    ASSERT_EQ(count(s.get()), 3);
    cadhost::clear_transcript();
    OwnedChain c(centerlineToChain(s.get()));
    EXPECT_TRUE(printed("\nInvalid spiral error 2"));
    EXPECT_EQ(chainCount(c.get()), 1);
}

TEST(Spirals, LengthAndTurn)
{
    const double back[2] = {-1, 0}, start[2] = {0, 0};
    double end[2];
    // The point before the start only sets the incoming direction, here along +x. A turn of 0.1 at
    // radius 50 gives the length 2 * 50 * 0.1 = 10 and a sideways offset of about 100 / 300 =
    // 0.333.
    OwnedChain run(spiralPoints(back, start, 0.1, 50, 1, end));  // length 10, turning left
    ASSERT_TRUE(run);
    EXPECT_NEAR(chainLength(run.get()), 10, 1e-3);
    EXPECT_GT(end[1], 0);
    EXPECT_NEAR(end[1], 10.0 * 10 * 10 / (6 * 50 * 10), 1e-3);  // L^2 / (6 R)
    // With 0 as the fifth argument no chain is built, yet end is still computed; the negative
    // angle turns the run to the right.
    OwnedChain right(spiralPoints(back, start, -0.1, 50, 0, end));
    EXPECT_EQ(right, nullptr);
    EXPECT_LT(end[1], 0);
    double h;
    // Length 10 pi at radius 10 turns by pi, ending at (0, 20), one diameter to the left of the
    // start.
    OwnedChain arc(generalSpiral(start, 0, kPi * 10, 1, 10, 10, 1, end, &h));  // constant radius: a half circle
    EXPECT_NEAR(end[0], 0, 1e-6);
    EXPECT_NEAR(end[1], 20, 1e-6);
    EXPECT_NEAR(h, kPi, 1e-9);
    // A run of length 0 still gives a chain, holding a single vertex.
    OwnedChain none(generalSpiral(start, 0, 0, 1, 10, 20, 1, end, &h));
    EXPECT_EQ(chainCount(none.get()), 1);
}

}  // namespace

namespace {

// Files of random station and continuation lines, some with absurd numbers: reading and converting
// them never faults, never hangs, and leaves nothing behind.
TEST_F(CenterlineTest, RandomFilesAreReadSafely)
{
    const char* types[] = {"PC", "TS", "SC", "SP", "ST", "PT", "POT", "", "CS"};
    const char* numbers[] = {"0", "1", "-1", "12.3045", "100", "1e300", "-45.30", "", "3.5", "1e-300", "500"};
    // The fixed seed makes every run produce the same 150 files, so a failure can be repeated.
    // pick returns 0 to n - 1, taken from the upper bits because the low bits of such a generator
    // repeat quickly.
    unsigned seed = 7;
    auto pick = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int file = 0; file < 150; ++file) {
        std::string text;
        const unsigned lines = 1 + pick(12);
        for (unsigned i = 0; i < lines; ++i) {
            // Names range from -2 to 17, so some lines have the negative names the reader skips.
            // The arguments 9 and 11 given to pick must match the sizes of types and numbers.
            text += std::to_string(static_cast<int>(pick(20)) - 2) + "," + std::to_string(i * 10) + "," +
                    types[pick(9)];
            const unsigned fields = pick(7);
            for (unsigned f = 0; f < fields; ++f) text += std::string(",") + numbers[pick(11)];
            text += "\n";
        }
        OwnedStations s(readCenterlineFile(write(text).c_str()));
        // A rejected file leaves s null, so the conversion is also called with an empty list.
        OwnedChain c(centerlineToChain(s.get()));
        for (const VertexNode* n = c.get(); n; n = n->next) EXPECT_EQ(n->z, 0.0);
    }
}

}  // namespace
