// TIN files: the text and binary forms written and read back, their field rules, damaged files,
// nested revision snapshots and the fault-line form.
#include "common/test_folder.h"
#include "common/text_file.h"
#include "tin/mt_buffered_file.h"
#include "util/qlstring.h"
#include "tin_files_support.h"
#include "tin_support.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The first line of a text file. The binary form carries the same text inside its first record.
std::string header() { return "#Quenlor DTM $Revision: 1.28.4.1 $\n"; }

// Pads a text TIN file past the 257 bytes the loader needs with lines that carry no tag.
std::string padded(const std::string& body)
{
    std::string text = header() + body;
    while (text.size() < 300) text += "; padding line without a tag\n";
    return text;
}

// A binary record: type, length byte, payload.
std::string record(uint8_t type, uint8_t length, const std::string& payload)
{
    // The length byte is given by the caller and not taken from the payload, so a test can write a
    // record whose length does not match. The braces build a string of exactly two characters, NUL
    // included.
    return std::string{static_cast<char>(type), static_cast<char>(length)} + payload;
}

// Puts the lowest byte first whatever the machine: 258 becomes 2, 1, 0, 0. The cast to unsigned
// makes the shift well defined for negative numbers.
std::string i32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

std::string f64(double v)
{
    // The string gets its eight bytes first, as memcpy writes into existing storage.
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

std::string headerRecord()
{
    // The header text is filled up with NULs to 255 bytes. With type and length byte the record
    // takes 257 bytes, the least a file must have to be loaded.
    std::string payload = header();
    payload.resize(255, '\0');
    return record(0, 255, payload);
}

std::string pointRecord(int n, double x, double y, double z, uint8_t type = 1)
{
    // 28 is the payload size: 4 bytes for the number and 3 * 8 for the coordinates.
    return record(type, 28, i32(n) + f64(x) + f64(y) + f64(z));
}

std::string edgeRecord(int n, int a, int b, uint8_t breakFlags, uint8_t flags, uint8_t type = 15)
{
    // The payload is 3 * 4 + 8 + 2 + 4 = 26 bytes. breakFlags goes before flags, in the file as in
    // the parameters.
    return record(type, 26, i32(n) + i32(a) + i32(b) + f64(0.0) + std::string{char(breakFlags), char(flags)} + i32(0));
}

std::string triangleRecord(uint8_t type, int a, int b, int c, uint8_t flag)
{
    // Three numbers and a flag byte make 13. Type 3 names signed edges and type 4 names corner
    // points, with the same layout.
    return record(type, 13, i32(a) + i32(b) + i32(c) + std::string(1, char(flag)));
}

// The TIN of the round trips: a jittered grid with boundary marks (an inclusion polygon whose
// segments become breaklines), some triangles deleted, varied triangle flags and edge flags.
void buildMarkedTin(MtTIN& tin, int n)
{
    tin.quiet = 1;
    buildJitteredGrid(tin, n, n, 10.0, 0.2, 71);
    // The grid is n cells of 10 units wide, and the polygon is given in fractions of that width,
    // so it fits any n.
    const double w = 10.0 * n;
    BoundaryPolygon* list = polygon(ring({{0.3 * w, 0.2 * w}, {0.8 * w, 0.3 * w}, {0.6 * w, 0.9 * w}, {0.25 * w, 0.6 * w}}), 0);
    // The boundaries go in before any triangle is deleted, and the flags below are set last, so
    // they follow the final inside marks.
    tin.ApplyBoundaries(list, tin.triangles.count, 0, 0, nullptr);
    freePolygonList(&list);
    for (int h = 3; h <= tin.triangles.count; h += 97) tin.DeleteTriangle(h, 0);
    // Varied values show whether a flag travels with its own triangle: handle 7 inside the polygon
    // gets 7 % 5 + 16 = 18.
    for (int h = 1; h <= tin.triangles.count; ++h)
        if (MtTri* t = tin.Triangle(h)) t->flag = static_cast<uint8_t>(h % 5 + (t->inside ? 16 : 0));
    for (int h = 1; h <= tin.edges->count; ++h)
        if (MtUniEdge* e = tin.Edge(h)) e->flags = static_cast<uint8_t>(h % 3);
}

// One file form with the format number for Write and the rules for comparing after a round trip.
struct Form {
    const char* name;
    int format;
    SameTinRules rules;
};

}  // namespace

// Each form written and read back gives the same TIN, and the read-back TIN writes the same bytes.
TEST(TinFiles, RoundTripsOfEachFormAtATenthOfAMillionPoints)
{
    TestFolder dir;
    MtTIN original;
    // 316 cells on a side have 317 * 317 = 100489 points before any test of the count.
    buildMarkedTin(original, 316);
    ASSERT_GE(original.points->Count(), 100000);
    int breaklines = 0;
    // Makes sure that the input has breaklines. Without them the checks of breakFlags would pass
    // without testing anything.
    for (int h = 1; h <= original.edges->count; ++h)
        if (MtUniEdge* e = original.Edge(h); e && e->breakFlags) ++breaklines;
    ASSERT_GT(breaklines, 100);
    // The text form does not carry the edge flags, and the form by corners does not carry every
    // edge, so each relaxes one rule.
    const Form forms[] = {{"text", 0, {false, true}}, {"by edges", 1, {true, true}}, {"by corners", 2, {true, false}}};
    for (const Form& form : forms)
        writeTinFile(original, dir.file("first" + std::to_string(form.format) + ".tin"), form.format);
    // CompareTins takes the edge flags over: they are put back after each comparison.
    std::vector<uint8_t> flags(original.edges->count + 1, 0);
    // Saved before the first comparison. Otherwise the second round would compare the marks of the
    // first instead of the real flags.
    for (int h = 1; h <= original.edges->count; ++h)
        if (MtUniEdge* e = original.Edge(h)) flags[h] = e->flags;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string first = dir.file("first" + std::to_string(form.format) + ".tin");
        const std::string second = dir.file("second" + std::to_string(form.format) + ".tin");
        MtTIN back;
        back.quiet = 1;
        ASSERT_EQ(back.LoadTinFile(first.c_str(), form.format == 0 ? 1 : 0), 1);
        expectSoundStructure(back);
        // Must come before expectSameTin, which overwrites flags of the TIN that is written here.
        writeTinFile(back, second, form.format);
        // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
        EXPECT_TRUE(read_text(first) == read_text(second)) << "the read-back TIN writes other bytes";
        expectSameTin(original, back, form.rules);
        for (int h = 1; h <= original.edges->count; ++h)
            if (MtUniEdge* e = original.Edge(h)) e->flags = flags[h];
    }
}

TEST(TinFiles, TextFormFieldByField)
{
    MtTIN tin;
    // These coordinates are exact in binary and in eight decimals, so the expected text involves
    // no rounding.
    const double a[3] = {1.5, 2.25, -3.125}, b[3] = {10, 0, 1}, c[3] = {0, 10, 2};
    int pa = tin.AddPointXYZ(a), pb = tin.AddPointXYZ(b), pc = tin.AddPointXYZ(c);
    // Edges made higher end first, so that the file must list the lower handle first.
    int e1 = tin.AddEdge(pb, pa, 0), e2 = tin.AddEdge(pc, pb, 0), e3 = tin.AddEdge(pc, pa, 0);
    int t = tin.AddTriangleFromEdges(e1, e2, e3, 0, 1);
    // A value above 127 shows that the flag is written as an unsigned number.
    tin.Triangle(t)->flag = 200;
    TestFolder dir;
    writeTinFile(tin, dir.file("a.tin"), 0);
    MtTri* tri = tin.Triangle(t);
    // The order and signs of the triangle's edges are taken from the TIN, so the test fixes how
    // they are written and not how AddTriangleFromEdges arranges them.
    auto sign = [](int v) { return std::string(v < 0 ? "-" : ""); };
    EXPECT_EQ(read_text(dir.file("a.tin")),
              header() + "PNT,1,1.50000000,2.25000000,-3.12500000\nPNT,2,10.00000000,0.00000000,1.00000000\n"
                         "PNT,3,0.00000000,10.00000000,2.00000000\nEDG,1,1,2,0.00000000\nEDG,2,2,3,0.00000000\n"
                         "EDG,3,1,3,0.00000000\nTRI," +
                  sign(tri->e1) + std::to_string(std::abs(tri->e1)) + "," + sign(tri->e2) +
                  std::to_string(std::abs(tri->e2)) + "," + sign(tri->e3) + std::to_string(std::abs(tri->e3)) +
                  ",200\n");
}

