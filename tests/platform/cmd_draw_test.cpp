/*
 * Drives the host's drawing commands through acedCommand and acedCmd and checks the entities they
 * leave in the drawing. Arguments travel as pairs of type code and value, closed by 0, and answer
 * the command's prompts in order. The result is read back as a chain of DXF groups, wrapped in
 * Chain and picked apart by group code. A command may stay open between calls, so several tests
 * also check command_pending. Current settings such as colour, layer and space carry over from one
 * command to the entities made later.
 */
#include "cadhost/commands.h"
#include "cmd_test_util.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;

class DrawCommandTest : public CommandTest {};

}  // namespace

TEST_F(DrawCommandTest, PointLineAndTheLastEntity)
{
    double a[3] = {1, 2, 3}, b[3] = {4, 6, 0}, c[3] = {10, 0, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.POINT", RT3DPOINT, a, 0), RTNORM);
    EXPECT_EQ(last_type(), "POINT");
    // Three points make two separate LINE entities, and the empty string ends the command. With
    // the POINT before, that makes 3 entities, and the last one runs from (4,6) to (8,0).
    ASSERT_EQ(acedCommand(RTSTR, "_.LINE", RTPOINT, a, RT3DPOINT, b, RTSTR, "8,0", RTSTR, "", 0), RTNORM);
    EXPECT_EQ(count(), 3u);
    Chain l(last());
    EXPECT_EQ(l.str(0), "LINE");
    EXPECT_DOUBLE_EQ(pt(l, 10)[0], 4);
    EXPECT_DOUBLE_EQ(pt(l, 11)[0], 8);
    EXPECT_EQ(l.str(8), "0");
    // Two commands in one call.
    ASSERT_EQ(acedCommand(RTSTR, "POINT", RTPOINT, c, RTSTR, "_POINT", RTSTR, "5,5", 0), RTNORM);
    // Each POINT is complete after one answer, so the next string in the same call is taken as a
    // new command: 3 + 2 = 5.
    EXPECT_EQ(count(), 5u);
    // The echo shows the type of each argument: RTPOINT gives two coordinates, RT3DPOINT three
    // even when z is 0, a string appears as passed, and an empty string as a pair of quotes.
    EXPECT_TRUE(has("\nCommand: _.LINE 1,2 4,6,0 8,0 \"\"\n"));
}

TEST_F(DrawCommandTest, ArcThroughThreePointsAndCircles)
{
    double s[3] = {10, 0, 0}, m[3] = {0, 10, 0}, e[3] = {-10, 0, 0};
    // The three points lie on the circle of radius 10 about the origin, so the start angle (50) is
    // 0 and the end angle (51) is pi.
    ASSERT_EQ(acedCommand(RTSTR, "_.ARC", RT3DPOINT, s, RT3DPOINT, m, RT3DPOINT, e, 0), RTNORM);
    Chain a(last());
    EXPECT_NEAR(pt(a, 10)[0], 0, 1e-12);
    EXPECT_NEAR(real(a, 40), 10, 1e-12);
    EXPECT_NEAR(real(a, 50), 0, 1e-12);
    EXPECT_NEAR(real(a, 51), kPi, 1e-12);
    // Clockwise through the points: the arc runs counter-clockwise from the end to the start.
    double m2[3] = {0, -10, 0};
    ASSERT_EQ(acedCommand(RTSTR, "_.ARC", RT3DPOINT, s, RT3DPOINT, m2, RT3DPOINT, e, 0), RTNORM);
    Chain b(last());
    EXPECT_NEAR(real(b, 50), kPi, 1e-12);
    // The angle must come back as 0 and not as a full turn, since the comparison does not wrap
    // around.
    EXPECT_NEAR(real(b, 51), 0, 1e-12);

    double c[3] = {5, 5, 1};
    ASSERT_EQ(acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, c, RTREAL, 2.5, 0), RTNORM);
    Chain k(last());
    EXPECT_EQ(k.str(0), "CIRCLE");
    EXPECT_DOUBLE_EQ(real(k, 40), 2.5);
    EXPECT_DOUBLE_EQ(pt(k, 10)[2], 1);
    // The keyword takes the place of the centre point, and the next three answers are points on
    // the circle. They are those of the first arc, so the radius is again 10.
    ASSERT_EQ(acedCommand(RTSTR, "_.CIRCLE", RTSTR, "_3P", RT3DPOINT, s, RT3DPOINT, m, RT3DPOINT, e, 0), RTNORM);
    Chain t(last());
    EXPECT_NEAR(real(t, 40), 10, 1e-12);
}

