/*
 * Writes points through CrdFile and checks them through lookups and walks, often on a reopened
 * file, and through the raw bytes on disk. Format 0 is the numeric layout, with 56-byte slots
 * addressed by point number; format 1 is the alphanumeric one, a 104-byte header followed by
 * 66-byte records. Where a CrdFile sits in an inner block, the block ends its life before the file
 * is reopened or its bytes are read. Some cases go below CrdFile to the CrdIO object from IO(),
 * which is stricter about long descriptions. Later cases cover the older unsorted layout, header
 * dates and writes mixed with reads.
 */
#include "coordfiles/crd_fixture.h"
#include "coordfiles/crd_own_format.h"

#include <algorithm>
#include <cstring>

namespace {

using OwnFormat = CrdTest;

struct Sample {
    const char* name;
    double x, y, z;
    const char* desc;
};

// Callers' convention: z 0.0 = no elevation, 1e-50 = a true zero, code in front of the description.
const Sample numeric_samples[] = {
    {"12", 1000.25, 5000.5, 101.125, "CURB"},    {"3", -12.5, 7.75, 0.0, "MH no elevation"},
    {"99999", 1e6, 2e6, kCrdTrueZero, "TREE/OAK 12"}, {"1", 0.0, 0.0, 5.0, ""},
    {"250", 1.0 / 3.0, 2.0 / 3.0, -4.5, "1234567890123456789012345678901"},
};

// B-1, A,2 and a are spelled in ways the format changes when storing, and 123456789 has the full
// nine characters a name may have. P10 stands before P2 so that the walk has to reorder them.
const Sample alpha_samples[] = {
    {"B-1", 10, 20, 30, "BLDG"},       {"A,2", 1, 2, 0.0, "no z"},     {"a", 5, 6, kCrdTrueZero, "zero"},
    {"TREE12", 7, 8, 9, "TREE/PINE"}, {"P10", 1, 1, 1, "p10"},        {"P2", 2, 2, 2, "p2"},
    {"123456789", -1, -2, -3, "nine characters of name"},
};

// The stored name is passed apart from the sample because the alphanumeric format may change the
// spelling. Coordinates are compared without tolerance: they are kept as 8-byte doubles, so even
// 1.0 / 3.0 must come back unchanged.
void expect_same(const CrdPoint& p, const Sample& s, const char* storedName)
{
    EXPECT_STREQ(p.name, storedName);
    EXPECT_EQ(p.x, s.x) << s.name;
    EXPECT_EQ(p.y, s.y) << s.name;
    EXPECT_EQ(p.z, s.z) << s.name;
    EXPECT_STREQ(p.description, s.desc) << s.name;
}

TEST_F(OwnFormat, NumericRoundTrip)
{
    std::string f = path("num.crd");
    {
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
        EXPECT_EQ(file.GetFormat(), 0);
        for (const Sample& s : numeric_samples) {
            CrdPoint p = make_point(s.name, s.x, s.y, s.z, s.desc);
            ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0) << s.name << ": " << crd_error_text(file.GetErrorCode());
        }
    }
    CrdFile file;
    // Format -1 leaves the choice to the file itself, so the next check shows that the layout can
    // be recognised from its contents.
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_EQ(file.GetFormat(), 0);
    for (const Sample& s : numeric_samples) {
        CrdPoint p;
        ASSERT_NE(file.ReadPoint(s.name, &p, 1), 0) << s.name;
        expect_same(p, s, s.name);
    }
    // The order is by number; as text, 12 and 250 would stand before 3.
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "3", "12", "250", "99999"}));
    // With a null range the answer is the highest slot number. A range text counts the slots that
    // hold a point instead: 5 for all, and 1, 3 and 12 within 1-20.
    EXPECT_EQ(file.CountPoints(nullptr), 99999) << "numeric files count record slots";
    EXPECT_EQ(file.CountPoints("all"), 5);
    EXPECT_EQ(file.CountPoints("1-20"), 3);
}