// Selection by the marks: numbers stay consecutive, unwritten ends and edges are numbered 0.
TEST(TinFiles, WritingTheSelectionRenumbers)
{
    MtTIN tin;
    buildJitteredGrid(tin, 1, 1, 10.0, 0.0, 3);
    // Of the four points only handle 2 is left out, so the written ones are numbered 1 to 3 and no
    // fourth may appear.
    for (int h = 1; h <= tin.points->count; ++h) tin.Point(h)->flags = h == 2 ? 0 : 1;
    for (int h = 1; h <= tin.edges->count; ++h) tin.Edge(h)->flags = 1;
    tin.Edge(1)->flags = 3;  // not exactly 1: not written
    for (int h = 1; h <= tin.triangles.count; ++h) tin.Triangle(h)->selected = 1;
    TestFolder dir;
    FILE* f = std::fopen(dir.file("s.tin").c_str(), "w");
    tin.Write(f, 0, 1, 0);
    std::fclose(f);
    const std::string text = read_text(dir.file("s.tin"));
    EXPECT_NE(text.find("PNT,3,"), std::string::npos);
    EXPECT_EQ(text.find("PNT,4,"), std::string::npos);
    int zeroEnds = 0, zeroEntries = 0;
    // Searching again from at + 1 steps past the tag just read, so each line is counted once.
    for (size_t at = text.find("EDG,"); at != std::string::npos; at = text.find("EDG,", at + 1)) {
        long n, p, q;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "EDG,%ld,%ld,%ld", &n, &p, &q), 3);
        zeroEnds += (p == 0) + (q == 0);
    }
    for (size_t at = text.find("TRI,"); at != std::string::npos; at = text.find("TRI,", at + 1)) {
        long x, y, z;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "TRI,%ld,%ld,%ld", &x, &y, &z), 3);
        zeroEntries += (x == 0) + (y == 0) + (z == 0);
    }
    // Each written edge at point 2 has one end numbered 0. Edge 1 is not written, so it is taken
    // off if it ends there.
    EXPECT_EQ(zeroEnds, tin.Point(2)->edges.count - (tin.Edge(1)->HasEnd(2) ? 1 : 0));
    EXPECT_GE(zeroEntries, 1);  // the triangles of edge 1
}

// One text file and what must be in the TIN after loading it. A refused file has counts too: what
// stood before the damaged line stays in the TIN.
struct TextCase {
    const char* name;
    std::string body;
    int buildTriangles;
    int result;
    int points, edges, triangles;
    const char* printed;  // part of what is printed; "" for nothing in particular
};

TEST(TinFiles, TextFileRules)
{
    const std::string square = "PNT,1,0,0,0\nPNT,2,10,0,0\nPNT,3,10,10,0\nPNT,4,0,10,0\n";
    // With edges 1-2, 2-3 and 1-3, the entry "1,2,-3" walks 1, 2, 3 and back to 1, the minus
    // turning the third edge round. Among the duplicates, points 1 and 2 become one, so edge 1-2
    // has no length and is dropped while edge 2-3 remains.
    const TextCase cases[] = {
        {"well formed, triangles carried", square + "EDG,1,1,2,0\nEDG,2,2,3,0\nEDG,3,1,3,0\nTRI,1,2,-3,7\n", 1, 1, 4, 3, 1,
         "Loaded 4 points and 3 edges\n"},
        {"buildTriangles is dropped for the text form", square + "EDG,1,1,2,0\nEDG,2,2,3,0\nEDG,3,1,3,0\n", 1, 1, 4, 3, 0,
         ""},
        {"an end without a point makes no edge", square + "EDG,1,1,9,0\nEDG,2,1,1,0\nEDG,3,1,2,0\n", 0, 1, 4, 1, 0, ""},
        {"a triangle of a missing edge is not made", square + "EDG,1,1,2,0\nEDG,2,2,3,0\nTRI,1,2,-3,0\n", 0, 1, 4, 2, 0,
         ""},
        {"three edges that do not close are no triangle",
         square + "EDG,1,1,2,0\nEDG,2,2,3,0\nEDG,3,3,4,0\nTRI,1,2,3,0\n", 0, 1, 4, 3, 0, ""},
        {"duplicate points are one point", "PNT,1,5,5,1\nPNT,2,5,5,1\nPNT,3,6,5,1\nEDG,1,1,2,0\nEDG,2,2,3,0\n", 0, 1, 2, 1,
         0, ""},
        {"a line with both tags is an edge line and then a triangle line",
         square + "EDG,1,2,3,0\nEDG,2,1,3,0\nEDG,3,1,2,0,TRI,\n", 0, 1, 4, 3, 1, ""},
        {"lines end in CR LF", "PNT,1,0,0,0\r\nPNT,2,1,0,0\r\nEDG,1,1,2,0\r\n", 0, 1, 2, 1, 0, ""},
        {"a damaged point line refuses the file", "PNT,1,0,0,0\nPNT,2,abc,0,0\n", 0, 0, 1, 0, 0,
         "line 3: the point line cannot be read"},
        {"a damaged edge line refuses the file", "PNT,1,0,0,0\nPNT,2,1,0,0\nEDG,1,1\n", 0, 0, 2, 0, 0,
         "line 4: the edge line cannot be read"},
        {"a damaged triangle line refuses the file", "PNT,1,0,0,0\nTRI,1,x\n", 0, 0, 1, 0, 0,
         "line 3: the triangle line cannot be read"},
        {"signs, leading zeros and blanks in numbers", square + "EDG,1,+1,0002,0\nEDG,2,\t 2, 3,-0\nEDG,3,1,3,0\nTRI,+1,2,-3,0\n",
         0, 1, 4, 3, 1, ""},
        {"a number too large for its field refuses the file", square + "EDG,1,1,99999999999999999999,0\n", 0, 0, 4, 0, 0,
         "line 6: the edge line cannot be read"},
        {"a point line with an edge line after it", square + "PNT,5,3,3,0 EDG,5,1,5,0\n", 0, 1, 5, 0, 0, ""},
        {"a triangle line with an edge tag inside", square + "EDG,1,1,2,0\nEDG,2,2,3,0\nEDG,3,1,3,0\nTRI,1,2,-3,0EDG,\n",
         0, 1, 4, 3, 1, ""},
    };
    TestFolder dir;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir.file("t.tin"), padded(c.body));
        CapturedOutput out;
        MtTIN tin;
        EXPECT_EQ(tin.LoadTinFile(dir.file("t.tin").c_str(), c.buildTriangles), c.result);
        EXPECT_EQ(tin.points->Count(), c.points);
        EXPECT_EQ(tin.edges->Count(), c.edges);
        EXPECT_EQ(tin.triangles.Count(), c.triangles);
        // An empty expected text is found at position 0, so it passes with any output.
        EXPECT_NE(out.text().find(c.printed), std::string::npos) << out.text();
        if (c.result == 0) {
            EXPECT_NE(out.text().find(dir.file("t.tin")), std::string::npos) << "names the file";
        }
    }
}

