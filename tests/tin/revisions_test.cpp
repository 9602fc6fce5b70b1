/*
 * Checks how a TIN keeps alternative versions of part of its surface. NewRevision moves the
 * triangles that differ from another TIN into a pair of snapshots under one mark, and the restore,
 * activate, deactivate and delete calls then move versions in and out. The tests build small grids
 * that agree in plan and differ in the height of one node, so the differing part is the triangles
 * around that node. Right after NewRevision this part is a hole in the TIN, and a version has to
 * be put back before the surface is whole again.
 */
#include "common/test_folder.h"
#include "tin_files_support.h"
#include "tin_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void expectCheckSilent(MtTIN& tin)
{
    // The capture has to stand before the check runs, because a sound TIN is recognised by the
    // check writing nothing.
    CapturedOutput out;
    MtTIN::CheckStructure(&tin);
    EXPECT_EQ(out.text(), "");
    expectSoundStructure(tin);
}

// Node (i, j) of a 5 x 5 grid of 10 units, the inner nodes moved a little (no ties in the
// triangulation).
void node(int i, int j, double p[3])
{
    // Nodes on the rim stay exactly on the square, so the surfaces built from this grid share one
    // outline.
    const bool inner = i > 0 && i < 4 && j > 0 && j < 4;
    // For node (2, 2), (2 * 3 + 2) % 5 is 3, which shifts x by 0.7 * 1 / 2 = 0.35 to 20.35; (2 +
    // 4) % 3 is 0, which shifts y by -0.6 to 19.4. Shifts stay within 0.7 and 0.6, far below the
    // spacing of 10.
    p[0] = 10.0 * i + (inner ? 0.7 * ((i * 3 + j) % 5 - 2) / 2 : 0.0);
    p[1] = 10.0 * j + (inner ? 0.6 * ((i + 2 * j) % 3 - 1) : 0.0);
    p[2] = 0.0;
}

// The grid on the plane z = 0; with `raised` its centre node (2, 2) is at z 3.
void buildSurface(MtTIN& tin, double raised)
{
    tin.quiet = 1;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            double p[3];
            node(i, j, p);
            // Only the height changes, so a raised and a flat surface have the same plan positions
            // and differ just in the triangles at this node.
            if (i == 2 && j == 2) p[2] = raised;
            tin.AddPointXYZ(p);
        }
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(tin.Triangulate(0, 0, 1, 0), 1);
}

double zAtCentre(MtTIN& tin)
{
    double p[3];
    // node() gives z 0 even where the centre was raised to 3, so the lookup has to match by plan
    // position.
    node(2, 2, p);
    int h = tin.FindPoint(p);
    return h == 0 ? -1.0 : tin.Point(h)->z;
}

std::string field(MtTIN* snapshot, const char* name)
{
    // Room for the longest mark accepted, 255 characters, and its terminator.
    char text[256];
    snapshot->revisionRecord.GetFieldText(name, text);
    return text;
}

int liveSnapshots(MtTIN& tin)
{
    int n = 0;
    // Deleting a revision can leave an empty slot below count, so slots are tested one by one.
    for (int h = 1; h <= tin.revisions.count; ++h) n += tin.revisions.Get(h) != nullptr;
    return n;
}

// Every triangle of a is one of b's and the counts agree.
bool sameTriangles(MtTIN& a, MtTIN& b)
{
    // The comparison leaves its result in the selected flags of both TINs, 1 for a triangle with a
    // counterpart, so calling this helper changes those flags.
    MtTIN::CompareTins(&a, &b);
    for (MtTIN* tin : {&a, &b})
        for (int t = 1; t <= tin->triangles.count; ++t)
            if (MtTri* tri = tin->Triangle(t); tri != nullptr && tri->selected != 1) return false;
    return liveTriangles(a) == liveTriangles(b);
}

}  // namespace