TEST_F(OwnFormat, AlphanumericRoundTrip)
{
    std::string f = path("alpha.crd");
    {
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1) << "a missing file is created";
        EXPECT_EQ(file.GetFormat(), 1) << "new files are alphanumeric by default";
        for (const Sample& s : alpha_samples) {
            CrdPoint p = make_point(s.name, s.x, s.y, s.z, s.desc);
            ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0) << s.name;
        }
    }
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_EQ(file.GetFormat(), 1);
    // Storing turns a hyphen or comma into an underscore and raises letters to upper case. Range
    // texts use both marks as separators, so a point named 2-3 would otherwise read as a run from
    // 2 to 3.
    const char* stored[] = {"B_1", "A_2", "A", "TREE12", "P10", "P2", "123456789"};
    for (size_t i = 0; i < std::size(alpha_samples); ++i) {
        CrdPoint p;
        ASSERT_NE(file.ReadPoint(alpha_samples[i].name, &p, 1), 0) << alpha_samples[i].name << " found as it was written";
        expect_same(p, alpha_samples[i], stored[i]);
    }
    // Digits inside a name compare by value, so P2 precedes P10; character by character it would
    // be the other way round.
    EXPECT_EQ(walk_names(file, nullptr),
              (std::vector<std::string>{"123456789", "A", "A_2", "B_1", "P2", "P10", "TREE12"}));
    CrdPoint found;
    // Direction -1 means this name or the nearest one before it, and 1 the same upwards, so an
    // exact match is found either way.
    ASSERT_EQ(file.FindPoint("b-1", &found, 1, -1), 1) << "the name is taken as it is stored";
    EXPECT_STREQ(found.name, "B_1");
    ASSERT_EQ(file.FindPoint("a,2", &found, 1, 1), 1);
    EXPECT_STREQ(found.name, "A_2");
    EXPECT_STREQ(file.GetFirstName(), "123456789");
    EXPECT_STREQ(file.GetLastName(), "TREE12");
    EXPECT_EQ(file.CountPoints(nullptr), 7);
}

// The key must be converted before it is compared. As plain characters '-' (0x2D) precedes '_'
// (0x5F), so a raw a-1 would fall before A_1, the first point, and direction -1 would find
// nothing.
TEST_F(OwnFormat, DirectedLookupOfANameWithAHyphen)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("h.crd").c_str(), 1, 1), 1);
    CrdPoint p = make_point("a-1", 1, 2, 3, "x");
    ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    CrdPoint found;
    EXPECT_EQ(file.FindPoint("a-1", &found, 1, -1), 1) << "not taken for a name before the first one";
    EXPECT_EQ(file.FindPoint("a-1", &found, 1, 1), 1);
    EXPECT_STREQ(found.name, "A_1");
    EXPECT_EQ(walk_names(file, "a_1"), std::vector<std::string>{"A_1"});
}

// Pins the byte layout, since a shifted field would make existing files unreadable. Header: number
// at 0, date at 8, text at 40, format mark at 72. Record: y, x and z at 0, 8 and 16, 32 bytes of
// description at 24, 10 of name at 56, together 66.
TEST_F(OwnFormat, AlphanumericRecordsFieldByField)
{
    std::string f = path("bytes.crd");
    {
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 1, 1), 1);
        CrdPoint p = make_point("m-7", 2.5, 1.25, 3.0, "MH");
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
        ASSERT_NE(file.SetHeaderText("Job 12"), 0);
        ASSERT_NE(file.SetHeaderNumber("4.5"), 0);
    }
    std::vector<unsigned char> b = file_bytes(f);
    ASSERT_EQ(b.size(), 104u + 66u);
    EXPECT_EQ(le_double_at(b, 0), 4.5);
    EXPECT_EQ(text_at(b, 40, 32), "Job 12");
    EXPECT_EQ(text_at(b, 72, 32), "New CRD Format2");
    // Just the slashes of the date are compared, so the test does not depend on which day the new
    // header holds.
    EXPECT_EQ(b[8 + 2], '/');
    EXPECT_EQ(b[8 + 5], '/');
    EXPECT_EQ(le_double_at(b, 104 + 0), 1.25) << "northing first";
    EXPECT_EQ(le_double_at(b, 104 + 8), 2.5);
    EXPECT_EQ(le_double_at(b, 104 + 16), 3.0);
    EXPECT_EQ(text_at(b, 104 + 24, 32), "MH");
    EXPECT_EQ(text_at(b, 104 + 56, 10), "M_7");
    // Little-endian: the lowest byte of 1.25 (0x3FF4000000000000) comes first.
    EXPECT_EQ(b[104 + 7], 0x3F);
    EXPECT_EQ(b[104 + 6], 0xF4);
}