TEST_F(DrawCommandTest, BadMissingAndUnknownAnswersMakeNothing)
{
    double s[3] = {0, 0, 0}, m[3] = {1, 1, 0}, e[3] = {2, 2, 0};
    // The commands run while this table is being filled, in row order, and the loop only checks
    // the results afterwards. No failed command may stay open, or it would take the next row's
    // arguments as its answers.
    struct Case { const char* what; int rc; const char* message; } cases[] = {
        {"collinear arc", acedCommand(RTSTR, "_.ARC", RT3DPOINT, s, RT3DPOINT, m, RT3DPOINT, e, 0), "*Invalid*"},
        {"radius missing", acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, s, 0), "*Cancel*"},
        {"text for a radius", acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, s, RTSTR, "big", 0), "*Invalid* big"},
        {"zero radius", acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, s, RTREAL, 0.0, 0), "Value must be positive"},
        {"unknown command", acedCommand(RTSTR, "_.FROB", RTSTR, "x", 0), "Unknown command \"FROB\".  Press F1 for help."},
        {"a point for a command", acedCommand(RT3DPOINT, s, 0), "Unknown command"},
        {"ellipse without its distance", acedCommand(RTSTR, "_.ELLIPSE", RT3DPOINT, s, RT3DPOINT, m, 0), "*Cancel*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, RTERROR) << c.what;
        EXPECT_TRUE(has(c.message)) << c.what;
    }
    EXPECT_EQ(count(), 0u);
    // Running out of answers cancels CIRCLE and ELLIPSE at once; they do not wait for the next
    // call as PLINE does.
    EXPECT_FALSE(cadhost::command_pending());
}

TEST_F(DrawCommandTest, PlineStaysOpenAcrossCalls)
{
    double p0[3] = {0, 0, 2}, p1[3] = {10, 0, 2}, p2[3] = {10, 10, 2};
    // PLINE takes any number of points, so the end of the arguments does not end it. Later calls
    // go on answering the same command until an empty string closes it.
    ASSERT_EQ(acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, 0), RTNORM);
    EXPECT_TRUE(cadhost::command_pending());
    ASSERT_EQ(acedCommand(RT3DPOINT, p1, 0), RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, "_A", RT3DPOINT, p2, 0), RTNORM);
    EXPECT_EQ(count(), 0u) << "nothing is made before the command ends";
    ASSERT_EQ(acedCommand(RTSTR, "", 0), RTNORM);
    EXPECT_FALSE(cadhost::command_pending());
    Chain pl(last());
    EXPECT_EQ(pl.str(0), "LWPOLYLINE");
    EXPECT_EQ(pl.count(10), 3);
    EXPECT_DOUBLE_EQ(real(pl, 38), 2) << "the elevation of the first point";
    EXPECT_DOUBLE_EQ(real(pl, 42, 0), 0);
    // A bulge is the tangent of a quarter of the included angle. The arc leaves (10,0) heading
    // east and ends at (10,10), so it turns through pi about (10,5), and tan(pi/4) = 1.
    EXPECT_NEAR(real(pl, 42, 1), 1, 1e-12) << "an arc tangent to the east-going line, turning north: a half circle";
    // Bit 1 of group 70 marks a closed polyline; ending with an empty string leaves it clear.
    EXPECT_EQ(integer(pl, 70) & 1, 0);
}

