// Damaged coordinate files: truncated and bit-flipped copies of valid files are opened, walked,
// searched and written to. Under the sanitizers nothing may read past a buffer, and every walk
// must end.
#include "coordfiles/crd_fixture.h"
#include "coordfiles/crd_own_format.h"

#include <random>

namespace {

using DamagedFile = CrdTest;

// Builds a sound file of ten points, numeric for format 0 and alphanumeric for 1, and returns its
// bytes. Callers damage copies of these bytes, since the file at f is overwritten in every round.
std::vector<unsigned char> valid_file(const std::string& f, int format)
{
    {
        // The inner scope destroys file before file_bytes reads the path, so the bytes are taken
        // from a finished file.
        CrdFile file;
        EXPECT_EQ(file.Open(f.c_str(), 1, format), 1);
        const char* names[] = {"1", "2", "3", "7", "8", "12", "20", "21", "33", "40"};
        int i = 0;
        for (const char* n : names) {
            char desc[32];
            snprintf(desc, sizeof desc, "CODE%d/desc %d", i, i);
            // Every third point gets elevation 0: i = 0, 3, 6 and 9 are points 1, 7, 20 and 40.
            // Point 2, with i = 1, gets 11.0.
            CrdPoint p = make_point(n, 100.0 + i, 200.0 + i, i % 3 ? 10.0 + i : 0.0, desc);
            EXPECT_NE(file.WritePoint(&p, 1, 87, nullptr), 0);
            ++i;
        }
        file.SetHeaderText("damaged file test");
    }
    return file_bytes(f);
}

// Opens a damaged copy and uses it the way the module does; returns the number of points walked.
size_t exercise(const std::string& f, size_t limit)
{
    // Damage may make the open fail, which is a valid outcome as long as the error code has a
    // text.
    CrdFile file;
    if (!file.Open(f.c_str(), 0, -1)) {
        EXPECT_NE(crd_error_text(file.GetErrorCode()), nullptr);
        return 0;
    }
    size_t walked = 0;
    CrdPoint p;
    // Covers no range, a rising and a reversed one, a list with a number that was never written
    // (99), and letters.
    for (const char* range : {(const char*)nullptr, "1-40", "40-1", "3,12,99", "A-Z"}) {
        file.SetRange(range);
        size_t n = 0;
        while (file.Next(&p)) {
            // A length below the array size shows that the terminator lies inside the array, even
            // when the text came from damaged bytes.
            EXPECT_LT(strnlen(p.name, sizeof p.name), sizeof p.name);
            EXPECT_LT(strnlen(p.description, sizeof p.description), sizeof p.description);
            // The limit is the byte count of the good file, far above its ten points, so only a
            // walk that revisits records reaches it.
            if (++n > limit) {
                ADD_FAILURE() << "a walk over " << (range ? range : "all") << " does not end";
                break;
            }
        }
        walked += n;
    }
    // The results are not checked, because damage may change what is found; the calls only have to
    // return and stay within their buffers.
    for (const char* name : {"1", "12", "40", "0", "99999", "B_1", ""})
        for (int direction : {-1, 0, 1}) file.FindPoint(name, &p, 1, direction);
    file.CountPoints(nullptr);
    file.CountPoints("5-25");
    // Point 5 falls between the stored numbers and 41 after the last one. Either write may be
    // refused, so the results are ignored; both can change the file, which is why callers write it
    // afresh each time.
    CrdPoint w = make_point("5", 1, 2, 3, "new");
    file.WritePoint(&w, 1, 87, nullptr);
    w = make_point("41", 1, 2, 3, "after");
    file.WritePoint(&w, 1, 87, nullptr);
    return walked;
}

void truncations(const std::string& f, const std::vector<unsigned char>& good)
{
    // Starts with an empty file and grows by 5 bytes, so the cuts fall in the header as well as
    // inside records.
    for (size_t len = 0; len < good.size(); len += 5) {
        write_bytes(f, std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(len)));
        exercise(f, good.size());
    }
}

void bit_flips(const std::string& f, const std::vector<unsigned char>& good, unsigned seed)
{
    // The fixed seed gives the same damage on every run, so a failure can be repeated. Each round
    // flips 1 to 8 bits, and a bit hit twice is restored.
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> bad = good;
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < flips; ++k) {
            size_t at = rng() % bad.size();
            bad[at] = static_cast<unsigned char>(bad[at] ^ (1u << (rng() % 8)));
        }
        write_bytes(f, bad);
        exercise(f, good.size());
    }
}

TEST_F(DamagedFile, TruncatedNumericFiles)
{
    std::string f = path("n.crd");
    truncations(f, valid_file(f, 0));
}

TEST_F(DamagedFile, TruncatedAlphanumericFiles)
{
    std::string f = path("a.crd");
    truncations(f, valid_file(f, 1));
}

TEST_F(DamagedFile, BitFlippedNumericFiles)
{
    std::string f = path("n.crd");
    bit_flips(f, valid_file(f, 0), 1234);
}

TEST_F(DamagedFile, BitFlippedAlphanumericFiles)
{
    std::string f = path("a.crd");
    bit_flips(f, valid_file(f, 1), 4321);
}

TEST_F(DamagedFile, HugeHeaderNumbers)
{
    std::string f = path("h.crd");
    std::vector<unsigned char> good = valid_file(f, 0);
    // These replace the first eight bytes of a numeric file. 1e300, infinity and NaN have no
    // integer value, and converting them unchecked would be undefined behaviour.
    for (double highest : {1e300, -5.0, 1e9, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        std::vector<unsigned char> bad = good;
        memcpy(bad.data(), &highest, 8);
        write_bytes(f, bad);
        exercise(f, good.size());
    }
}

TEST_F(DamagedFile, PartialLastRecordIsIgnored)
{
    std::string f = path("p.crd");
    std::vector<unsigned char> good = valid_file(f, 1);
    // Cutting 10 bytes leaves the tenth record incomplete, so the count and the walk must both
    // stop at nine.
    std::vector<unsigned char> bad(good.begin(), good.end() - 10);
    write_bytes(f, bad);
    CrdFile file;
    ASSERT_EQ(file.Open(f.c_str(), 0, -1), 1);
    EXPECT_EQ(file.CountPoints(nullptr), 9);
    EXPECT_EQ(walk_names(file, nullptr).size(), 9u);
}

TEST_F(DamagedFile, ShortNumericHeaderFailsTheOpen)
{
    std::string f = path("s.crd");
    // Thirty zero bytes are too few for a numeric header. The file is read again at the end to
    // show that the failed open neither extended nor emptied it.
    write_bytes(f, std::vector<unsigned char>(30, 0));
    CrdFile file;
    EXPECT_EQ(file.Open(f.c_str(), 0, -1), 0);
    EXPECT_EQ(file.GetErrorCode(), kCrdNotOpen);
    EXPECT_TRUE(printed("Error 2: Could not open file:"));
    EXPECT_EQ(file_bytes(f).size(), 30u) << "a file that fails to open is left as it was";
}

}  // namespace