// Points 1 and 5 leave slots 2 to 4 as gaps. A search from 3 has to step over them, up to 5 or
// down to 1, and fails with direction 0.
TEST_F(OwnFormat, NumericWalkAndDirections)
{
    std::string f = path("dir.crd");
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
    CrdPoint one = make_point("1", 1, 1, 1, "one"), five = make_point("5", 5, 5, 5, "five");
    ASSERT_NE(file.WritePoint(&one, 1, 87, nullptr), 0);
    ASSERT_NE(file.WritePoint(&five, 1, 87, nullptr), 0);
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "5"}));
    CrdPoint p;
    ASSERT_EQ(file.FindPoint("3", &p, 1, 1), 1);
    EXPECT_STREQ(p.name, "5");
    ASSERT_EQ(file.FindPoint("3", &p, 1, -1), 1);
    EXPECT_STREQ(p.name, "1");
    EXPECT_EQ(file.FindPoint("3", &p, 1, 0), 0);
    EXPECT_EQ(file.GetErrorCode(), kCrdNotFound);
    // Passing 0 as the last argument asks for the message checked below; the other reads pass 1
    // and go by the return value.
    EXPECT_EQ(file.ReadPoint("3", &p, 0), 0);
    EXPECT_TRUE(printed("Requested point# 3 has no coordinate stored."));
}

// Slot n starts at n * 56 and slot 0 is the header. Writing point 10 after point 5 therefore has
// to create slots 6 to 9 too, which makes 11 slots or 616 bytes.
TEST_F(OwnFormat, NumericGapsAreFilledAndHeaderGrows)
{
    std::string f = path("gap.crd");
    {
        CrdFile file;
        ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
        CrdPoint p = make_point("5", 1, 2, 3, "five");
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
        p = make_point("10", 4, 5, 6, "ten");
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
        EXPECT_STREQ(file.GetLastName(), "10");
    }
    std::vector<unsigned char> b = file_bytes(f);
    ASSERT_EQ(b.size(), 56u * 11u);
    EXPECT_EQ(le_double_at(b, 0), 10.0);
    for (int n = 6; n <= 9; ++n) {
        // An unused slot is recognisable by a single blank as description and 0.0 in its first
        // double.
        EXPECT_EQ(text_at(b, static_cast<size_t>(n) * 56 + 24, 32), " ") << n;
        EXPECT_EQ(le_double_at(b, static_cast<size_t>(n) * 56), 0.0);
    }
    EXPECT_EQ(le_double_at(b, 10 * 56), 5.0) << "northing of point 10";
}

TEST_F(OwnFormat, NumericNameRules)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("names.crd").c_str(), 1, 0), 1);
    // Numbers run from 1 to 99999. A leading zero is refused, since 007 would land in the same
    // slot as 7. The empty name counts as too low here, whereas CheckPointName below calls it
    // blank.
    const struct {
        const char* name;
        int error;
    } cases[] = {{"007", kCrdNumericNameBadChar}, {"7A", kCrdNumericNameBadChar}, {"100000", kCrdNameTooHigh},
                 {"0", kCrdNameTooLow},           {"-3", kCrdNameTooLow},           {"", kCrdNameTooLow}};
    for (const auto& c : cases) {
        CrdPoint p = make_point(c.name, 1, 1, 1, "x");
        EXPECT_EQ(file.WritePoint(&p, 1, 87, nullptr), 0) << c.name;
        EXPECT_EQ(file.GetErrorCode(), c.error) << c.name;
    }
    CrdIO* io = file.IO();
    // Length is judged before value: seven digits are too long, while the six of 100000 above are
    // too high.
    EXPECT_EQ(io->CheckPointName("1234567"), kCrdNameTooLong);
    EXPECT_EQ(io->CheckPointName(""), kCrdNameBlank);
    EXPECT_EQ(io->CheckPointName("007"), kCrdNumericNameBadChar);
    EXPECT_EQ(io->CheckPointName("0"), kCrdNameTooLow);
    EXPECT_EQ(io->CheckPointName("99999"), 0);
    EXPECT_EQ(io->ComparePointNames("007", "7"), 0) << "leading zeros are skipped in the numeric layout";
    CrdPoint p = make_point("7A", 1, 1, 1, "x");
    file.WritePoint(&p, 0, 87, nullptr);
    EXPECT_TRUE(printed("\nError: pt# 7A invalid for current CRD format of numeric only point numbers."));
}