TEST(TinRevisions, IdenticalTinsMakeNoSnapshot)
{
    MtTIN tin, other;
    buildSurface(tin, 0.0);
    buildSurface(other, 0.0);
    int before = liveTriangles(tin);
    tin.NewRevision(&other, 1, "Pond");
    EXPECT_EQ(liveSnapshots(tin), 0);
    EXPECT_EQ(liveTriangles(tin), before);
    EXPECT_EQ(tin.RestoreRevision("Pond", -1), 0);
    EXPECT_EQ(tin.DeleteRevision("Pond", 1), 0);
    EXPECT_EQ(tin.ActivateRevision(nullptr), 0);
    EXPECT_EQ(tin.DeactivateRevision(nullptr), 0);
}

TEST(TinRevisions, MadeSwappedActivatedDeactivatedDeleted)
{
    MtTIN tin, other, original;
    buildSurface(tin, 0.0);
    buildSurface(original, 0.0);
    buildSurface(other, 3.0);
    const int all = liveTriangles(tin);

    tin.NewRevision(&other, 1, "Pond");
    expectCheckSilent(tin);
    ASSERT_EQ(liveSnapshots(tin), 2);
    MtTIN* mine = static_cast<MtTIN*>(tin.revisions.Get(1));
    MtTIN* theirs = static_cast<MtTIN*>(tin.revisions.Get(2));
    EXPECT_EQ(field(mine, "mark"), "Pond");
    EXPECT_EQ(field(mine, "revision"), "0");
    // At this point neither version is in the TIN, although the record of revision 1 already reads
    // active.
    EXPECT_EQ(field(mine, "active"), "0");
    EXPECT_EQ(field(theirs, "revision"), "1");
    EXPECT_EQ(field(theirs, "active"), "1");
    // The triangles around the raised point differ: they left the TIN for the snapshots.
    const int differing = liveTriangles(*mine);
    EXPECT_GE(differing, 4);
    EXPECT_EQ(liveTriangles(*theirs), differing);
    EXPECT_EQ(liveTriangles(tin), all - differing);
    expectCheckSilent(*mine);
    expectCheckSilent(*theirs);

    // The highest revision (the other TIN's), the mark in another case.
    EXPECT_EQ(tin.RestoreRevision("POND", -1), 1);
    expectCheckSilent(tin);
    EXPECT_TRUE(sameTriangles(tin, other));
    EXPECT_DOUBLE_EQ(zAtCentre(tin), 3.0);

    // Swapped back to this TIN's own version.
    EXPECT_EQ(tin.RestoreRevision("pond", 0), 1);
    expectCheckSilent(tin);
    EXPECT_TRUE(sameTriangles(tin, original));
    EXPECT_DOUBLE_EQ(zAtCentre(tin), 0.0);
    // The version swapped out now reads as empty, while a new inactive one read "0" above; both
    // mean inactive.
    EXPECT_EQ(field(mine, "active"), "1");
    EXPECT_EQ(field(theirs, "active"), "");

    // An unknown mark and an unknown number both return 0 and leave the surface as it was.
    EXPECT_EQ(tin.RestoreRevision("Lake", 0), 0);
    EXPECT_EQ(tin.RestoreRevision("Pond", 7), 0);
    EXPECT_TRUE(sameTriangles(tin, original));

    // Taken out and put in directly.
    EXPECT_EQ(tin.DeactivateRevision(mine), 1);
    expectCheckSilent(tin);
    EXPECT_EQ(liveTriangles(tin), all - differing);
    // The centre point went out with its triangles, so it is no longer found.
    EXPECT_EQ(zAtCentre(tin), -1.0);
    EXPECT_EQ(tin.ActivateRevision(theirs), 1);
    expectCheckSilent(tin);
    EXPECT_TRUE(sameTriangles(tin, other));

    // Dropped without taking the active one out: its triangles stay.
    EXPECT_EQ(tin.DeleteRevision("pOnD", 0), 1);
    EXPECT_EQ(liveSnapshots(tin), 0);
    EXPECT_TRUE(sameTriangles(tin, other));
    EXPECT_EQ(tin.DeleteRevision("Pond", 0), 0);
    expectCheckSilent(tin);
}

