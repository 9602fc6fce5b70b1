// Erasing, registered applications, extended data, entity changes and layers.
#include "util/db_helpers.h"

#include "db_helpers_fixture.h"

#include <string>

namespace {

using EntityHelperTest = DrawingHelperTest;

// Fetches the entity's list anew and returns group 8, the layer name, so a check sees what the
// drawing stores and not the list a test handed in.
std::string layer_of(const ads_name ent)
{
    Chain data(acdbEntGet(ent));
    return data.str(8);
}

}  // namespace

// RTNONE answers both for an entity already erased and for a name that belongs to no entity, so a
// caller can't tell the two apart by the result.
TEST_F(EntityHelperTest, EraseEntity)
{
    ads_name ent;
    make_point(1, 2, ent);
    EXPECT_EQ(erase_entity(ent), RTNORM);
    EXPECT_TRUE(cadhost::is_erased(ent));
    EXPECT_EQ(erase_entity(ent), RTNONE);  // already erased: not opened, stays erased
    EXPECT_TRUE(cadhost::is_erased(ent));
    ads_name bad = {999999, 1};
    EXPECT_EQ(erase_entity(bad), RTNONE);
}

// A polyline is built from several acdbEntMake calls in a fixed order: the header with group 66
// set to 1 announces vertices, the VERTEX entities follow, and SEQEND closes it.
TEST_F(EntityHelperTest, EraseEntityTakesSubEntitiesAlong)
{
    ads_point p = {0, 0, 0}, q = {1, 0, 0};
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "POLYLINE", 66, 1, 70, 0, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "VERTEX", 10, p, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "VERTEX", 10, q, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "SEQEND", 0)).rb), RTNORM);
    ads_name pline;
    // acdbEntLast answers the last main entity, so pline names the POLYLINE header and not the
    // SEQEND made just before.
    ASSERT_EQ(acdbEntLast(pline), RTNORM);
    EXPECT_EQ(erase_entity(pline), RTNORM);
    EXPECT_TRUE(cadhost::entity_handles().empty());
}

// The given "tarnex" is stored as "TARNEX". The result is 1 for a new application and for one
// already there, so it means "registered now", not "added".
TEST_F(EntityHelperTest, RegisterAppUpperCasesOnce)
{
    EXPECT_FALSE(cadhost::table_has("APPID", "TARNEX"));
    EXPECT_EQ(register_app("tarnex"), 1);
    Chain record(acdbTblSearch("APPID", "TARNEX", 0));
    EXPECT_EQ(record.str(2), "TARNEX");
    EXPECT_EQ(register_app("tarnex"), 1);  // changes nothing
    EXPECT_EQ(register_app("TARNEX"), 1);
    int count = 0;
    // A nonzero second argument rewinds the table and 0 steps on. Without the rewind the loop
    // could start in the middle and miss a duplicate.
    for (resbuf* r = acdbTblNext("APPID", 1); r != nullptr; r = acdbTblNext("APPID", 0)) {
        Chain row(r);
        if (row.str(2) == "TARNEX") ++count;
    }
    EXPECT_EQ(count, 1);
}

// A symbol name can't contain "<". The refusal must come back as 0, with no half-made record in
// the table and a drawing that still passes its check.
TEST_F(EntityHelperTest, RegisterAppOfABadNameReportsFailure)
{
    EXPECT_EQ(register_app("BAD<NAME"), 0);
    EXPECT_FALSE(cadhost::table_has("APPID", "BAD<NAME"));
    EXPECT_EQ(cadhost::check_drawing(), "");
}

// The scopes nest: closing the inner one leaves the outer one in force, and a name counts as the
// same application in either letter case.
TEST_F(EntityHelperTest, RegisteredAppMemoryKeepsNoFailureAndEndsWithTheLastScope)
{
    {
        RegisteredAppMemory outer;
        {
            RegisteredAppMemory inner;
            EXPECT_EQ(register_app("tarnex"), 1);
            EXPECT_EQ(register_app("BAD<NAME"), 0);
        }
        EXPECT_EQ(register_app("TARNEX"), 1);
        EXPECT_EQ(register_app("BAD<NAME"), 0);  // a failure is tried again
    }
    // Outside every scope the table is asked again: a new drawing gets the application.
    cadhost::reset_drawing();
    EXPECT_EQ(register_app("tarnex"), 1);
    // The result of 1 proves little here, since a memory left over from the closed scopes would
    // answer 1 as well. Only the table shows that the new drawing got the record.
    EXPECT_TRUE(cadhost::table_has("APPID", "TARNEX"));
}