TEST(TinFiles, ShortMissingAndForeignFilesAreNotLoaded)
{
    TestFolder dir;
    CapturedOutput out;
    MtTIN tin;
    // Not padded, so it stays below 257 bytes. Such a file is refused without a message, unlike a
    // missing one.
    write_text(dir.file("short.tin"), header() + "PNT,1,0,0,0\n");
    EXPECT_EQ(tin.LoadTinFile(dir.file("short.tin").c_str(), 0), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(tin.LoadTinFile(dir.file("none.tin").c_str(), 0), 0);
    EXPECT_EQ(out.text(), "File '" + dir.file("none.tin") + "' not found\n");
    out.clear();
    // 400 bytes are long enough to be read, so the refusal is due to the missing header line.
    write_text(dir.file("foreign.tin"), std::string(400, 'x'));
    EXPECT_EQ(tin.LoadTinFile(dir.file("foreign.tin").c_str(), 0), 0);
    EXPECT_NE(out.text().find("TIN file is not in Quenlor TIN format."), std::string::npos);
    EXPECT_EQ(tin.points->Count(), 0);
}

TEST(TinFiles, ALoadAddsToWhatTheTinHolds)
{
    TestFolder dir;
    MtTIN first;
    buildJitteredGrid(first, 3, 3, 10.0, 0.2, 5);
    writeTinFile(first, dir.file("a.tin"), 1);
    CapturedOutput out;
    MtTIN tin;
    // Far from the grid, so none of the 16 points of its 4 x 4 nodes falls on it and all of them
    // count as added.
    const double far[3] = {1000, 1000, 0};
    tin.AddPointXYZ(far);
    ASSERT_EQ(tin.LoadTinFile(dir.file("a.tin").c_str(), 0), 1);
    // A TIN that already holds something reports "Added", where an empty one reports "Loaded".
    EXPECT_NE(out.text().find("Added 16 points and " + std::to_string(first.edges->Count()) + " edges\n"),
              std::string::npos);
    EXPECT_EQ(tin.triangles.Count(), first.triangles.Count());
}

// The fault-line form: pairs of lines are edges; the tolerance stays 1e-4; triangles come from the
// structure analysis.
TEST(TinFiles, FaultLinesAreEdges)
{
    TestFolder dir;
    std::string text = "# faults\n";
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Four pairs of lines go round the square. The % 4 joins the last corner to the first.
    for (int i = 0; i < 4; ++i) {
        const double* a = xy[i];
        const double* b = xy[(i + 1) % 4];
        text += "S" + std::to_string(a[0]) + " " + std::to_string(a[1]) + " 1 tin\n " + std::to_string(b[0]) + " " +
                std::to_string(b[1]) + " 1\n";
    }
    // The diagonal is the fifth edge and makes two triangles possible. The padding repeats a side
    // that is already there, so it changes no count.
    text += "S0 0 1\n 10 10 1\n";
    while (text.size() < 300) text += "S0 0 1\n 10 0 1\n";
    write_text(dir.file("f.flt"), text);
    MtTIN tin;
    tin.quiet = 1;
    ASSERT_EQ(tin.LoadTinFile(dir.file("f.flt").c_str(), 1), 1);
    EXPECT_EQ(tin.tolerance, 1e-4);
    EXPECT_EQ(tin.points->Count(), 4);
    EXPECT_EQ(tin.edges->Count(), 5);
    EXPECT_EQ(tin.triangles.Count(), 2);
    expectSoundStructure(tin);
    // The valid pairs stay in front, so the refusal comes from the word in place of a number.
    write_text(dir.file("bad.flt"), text + "S0 zero 1\n");
    MtTIN other;
    CapturedOutput out;
    EXPECT_EQ(other.LoadTinFile(dir.file("bad.flt").c_str(), 0), 0);
    EXPECT_NE(out.text().find("the fault point cannot be read"), std::string::npos);
}

// Records that follow a valid header record, with the counts and the message they must give. The
// result of the load is not part of the table.
struct BinaryCase {
    const char* name;
    std::string records;
    int points, edges, triangles;
    const char* printed;
};

TEST(TinFiles, BinaryRecordRules)
{
    // Three points, in spite of the name: the corners for the edge and triangle records of most
    // cases.
    const std::string square = pointRecord(1, 0, 0, 0) + pointRecord(2, 10, 0, 0) + pointRecord(3, 10, 10, 0);
    // Both points in the first case carry number 9, yet the edge 1-2 finds them by their place in
    // the file. The case with length byte 0 still has its 26 bytes read, whereas the unknown type
    // 42 is passed over by its length of 3.
    const BinaryCase cases[] = {
        {"points are numbered by their order, not their field", pointRecord(9, 0, 0, 0) + pointRecord(9, 1, 0, 0) +
                                                                     edgeRecord(1, 1, 2, 0, 0),
         2, 1, 0, ""},
        {"triangles by corners rebuild the edges", square + triangleRecord(4, 1, 2, 3, 5), 3, 3, 1, ""},
        {"corners naming one point twice are skipped", square + triangleRecord(4, 1, 1, 3, 5), 3, 0, 0,
         "Skipping invalid triangle. This may produce a hole in the TIN\n"},
        {"corners beyond the points read are skipped", square + triangleRecord(4, 1, 2, 7, 5), 3, 0, 0,
         "Skipping invalid triangle. This may produce a hole in the TIN\n"},
        {"a plain edge record", square + record(2, 20, i32(1) + i32(1) + i32(3) + f64(0)), 3, 1, 0, ""},
        {"records of other types are skipped by their length", square + record(42, 3, "abc") + edgeRecord(1, 1, 2, 0, 0), 3,
         1, 0, ""},
        {"records are read by their fixed sizes", square + record(15, 0, edgeRecord(1, 1, 2, 0, 0).substr(2)), 3, 1, 0, ""},
        {"a point cut short", square + pointRecord(4, 1, 1, 1).substr(0, 20), 3, 0, 0, "Error: Unable to read Point\n"},
        {"an edge cut short", square + edgeRecord(1, 1, 2, 0, 0).substr(0, 9), 3, 0, 0, "Error: Unable to read Edge\n"},
        {"a triangle cut short", square + triangleRecord(4, 1, 2, 3, 0).substr(0, 5), 3, 0, 0,
         "Error: Unable to read Triangle\n"},
        {"edge data cut short", square + edgeRecord(1, 1, 2, 0, 0) + record(14, 6, "ab"), 3, 1, 0,
         "Error: Unable to read Edge data\n"},
    };
    TestFolder dir;
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The header record alone has 257 bytes, so even the shortest case is long enough to be
        // read.
        write_text(dir.file("b.tin"), headerRecord() + c.records);
        CapturedOutput out;
        MtTIN tin;
        tin.quiet = 1;
        tin.LoadTinFile(dir.file("b.tin").c_str(), 0);
        EXPECT_EQ(tin.points->Count(), c.points);
        EXPECT_EQ(tin.edges->Count(), c.edges);
        EXPECT_EQ(tin.triangles.Count(), c.triangles);
        EXPECT_NE(out.text().find(c.printed), std::string::npos) << out.text();
        // The "Unable" messages mean that the file ends inside a record, and these must also name
        // the file. A skipped triangle is no such error.
        if (std::strstr(c.printed, "Unable") != nullptr) {
            EXPECT_NE(out.text().find("Error: TIN file '" + dir.file("b.tin") + "' is damaged at record "),
                      std::string::npos);
        }
    }
}

TEST(TinFiles, HeaderOnlyFileReturnsItsLength)
{
    TestFolder dir;
    write_text(dir.file("h.tin"), headerRecord());
    FILE* f = std::fopen(dir.file("h.tin").c_str(), "rb");
    MtTIN tin;
    tin.quiet = 1;
    // LoadBinary is called on the open file and returns the bytes it has read: 2 + 255 = 257.
    EXPECT_EQ(tin.LoadBinary(f, 0), 257);
    std::fclose(f);
    EXPECT_EQ(tin.points->Count(), 0);
}