TEST_F(OwnFormat, NumericPointAtOriginSurvives)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("origin.crd").c_str(), 1, 0), 1);
    CrdIO* io = file.IO();
    CrdPoint p = make_point("4", 0, 0, 0, "origin"), previous, back;
    ASSERT_EQ(io->WritePoint(&p, 1, &previous), 1);
    EXPECT_STREQ(previous.name, "") << "no point had that name";
    // CrdIO::FindPoint takes the direction as its third argument, CrdFile::FindPoint as its
    // fourth. Both neighbours are ints, so swapping them would still compile.
    ASSERT_EQ(io->FindPoint("4", &back, 0, 1, nullptr), 1);
    EXPECT_EQ(back.z, 0.0);
    EXPECT_STREQ(back.description, "origin");
    std::vector<unsigned char> b = file_bytes(path("origin.crd"));
    // On disk z, at 4 * 56 + 16 = 240, holds kOwnZeroMark, and reading turned it back into the 0.0
    // seen above. Without the mark, the coordinates alone could not tell this point from a gap
    // slot.
    EXPECT_EQ(le_double_at(b, 4 * 56 + 16), kOwnZeroMark);
    // Writing it again hands back the old point.
    p.SetDescription("again");
    ASSERT_EQ(io->WritePoint(&p, 1, &previous), 1);
    EXPECT_STREQ(previous.description, "origin");
}

TEST_F(OwnFormat, AlphanumericOverwriteInPlace)
{
    std::string f = path("over.crd");
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 1, 1), 1);
    for (const char* n : {"C", "A", "B"}) {
        CrdPoint p = make_point(n, 1, 1, 1, n);
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    }
    auto size = std::filesystem::file_size(f);
    // The key b matches the record stored as B, so it is replaced where it stands. An append would
    // grow the file by 66 bytes and show B twice in the walk.
    CrdPoint p = make_point("b", 9, 9, 9, "again");
    ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    EXPECT_EQ(std::filesystem::file_size(f), size);
    CrdPoint back;
    ASSERT_NE(file.ReadPoint("B", &back, 1), 0);
    EXPECT_STREQ(back.description, "again");
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(OwnFormat, AlphanumericLimits)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("limits.crd").c_str(), 1, 1), 1);
    CrdIO* io = file.IO();
    CrdPoint previous;
    // Ten letters are one too many, as the ten-byte name field needs a byte for its terminator.
    CrdPoint p = make_point("ABCDEFGHIJ", 1, 1, 1, "x");
    EXPECT_EQ(io->WritePoint(&p, 1, &previous), 0);
    EXPECT_EQ(io->LastError(), kCrdNameTooLong);
    p = make_point("  ", 1, 1, 1, "x");
    EXPECT_EQ(io->WritePoint(&p, 1, &previous), 0);
    EXPECT_EQ(io->LastError(), kCrdNameBlank);
    // The 32-byte field keeps 31 characters. CrdIO refuses 32, while CrdFile cuts the text first
    // and succeeds, so the layer called decides whether a long description is an error.
    std::string desc32(32, 'd');
    p = make_point("A", 1, 1, 1, desc32.c_str());
    EXPECT_EQ(io->WritePoint(&p, 1, &previous), 0);
    EXPECT_EQ(io->LastError(), kCrdDescTooLong);
    EXPECT_EQ(file.WritePoint(&p, 1, 87, nullptr), 1) << "CrdFile cuts descriptions to what the format keeps";
    CrdPoint back;
    ASSERT_NE(file.ReadPoint("A", &back, 1), 0);
    EXPECT_EQ(std::string(back.description), std::string(31, 'd'));
}