// set_xdata registers the application itself and takes bare data groups, without the -3 and 1001
// that introduce extended data in an entity list.
TEST_F(EntityHelperTest, SetAndGetXdataOfOneApplication)
{
    ads_name ent;
    make_point(0, 0, ent);
    resbuf* data = acutBuildList(1000, "1,2,3", 1070, 4, 0);
    EXPECT_EQ(set_xdata(ent, "tarnex", data), 1);
    // Two groups were built, so the first link must have a successor and the second must end the
    // chain. Wrapper groups left attached, or a chain cut short, would show here.
    EXPECT_NE(data->rbnext, nullptr);  // the chain stays the caller's, whole
    EXPECT_EQ(data->rbnext->rbnext, nullptr);
    acutRelRb(data);
    EXPECT_TRUE(cadhost::table_has("APPID", "TARNEX"));

    Chain got(get_xdata(ent, "TARNEX"));
    ASSERT_NE(got.rb, nullptr);
    // The answer starts at the 1001 group with the application name; the -3 group that stands
    // before it in an entity list is not passed on.
    EXPECT_EQ(got.rb->restype, 1001);
    EXPECT_EQ(got.str(1001), "TARNEX");
    EXPECT_EQ(got.str(1000), "1,2,3");
    ASSERT_NE(got.find(1070), nullptr);
    EXPECT_EQ(got.find(1070)->resval.rint, 4);

    // Replacing one application's data leaves the others alone.
    resbuf* other = acutBuildList(1000, "77", 0);
    EXPECT_EQ(set_xdata(ent, "PNTNO", other), 1);
    acutRelRb(other);
    resbuf* again = acutBuildList(1000, "9", 0);
    EXPECT_EQ(set_xdata(ent, "TARNEX", again), 1);
    acutRelRb(again);
    Chain tarnex(get_xdata(ent, "TARNEX"));
    EXPECT_EQ(tarnex.str(1000), "9");
    // The new data replaces the old as a whole: the 1070 group with value 4 from the first call
    // must be gone, not merged with the new string.
    EXPECT_EQ(tarnex.find(1070), nullptr);
    Chain pntno(get_xdata(ent, "PNTNO"));
    EXPECT_EQ(pntno.str(1000), "77");
}

TEST_F(EntityHelperTest, XdataOfAllApplications)
{
    ads_name ent;
    make_tagged_line("TARNEX", "a", ent);
    resbuf* more = acutBuildList(1000, "b", 0);
    set_xdata(ent, "HARDBRK", more);
    acutRelRb(more);
    // Taken before the reads, so that the later comparison holds whether or not SPT was registered
    // at the start. It shows that reading leaves the table as it was.
    bool hadSpt = cadhost::table_has("APPID", "SPT");

    Chain all(get_xdata(ent, "*"));
    // The second argument of str counts the groups with that code from 0, so index 0 is the first
    // application and index 1 the next.
    EXPECT_EQ(all.str(1001, 0), "TARNEX");
    EXPECT_EQ(all.str(1001, 1), "HARDBRK");
    Chain allNull(get_xdata(ent, nullptr));
    EXPECT_EQ(allNull.str(1001, 1), "HARDBRK");
    EXPECT_FALSE(cadhost::table_has("APPID", "*"));  // "*" registers nothing
    EXPECT_EQ(cadhost::table_has("APPID", "SPT"), hadSpt);

    // A chain of whole application groups goes over as it stands.
    resbuf* groups = acutBuildList(-3, 1001, "TARNEX", 1000, "c", 0);
    // With "*" the chain must bring its own -3 and 1001 groups. TARNEX is already registered by
    // make_tagged_line, which this form depends on, and its string "a" gives way to "c".
    EXPECT_EQ(set_xdata(ent, "*", groups), 1);
    acutRelRb(groups);
    Chain tarnex(get_xdata(ent, "TARNEX"));
    EXPECT_EQ(tarnex.str(1000), "c");
}

// Failures come back as 0 from set_xdata and as a null chain from get_xdata. Null thus covers an
// entity without such data as well as one that can't be opened.
TEST_F(EntityHelperTest, XdataFailures)
{
    ads_name ent;
    make_point(0, 0, ent);
    EXPECT_EQ(get_xdata(ent, "TARNEX"), nullptr);  // holds none
    EXPECT_EQ(set_xdata(ent, "TARNEX", nullptr), 0);
    ads_name bad = {424242, 1};
    // One chain serves the bad name and the erased entity alike. A failed set_xdata leaves it with
    // the caller, so it is released once, at the end.
    resbuf* data = acutBuildList(1000, "x", 0);
    EXPECT_EQ(set_xdata(bad, "TARNEX", data), 0);
    EXPECT_EQ(get_xdata(bad, "TARNEX"), nullptr);
    erase_entity(ent);
    EXPECT_EQ(set_xdata(ent, "TARNEX", data), 0);
    // Whole groups of an application nobody registered: refused, and said so.
    ads_name live;
    make_point(1, 1, live);
    resbuf* unregistered = acutBuildList(-3, 1001, "NOBODY", 1000, "x", 0);
    // Unlike a call with a single application name, "*" registers nothing on the way, so data for
    // NOBODY has no APPID record to belong to.
    EXPECT_EQ(set_xdata(live, "*", unregistered), 0);
    acutRelRb(unregistered);
    acutRelRb(data);
}