// Format 2 holds only the breaklines' edge records; their flags come back with the rebuilt edges.
TEST(TinFiles, CornerFormKeepsBreaklineFlags)
{
    MtTIN tin;
    buildJitteredGrid(tin, 2, 2, 10.0, 0.0, 9);
    // The only breakline, so it is the only edge that gets a record in this form.
    tin.Edge(3)->breakFlags = 2;
    tin.Edge(3)->flags = 0x20;
    TestFolder dir;
    writeTinFile(tin, dir.file("c.tin"), 2);
    const std::string bytes = read_text(dir.file("c.tin"));
    // Header, 9 points of 2 + 28 bytes, one edge of 2 + 26, and 2 + 13 for each triangle. A second
    // edge record would break the sum.
    EXPECT_EQ(bytes.size(), 257u + 9 * 30 + 1 * 28 + tin.triangles.Count() * 15u);
    MtTIN back;
    back.quiet = 1;
    ASSERT_EQ(back.LoadTinFile(dir.file("c.tin").c_str(), 0), 1);
    EXPECT_EQ(back.edges->Count(), tin.edges->Count());
    ASSERT_NE(back.Edge(1), nullptr);
    // The breakline was edge 3 and is edge 1 now: its record is read before the triangles rebuild
    // the other edges.
    EXPECT_EQ(back.Edge(1)->breakFlags, 2);
    EXPECT_EQ(back.Edge(1)->flags, 0x20);
}

// The corners form names each corner by the number its point was written under: its handle when
// every point is written, 0 or the renumbered one for a selection; a triangle without its corner
// cache writes what it writes with it.
TEST(TinFiles, CornerFormNumbersTheCornersAsWritten)
{
    MtTIN tin;
    tin.quiet = 1;
    buildJitteredGrid(tin, 3, 3, 10.0, 0.1, 5);
    // The triangles must be marked as well, or writing the selection would leave them out.
    for (int h = 1; h <= tin.triangles.count; ++h) tin.Triangle(h)->selected = 1;
    // Each call uses its own folder and returns the bytes, so nothing is left of an earlier file.
    auto written = [&](int selectedOnly) {
        TestFolder dir;
        FILE* f = std::fopen(dir.file("c.tin").c_str(), "wb");
        tin.Write(f, 2, selectedOnly, 0);
        std::fclose(f);
        return read_text(dir.file("c.tin"));
    };
    // The corners of the triangle records in file order.
    auto corners = [](const std::string& bytes) {
        std::vector<std::array<int32_t, 3>> out;
        for (size_t at = 0; at + 2 <= bytes.size();) {
            const auto type = static_cast<uint8_t>(bytes[at]);
            // Steps by the payload sizes of the types this form writes here: 255, 28 and 26, and
            // 13 for triangles. A record of another type would throw the walk out of step.
            const size_t size = type == 0 ? 255 : type == 1 ? 28 : type == 15 ? 26 : 13;
            if (type == 4) {
                std::array<int32_t, 3> c{};
                std::memcpy(c.data(), bytes.data() + at + 2, 12);
                out.push_back(c);
            }
            at += 2 + size;
        }
        return out;
    };
    std::vector<std::array<int32_t, 3>> expected;
    for (int h = 1; h <= tin.triangles.count; ++h) {
        std::array<int, 3> c{};
        // The handles are the expected numbers as long as every point is written.
        ASSERT_EQ(tin.TriangleVertices(h, &c[0], &c[1], &c[2]), 1);
        expected.push_back({c[0], c[1], c[2]});
    }
    const std::string all = written(0);
    EXPECT_EQ(corners(all), expected);
    for (int h = 1; h <= tin.points->count; ++h) tin.Point(h)->flags = h == 2 ? 0 : 1;
    // Leaving out point 2 keeps 1 as it is, turns 2 into 0 and moves the rest down by one, so 5
    // becomes 4.
    for (auto& c : expected)
        for (int32_t& v : c) v = v < 2 ? v : v == 2 ? 0 : v - 1;
    EXPECT_EQ(corners(written(1)), expected);
    // Clears one cached corner in every second triangle, at changing places. The same bytes must
    // come out, so the missing corner has to be found another way.
    for (int h = 1; h <= tin.triangles.count; h += 2) tin.Triangle(h)->vertexCache[h % 3] = nullptr;
    EXPECT_EQ(written(0), all);
}

// Snapshots nested in the binary form: their elements and fields, and the main TIN after them.
TEST(TinFiles, NestedRevisionSnapshots)
{
    MtTIN tin;
    buildJitteredGrid(tin, 2, 2, 10.0, 0.1, 11);
    auto* outer = new MtTIN();
    buildJitteredGrid(*outer, 1, 1, 5.0, 0.0, 12);
    outer->revisionRecord.AddField("mark", "A", 1, nullptr);
    outer->revisionRecord.AddField("parent", "0", 1, nullptr);
    auto* inner = new MtTIN();
    buildJitteredGrid(*inner, 1, 2, 3.0, 0.0, 13);
    inner->revisionRecord.AddField("mark", "B", 1, nullptr);
    // The inner snapshot hangs on the outer one and that one on the main TIN, so the file holds
    // two levels.
    outer->revisions.Append(inner);
    tin.revisions.Append(outer);
    TestFolder dir;
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        // expectSameTin has overwritten the flags in the pass before, so each format starts from
        // fresh values.
        for (MtTIN* t : {&tin, outer, inner})  // as before any comparison
            for (int h = 1; h <= t->edges->count; ++h) t->Edge(h)->flags = static_cast<uint8_t>(h % 3);
        writeTinFile(tin, dir.file("r.tin"), format);
        MtTIN back;
        back.quiet = 1;
        ASSERT_EQ(back.LoadTinFile(dir.file("r.tin").c_str(), 0), 1);
        ASSERT_EQ(back.revisions.Count(), 1);
        auto* o = static_cast<MtTIN*>(back.revisions.Get(1));
        ASSERT_EQ(o->revisions.Count(), 1);
        auto* i = static_cast<MtTIN*>(o->revisions.Get(1));
        qlString value;
        EXPECT_TRUE(o->revisionRecord.GetFieldString("mark", &value));
        EXPECT_STREQ(value.buffer, "A");
        EXPECT_TRUE(o->revisionRecord.GetFieldString("parent", &value));
        EXPECT_TRUE(i->revisionRecord.GetFieldString("mark", &value));
        EXPECT_STREQ(value.buffer, "B");
        // Written before the comparisons below, which change the flags of the TINs read back.
        writeTinFile(back, dir.file("r2.tin"), format);
        EXPECT_TRUE(read_text(dir.file("r.tin")) == read_text(dir.file("r2.tin")));
        // With format 2 the plain edges come back from the triangles, so only breaklines must have
        // a partner.
        expectSameTin(tin, back, {true, format == 1});
        expectSameTin(*outer, *o, {true, format == 1});
        expectSameTin(*inner, *i, {true, format == 1});
    }
    // Field records: a length of 7 holds "mark=A" and its NUL; a length of 0 is skipped.
    write_text(dir.file("f.tin"), headerRecord() + record(7, 13, "") + record(13, 7, std::string("mark=A") + '\0') +
                                      record(13, 0, "") + record(13, 5, std::string("noeq") + '\0') + record(8, 13, "") +
                                      pointRecord(1, 0, 0, 0));
    MtTIN fields;
    fields.quiet = 1;
    ASSERT_EQ(fields.LoadTinFile(dir.file("f.tin").c_str(), 0), 1);
    ASSERT_EQ(fields.revisions.Count(), 1);
    auto* s = static_cast<MtTIN*>(fields.revisions.Get(1));
    qlString value;
    EXPECT_TRUE(s->revisionRecord.GetFieldString("mark", &value));
    EXPECT_STREQ(value.buffer, "A");
    // Only "mark" was kept. The field without a '=' was skipped and so was the empty one.
    EXPECT_EQ(s->revisionRecord.GetFirstValue()->GetNext(), nullptr);
    EXPECT_EQ(fields.points->Count(), 1) << "the main TIN goes on after the snapshot";
}

