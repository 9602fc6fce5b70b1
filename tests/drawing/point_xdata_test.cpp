// TARNEX and PNTNO data and the drawing's list of coordinate files.
#include "drawing/point_xdata.h"
#include "point_fixture.h"

#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"
#include "util/db_helpers.h"
#include "util/qlstring.h"

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the extended data that ties a point to its coordinate file, and the list that numbers
// those files within a drawing. TARNEX data holds the file path itself, while PNTNO data holds an
// index, so reading a path back from PNTNO depends on the drawing's list. Each test gets a fresh
// POINT in ent. Indexes are also remembered outside the drawing, so the fixture drops that memory
// before and after each test.
class PointXdata : public PointDrawingTest {
protected:
    ads_name ent = {0, 0};
    void SetUp() override
    {
        PointDrawingTest::SetUp();
        // An index remembered from an earlier test belongs to another drawing's list and must not
        // reach this one.
        crd_file_index_forget();
        const double p[3] = {1, 2, 3};
        Chain point(acutBuildList(RTDXF0, "POINT", 10, p, 0));
        ASSERT_EQ(acdbEntMake(point.rb), RTNORM);
        ASSERT_EQ(acdbEntLast(ent), RTNORM);
        // Extended data can be attached only under an application name registered in the drawing.
        register_app("TARNEX");
    }
    void TearDown() override
    {
        crd_file_index_forget();
        PointDrawingTest::TearDown();
    }
    // The TARNEX items as "code:text" in order.
    std::vector<std::string> tarnex_items()
    {
        std::vector<std::string> out;
        Chain data(get_xdata(ent, "TARNEX"));
        // Reads each item as a string, which holds for codes 1000, 1001 and 1002; data with
        // numbers, such as PNTNO, needs all_items instead.
        for (const resbuf* rb = data.rb; rb; rb = rb->rbnext) out.push_back(std::to_string(rb->restype) + ":" + rb->resval.rstring);
        return out;
    }
    int read_back(qlString* crd, qlString* list, qlString* extra, int* hasExtra)
    {
        return read_tarnex_xdata(ent, crd, list, extra, hasExtra);
    }
    int index_of(const char* path)
    {
        // The start value makes an index that was never set stand out in the comparison.
        int index = -99;
        crd_file_index(path, &index);
        return index;
    }
};

TEST_F(PointXdata, TarnexShortAndLongPointLists)
{
    // 503 characters is the longest point list that still goes into a single 1000 item.
    const std::string exact(503, 'a');
    tarnex_xdata_write(ent, "C:\\A.CRD", exact.c_str(), "CODE", nullptr);
    EXPECT_EQ(tarnex_items(), (std::vector<std::string>{"1001:TARNEX", "1000:C:\\A.CRD", "1000:" + exact, "1000:CODE"}));

    // One character more, 504, forces the split: 502 characters plus the mark \x07 fill the first
    // item to 503, and the remaining "cd" follows. Braces (1002) enclose the pieces, so the reader
    // can tell them from the extra item behind them.
    const std::string longer = std::string(502, 'b') + "cd";
    tarnex_xdata_write(ent, "C:\\A.CRD", longer.c_str(), "CODE", nullptr);
    EXPECT_EQ(tarnex_items(), (std::vector<std::string>{"1001:TARNEX", "1000:C:\\A.CRD", "1002:{",
                                                        "1000:" + std::string(502, 'b') + "\x07", "1000:cd", "1002:}",
                                                        "1000:CODE"}));
    qlString crd, list, extra;
    int hasExtra = 0;
    // Reading joins the pieces and drops the mark, so the caller sees the list as it was written.
    ASSERT_EQ(read_back(&crd, &list, &extra, &hasExtra), 1);
    EXPECT_STREQ(crd.buffer, "C:\\A.CRD");
    EXPECT_EQ(std::string(list.buffer), longer);
    EXPECT_STREQ(extra.buffer, "CODE");
    EXPECT_EQ(hasExtra, 1);

    // An empty path still takes its place in the data; otherwise the list would be read as the
    // path.
    tarnex_xdata_write(ent, "", exact.c_str(), "X", nullptr);
    ASSERT_EQ(read_back(&crd, &list, &extra, &hasExtra), 1);
    EXPECT_EQ(std::string(list.buffer), exact);
    EXPECT_EQ(hasExtra, 1);

    // 1300 characters make three pieces of 502, 502 and 296, so the middle one is both a
    // continuation and continued. The null extra text writes no item, which hasExtra reports as 0.
    const std::string threePieces(1300, 'z');
    tarnex_xdata_write(ent, "F", threePieces.c_str(), nullptr, nullptr);
    ASSERT_EQ(read_back(&crd, &list, &extra, &hasExtra), 1);
    EXPECT_EQ(std::string(list.buffer), threePieces);
    EXPECT_EQ(hasExtra, 0);
}