// Two points are made so that the mark, a 1070 group of value 1, can be shown to land on the later
// one and leave the earlier one bare.
TEST_F(EntityHelperTest, MarkLastEntitySpt)
{
    ads_name first, last;
    make_point(0, 0, first);
    make_point(1, 1, last);
    mark_last_entity_spt();
    Chain mark(get_xdata(last, "SPT"));
    ASSERT_NE(mark.rb, nullptr);
    EXPECT_EQ(mark.str(1001), "SPT");
    ASSERT_NE(mark.find(1070), nullptr);
    EXPECT_EQ(mark.find(1070)->resval.rint, 1);
    EXPECT_EQ(get_xdata(first, "SPT"), nullptr);
}

// The application is registered even when there is no entity to carry the mark, so the APPID table
// can change although no entity does.
TEST_F(EntityHelperTest, MarkLastEntitySptOnAnEmptyDrawingDoesNothing)
{
    mark_last_entity_spt();
    EXPECT_TRUE(cadhost::table_has("APPID", "SPT"));
    EXPECT_TRUE(cadhost::entity_handles().empty());
}

TEST_F(EntityHelperTest, EntmodRegen)
{
    ads_name ent;
    make_point(0, 0, ent);
    cadhost::ensure_layer("CURB");
    resbuf* data = acdbEntGet(ent);
    for (resbuf* r = data; r != nullptr; r = r->rbnext)
        if (r->restype == 8) {
            // The list owns its strings and acutRelRb frees them. The old one is therefore freed
            // by hand, and the new one comes from acad_strdup; a literal in its place would be
            // freed later.
            acad_free(r->resval.rstring);
            r->resval.rstring = acad_strdup("CURB");
        }
    EXPECT_EQ(entmod_regen(data), RTNORM);
    acutRelRb(data);
    EXPECT_EQ(layer_of(ent), "CURB");

    // A refusal for another reason is not retried after a regeneration.
    resbuf* typeChange = acdbEntGet(ent);
    for (resbuf* r = typeChange; r != nullptr; r = r->rbnext)
        if (r->restype == 0) {
            acad_free(r->resval.rstring);
            r->resval.rstring = acad_strdup("LINE");
        }
    // Emptied just before the call, so that a REGEN found afterwards could only come from this
    // refusal. Changing group 0 would turn the POINT into a LINE, which is answered with RTREJ.
    cadhost::clear_transcript();
    EXPECT_EQ(entmod_regen(typeChange), RTREJ);
    acutRelRb(typeChange);
    EXPECT_FALSE(printed("REGEN"));
}

TEST_F(EntityHelperTest, SetEntityLayer)
{
    ads_name ent;
    make_point(0, 0, ent);
    cadhost::ensure_layer("Fence");
    // A writable array is needed because the name is trimmed in place: the caller's "  Fence  "
    // reads "Fence" after the call.
    char name[64] = "  Fence  ";
    set_entity_layer(name, ent);
    EXPECT_STREQ(name, "Fence");
    EXPECT_EQ(layer_of(ent), "Fence");

    char bad[64] = "A<B";
    // The function returns no status that is checked here. A refused name shows only in the
    // printed message and in the layer staying as it was.
    set_entity_layer(bad, ent);
    EXPECT_TRUE(printed("\nError: invalid layer A<B"));
    EXPECT_EQ(layer_of(ent), "Fence");

    ads_name gone = {777777, 1};
    char other[64] = "0";
    set_entity_layer(other, gone);  // cannot be opened: left alone, no fault
}

TEST_F(EntityHelperTest, SetEntityLayerMovesSubEntities)
{
    cadhost::ensure_layer("WALLS");
    ads_point p = {0, 0, 0}, q = {1, 0, 0};
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "POLYLINE", 66, 1, 70, 0, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "VERTEX", 10, p, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "VERTEX", 10, q, 0)).rb), RTNORM);
    ASSERT_EQ(acdbEntMake(Chain(acutBuildList(RTDXF0, "SEQEND", 0)).rb), RTNORM);
    ads_name pline;
    ASSERT_EQ(acdbEntLast(pline), RTNORM);
    char layer[16] = "WALLS";
    set_entity_layer(layer, pline);
    EXPECT_EQ(layer_of(pline), "WALLS");
    ads_name vertex;
    // acdbEntNext steps from the header to the first vertex, which a call that changed the header
    // alone would have left on its old layer.
    ASSERT_EQ(acdbEntNext(pline, vertex), RTNORM);
    EXPECT_EQ(layer_of(vertex), "WALLS");
}