TEST(TinFiles, DamagedSnapshotsAreRefused)
{
    TestFolder dir;
    std::string deep = headerRecord();
    // Forty snapshots open inside each other and none is closed.
    for (int i = 0; i < 40; ++i) deep += record(7, 13, "");
    // The second file closes a snapshot that was never opened. The third opens one, breaks off
    // within a point and never closes it.
    const std::string cases[] = {deep, headerRecord() + record(8, 13, "") + pointRecord(1, 0, 0, 0),
                                 headerRecord() + record(7, 13, "") + pointRecord(1, 0, 0, 0).substr(0, 10)};
    for (const std::string& bytes : cases) {
        // The zero bytes follow each case, so the file does not simply end behind the bad record.
        write_text(dir.file("d.tin"), bytes + std::string(300, '\0'));
        CapturedOutput out;
        MtTIN tin;
        tin.quiet = 1;
        EXPECT_EQ(tin.LoadTinFile(dir.file("d.tin").c_str(), 0), 0);
        EXPECT_NE(out.text().find("is damaged at record"), std::string::npos);
    }
}

TEST(TinFiles, MemBlobAndBufferedFile)
{
    MtMemBlob blob;
    EXPECT_EQ(blob.Data(), nullptr);
    ASSERT_EQ(blob.Append("abc", 3), 1);
    EXPECT_EQ(blob.capacity, 6u);  // (3 + 1) * 3 / 2
    // Seven characters and the closing NUL do not fit into 6 bytes, so this append must grow the
    // block and keep the first three.
    ASSERT_EQ(blob.Append("defg", 4), 1);
    EXPECT_EQ(blob.Length(), 7u);
    EXPECT_STREQ(reinterpret_cast<char*>(blob.Data()), "abcdefg");
    blob.Clear();
    EXPECT_EQ(blob.Length(), 0u);

    TestFolder dir;
    FILE* f = std::fopen(dir.file("b.bin").c_str(), "wb");
    std::vector<uint32_t> values(200000);
    // Each value depends on its index, cut to 32 bits, so a lost or repeated block would show in
    // the comparison at the end.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(i * 2654435761u);
    {
        // The inner block ends the life of the writer before the stream is closed. Nothing here
        // flushes by hand, so its destructor must write what is still buffered.
        MtBufferedFile out(f);
        out.buffered = 1;
        for (uint32_t v : values) ASSERT_EQ(out.Write(&v, 4, 1), 1u);
    }
    std::fclose(f);
    f = std::fopen(dir.file("b.bin").c_str(), "rb");
    MtBufferedFile in(f);
    in.buffered = 1;
    std::vector<uint32_t> back(values.size());
    // Reads return the number of items and not of bytes: 200 calls of 1000 items, or 4000 bytes,
    // each.
    for (size_t i = 0; i < back.size(); i += 1000) ASSERT_EQ(in.Read(&back[i], 4, 1000), 1000u);
    uint32_t extra;
    // Nothing is left, so the read gives 0 items, and only after it is the end of the file
    // checked.
    EXPECT_EQ(in.Read(&extra, 4, 1), 0u);
    EXPECT_TRUE(in.Eof());
    std::fclose(f);
    EXPECT_TRUE(back == values);
}

// Bytes taken in place across refills of a small read-ahead buffer, a take longer than what is
// left, and the stream position after the unread bytes go back.
TEST(TinFiles, BufferedFileTakesBytesInPlace)
{
    TestFolder dir;
    std::string bytes;
    // The term i / 256 keeps blocks of 256 bytes apart: i * 7 alone would repeat, while byte 0 is
    // 0 and byte 256 is 1.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    write_text(dir.file("t.bin"), bytes);
    FILE* f = std::fopen(dir.file("t.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    {
        MtBufferedFile unbuffered(f);
        // Without buffering nothing can be handed out in place. The failed take also uses up no
        // bytes, since the reader below starts at byte 0.
        EXPECT_EQ(unbuffered.Take(4), nullptr);
    }
    MtBufferedFile in(f);
    in.buffered = 1;
    // A small limit forces refills: 2 + 13 + 26 = 41 bytes are gone when 64 are asked for. The
    // takes of 100 and 300 are larger than the limit and must still come in one piece.
    in.limit = 64;
    size_t at = 0;
    for (size_t n : {2u, 13u, 26u, 64u, 1u, 100u, 7u, 300u}) {
        SCOPED_TRACE(n);
        const uint8_t* p = in.Take(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), n), bytes.substr(at, n));
        at += n;
    }
    // The sizes add up to 513, so 487 bytes are left. Asking for 488 gives null, and the five
    // bytes after it must still start at 513.
    const size_t left = bytes.size() - at;
    EXPECT_EQ(in.Take(left + 1), nullptr);  // nothing is taken
    const uint8_t* p = in.Take(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 5), bytes.substr(at, 5));
    at += 5;
    in.ReturnReadAhead();
    // The stream itself has read ahead in blocks. After the return it must stand at 513 + 5 = 518,
    // where the caller has got to.
    EXPECT_EQ(std::ftell(f), static_cast<long>(at));
    // The reader outlives the stream closed on the next line, so buffering is switched off first.
    in.buffered = 0;
    std::fclose(f);
}

