/*
 * Creates, fills, walks and reopens C&G coordinate file pairs through CrdFile and the CrdIO behind
 * it, and checks both the answers and the bytes on disk. New files give the layouts of versions 1
 * and 3; versions 0 and 2 are built record by record with isam calls in write_old_cg and then read
 * back through CrdFile. The code that calls isam directly does so between initialise and
 * shut_down, at moments when its test holds no CrdFile open.
 */
#include "coordfiles/binary_fields.h"
#include "coordfiles/crd_cg_format.h"
#include "coordfiles/isam.h"

#include "crd_fixture.h"
#include "common/text_file.h"

#include <cstring>

namespace {

class CgTest : public CrdTest {
protected:
    CrdIoCg* io_of(CrdFile& f) { return static_cast<CrdIoCg*>(f.IO()); }
};

// Reads two bytes, low byte first, so 1F 00 gives 31. The offset is not checked here: the caller
// must first make sure that the text reaches past at + 1.
uint16_t le16(const std::string& bytes, size_t at)
{
    return get_le16(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

TEST_F(CgTest, NewNumericFileIsVersionOne)
{
    const std::string p = path("job.crd");
    {
        CrdFile f;
        ASSERT_EQ(f.Open(p.c_str(), 1, kCrdFormatCgCrd), 1);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(f.GetFormat(), kCrdFormatCgCrd);
        CrdPoint a = make_point("7", 100, 200, 10, "IRON");
        CrdPoint b = make_point("12", 110, 210, kCrdNoElevation, "TREE");
        ASSERT_NE(f.WritePoint(&a, 1, kCrdHistoryTypeNone, nullptr), 0);
        ASSERT_NE(f.WritePoint(&b, 1, kCrdHistoryTypeNone, nullptr), 0);
        // Names in a numeric file follow their value; as plain text "12" would come before "7".
        EXPECT_EQ(walk_names(f, nullptr), (std::vector<std::string>{"7", "12"}));
        EXPECT_EQ(f.IO()->GetPointCount(), 2);
        EXPECT_STREQ(f.IO()->HighestName(), "12");
    }
    // The block above has closed the CrdFile by now, so the pair is complete on disk before isam
    // opens the data file directly.
    isam::initialise(6, 14, 8);
    ASSERT_EQ(isam::open_file(0, p.c_str(), 2), 0);
    EXPECT_EQ(isam::record_length(0), 64);  // R 33 + D 31
    isam::shut_down();
    std::string d = read_text(p);
    ASSERT_GE(d.size(), 192u);
    // The header area is two records of 64 bytes, so the header record covers bytes 128 to 191,
    // which the size check of 192 guarantees.
    const size_t h = 128;  // the header record, first after the header area
    EXPECT_EQ(d.substr(h, 2), "XX");
    // The header record has zero bytes where a point has its name.
    EXPECT_EQ(d.substr(h + 2, 5), std::string(5, '\0'));
    EXPECT_EQ(le16(d, h + 7), 31);
    EXPECT_EQ(le16(d, h + 9), 2);    // count
    EXPECT_EQ(le16(d, h + 11), 12);  // highest number
    EXPECT_EQ(le16(d, h + 13), 4);   // code length
    EXPECT_TRUE(std::filesystem::exists(path("job.idx")));
}

TEST_F(CgTest, NewAlphanumericFileIsVersionThree)
{
    const std::string p = path("site.cgc");
    CrdFile f;
    ASSERT_EQ(f.Open(p.c_str(), 1, kCrdFormatCgc), 1);
    ASSERT_TRUE(f.IsOpen());
    CrdPoint a = make_point("abc", 1, 2, 3, "X");
    ASSERT_NE(f.WritePoint(&a, 1, kCrdHistoryTypeNone, nullptr), 0);
    CrdPoint back;
    ASSERT_TRUE(f.ReadPoint("ABC", &back, 1));
    EXPECT_STREQ(back.name, "ABC");
    ASSERT_TRUE(f.ReadPoint("abc", &back, 1)) << "names are found without regard to case";
    f.Close();
    std::string d = read_text(p);
    // The version text at h + 31 follows 4 bytes of X, 10 of name, 2 for the description length, 4
    // for the count, 10 for the highest name and one zero byte.
    const size_t h = 138;  // header area of 2 records of 69 bytes
    EXPECT_EQ(d.substr(h, 4), "XXXX");
    EXPECT_EQ(d.substr(h + 31, 5), "VER 3");
}

TEST_F(CgTest, NameDescriptionAndCodeRules)
{
    CrdFile alpha;
    ASSERT_EQ(alpha.Open(path("a.cgc").c_str(), 1, kCrdFormatCgc), 1);
    ASSERT_TRUE(alpha.IsOpen());
    CrdIO* io = alpha.IO();
    const std::string longDescription(32, 'd');  // D is 31
    const struct {
        const char* name;
        const char* desc;
        const char* code;
        int error;
    } cases[] = {
        {"a-1", "D", "", kCrdNameBadChar},
        {"ABCDEFGHIJK", "D", "", kCrdNameTooLong},
        {"P1", longDescription.c_str(), "", kCrdDescTooLong},
        {"P2", "D", "ABCDE", kCrdCodeTooLong},
        {"P3", "D", "ABCD", 0},
    };
    // Each refused row breaks one rule only, so the error code shows which check caught it. P3
    // comes after four refusals, so its 0 also shows that a good write clears LastError.
    for (const auto& c : cases) {
        CrdPoint p;
        p.Set(1, 2, 3, c.name, c.desc, c.code);
        int ok = io->WritePoint(&p, 1, nullptr);
        EXPECT_EQ(io->LastError(), c.error) << c.name;
        EXPECT_EQ(ok, c.error == 0 ? 1 : 0) << c.name;
    }
    CrdFile numeric;
    ASSERT_EQ(numeric.Open(path("n.crd").c_str(), 1, kCrdFormatCgCrd), 1);
    ASSERT_TRUE(numeric.IsOpen());
    // Valid numbers run from 1 to 65535. "123456" is above the range as well, but its six digits
    // are reported as too long, so the length is judged before the value.
    const struct {
        const char* name;
        int error;
    } checks[] = {{"0", kCrdNameTooLow}, {"65536", kCrdNameTooHigh}, {"123456", kCrdNameTooLong},
                  {"12A", kCrdNameBadChar}, {"", kCrdNameBlank}, {"65535", 0}};
    for (const auto& c : checks) EXPECT_EQ(numeric.IO()->CheckPointName(c.name), c.error) << c.name;
    // Version 1 keeps a four-character code around the description.
    CrdPoint p;
    p.Set(1, 2, 3, "5", "MANHOLE", "ABCD");
    ASSERT_EQ(numeric.IO()->WritePoint(&p, 1, nullptr), 1);
    CrdPoint back;
    ASSERT_EQ(numeric.IO()->FindPoint("5", &back, 0, 1, nullptr), 1);
    EXPECT_EQ(back.CodeText(), "ABCD");
    EXPECT_STREQ(back.description, "MANHOLE");
}

// Shorter names come first, and equal lengths compare character by character: B, then A9 before AA
// because digits precede letters, then A10.
TEST_F(CgTest, AlphanumericOrderShorterFirst)
{
    CrdFile f;
    ASSERT_EQ(f.Open(path("o.cgc").c_str(), 1, kCrdFormatCgc), 1);
    ASSERT_TRUE(f.IsOpen());
    for (const char* n : {"AA", "B", "A10", "A9"}) {
        CrdPoint p = make_point(n, 1, 1, 1, "X");
        ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0);
    }
    EXPECT_EQ(walk_names(f, nullptr), (std::vector<std::string>{"B", "A9", "AA", "A10"}));
    EXPECT_LT(f.IO()->ComparePointNames("b", "AA"), 0);
    // Stepping back from the first point meets the header record: no point.
    CrdCursor c;
    CrdPoint p;
    ASSERT_EQ(f.IO()->FindPoint("B", &p, 0, 1, &c), 1);
    EXPECT_EQ(f.IO()->ReadNext(&c, &p, -1), 0);
    ASSERT_EQ(f.IO()->FindPoint("A9", &p, 0, 1, &c), 1);
    ASSERT_EQ(f.IO()->ReadNext(&c, &p, 1), 1);
    EXPECT_STREQ(p.name, "AA");
    // The third argument picks the match: 0 wants the name itself, 1 accepts the next one and -1
    // the one before. A5 is missing and falls between B and A9.
    EXPECT_EQ(f.IO()->FindPoint("A5", &p, 1, 1, nullptr), 1) << "the next after a missing name";
    EXPECT_STREQ(p.name, "A9");
    EXPECT_EQ(f.IO()->FindPoint("A5", &p, -1, 1, nullptr), 1);
    EXPECT_STREQ(p.name, "B");
    // A95 has three characters and passes A10 at its second one, 9 against 1, so it would be the
    // last name.
    EXPECT_EQ(f.IO()->FindPoint("A95", &p, 1, 1, nullptr), 0) << "no longer name sorts after it";
}

TEST_F(CgTest, ThousandsOfPointsReadBackAndRemove)
{
    CrdFile f;
    ASSERT_EQ(f.Open(path("big.crd").c_str(), 1, kCrdFormatCgCrd), 1);
    ASSERT_TRUE(f.IsOpen());
    std::vector<std::string> expected;
    // Writing from 3000 down puts each new name in front of all earlier ones, so the ascending
    // walk below cannot come from the order of writing.
    for (int i = 3000; i >= 1; i -= 1) {
        CrdPoint p = make_point(std::to_string(i).c_str(), i, 2.0 * i, 0.5 * i, ("P" + std::to_string(i)).c_str());
        ASSERT_EQ(f.IO()->WritePoint(&p, 1, nullptr), 1) << i;
    }
    for (int i = 1; i <= 3000; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(walk_names(f, nullptr), expected);
    // Both ends of the range are removed: 10 to 19 is 10 points, which leaves 2990.
    EXPECT_EQ(f.IO()->RemovePoints("10-19", nullptr, &f), 10);
    EXPECT_EQ(f.IO()->GetPointCount(), 2990);
    CrdPoint p;
    EXPECT_FALSE(f.ReadPoint("15", &p, 1));
    ASSERT_TRUE(f.ReadPoint("2999", &p, 1));
    EXPECT_DOUBLE_EQ(p.x, 2999.0);
    EXPECT_DOUBLE_EQ(p.y, 5998.0);
    // Removing the highest point must bring the highest name down to the one below it, 2999.
    EXPECT_EQ(f.IO()->RemovePoint("3000", &f), 1);
    EXPECT_STREQ(f.IO()->HighestName(), "2999");
}

TEST_F(CgTest, SevenFilesAtOnce)
{
    // Held by pointer so that pop_back destroys one CrdFile and frees its place. The eighth file
    // fails while seven are open, and another new one succeeds after that.
    std::vector<std::unique_ptr<CrdFile>> open;
    for (int i = 0; i < 7; ++i) {
        open.push_back(std::make_unique<CrdFile>());
        ASSERT_EQ(open.back()->Open(path("f" + std::to_string(i) + ".cgc").c_str(), 1, kCrdFormatCgc), 1) << i;
        ASSERT_TRUE(open.back()->IsOpen()) << i;
    }
    CrdFile eighth;
    eighth.Open(path("f7.cgc").c_str(), 1, kCrdFormatCgc);
    EXPECT_FALSE(eighth.IsOpen());
    open.pop_back();
    CrdFile again;
    ASSERT_EQ(again.Open(path("f8.cgc").c_str(), 1, kCrdFormatCgc), 1);
    EXPECT_TRUE(again.IsOpen());
}

TEST_F(CgTest, FileNamesWithoutRegardToCase)
{
    {
        CrdFile f;
        ASSERT_EQ(f.Open(path("survey.cgc").c_str(), 1, kCrdFormatCgc), 1);
        ASSERT_TRUE(f.IsOpen());
        CrdPoint p = make_point("P1", 1, 2, 3, "X");
        ASSERT_NE(f.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr), 0);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"survey.cgc", "survey.cgi"}));
    CrdFile f;
    // Format -1 leaves the format to be found from the file, and the name in capitals must lead to
    // the lower-case pair on disk.
    ASSERT_EQ(f.Open(path("SURVEY.CGC").c_str(), 0, -1), 1);
    EXPECT_EQ(f.GetFormat(), kCrdFormatCgc);
    CrdPoint p;
    EXPECT_TRUE(f.ReadPoint("p1", &p, 1));
}