TEST(TinRevisions, DeleteWithDeactivateTakesTheActiveVersionOut)
{
    MtTIN tin, other;
    buildSurface(tin, 0.0);
    buildSurface(other, 3.0);
    const int all = liveTriangles(tin);
    tin.NewRevision(&other, 0, "Pond");  // flag 0: revision 0 holds the other's triangles
    ASSERT_EQ(liveSnapshots(tin), 2);
    MtTIN* first = static_cast<MtTIN*>(tin.revisions.Get(1));
    const int differing = liveTriangles(*first);
    EXPECT_EQ(tin.RestoreRevision("Pond", 0), 1);
    EXPECT_DOUBLE_EQ(zAtCentre(tin), 3.0);
    EXPECT_EQ(tin.DeleteRevision("Pond", 1), 1);
    // With flag 1 the active triangles go as well, and nothing takes their place: the hole stays.
    EXPECT_EQ(liveTriangles(tin), all - differing);
    expectCheckSilent(tin);
}

TEST(TinRevisions, HighestRevisionOfTwoPairsIsTheLast)
{
    MtTIN tin, other, third;
    buildSurface(tin, 0.0);
    buildSurface(other, 3.0);
    tin.NewRevision(&other, 1, "Pond");
    ASSERT_EQ(liveSnapshots(tin), 2);
    // Fills the hole with the flat version first, so that the next comparison finds differences
    // only around node (1, 1).
    tin.RestoreRevision("Pond", 0);
    buildSurface(third, 0.0);
    double far[3];
    node(1, 1, far);
    int corner = third.FindPoint(far);
    ASSERT_NE(corner, 0);
    // Raised after triangulating, which leaves the triangles as they are and changes only the
    // height.
    third.Point(corner)->z = 5.0;
    tin.NewRevision(&third, 1, "Pond");
    ASSERT_EQ(liveSnapshots(tin), 4);
    MtTIN* last = static_cast<MtTIN*>(tin.revisions.Get(4));
    EXPECT_EQ(tin.RestoreRevision("Pond", -1), 1);
    EXPECT_EQ(field(last, "active"), "1");
    const int h = tin.FindPoint(far);
    ASSERT_NE(h, 0);
    EXPECT_DOUBLE_EQ(tin.Point(h)->z, 5.0);
    expectCheckSilent(tin);
}

TEST(TinRevisions, OverlongMarkRefused)
{
    MtTIN tin, other;
    buildSurface(tin, 0.0);
    buildSurface(other, 3.0);
    CapturedOutput out;
    // One character over the limit. The surfaces do differ, so the missing snapshots come from the
    // refusal and not from equal TINs.
    tin.NewRevision(&other, 1, std::string(256, 'm').c_str());
    EXPECT_EQ(liveSnapshots(tin), 0);
    EXPECT_NE(out.text().find("Revision mark longer than 255 characters refused."), std::string::npos);
}

// The snapshots go into the binary file nested in the TIN and come back equal, marks included;
// the TIN read back swaps its versions as the original does.
TEST(TinRevisions, WrittenWithSnapshotsAndReadBackEqual)
{
    MtTIN tin, other;
    buildSurface(tin, 0.0);
    buildSurface(other, 3.0);
    tin.NewRevision(&other, 1, "Pond");
    ASSERT_EQ(liveSnapshots(tin), 2);
    TestFolder dir;
    // No version was restored before writing, so the file holds the TIN with its hole and both
    // snapshots beside it.
    writeTinFile(tin, dir.file("rev.tin"), 1);
    MtTIN back;
    back.quiet = 1;
    ASSERT_EQ(back.LoadTinFile(dir.file("rev.tin").c_str(), 0), 1);
    ASSERT_EQ(liveSnapshots(back), 2);
    for (int h = 1; h <= 2; ++h) {
        SCOPED_TRACE(h);
        auto* a = static_cast<MtTIN*>(tin.revisions.Get(h));
        auto* b = static_cast<MtTIN*>(back.revisions.Get(h));
        for (const char* name : {"mark", "revision", "active"}) EXPECT_EQ(field(a, name), field(b, name)) << name;
        expectSameTin(*a, *b);
    }
    expectSameTin(tin, back);
    EXPECT_EQ(back.RestoreRevision("pond", -1), 1);
    EXPECT_TRUE(sameTriangles(back, other));
    expectCheckSilent(back);
}