// Point records in a row are added as one batch: duplicates and vertical pairs among them, edges
// between the runs and a damaged point at the end give the points, edges and messages of adding
// them one by one in the file's order.
TEST(TinFiles, RunsOfPointsReadAsOneByOne)
{
    // Multiples of 1/256: the text form's eight decimals hold them exactly.
    std::mt19937 rng(23);
    // Steps from 0 to 128000, divided by 256, give coordinates from 0 to 500.
    std::uniform_int_distribution<int> step(0, 500 * 256);
    auto coord = [&step](std::mt19937& r) { return step(r) / 256.0; };
    std::vector<std::array<double, 3>> at;
    for (int i = 0; i < 300; ++i) {
        // The index halved or divided by three is below i from the first use on, so the point
        // copied is already there. The second branch lifts the copy by 2, which makes the vertical
        // pairs.
        if (i % 7 == 3) at.push_back(at[std::size_t(i / 2)]);  // the same point again
        else if (i % 11 == 5) at.push_back({at[std::size_t(i / 3)][0], at[std::size_t(i / 3)][1], at[std::size_t(i / 3)][2] + 2});
        else at.push_back({coord(rng), coord(rng), coord(rng)});
    }
    // Runs of 150 and 150 points, each followed by edges between points of all read so far.
    std::vector<std::pair<int, int>> after[2];
    // Point numbers count from 1. The modulus is 150 after the first run and 300 after the second,
    // so no edge names a point that is still to come.
    for (int k = 0; k < 2; ++k)
        for (int e = 0; e < 40; ++e) after[k].push_back({1 + (e * 37) % (150 * (k + 1)), 1 + (e * 53 + 11) % (150 * (k + 1))});
    MtTIN expected;
    std::string expectedText;
    {
        CapturedOutput out;
        // Maps the point number of the file to its handle. The two differ once a duplicate point
        // has been given the handle of the first one.
        std::vector<int> handle;
        for (int k = 0; k < 2; ++k) {
            for (int i = 150 * k; i < 150 * (k + 1); ++i) handle.push_back(expected.AddPointXYZ(at[std::size_t(i)].data()));
            for (auto [a, b] : after[k]) expected.AddEdge(handle[std::size_t(a - 1)], handle[std::size_t(b - 1)], 0.0);
        }
        expectedText = out.text();
    }
    // Without such a message the comparison of the output would not show that the order of
    // messages is kept.
    ASSERT_NE(expectedText.find("vertical edge"), std::string::npos);
    std::string binary = headerRecord(), text = header();
    int edgeNumber = 0;
    for (int k = 0; k < 2; ++k) {
        for (int i = 150 * k; i < 150 * (k + 1); ++i) {
            const auto& p = at[std::size_t(i)];
            binary += pointRecord(i + 1, p[0], p[1], p[2]);
            char line[96];
            std::snprintf(line, sizeof line, "PNT,%d,%.8f,%.8f,%.8f\n", i + 1, p[0], p[1], p[2]);
            text += line;
        }
        for (auto [a, b] : after[k]) {
            binary += edgeRecord(++edgeNumber, a, b, 0, 0);
            text += "EDG," + std::to_string(edgeNumber) + "," + std::to_string(a) + "," + std::to_string(b) + ",0\n";
        }
    }
    TestFolder dir;
    for (bool binaryForm : {true, false}) {
        SCOPED_TRACE(binaryForm ? "binary" : "text");
        // Only the binary file gets point 301, cut to 20 of its 30 bytes. The points before it
        // must be in the TIN although the run ends in an error.
        write_text(dir.file("r.tin"), binaryForm ? binary + pointRecord(301, 1, 1, 1).substr(0, 20) : text);
        MtTIN tin;
        tin.quiet = 1;
        CapturedOutput out;
        tin.LoadTinFile(dir.file("r.tin").c_str(), 0);
        // The vertical edges first, in the same order; the damaged record after them.
        EXPECT_EQ(out.text().substr(0, expectedText.size()), expectedText);
        if (binaryForm) {
            // The search starts behind the expected messages, so the error must come after them.
            EXPECT_NE(out.text().find("Error: Unable to read Point\n", expectedText.size()), std::string::npos);
        }
        ASSERT_EQ(tin.points->count, expected.points->count);
        for (int h = 1; h <= tin.points->count; ++h)
            EXPECT_TRUE(tin.Point(h)->x == expected.Point(h)->x && tin.Point(h)->z == expected.Point(h)->z) << h;
        ASSERT_EQ(tin.edges->count, expected.edges->count);
        for (int h = 1; h <= tin.edges->count; ++h) {
            EXPECT_EQ(tin.Edge(h)->p1, expected.Edge(h)->p1) << h;
            EXPECT_EQ(tin.Edge(h)->p2, expected.Edge(h)->p2) << h;
        }
        expectSoundStructure(tin);
    }
}

// The coordinates of point lines are what from_chars reads from their text, whatever the
// spelling; a line longer than a piece is read as pieces, a number cut at the end of one as far
// as it goes there.
TEST(TinFiles, TextNumbersReadAsFromChars)
{
    // Signs, exponents, missing digits and long fractions. 9007199254740993 is 2^53 + 1, which no
    // double holds, so it tests rounding as well.
    const char* spellings[] = {"1.5",          "-0.00000000",      "+2.25",         "-1234567.12345678", "12345.1234567891",
                               "0.1",          ".5",               "5.",            "1e3",              "-1.5E+2",
                               "00012.50",     "9007199254740993", "0.30000000000000004", "123456789.12345678",
                               "99999999.99999999", "-.75",         "7"};
    std::string body;
    int n = 0;
    for (const char* x : spellings) {
        ++n;
        // The spelling serves as x and as z. The running y keeps the points apart even if two
        // spellings gave the same x.
        body += "PNT," + std::to_string(n) + "," + x + "," + std::to_string(n) + "," + x + "\n";
    }
    // Pieces of 254 characters: the first piece of each line ends inside its last number.
    body += "PNT,98,1,-2," + std::string(240, ' ') + "1234\n";
    // Twelve characters and 238 blanks make 250, so four more fit in the first piece: "-6.7". In
    // the line above 252 are used and "12" is left of the number.
    body += "PNT,99,3,-4," + std::string(238, ' ') + "-6.75\n";
    TestFolder dir;
    write_text(dir.file("n.tin"), padded(body));
    MtTIN tin;
    tin.quiet = 1;
    CapturedOutput out;
    ASSERT_EQ(tin.LoadTinFile(dir.file("n.tin").c_str(), 0), 1) << out.text();
    ASSERT_EQ(tin.points->Count(), n + 2);
    for (int i = 1; i <= n; ++i) {
        const std::string text = spellings[i - 1];
        // from_chars does not accept a leading plus sign, so it is stepped over here.
        const char* from = text.c_str() + (text[0] == '+' ? 1 : 0);
        double expected = 0;
        std::from_chars(from, text.c_str() + text.size(), expected);
        MtPoint* p = tin.Point(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, expected) << text;
        EXPECT_EQ(p->z, expected) << text;
        EXPECT_EQ(p->y, i) << text;
    }
    EXPECT_EQ(tin.Point(n + 1)->z, 12.0);
    // The line says 99 but the handle is n + 2, as points are numbered in the order they are read.
    EXPECT_EQ(tin.Point(n + 2)->z, -6.7);
}