TEST_F(OwnFormat, AlphanumericFindDirections)
{
    CrdFile file;
    ASSERT_EQ(file.Open(path("find.crd").c_str(), 1, 1), 1);
    for (const char* n : {"10", "20", "30", "40"}) {
        CrdPoint p = make_point(n, 1, 1, 1, n);
        ASSERT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
    }
    CrdIO* io = file.IO();
    // Keys lie on a point, between two, before the first and after the last. The row 5 with
    // direction 1 also pins the order: as text 5 would come after 40 and find nothing, by value it
    // comes before 10.
    const struct {
        const char* key;
        int direction;
        const char* found;  // null = none
    } cases[] = {{"25", 1, "30"},  {"25", -1, "20"}, {"25", 0, nullptr}, {"5", 1, "10"},  {"5", -1, nullptr},
                 {"45", -1, "40"}, {"45", 1, nullptr}, {"10", 0, "10"},  {"40", 0, "40"}, {"30", 0, "30"},
                 {"35", 1, "40"},  {"15", -1, "10"}};
    for (const auto& c : cases) {
        CrdPoint p;
        CrdCursor cursor;
        int found = io->FindPoint(c.key, &p, c.direction, 1, &cursor);
        if (c.found) {
            ASSERT_EQ(found, 1) << c.key << " " << c.direction;
            EXPECT_STREQ(p.name, c.found) << c.key << " " << c.direction;
            EXPECT_GE(cursor.index, 0);
        } else {
            EXPECT_EQ(found, 0) << c.key << " " << c.direction;
            EXPECT_EQ(io->LastError(), kCrdNotFound);
        }
    }
}

// An old alphanumeric file: unsorted records under "New CRD Format".
std::vector<unsigned char> old_alpha_file(const std::vector<const char*>& names)
{
    std::vector<unsigned char> b(104, 0);
    memcpy(&b[72], "New CRD Format", 14);
    memcpy(&b[8], "01/02/2003", 10);
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<unsigned char> rec(66, 0);
        // The first double carries the record's original position, counted from 1, so a test can
        // tell where sorting moved it.
        double n = static_cast<double>(i + 1);
        memcpy(&rec[0], &n, 8);  // this machine is little-endian, as the file
        // Names are copied without a bound, so callers must keep them to nine characters: ten
        // bytes remain from 56 to the record's end, terminator included.
        memcpy(&rec[24], names[i], strlen(names[i]));
        memcpy(&rec[56], names[i], strlen(names[i]));
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

TEST_F(OwnFormat, OldAlphanumericFileIsSortedOnOpen)
{
    std::string f = path("old.crd");
    write_bytes(f, old_alpha_file({"Z", "A", "M", "A"}));
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_EQ(file.GetFormat(), 1);
    // Both A records survive: the conversion sorts but does not merge equal names.
    EXPECT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"A", "A", "M", "Z"}));
    EXPECT_STREQ(file.GetHeaderDate(), "01/02/2003");
    file.Close();
    std::vector<unsigned char> b = file_bytes(f);
    EXPECT_EQ(text_at(b, 72, 32), "New CRD Format2");
    EXPECT_EQ(b.size(), 104u + 4u * 66u);
    // Z is now the fourth record, at 104 + 66 * 3 = 302, and still carries the 1.0 of its old
    // position.
    EXPECT_EQ(le_double_at(b, 104 + 66 * 3), 1.0) << "Z was the first record";
    EXPECT_EQ(files(), (std::vector<std::string>{"old.crd"})) << "no temporary file is left";
}