TEST_F(PointXdata, EmptyPointListWritesOnlyTheFile)
{
    // Without a point list the extra text is left out too. The items are told apart by position,
    // so CODE directly after the path would be read as the list.
    tarnex_xdata_write(ent, "C:\\A.CRD", "", "CODE", nullptr);
    EXPECT_EQ(tarnex_items(), (std::vector<std::string>{"1001:TARNEX", "1000:C:\\A.CRD"}));
    // The outputs start with old contents to show that the reader clears what it does not find.
    qlString crd, list("old"), extra("old");
    int hasExtra = 7;
    ASSERT_EQ(read_back(&crd, &list, &extra, &hasExtra), 1);
    EXPECT_STREQ(list.buffer, "");
    EXPECT_STREQ(extra.buffer, "");
    EXPECT_EQ(hasExtra, 0);
}

TEST_F(PointXdata, UntaggedOrErasedEntityReadsNothing)
{
    qlString crd("x"), list("x");
    int hasExtra = 5;
    // On failure the outputs are still reset, and a null pointer for an unwanted output is
    // accepted.
    EXPECT_EQ(read_back(&crd, &list, nullptr, &hasExtra), 0);
    EXPECT_STREQ(crd.buffer, "");
    EXPECT_EQ(hasExtra, 0);
    tarnex_xdata_write(ent, "C", "1", nullptr, nullptr);
    ASSERT_EQ(acdbEntDel(ent), RTNORM);
    tarnex_xdata_write(ent, "D", "2", nullptr, nullptr);  // cannot be opened: unchanged, no crash
    EXPECT_EQ(read_back(&crd, &list, nullptr, nullptr), 0);
    // acdbEntDel toggles: the second call on the same name brings the entity back, with C still in
    // place because the write in between had no effect.
    ASSERT_EQ(acdbEntDel(ent), RTNORM);
    ASSERT_EQ(read_back(&crd, &list, nullptr, nullptr), 1);
    EXPECT_STREQ(crd.buffer, "C");
}

TEST_F(PointXdata, WriterUsesAnEntityTheCallerHoldsOpen)
{
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, ent), Acad::eOk);
    AcDbEntity* open = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(open, id, AcDb::kForWrite), Acad::eOk);
    // An entity open for write cannot be opened again through its name, so the caller hands over
    // its own pointer. Reading back uses the object for the same reason.
    tarnex_xdata_write(ent, "C:\\B.CRD", "7", "TREE", open);
    qlString crd, list, extra;
    int hasExtra = 0;
    EXPECT_EQ(tarnex_xdata_read_object(open, &crd, &list, &extra, &hasExtra), 1);
    EXPECT_STREQ(list.buffer, "7");
    // The writer leaves the entity open; closing stays with the caller who opened it.
    EXPECT_EQ(open->close(), Acad::eOk);
}