TEST_F(CgTest, FileLeftOpenByACrashOpensReadOnly)
{
    const std::string p = path("c.crd");
    {
        CrdFile f;
        ASSERT_EQ(f.Open(p.c_str(), 1, kCrdFormatCgCrd), 1);
        ASSERT_TRUE(f.IsOpen());
        CrdPoint a = make_point("1", 1, 2, 3, "X");
        ASSERT_NE(f.WritePoint(&a, 1, kCrdHistoryTypeNone, nullptr), 0);
        // The files as a crash leaves them: copied while open.
        std::filesystem::copy_file(p, path("d.crd"));
        std::filesystem::copy_file(path("c.idx"), path("d.idx"));
    }
    CrdFile f;
    ASSERT_EQ(f.Open(path("d.crd").c_str(), 0, -1), 1);
    EXPECT_TRUE(printed("not closed properly; it is opened read-only"));
    CrdPoint back;
    EXPECT_TRUE(f.ReadPoint("1", &back, 1));
    CrdPoint b = make_point("2", 1, 2, 3, "X");
    EXPECT_EQ(f.IO()->WritePoint(&b, 1, nullptr), 0);
    EXPECT_EQ(f.IO()->LastError(), kCrdReadWriteFailed);
}

}  // namespace

namespace {

// A C&G pair of an older version written field by field: version 0 (numeric, two-character code)
// or version 2 (alphanumeric, three-character code), with the points given.
struct OldPoint {
    // Must not be longer than the key length L.K: write_old_cg pads it with L.K minus its length
    // spaces, and that unsigned difference would wrap.
    const char* name;
    double north, east, elev;
    const char* code;
    const char* desc;
};

void write_old_cg(const std::string& data, const std::string& index, int version, const std::vector<OldPoint>& pts)
{
    const CgLayout L = cg_layout(version);
    // The offset e is where the fields after the name begin. D is 20 here against 31 in new files,
    // and the header record carries it at e.
    const int D = 20, e = L.s + L.K;
    isam::initialise(6, 14, 8);
    ASSERT_EQ(isam::create_data_file(0, data.c_str(), L.R + D, 1024, 2), 0);
    ASSERT_EQ(isam::create_index_file(1, index.c_str(), L.K, 0, 0, 0, 2048, 2), 0);
    std::vector<unsigned char> h(static_cast<size_t>(L.R + D), ' ');
    std::memset(h.data(), 'X', static_cast<size_t>(L.s));
    // A key of zero bytes sorts before names padded with spaces, which keeps the header record
    // first in the index.
    std::memset(&h[L.s], 0, static_cast<size_t>(L.K));
    put_le16(&h[e], D);
    // A five-byte key marks the numeric layout, with count and highest number in 16 bits each. The
    // other layout has a 32-bit count and the highest name as text. The values 40 and B12 are
    // fixed to match the last points of the test below, so changing those points means changing
    // these too.
    if (L.K == 5) {
        put_le16(&h[e + 2], static_cast<uint32_t>(pts.size()));
        put_le16(&h[e + 4], 40);
        put_le16(&h[13], static_cast<uint32_t>(L.C));
    } else {
        put_le32(&h[e + 2], static_cast<uint32_t>(pts.size()));
        std::memcpy(&h[e + 2 + L.N], "       B12", 10);
        h[e + 2 + L.N + L.K] = 0;
        std::memcpy(&h[e + 3 + L.N + L.K], "VER 2", 5);
    }
    uint32_t at = isam::new_record(0);
    ASSERT_EQ(isam::write_record(0, at, h.data()), 0);
    ASSERT_EQ(isam::add_key(1, std::string(static_cast<size_t>(L.K), '\0').data(), at, 1), 0);
    for (const OldPoint& p : pts) {
        std::vector<unsigned char> r(static_cast<size_t>(L.R + D), ' ');
        std::memcpy(r.data(), p.code, std::strlen(p.code));
        // Names are set to the right so that byte order gives shorter names first: with five
        // bytes, "    7" sorts before "   40".
        std::string key = std::string(static_cast<size_t>(L.K) - std::strlen(p.name), ' ') + p.name;
        std::memcpy(&r[L.s], key.data(), key.size());
        put_le_double(&r[e], p.north);
        put_le_double(&r[e + 8], p.east);
        put_le_double(&r[e + 16], p.elev);
        std::memcpy(&r[e + 24], p.desc, std::strlen(p.desc));
        at = isam::new_record(0);
        ASSERT_EQ(isam::write_record(0, at, r.data()), 0);
        ASSERT_EQ(isam::add_key(1, key.data(), at, 1), 0);
    }
    // Both files must be closed before the test opens the pair through CrdFile.
    isam::close_file(0);
    isam::close_file(1);
    isam::shut_down();
}

}  // namespace