TEST_F(DrawCommandTest, PlineWidthsCloseAndThreePointArcs)
{
    double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, m[3] = {15, 5, 0}, p2[3] = {10, 10, 0};
    // One call walks through the option prompts: W asks for a start and an end width, A switches
    // to arcs, S asks for a second point on the arc, L goes back to lines, and C closes and ends
    // the command.
    ASSERT_EQ(acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, RTSTR, "_W", RTREAL, 1.0, RTREAL, 2.0, RT3DPOINT, p1,
                          RTSTR, "_A", RTSTR, "_S", RT3DPOINT, m, RT3DPOINT, p2, RTSTR, "_L", RTSTR, "_C", 0),
              RTNORM);
    EXPECT_FALSE(cadhost::command_pending()) << "Close ends the command";
    Chain pl(last());
    // Closing sets the flag and adds no fourth vertex at the start point.
    EXPECT_EQ(pl.count(10), 3);
    EXPECT_EQ(integer(pl, 70) & 1, 1);
    // Group 43 stands for one width along the whole polyline, so it must be absent when the first
    // segment tapers from 1 to 2.
    EXPECT_EQ(pl.find(43), nullptr) << "widths vary";
    EXPECT_DOUBLE_EQ(real(pl, 40, 0), 1);
    EXPECT_DOUBLE_EQ(real(pl, 41, 0), 2);
    // The end width of one segment becomes the width of those after it, so the second starts at 2.
    EXPECT_DOUBLE_EQ(real(pl, 40, 1), 2);
    EXPECT_NEAR(real(pl, 42, 1), 1, 1e-12) << "through (15,5): a counter-clockwise half circle";
}

TEST_F(DrawCommandTest, EscOnAnOpenPlineKeepsWhatWasDrawn)
{
    double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0};
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, 0);
    // RTNONE alone acts as Esc. What happens to the open PLINE depends on its points: one makes no
    // entity, while two already form a segment that is kept.
    acedCommand(RTNONE);
    EXPECT_EQ(count(), 0u) << "a single point makes nothing";
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, RT3DPOINT, p1, 0);
    acedCommand(RTNONE);
    EXPECT_EQ(last_type(), "LWPOLYLINE");
    EXPECT_FALSE(cadhost::command_pending());
    // A bad answer to an open PLINE ends it with an error.
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, 0);
    // The text is neither a point nor an option of PLINE. The command must not stay pending after
    // the error, or it would swallow the next command's name.
    EXPECT_EQ(acedCommand(RTSTR, "sideways", 0), RTERROR);
    EXPECT_FALSE(cadhost::command_pending());
}

TEST_F(DrawCommandTest, PeditGivesTheDashItsWidth)
{
    double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0};
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, p0, 0);
    // The first answer repeats the start point. Such a segment has no length, so it adds no
    // vertex, and the polyline ends up with two instead of three.
    acedCommand(RT3DPOINT, p0, RT3DPOINT, p1, RTSTR, "", 0);
    ads_name e;
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, "_.PEDIT", RTENAME, e, RTSTR, "_Width", RTREAL, 0.25, RTSTR, "_X", 0), RTNORM);
    Chain pl(acdbEntGet(e));
    EXPECT_DOUBLE_EQ(real(pl, 43), 0.25);
    // The new width has to show in both places, as the constant width in group 43 and as the start
    // width of each vertex in group 40.
    EXPECT_DOUBLE_EQ(real(pl, 40, 1), 0.25);
    EXPECT_EQ(pl.count(10), 2) << "the repeated first point is ignored";
    double c[3] = {0, 0, 0};
    acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, c, RTREAL, 1.0, 0);
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    // PEDIT works on polylines, so a circle is refused.
    EXPECT_EQ(acedCommand(RTSTR, "_.PEDIT", RTENAME, e, RTSTR, "_W", RTREAL, 1.0, RTSTR, "_X", 0), RTERROR);
}