TEST_F(PointXdata, PntnoRoundTripWithTheFileIndex)
{
    // The items are name, file index, note and flag, with codes 1000, 1070, 1000, 1070. The index
    // is 1 because this is the first file in the drawing's list. Two codes occur twice, so the
    // checks below pick the second occurrence with 1, counting from 0.
    pntno_xdata_write("P12", "C:\\JOB\\SITE.CRD", ent, "note", 1);
    Chain data(get_xdata(ent, "PNTNO"));
    ASSERT_NE(data.rb, nullptr);
    EXPECT_EQ(data.str(1000), "P12");
    EXPECT_EQ(data.integer(1070), 1);
    EXPECT_EQ(data.str(1000, 1), "note");
    EXPECT_EQ(data.integer(1070, 1), 1);
    // The chain starts with the application name; pntno_xdata_item yields the item behind it that
    // carries the point name.
    EXPECT_STREQ(pntno_xdata_item(data.rb)->resval.rstring, "P12");

    AcDbObjectId id;
    acdbGetObjectId(id, ent);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForRead), Acad::eOk);
    qlString crd, name, text;
    int flag = 0;
    // The path is not in the entity's data: the reader takes index 1 and looks it up in the
    // drawing's list.
    EXPECT_EQ(pntno_xdata_read(obj, &crd, &name, &text, &flag), 1);
    EXPECT_STREQ(crd.buffer, "C:\\JOB\\SITE.CRD");
    EXPECT_STREQ(name.buffer, "P12");
    EXPECT_STREQ(text.buffer, "note");
    EXPECT_EQ(flag, 1);
    obj->close();

    qlString other;
    // The override reports the entity's own file only when it differs from the given one. This
    // comparison ignores case, unlike the file list, where another spelling is another entry.
    pntno_crd_override(nullptr, ent, "c:\\job\\site.crd", &other);
    EXPECT_STREQ(other.buffer, "");
    pntno_crd_override(nullptr, ent, "C:\\JOB\\OTHER.CRD", &other);
    EXPECT_STREQ(other.buffer, "C:\\JOB\\SITE.CRD");
}

TEST_F(PointXdata, PntnoWithoutAFileIndex)
{
    register_app("PNTNO");
    // An index of -1 names no entry of the file list.
    Chain data(acutBuildList(1000, "9", 1070, -1, 1000, "", 1070, 0, 0));
    ASSERT_EQ(set_xdata(ent, "PNTNO", data.rb), 1);
    AcDbObjectId id;
    acdbGetObjectId(id, ent);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForRead), Acad::eOk);
    qlString crd, name;
    // The read fails only because the path is asked for and cannot be found; with a null crd the
    // same data reads well and gives the name.
    EXPECT_EQ(pntno_xdata_read(obj, &crd, &name, nullptr, nullptr), 0);
    EXPECT_EQ(pntno_xdata_read(obj, nullptr, &name, nullptr, nullptr), 1);
    EXPECT_STREQ(name.buffer, "9");
    obj->close();
    qlString other("x");
    pntno_crd_override(nullptr, ent, "C:\\A.CRD", &other);
    EXPECT_STREQ(other.buffer, "");
}

TEST_F(PointXdata, FileIndexesAreStableAndCaseSensitive)
{
    // Numbers start at 1 and a known path gets its old number back. The lower-case spelling counts
    // as a new file and becomes 3.
    EXPECT_EQ(index_of("C:\\A.CRD"), 1);
    EXPECT_EQ(index_of("C:\\B.CRD"), 2);
    EXPECT_EQ(index_of("C:\\A.CRD"), 1);
    EXPECT_EQ(index_of("c:\\a.crd"), 3);
    EXPECT_EQ(index_of(""), kEmptyCrdIndex);
    // crd_file_name writes into the caller's buffer, which is sized by kCrdPathReadSize.
    char out[kCrdPathReadSize];
    EXPECT_STREQ(crd_file_name(out, 2), "C:\\B.CRD");
    // A number past the last entry and the number 0 both give an empty name instead of an error.
    EXPECT_STREQ(crd_file_name(out, 4), "");
    EXPECT_STREQ(crd_file_name(out, 0), "");
}