TEST_F(OwnFormat, FailedConversionLeavesTheOldFile)
{
    std::string f = path("ro") ;
    std::filesystem::create_directories(f);
    std::string crd = f + "/old.crd";
    std::vector<unsigned char> original = old_alpha_file({"Z", "A"});
    write_bytes(crd, original);
    // The converted file cannot be written beside the old one: a folder stands in its place.
    std::filesystem::create_directories(crd + ".tmp");
    // Conversion needs old.crd.tmp before it may touch the original. With that path blocked, Open
    // has to fail and leave the old bytes as they were.
    CrdFile file;
    EXPECT_EQ(file.Open(crd.c_str(), 0, -1), 0);
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);
    EXPECT_EQ(file_bytes(crd), original);
}

TEST_F(OwnFormat, HeaderDateOfNumericFile)
{
    std::string f = path("date.crd");
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
    ASSERT_NE(file.SetHeaderDate("3/7/2008"), 0);
    ASSERT_NE(file.SetHeaderText("Site survey"), 0);
    std::vector<unsigned char> b = file_bytes(f);
    // The date is one number, year + month / 100 + day / 10000, so 3/7/2008 becomes 2008.0307.
    // That is also the text read back below, not the spelling that was set.
    EXPECT_DOUBLE_EQ(le_double_at(b, 16), 2008 + 0.03 + 0.0007);
    EXPECT_EQ(text_at(b, 24, 32), "Site survey");
    file.Close();
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_STREQ(file.GetHeaderDate(), "2008.0307");
    EXPECT_STREQ(file.GetHeaderText(), "Site survey");
    EXPECT_STREQ(file.GetHeaderNumber(), "0.000");
}

TEST_F(OwnFormat, NewNumericHeaderDateIsToday)
{
    std::string f = path("today.crd");
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 1, 0), 1);
    std::vector<unsigned char> b = file_bytes(f);
    ASSERT_EQ(b.size(), 56u);
    double d = le_double_at(b, 16);
    EXPECT_GT(d, 2000.0101);
    // The fraction times 100 is the month plus day / 100: 2008.0307 gives 3.07, cut to 3. The 1e-6
    // absorbs rounding left by the subtraction.
    int month = static_cast<int>((d - static_cast<int>(d)) * 100 + 1e-6);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
}

}  // namespace

namespace {

// Reads go on from where the last one ended and the size is not asked again: writes between
// reads, in place and at the end, must still be seen by the next walk, count and lookup.
TEST_F(OwnFormat, WritesBetweenReadsAreSeen)
{
    for (int format : {0, 1}) {
        std::string p = path("mixed" + std::to_string(format) + ".crd");
        CrdFile file;
        ASSERT_EQ(file.Open(p.c_str(), 1, format), 1);
        for (int i = 1; i <= 3; ++i) {
            CrdPoint pt = make_point(std::to_string(i).c_str(), i, 2.0 * i, 10.0 + i, "EP");
            ASSERT_NE(file.WritePoint(&pt, 1, kCrdHistoryTypeNone, nullptr), 0);
        }
        ASSERT_EQ(walk_names(file, nullptr), (std::vector<std::string>{"1", "2", "3"})) << format;
        // The walk above has reached the end, so a position or size remembered from it is now out
        // of date: point 2 changes behind it and point 4 lies past the old end.
        CrdPoint again = make_point("2", 7.0, 8.0, 9.0, "CURB");
        ASSERT_NE(file.WritePoint(&again, 1, kCrdHistoryTypeNone, nullptr), 0);
        CrdPoint later = make_point("4", 4.0, 4.0, 4.0, "MH");
        ASSERT_NE(file.WritePoint(&later, 1, kCrdHistoryTypeNone, nullptr), 0);
        EXPECT_EQ(file.CountPoints(nullptr), 4) << format;
        std::vector<std::string> seen;
        // SetRange has to come before Next, as it puts the walk back to the start; null takes in
        // all points.
        file.SetRange(nullptr);
        CrdPoint got;
        while (file.Next(&got)) seen.push_back(std::string(got.name) + ":" + got.description);
        EXPECT_EQ(seen, (std::vector<std::string>{"1:EP", "2:CURB", "3:EP", "4:MH"})) << format;
        ASSERT_NE(file.ReadPoint("2", &got, 1), 0);
        EXPECT_EQ(got.x, 7.0);
    }
}

}  // namespace