TEST_F(DrawCommandTest, OffsetToTheSideOfThePoint)
{
    double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, up[3] = {5, 3, 0}, down[3] = {5, -3, 0};
    acedCommand(RTSTR, "_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, "", 0);
    ads_name line;
    acdbEntLast(line);
    // The entity with its pick point, as a list.
    resbuf* args = acutBuildList(RTSTR, "_.OFFSET", RTREAL, 2.0, RTLB, RTENAME, line, RT3DPOINT, a, RTLE,
                                 RT3DPOINT, up, RTENAME, line, RT3DPOINT, down, RTSTR, "", 0);
    ASSERT_EQ(acedCmd(args), RTNORM);
    // acedCmd does not take over the list; the caller releases it after the call.
    acutRelRb(args);
    EXPECT_EQ(count(), 3u);
    Chain below(last());
    EXPECT_DOUBLE_EQ(pt(below, 10)[1], -2);

    // A square polyline offset outside.
    double s[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, out[3] = {20, 5, 0};
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, s[0], RT3DPOINT, s[1], RT3DPOINT, s[2], RT3DPOINT, s[3], RTSTR, "_C", 0);
    ads_name sq;
    acdbEntLast(sq);
    // The side point (20,5) lies outside the square, so each edge moves out by 1 and the corners
    // follow: (0,0) goes to (-1,-1) and (10,10) to (11,11). The four vertices keep their order.
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTENAME, sq, RT3DPOINT, out, RTSTR, "", 0), RTNORM);
    Chain o(last());
    EXPECT_EQ(o.count(10), 4);
    EXPECT_NEAR(pt(o, 10, 0)[0], -1, 1e-12);
    EXPECT_NEAR(pt(o, 10, 0)[1], -1, 1e-12);
    EXPECT_NEAR(pt(o, 10, 2)[0], 11, 1e-12);
    EXPECT_NEAR(pt(o, 10, 2)[1], 11, 1e-12);

    // A circle offset inside, and too far inside.
    double c[3] = {50, 50, 0}, in[3] = {50.5, 50, 0};
    acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, c, RTREAL, 3.0, 0);
    ads_name k;
    acdbEntLast(k);
    // The side point is 0.5 from the centre and so inside the circle, which makes the new radius 3
    // - 1 = 2.
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTENAME, k, RT3DPOINT, in, RTSTR, "", 0), RTNORM);
    Chain ki(last());
    EXPECT_DOUBLE_EQ(real(ki, 40), 2);
    size_t before = count();
    // Going 5 inwards from radius 3 leaves no circle, so the command fails and adds nothing.
    EXPECT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 5.0, RTENAME, k, RT3DPOINT, in, RTSTR, "", 0), RTERROR);
    EXPECT_EQ(count(), before);
}

TEST_F(DrawCommandTest, DonutAndEllipse)
{
    double c[3] = {5, 5, 0};
    // The answers are the inner and outer diameters. The ring becomes a closed polyline of two
    // half-circle arcs with a constant width of (2 - 0.001) / 2 = 0.9995. Its two vertices are
    // (0.001 + 2) / 2 = 1.0005 apart.
    ASSERT_EQ(acedCommand(RTSTR, "_.DONUT", RTREAL, 0.001, RTREAL, 2.0, RT3DPOINT, c, RTSTR, "", 0), RTNORM);
    Chain d(last());
    EXPECT_EQ(d.str(0), "LWPOLYLINE");
    EXPECT_EQ(integer(d, 70) & 1, 1);
    EXPECT_NEAR(real(d, 43), 0.9995, 1e-12);
    EXPECT_DOUBLE_EQ(real(d, 42, 0), 1);
    EXPECT_NEAR(pt(d, 10, 1)[0] - pt(d, 10, 0)[0], 1.0005, 1e-12) << "the centre line lies halfway through the ring";

    // The wall symbol: T = 1 along +x at X = (0,0): axis ends (-0.5, +-0.2), distance point (-1, 0).
    double a[3] = {-0.5, 0.2, 0}, b[3] = {-0.5, -0.2, 0}, x[3] = {-1, 0, 0};
    // The first two points are the ends of one axis, which gives the centre (-0.5, 0) and a half
    // length of 0.2. The third point lies 0.5 from that centre and sets the other half axis. As
    // that one is longer, it becomes the major axis in group 11, and the ratio in group 40 is 0.2
    // / 0.5 = 0.4.
    ASSERT_EQ(acedCommand(RTSTR, "_.ELLIPSE", RT3DPOINT, a, RT3DPOINT, b, RT3DPOINT, x, 0), RTNORM);
    Chain e(last());
    EXPECT_EQ(e.str(0), "ELLIPSE");
    EXPECT_NEAR(pt(e, 10)[0], -0.5, 1e-12);
    EXPECT_NEAR(std::hypot(pt(e, 11)[0], pt(e, 11)[1]), 0.5, 1e-12) << "the longer axis runs along the line";
    EXPECT_NEAR(pt(e, 11)[1], 0, 1e-12);
    EXPECT_NEAR(real(e, 40), 0.4, 1e-12);
}