TEST_F(PointXdata, AFullListNeverOverwritesAnEntry)
{
    char path[64];
    for (int i = 1; i <= 99; ++i) {
        std::snprintf(path, sizeof path, "C:\\F%d.CRD", i);
        // Each new path must get the next number, so the list holds 1 to 99 without gaps before
        // the new files arrive.
        ASSERT_EQ(index_of(path), i);
    }
    // Entry 99 keeps its path: the next new files get entries of their own.
    EXPECT_EQ(index_of("C:\\NEW1.CRD"), 100);
    EXPECT_EQ(index_of("C:\\NEW2.CRD"), 101);
    char out[kCrdPathReadSize];
    EXPECT_STREQ(crd_file_name(out, 99), "C:\\F99.CRD");
    // With the memory dropped, both numbers can come only from the list in the drawing, which
    // shows that entries 99 and 100 were really stored there.
    crd_file_index_forget();
    EXPECT_EQ(index_of("C:\\NEW1.CRD"), 100);
    EXPECT_EQ(index_of("C:\\F99.CRD"), 99);
}

TEST_F(PointXdata, RememberedIndexBelongsToItsDrawing)
{
    EXPECT_EQ(index_of("C:\\X.CRD"), 1);
    EXPECT_EQ(index_of("C:\\Y.CRD"), 2);
    // Another drawing: its list is empty, so Y is its first file, not the remembered 2.
    cadhost::reset_drawing();
    EXPECT_EQ(index_of("C:\\Y.CRD"), 1);
    char out[kCrdPathReadSize];
    EXPECT_STREQ(crd_file_name(out, 1), "C:\\Y.CRD");
    // X was 1 in the former drawing and becomes 2 here, since numbers follow the order of first
    // use in each drawing.
    EXPECT_EQ(index_of("C:\\X.CRD"), 2);
}

TEST_F(PointXdata, TrustedIndexIsCheckedAgainAfterTheLastScope)
{
    {
        // Scopes may nest. The inner one closes while the outer still stands, and a lookup between
        // the two ends has to work as before.
        CrdIndexTrust outer;
        {
            CrdIndexTrust inner;
            EXPECT_EQ(index_of("C:\\X.CRD"), 1);  // written: checked at its next use
            EXPECT_EQ(index_of("C:\\X.CRD"), 1);
            EXPECT_EQ(index_of("C:\\Y.CRD"), 2);
        }
        EXPECT_EQ(index_of("C:\\Y.CRD"), 2);
    }
    // Another drawing: outside every scope the remembered 2 is checked and found wrong.
    cadhost::reset_drawing();
    // Trust that outlived its last scope would return the 2 remembered from the former drawing.
    EXPECT_EQ(index_of("C:\\Y.CRD"), 1);
    {
        CrdIndexTrust trust;
        EXPECT_EQ(index_of("C:\\Y.CRD"), 1);
        EXPECT_EQ(index_of("C:\\X.CRD"), 2);
    }
    char out[kCrdPathReadSize];
    // Reads the list itself, so an X that was only remembered and never written would show up
    // here.
    EXPECT_STREQ(crd_file_name(out, 2), "C:\\X.CRD");
}