TEST_F(CgTest, OlderVersionsAreReadByTheirHeaders)
{
    const struct {
        int version;
        const char* data;
        const char* index;
        int format;
        std::vector<OldPoint> points;
        const char* highest;
    } cases[] = {
        {0, "old.crd", "old.idx", kCrdFormatCgCrd,
         {{"7", 5000.25, 2000.5, 101.75, "TR", "OAK 12"}, {"40", 5010, 2010, -99999999.0, "MH", "SAN"}}, "40"},
        {2, "old.cgc", "old.cgi", kCrdFormatCgc,
         {{"A7", 5000.25, 2000.5, 101.75, "TRE", "OAK 12"}, {"B12", 5010, 2010, -99999999.0, "MH", "SAN"}}, "B12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The CrdFile of one pass is destroyed before the next pass gets here, so isam can be
        // initialised again.
        write_old_cg(path(c.data), path(c.index), c.version, c.points);
        CrdFile f;
        ASSERT_EQ(f.Open(path(c.data).c_str(), 0, c.format), 1);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(f.IO()->GetCodeSize(), cg_layout(c.version).C + 1) << "the code length of the version";
        EXPECT_EQ(f.IO()->GetPointCount(), 2);
        EXPECT_STREQ(f.IO()->HighestName(), c.highest);
        EXPECT_EQ(walk_names(f, nullptr), (std::vector<std::string>{c.points[0].name, c.points[1].name}));
        for (const OldPoint& p : c.points) {
            CrdPoint back;
            ASSERT_TRUE(f.ReadPoint(p.name, &back, 1)) << p.name;
            EXPECT_DOUBLE_EQ(back.x, p.east);
            EXPECT_DOUBLE_EQ(back.y, p.north);
            // ReadPoint joins code and description, giving "TR/OAK 12" for point 7, while
            // FindPoint on the CrdIO keeps the two apart.
            EXPECT_EQ(std::string(back.description), std::string(p.code) + "/" + p.desc) << "code before the description";
            CrdPoint raw;
            ASSERT_EQ(f.IO()->FindPoint(p.name, &raw, 0, 1, nullptr), 1);
            EXPECT_EQ(raw.CodeText(), p.code);
            EXPECT_STREQ(raw.description, p.desc);
        }
        CrdPoint first;
        ASSERT_TRUE(f.ReadPoint(c.points[0].name, &first, 1));
        EXPECT_DOUBLE_EQ(first.z, 101.75);
    }
}