TEST_F(DrawCommandTest, CurrentColourAndLayerGoOnNewEntities)
{
    ASSERT_EQ(acedCommand(RTSTR, "_color", RTSHORT, 3, 0), RTNORM);
    // The colour goes in as a number but is held as text in CECOLOR.
    EXPECT_EQ(cadhost::sysvar_str("CECOLOR"), "3");
    ASSERT_EQ(acedCommand(RTSTR, "_.LAYER", RTSTR, "_M", RTSTR, "PNTS", RTSTR, "", 0), RTNORM);
    double p[3] = {0, 0, 0};
    acedCommand(RTSTR, "_.POINT", RT3DPOINT, p, 0);
    Chain e(last());
    EXPECT_EQ(integer(e, 62), 3);
    EXPECT_EQ(e.str(8), "PNTS");
    // 300 is outside the colour index range, so it is refused.
    EXPECT_EQ(acedCommand(RTSTR, "_color", RTSHORT, 300, 0), RTERROR);
    ASSERT_EQ(acedCommand(RTSTR, "_color", RTSTR, "BYLAYER", 0), RTNORM);
    acedCommand(RTSTR, "_.POINT", RT3DPOINT, p, 0);
    Chain f(last());
    // An entity coloured by its layer carries no group 62 at all.
    EXPECT_EQ(f.find(62), nullptr);
}

TEST_F(DrawCommandTest, CmdechoZeroKeepsCommandsOffTheCommandLine)
{
    resbuf off;
    off.restype = RTSHORT;
    off.resval.rint = 0;
    ASSERT_EQ(acedSetVar("CMDECHO", &off), RTNORM);
    double p[3] = {0, 0, 0};
    acedCommand(RTSTR, "_.POINT", RT3DPOINT, p, 0);
    // The radius is left out on purpose, so that there is a message to look for while the echo is
    // off.
    acedCommand(RTSTR, "_.CIRCLE", RT3DPOINT, p, 0);
    EXPECT_FALSE(has("Command:"));
    EXPECT_TRUE(has("*Cancel*")) << "messages still show";
}