TEST_F(PointXdata, DataAndListSurviveADxfRoundTrip)
{
    pntno_xdata_write("P1", "C:\\R.CRD", ent, "", 0);
    // 700 characters are over the single-item limit, so the file has to carry the split form with
    // its braces and mark.
    const std::string list(700, '5');
    tarnex_xdata_write(ent, "C:\\R.CRD", list.c_str(), "MH", nullptr);
    // The process id keeps test processes that run at the same time from using the same file.
    const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "_point_xdata_roundtrip.dxf";
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(file, &error)) << error;
    cadhost::reset_drawing();
    // Without this the index checked at the end could come from memory instead of the loaded
    // drawing.
    crd_file_index_forget();
    ASSERT_TRUE(cadhost::load_dxf(file, &error)) << error;
    std::remove(file.c_str());
    const std::vector<uint64_t> handles = cadhost::entity_handles();
    ASSERT_EQ(handles.size(), 1u);
    // The old entity name belongs to the drawing that was dropped, so ent is filled again from the
    // handle of the loaded point.
    ASSERT_TRUE(cadhost::name_of_handle(handles[0], ent));
    qlString crd, points, extra;
    int hasExtra = 0;
    ASSERT_EQ(read_back(&crd, &points, &extra, &hasExtra), 1);
    EXPECT_EQ(std::string(points.buffer), list);
    EXPECT_STREQ(extra.buffer, "MH");
    qlString other;
    pntno_crd_override(nullptr, ent, "C:\\ELSE.CRD", &other);
    EXPECT_STREQ(other.buffer, "C:\\R.CRD");
    EXPECT_EQ(index_of("C:\\R.CRD"), 1);
}

// Every item of an entity's extended data as "code:value " in order.
std::string all_items(ads_name e)
{
    std::string out;
    // A null application name asks for the data of all applications. The text therefore also shows
    // their order, which the comparisons below rely on.
    Chain data(get_xdata(e, nullptr));
    for (const resbuf* rb = data.rb; rb; rb = rb->rbnext) {
        out += std::to_string(rb->restype) + ":";
        // Only 1070 is read as a number; other codes are taken as strings, and a null string
        // counts as empty.
        out += rb->restype == 1070 ? std::to_string(rb->resval.rint) : std::string(rb->resval.rstring ? rb->resval.rstring : "");
        out += " ";
    }
    return out;
}

// A new POINT without extended data.
void new_point(ads_name out)
{
    const double p[3] = {4, 5, 6};
    Chain point(acutBuildList(RTDXF0, "POINT", 10, p, 0));
    ASSERT_EQ(acdbEntMake(point.rb), RTNORM);
    // The point just made is the last entity, which is how its name is found.
    ASSERT_EQ(acdbEntLast(out), RTNORM);
}

// point_tags_write gives the entity the very data of the writes one by one, in their order, for
// each mix of parts, for data already there and for a long point list (which is written apart).
TEST_F(PointXdata, PointTagsEqualTheWritesOneByOne)
{
    register_app("SPT");
    struct Case {
        bool spt, tarnex, pntno, pntnoFirst, tagged;
        std::string name;
    };
    // 600 characters exceed the 503 that fit one item, so a point name of this length takes the
    // split form in TARNEX.
    const std::string longName(600, 'L');
    const Case cases[] = {
        {false, true, true, false, false, "P1"},     {false, false, true, false, false, "P2"},
        {true, true, true, true, false, "P3"},       {true, false, true, true, false, "P4"},
        {true, true, false, true, false, "P5"},      {true, false, false, true, false, "P6"},
        {false, true, true, false, true, "P7"},      {true, true, true, true, true, "P8"},
        {true, true, true, true, false, longName},   {false, true, true, false, true, longName},
    };
    for (const Case& c : cases) {
        ads_name together, apart;
        new_point(together);
        new_point(apart);
        // Data already present may decide where the new data lands, so both points get the same
        // old data in the same order before the writes being compared.
        if (c.tagged)
            for (ads_name* e : {&together, &apart}) {
                pntno_xdata_write("OLD", "C:\\OLD.CRD", *e, "old", 0);
                tarnex_xdata_write(*e, "C:\\OLD.CRD", "OLD", nullptr, nullptr);
            }
        PointTags tags;
        tags.crdPath = "C:\\JOB.CRD";
        // Only a pointer to the name is handed over; the string lives in the case table and so
        // outlasts the write.
        tags.pointName = c.name.c_str();
        tags.extra = "EXTRA";
        tags.pntnoText = "text";
        tags.pntnoFlag = 1;
        tags.spt = c.spt, tags.tarnex = c.tarnex, tags.pntno = c.pntno, tags.pntnoFirst = c.pntnoFirst;
        point_tags_write(together, tags);

        if (c.spt) {
            // The SPT mark is a single 1070 item with the value 1.
            Chain mark(acutBuildList(1070, 1, 0));
            set_xdata(apart, "SPT", mark.rb);
        }
        // Kept as a lambda because the PNTNO write comes before or after TARNEX depending on
        // pntnoFirst; exactly one of the two calls below runs when pntno is set.
        auto pntno = [&] { pntno_xdata_write(tags.pointName, tags.crdPath, apart, tags.pntnoText, tags.pntnoFlag); };
        if (c.pntno && c.pntnoFirst) pntno();
        if (c.tarnex) tarnex_xdata_write(apart, tags.crdPath, tags.pointName, tags.extra, nullptr);
        if (c.pntno && !c.pntnoFirst) pntno();
        // Two points without data would compare equal, so this makes sure that something was
        // written.
        EXPECT_FALSE(all_items(apart).empty()) << c.name.substr(0, 8);
        EXPECT_EQ(all_items(together), all_items(apart)) << c.name.substr(0, 8) << " spt " << c.spt << " tarnex "
                                                         << c.tarnex << " pntno " << c.pntno;
    }
}