namespace {

// A run of records as the reader took them before it batched them: one call after another.
struct RunRecord {
    // The kind decides how the other fields are read. Edges use only a and b, and plain edges
    // carry no flags into the file.
    char kind;  // 'p' plain edge, 'e' edge with flags, 'c' triangle by corners, 't' triangle by edges
    int a, b, c;  // point numbers; for 't' signed edge numbers
    uint8_t flags, breakFlags;
};

std::string runFile(int points, const std::vector<RunRecord>& run)
{
    std::string bytes = headerRecord();
    // The same formula as in addOneByOne, and both must change together. No two points share a
    // place: i = 9 gives x = 20 + 2.7 and y = 10, as i / 7 is a whole number.
    for (int i = 1; i <= points; ++i) bytes += pointRecord(i, 10.0 * (i % 7) + 0.3 * i, 10.0 * (i / 7), 0.5 * i);
    int edgeNumber = 0;
    for (const RunRecord& r : run) {
        // Only edge records count up the number. The triangles by edges refer to this count.
        if (r.kind == 'p') bytes += record(2, 20, i32(++edgeNumber) + i32(r.a) + i32(r.b) + f64(0.0));
        else if (r.kind == 'e') bytes += edgeRecord(++edgeNumber, r.a, r.b, r.breakFlags, r.flags);
        else bytes += triangleRecord(r.kind == 't' ? 3 : 4, r.a, r.b, r.c, r.flags);
    }
    return bytes;
}

// The number of triangles skipped.
int addOneByOne(MtTIN& tin, int points, const std::vector<RunRecord>& run)
{
    int skipped = 0;
    // Entry 0 is a filler so that the numbers of the file, which start at 1, index the list
    // directly.
    std::vector<int> handle(1, 0);
    for (int i = 1; i <= points; ++i) {
        const double p[3] = {10.0 * (i % 7) + 0.3 * i, 10.0 * (i / 7), 0.5 * i};
        handle.push_back(tin.AddPointXYZ(p));
    }
    // A number outside the points becomes handle 0, which no point has.
    auto h = [&](int n) { return n >= 1 && n <= points ? handle[std::size_t(n)] : 0; };
    // Edge number n of the file as a signed handle; 0 for none or an edge refused.
    std::vector<int> edgeHandle(1, 0);
    // Looks up the edge by the size of the number and puts the sign back on the handle. Numbers
    // not read yet and refused edges give 0.
    auto e = [&](int n) {
        const int entry = std::abs(n) < int(edgeHandle.size()) ? edgeHandle[std::size_t(std::abs(n))] : 0;
        return entry <= 0 ? 0 : (n < 0 ? -entry : entry);
    };
    // Three distinct edges that meet two by two at three distinct points make a triangle.
    auto fileTriangle = [&](int e1, int e2, int e3) {
        MtUniEdge* x = tin.Edge(std::abs(e1));
        MtUniEdge* y = tin.Edge(std::abs(e2));
        MtUniEdge* z = tin.Edge(std::abs(e3));
        if (x == nullptr || y == nullptr || z == nullptr || x == y || y == z || x == z) return 0;
        // The point shared by two edges, or 0 if they share none or both: 1-2 and 2-3 give 2,
        // while 1-2 and 2-1 give 0.
        auto common = [](MtUniEdge* u, MtUniEdge* v) {
            if (u->HasEnd(v->p1) == u->HasEnd(v->p2)) return 0;
            return u->HasEnd(v->p1) ? v->p1 : v->p2;
        };
        const int xy = common(x, y), yz = common(y, z), zx = common(z, x);
        // The three shared points must differ. Three edges of a star all meet at its centre and
        // would pass without this check.
        if (xy == 0 || yz == 0 || zx == 0 || xy == yz || yz == zx || xy == zx) return 0;
        return tin.AddTriangleFromEdges(e1, e2, e3, 0, 0);
    };
    for (const RunRecord& r : run) {
        if (r.kind == 't') {
            // A refused triangle gives handle 0 and sets no flag. It is not counted as skipped
            // either, since this kind is dropped without a message.
            if (MtTri* tri = tin.Triangle(fileTriangle(e(r.a), e(r.b), e(r.c)))) tri->flag = r.flags;
            continue;
        }
        if (r.kind != 'c') {
            const int e = tin.AddEdge(h(r.a), h(r.b), 0.0);
            // Refused edges are entered too. Otherwise the edge numbers after them would point to
            // the wrong handles.
            edgeHandle.push_back(e);
            if (r.kind == 'e')
                if (MtUniEdge* edge = tin.Edge(e)) {
                    // Also reached when the edge was there before, so the last record with flags
                    // decides. A plain record leaves them as they are.
                    edge->flags = r.flags;
                    edge->breakFlags = r.breakFlags;
                }
            continue;
        }
        const int a = h(r.a), b = h(r.b), c = h(r.c);
        // Counted as skipped at first and taken back once three different edges are there.
        ++skipped;
        if (a <= 0 || b <= 0 || c <= 0 || a == b || b == c || a == c) continue;
        // The edges are added before the triangle is tried and stay in the TIN even if it is not
        // made.
        const int e1 = tin.AddEdge(a, b, 0.0), e2 = tin.AddEdge(b, c, 0.0), e3 = tin.AddEdge(c, a, 0.0);
        if (e1 <= 0 || e2 <= 0 || e3 <= 0 || e1 == e2 || e2 == e3 || e1 == e3) continue;
        --skipped;
        const int t = tin.AddTriangleFromEdges(e1, e2, e3, 0, 0);
        if (MtTri* tri = tin.Triangle(t)) {
            // A triangle whose corners cannot be worked out is removed again and counted as
            // skipped.
            if (!tri->RefreshCache(&tin)) {
                ++skipped;
                tin.DeleteTriangle(t, 0);
            } else {
                tri->flag = r.flags;
            }
        }
    }
    return skipped;
}

void expectSameHandles(MtTIN& tin, MtTIN& expected)
{
    ASSERT_EQ(tin.points->count, expected.points->count);
    ASSERT_EQ(tin.edges->count, expected.edges->count);
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        MtUniEdge* x = expected.Edge(h);
        // Gaps must be at the same handles in both TINs. Only then are the elements compared.
        ASSERT_EQ(e == nullptr, x == nullptr) << h;
        if (e == nullptr) continue;
        EXPECT_TRUE(e->p1 == x->p1 && e->p2 == x->p2 && e->flags == x->flags && e->breakFlags == x->breakFlags) << h;
        // The triangles on either side are compared by handle, so the order in which they were
        // made must agree as well.
        EXPECT_TRUE(e->posTri == x->posTri && e->negTri == x->negTri) << h;
    }
    ASSERT_EQ(tin.triangles.count, expected.triangles.count);
    for (int h = 1; h <= tin.triangles.count; ++h) {
        MtTri* t = tin.Triangle(h);
        MtTri* x = expected.Triangle(h);
        ASSERT_EQ(t == nullptr, x == nullptr) << h;
        if (t != nullptr) {
            EXPECT_TRUE(t->e1 == x->e1 && t->e2 == x->e2 && t->e3 == x->e3 && t->flag == x->flag) << h;
        }
    }
}

}  // namespace