TEST_F(DrawCommandTest, OffsetOfABulgedPolylineKeepsItsArcs)
{
    // From (0,0) to (10,0), the arc tangent to a line heading south: a half circle through (5,-5).
    double a[3] = {0, 5, 0}, p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, outside[3] = {5, -7, 0}, inside[3] = {5, -4, 0};
    acedCommand(RTSTR, "_.PLINE", RT3DPOINT, a, RT3DPOINT, p0, RTSTR, "_A", RT3DPOINT, p1, RTSTR, "", 0);
    ads_name pl;
    acdbEntLast(pl);
    Chain src(acdbEntGet(pl));
    // The checks below rest on a half circle about (5,0) with radius 5, so the test stops here if
    // the source is not one.
    ASSERT_NEAR(real(src, 42, 1), 1, 1e-12);
    // (5,-7) is 7 from the arc's centre and (5,-4) is 4 from it, so the first copy goes outside
    // and the second inside. The radii become 6 and 4, and the arc ends move to x = -1 and 11, and
    // to x = 1 and 9.
    ASSERT_EQ(acedCommand(RTSTR, "_.OFFSET", RTREAL, 1.0, RTENAME, pl, RT3DPOINT, outside, RTENAME, pl, RT3DPOINT,
                          inside, RTSTR, "", 0),
              RTNORM);
    Chain in(last());
    EXPECT_NEAR(pt(in, 10, 1)[0], 1, 1e-9) << "radius 4 inside";
    EXPECT_NEAR(pt(in, 10, 2)[0], 9, 1e-9);
    EXPECT_NEAR(real(in, 42, 1), 1, 1e-12) << "the arc keeps its included angle";
    ads_name out;
    // Entities are kept in the order they were made: the one right after the source is the outside
    // copy, and the last one is the inside copy.
    ASSERT_EQ(acdbEntNext(pl, out), RTNORM);
    Chain o(acdbEntGet(out));
    EXPECT_NEAR(pt(o, 10, 1)[0], -1, 1e-9) << "radius 6 outside";
    EXPECT_NEAR(pt(o, 10, 2)[0], 11, 1e-9);
}

// A new entity takes CECOLOR, CELTYPE and the space as they are now, whichever way they changed
// since the entity before was made.
TEST_F(DrawCommandTest, NewEntitiesFollowEveryChangeOfTheCurrentValues)
{
    // resval.rstring is a plain char pointer, so the values sit in writable arrays and not in
    // string literals.
    static char five[] = "5", two[] = "2", continuous[] = "CONTINUOUS";
    auto text = [](char* s) {
        resbuf r;
        r.restype = RTSTR;
        r.resval.rstring = s;
        return r;
    };
    auto number = [](int v) {
        resbuf r;
        r.restype = RTSHORT;
        r.resval.rint = static_cast<short>(v);
        return r;
    };
    double p[3] = {0, 0, 0};
    auto point = [&] { ASSERT_EQ(acedCommand(RTSTR, "_.POINT", RT3DPOINT, p, 0), RTNORM); };
    struct Case {
        const char* how;
        std::function<void()> change;
        int colour;            // 62, -999 when none
        std::string linetype;  // 6, "<none>" when none
        int paper;             // 67, -999 when none
    };
    const Case cases[] = {
        {"acedSetVar", [&] { resbuf r = text(five); ASSERT_EQ(acedSetVar("CECOLOR", &r), RTNORM); }, 5, "<none>", -999},
        {"acedSetVar, name in lower case",
         [&] { resbuf r = text(continuous); ASSERT_EQ(acedSetVar("celtype", &r), RTNORM); }, -999, "CONTINUOUS", -999},
        {"force_sysvar", [&] { cadhost::force_sysvar("CECOLOR", text(two)); }, 2, "<none>", -999},
        {"the space",
         [&] {
             // TILEMODE 0 leaves the model tab, and viewport 1 is the sheet itself, so the next
             // entity lies in paper space and carries group 67 with 1.
             resbuf r = number(0), v = number(1);
             ASSERT_EQ(acedSetVar("TILEMODE", &r), RTNORM);
             ASSERT_EQ(acedSetVar("CVPORT", &v), RTNORM);
         },
         -999, "<none>", 1},
        {"reset_sysvars",
         [&] {
             // A point is made in colour 2 before the reset, so the reset has to undo a value that
             // an entity has already used.
             cadhost::force_sysvar("CECOLOR", text(two));
             point();
             cadhost::reset_sysvars();
         },
         -999, "<none>", -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from the default values, so nothing set by the case before shows in its
        // results.
        cadhost::reset_sysvars();
        // If the host held on to the values used for this point, the point made after the change
        // would still show them.
        point();  // made with the values before
        c.change();
        point();
        Chain e(last());
        EXPECT_EQ(integer(e, 62), c.colour);
        EXPECT_EQ(e.str(6), c.linetype);
        EXPECT_EQ(integer(e, 67), c.paper);
    }
}