// Points written while open, of several shapes in turn and the same shape again with other
// values, carry their own data: the same as written one by one into a closed twin.
TEST_F(PointXdata, OpenWritesOfEveryShapeCarryTheirOwnValues)
{
    register_app("SPT");
    struct Case {
        bool spt, tarnex, pntno, pntnoFirst;
        const char *crd, *name, *extra, *text;
        short flag;
    };
    // The order of the rows matters. The shape of the first row returns several times with another
    // file, name, extra text or flag, and with empty or null texts, both directly after itself and
    // after other shapes. A value kept over from an earlier write of the same shape would then
    // show up in the wrong point.
    const Case cases[] = {
        {false, true, true, false, "C:\\A.CRD", "1", nullptr, "t1", 0},
        {true, true, true, true, "C:\\A.CRD", "2", "X2", "t2", 1},
        {false, true, true, false, "C:\\B.CRD", "3", nullptr, "", 2},
        {false, true, false, false, "C:\\A.CRD", "4", "X4", nullptr, 0},
        {true, true, true, true, "C:\\B.CRD", "5", "X5", "t5", 3},
        {false, true, true, false, "C:\\A.CRD", "", nullptr, "t6", 0},
        {false, true, true, false, "C:\\A.CRD", "7", "X7", "t7", 0},
        {false, true, true, false, nullptr, nullptr, nullptr, nullptr, 4},
        {false, true, true, false, "C:\\A.CRD", "9", nullptr, "t9", 5},
        {true, false, false, false, "C:\\A.CRD", "10", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        PointTags tags;
        tags.crdPath = c.crd, tags.pointName = c.name, tags.extra = c.extra, tags.pntnoText = c.text;
        tags.pntnoFlag = c.flag;
        tags.spt = c.spt, tags.tarnex = c.tarnex, tags.pntno = c.pntno, tags.pntnoFirst = c.pntnoFirst;
        ads_name open, closed;
        new_point(open);
        new_point(closed);
        AcDbObjectId id;
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbGetObjectId(id, open), Acad::eOk);
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        // IntoOpen writes through the pointer while the entity is held open; the twin gets the
        // same tags by name.
        EXPECT_TRUE(PointTagsWrite(tags).IntoOpen(e));
        // The entity is closed first, because all_items reads it by name afterwards.
        e->close();
        point_tags_write(closed, tags);
        // One row has a null name, and a std::string must not be built from a null pointer.
        const std::string name = c.name ? c.name : "(null)";
        EXPECT_FALSE(all_items(open).empty()) << name;
        EXPECT_EQ(all_items(open), all_items(closed)) << name;
    }
}

}  // namespace