// Runs of edge records, of triangles by corners and of triangles by edges give the handles, flags
// and triangles of adding them one by one: repeated pairs (either way round), a point twice,
// numbers outside the points, a fan whose centre has many edges, corners over breaklines read
// before them, and runs into a TIN that already has edges.
TEST(TinFiles, RunsOfEdgesAndTrianglesReadAsOneByOne)
{
    const int points = 60;
    // Edge 1-2 comes three times: with flags 3, turned round with flags 5, and as a plain record
    // that keeps the 5. Then come a point joined to itself and the numbers 0 and 99, which are no
    // points. Edge 3-4 is plain first and gets its flags from the record turned round.
    std::vector<RunRecord> edges = {{'e', 1, 2, 0, 3, 2}, {'e', 2, 3, 0, 1, 0}, {'e', 2, 1, 0, 5, 0},
                                    {'p', 1, 2, 0, 0, 0}, {'e', 4, 4, 0, 1, 1}, {'e', 0, 5, 0, 1, 1},
                                    {'e', 5, 99, 0, 1, 1}, {'p', 3, 4, 0, 0, 0}, {'e', 4, 3, 0, 7, 2}};
    for (int i = 10; i < 50; ++i) edges.push_back({'e', 9, i, 0, uint8_t(i % 4), 0});
    // Every third spoke of the fan again, with its ends exchanged.
    for (int i = 10; i < 50; i += 3) edges.push_back({'p', i, 9, 0, 0, 0});
    std::vector<RunRecord> distinctEdges;
    // A chain of 59 edges without any repeat.
    for (int i = 1; i < points; ++i) distinctEdges.push_back({'e', i, i + 1, 0, uint8_t(i % 3), uint8_t(i % 2 * 2)});
    // A breakline that is there before the triangles. Later corner records use the side 8-9, and
    // its breakFlags must survive that.
    std::vector<RunRecord> corners = {{'e', 8, 9, 0, 0, 2}};
    for (int i = 10; i < 50; ++i) corners.push_back({'c', 9, i, i + 1, uint8_t(i % 5), 0});  // a fan around 9
    for (int i = 10; i < 50; ++i) corners.push_back({'c', i + 1, i, 9, 1, 0});                // the same the other way
    for (int i = 1; i + 8 < points; i += 2) corners.push_back({'c', i, i + 1, i + 8, 2, 0});
    // Three records to be skipped, for a point named twice, the number 0 and a number above 60.
    // The fourth is a valid triangle on the breakline.
    corners.push_back({'c', 1, 1, 2, 0, 0});
    corners.push_back({'c', 0, 1, 2, 0, 0});
    corners.push_back({'c', 1, 2, 77, 0, 0});
    corners.push_back({'c', 8, 9, 16, 4, 0});
    // Triangles by edges over a strip of points 1..30: edge 2k-1 joins k and k+1, edge 2k joins
    // k and k+2, and edges 2k-1, 2k+1, -2k make triangle k. Then triangles that are there already
    // (either way round, through an edge read twice, through its corners), one on an edge with
    // triangles on both sides, and edge numbers that name no edge or edges that do not close.
    std::vector<RunRecord> sides;
    for (int k = 1; k <= 30; ++k) {
        sides.push_back({'e', k, k + 1, 0, 1, 0});
        sides.push_back({'e', k, k + 2, 0, 0, 2});
    }
    // For k = 1 the edges 1, 3 and -2 run 1 to 2, 2 to 3 and 3 back to 1. The loop stops at k =
    // 29, because k = 30 would need edge 61.
    for (int k = 1; k + 1 <= 30; ++k) sides.push_back({'t', 2 * k - 1, 2 * k + 1, -(2 * k), uint8_t(k % 4), 0});
    sides.push_back({'t', 1, 3, -2, 9, 0});
    sides.push_back({'t', -3, -1, 2, 7, 0});
    sides.push_back({'t', 3, 5, -4, 6, 0});
    sides.push_back({'t', 1, 1, 2, 1, 0});
    // Edge 1 joins 1-2, edge 5 joins 3-4 and edge 2 joins 1-3, so edges 1 and 5 have no point in
    // common.
    sides.push_back({'t', 1, 5, 2, 1, 0});
    sides.push_back({'t', 0, 3, -2, 1, 0});
    sides.push_back({'t', 1, 3, -999, 1, 0});
    sides.push_back({'e', 40, 40, 0, 0, 0});  // edge 61, refused
    sides.push_back({'t', 1, 3, -61, 1, 0});
    sides.push_back({'e', 1, 3, 0, 0, 0});    // edge 62, the same as edge 2
    sides.push_back({'e', 3, 31, 0, 0, 0});   // edges 63 and 64 around point 31
    sides.push_back({'e', 31, 2, 0, 0, 0});
    // Edge 62 leads to the same handle as edge 2, so this is triangle 1 again and its flag becomes
    // 4.
    sides.push_back({'t', 1, 3, -62, 4, 0});
    sides.push_back({'t', 3, 63, 64, 1, 0});  // edge 3 has triangles 1 and 2 already
    sides.push_back({'e', 32, 33, 0, 0, 0});  // edges 65 to 69: a chain and a star without triangles
    sides.push_back({'e', 33, 34, 0, 0, 0});
    sides.push_back({'e', 34, 35, 0, 0, 0});
    sides.push_back({'e', 33, 36, 0, 0, 0});
    sides.push_back({'e', 33, 37, 0, 0, 0});
    sides.push_back({'t', 65, 66, 67, 1, 0});
    // Edges 65, 68 and 69 all meet at point 33: each pair shares a point, but it is the same one
    // every time.
    sides.push_back({'t', 65, 68, 69, 1, 0});
    // The corners 5, 6, 7 name triangle 5, which gets flag 8 here and flag 5 from the next record
    // through its edges.
    sides.push_back({'c', 5, 6, 7, 8, 0});
    sides.push_back({'t', 9, 11, -10, 5, 0});
    struct Case {
        const char* name;
        std::vector<RunRecord> run;
        int loads;  // the same file read this many times into one TIN
    };
    const Case cases[] = {
        {"edges with repeats", edges, 1},     {"edges without repeats", distinctEdges, 1},
        {"corners", corners, 1},              {"edges read twice", edges, 2},
        {"distinct edges read twice", distinctEdges, 2}, {"corners read twice", corners, 2},
        {"triangles by edges", sides, 1},     {"triangles by edges read twice", sides, 2},
    };
    TestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir.file("run.tin"), runFile(points, c.run));
        MtTIN expected;
        expected.quiet = 1;
        MtTIN tin;
        tin.quiet = 1;
        // Both TINs get the same number of loads, so the second one runs into points, edges and
        // triangles that already exist.
        for (int load = 0; load < c.loads; ++load) {
            int skipped = 0;
            {
                CapturedOutput quiet;
                skipped = addOneByOne(expected, points, c.run);
            }
            CapturedOutput out;
            tin.LoadTinFile(dir.file("run.tin").c_str(), 0);
            int invalid = 0;
            // Counts the messages, one for each skipped triangle, in the output of this load only.
            for (size_t at = out.text().find("Skipping invalid triangle"); at != std::string::npos;
                 at = out.text().find("Skipping invalid triangle", at + 1))
                ++invalid;
            EXPECT_EQ(invalid, skipped);
        }
        expectSameHandles(tin, expected);
        // The run is recognised by its number of records, 111 here and 112 for the triangles by
        // edges. If a change made two runs equally long, these checks would apply to both.
        if (c.run.size() == corners.size()) {
            EXPECT_GT(tin.triangles.Count(), 60);
        }
        if (c.run.size() == sides.size()) {
            // The 29 triangles of the strip and no more: the repeats found existing ones and the
            // rest were refused. The flags below are those of the last record that named each
            // triangle.
            EXPECT_EQ(tin.triangles.Count(), 29);
            EXPECT_EQ(tin.Triangle(1)->flag, 4);
            EXPECT_EQ(tin.Triangle(5)->flag, 5);
        }
    }
}

namespace {
// The callback is given the text and nothing else, so the lines are gathered in a variable outside
// the test, which has to be cleared before each load.
std::vector<std::string> progressLines;
void keepProgressLine(const char* text) { progressLines.push_back(text); }
}  // namespace

// The progress lines of a run of records count the edges added up to that record, in both forms.
TEST(TinFiles, ProgressLinesWithinRunsOfRecords)
{
    std::string bytes = headerRecord(), text = header();
    const int n = 100;
    // Points are numbered row by row from 1: j = 2 and i = 3 give 2 * 100 + 3 + 1 = 204.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            bytes += pointRecord(j * n + i + 1, i, j, 0);
            text += "PNT," + std::to_string(j * n + i + 1) + "," + std::to_string(i) + "," + std::to_string(j) + ",0\n";
        }
    int edgeNumber = 0;
    // Edges run along the rows only, 99 in each of 100 rows, so there are 9900 and no triangle can
    // form.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            bytes += edgeRecord(++edgeNumber, j * n + i + 1, j * n + i + 2, 0, 0);
            text += "EDG," + std::to_string(edgeNumber) + "," + std::to_string(j * n + i + 1) + "," +
                    std::to_string(j * n + i + 2) + ",0\n";
        }
    // A line comes every 5000 records. With the header as record 1, record 5000 of the binary file
    // is point 4999, and record 15000 is edge 4999. The text form does not count its header line
    // and so shows round numbers.
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> expected;
    };
    // Binary: record 1 is the header, then 10000 points, then 9900 edges. Text: a line every
    // point and edge after the header line. The last line is the total.
    const Case cases[] = {
        {"binary", bytes,
         {"Loaded 4999 points and 0 edges\n", "Loaded 9999 points and 0 edges\n", "Loaded 10000 points and 4999 edges\n",
          "Loaded 10000 points and 9900 edges\n"}},
        {"text", text,
         {"Loaded 5000 points and 0 edges\n", "Loaded 10000 points and 0 edges\n", "Loaded 10000 points and 5000 edges\n",
          "Loaded 10000 points and 9900 edges\n"}},
    };
    TestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir.file("p.tin"), c.file);
        MtTIN tin;
        tin.quiet = 1;
        tin.messageCallback = keepProgressLine;
        progressLines.clear();
        CapturedOutput out;
        ASSERT_EQ(tin.LoadTinFile(dir.file("p.tin").c_str(), 0), 1);
        std::vector<std::string> loaded;
        // The callback may receive other messages too. Only lines that begin with "Loaded " and
        // contain the edge count are compared.
        for (const std::string& line : progressLines)
            if (line.rfind("Loaded ", 0) == 0 && line.find(" edges\n") != std::string::npos) loaded.push_back(line);
        EXPECT_EQ(loaded, c.expected);
    }
}
