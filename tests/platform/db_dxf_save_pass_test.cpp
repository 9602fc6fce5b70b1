// What a save looks up once for the whole drawing: the header's extents (with the block boxes, text
// styles and sub-entities found once) are the union of every entity's own, and each real is written
// as its own text however often it and its neighbours come.
#include "../../platform/lib/db/dxf_internal.h"
#include "db_test_util.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DxfSavePassTest : public DrawingTest {};

// The values of the point group after a header variable of DXF text ("10,20,30" as written).
std::string header_point(const std::string& dxf, const std::string& variable)
{
    std::istringstream in(dxf);
    std::string code, value, out;
    bool at = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        code.pop_back(), value.pop_back();  // the '\r' of the line end
        if (code == "9") {
            if (at) break;
            at = value == variable;
        } else if (at) {
            out += (out.empty() ? "" : ",") + value;
        }
    }
    return out;
}

// The union of the extents of every main entity, each taken on its own, as the header writes it.
std::string union_of_entity_extents(bool max)
{
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    for (uint64_t h : cadhost::entity_handles()) {
        ads_name e;
        double a[3], b[3];
        if (!cadhost::name_of_handle(h, e) || !cadhost::entity_extents(e, a, b)) continue;
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], a[i]), hi[i] = std::max(hi[i], b[i]);
    }
    const double* p = max ? hi : lo;
    return cadhost::db::format_real(p[0]) + "," + cadhost::db::format_real(p[1]) + "," + cadhost::db::format_real(p[2]);
}

const double kO[3] = {0, 0, 0};

// A drawing's texts take no height 0 from acdbEntMake, but a read file may bring it: the texts and
// attributes of the sequence from position first get height 0, so that their style's counts.
void clear_heights_from(size_t first)
{
    cadhost::db::Drawing& d = cadhost::db::drawing();
    for (size_t i = first; i < d.sequence.size(); ++i) {
        cadhost::db::Record* r = d.find(d.sequence[i]);
        if (r->type != "TEXT" && r->type != "ATTRIB") continue;
        if (cadhost::db::Group* h = cadhost::db::first_group(r->data.edit(), 40)) h->pt[0] = 0.0;
    }
}

size_t sequence_size() { return cadhost::db::drawing().sequence.size(); }

// A text of a height (0: its style's) in a style (null: the current one).
void text(const double at[3], const char* s, double height, const char* style, double rotation = 0.0)
{
    const size_t first = sequence_size();
    resbuf* list = acutBuildList(RTDXF0, "TEXT", 10, at, 40, height > 0 ? height : 1.0, 1, s, 50, rotation, 0);
    if (style) {
        resbuf* last = list;
        while (last->rbnext) last = last->rbnext;
        last->rbnext = acutBuildList(7, style, 0);
    }
    ASSERT_EQ(make(list), RTNORM) << s;
    if (height <= 0) clear_heights_from(first);
}

// An insert with attributes of these texts and heights (0: their style's) in a style.
void insert_with_attributes(const double at[3], const std::vector<std::pair<const char*, double>>& texts,
                            const char* style)
{
    const size_t first = sequence_size();
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "MARK", 10, at, 66, 1, 0)), RTNORM);
    double y = at[1];
    for (const auto& [s, height] : texts) {
        const double p[3] = {at[0] + 1, y += 2, 0};
        resbuf* list = acutBuildList(RTDXF0, "ATTRIB", 10, p, 40, height > 0 ? height : 1.0, 1, s, 2, "TAG", 70, 0, 0);
        if (style) {
            resbuf* last = list;
            while (last->rbnext) last = last->rbnext;
            last->rbnext = acutBuildList(7, style, 0);
        }
        ASSERT_EQ(make(list), RTNORM) << s;
    }
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
    // Only the attributes asked with height 0 keep it.
    cadhost::db::Drawing& d = cadhost::db::drawing();
    size_t attribute = 0;
    for (size_t i = first; i < d.sequence.size(); ++i) {
        cadhost::db::Record* r = d.find(d.sequence[i]);
        if (r->type != "ATTRIB") continue;
        if (texts[attribute++].second <= 0) cadhost::db::first_group(r->data, 40)->pt[0] = 0.0;
    }
}

void polyline(const std::vector<std::array<double, 3>>& points)
{
    ASSERT_EQ(make(acutBuildList(RTDXF0, "POLYLINE", 10, kO, 66, 1, 70, 0, 0)), RTNORM);
    for (const auto& p : points) ASSERT_EQ(make(acutBuildList(RTDXF0, "VERTEX", 10, p.data(), 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "SEQEND", 0)), RTNORM);
}

// Texts whose height or width comes from their style (named, or the current one), in turn with
// inserts whose attributes and polylines whose vertices follow them.
TEST_F(DxfSavePassTest, ExtentsAreTheUnionOfEachEntitysOwn)
{
    ASSERT_TRUE(cadhost::ensure_text_style("TALL", "romans.shx", 3.0));
    ASSERT_TRUE(cadhost::ensure_text_style("SHORT", "romans.shx", 0.5));
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "MARK", 10, kO, 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, kO, 40, 0.5, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 10, kO, 40, 0.2, 1, "", 2, "TAG", 3, "Tag", 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);

    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    const double far[3] = {-40, 25, 0}, right[3] = {30, -5, 0}, up[3] = {-3, 60, 0};
    const Case cases[] = {
        {"a named style's height", [&] { text(far, "LONG TEXT IN TALL", 0.0, "TALL"); }},
        {"another style's height", [&] { text(right, "SHORT ONE WITH A LONGER TEXT THAN THE FIRST", 0.0, "short"); }},
        {"the current style's height", [&] { text(up, "CURRENT", 0.0, nullptr); }},
        {"a text's own height", [&] { text(kO, "own", 1.5, "TALL", 0.5); }},
        {"attributes after their insert", [&] {
             const double at[3] = {55, 70, 0};
             insert_with_attributes(at, {{"A WIDE ATTRIBUTE TEXT", 0.0}, {"yq", 2.0}}, "TALL");
         }},
        {"attributes in the current style", [&] {
             const double at[3] = {-60, -30, 0};
             insert_with_attributes(at, {{"CURRENT STYLE ATTRIBUTE", 0.0}}, nullptr);
         }},
        {"vertices after their polyline", [&] { polyline({{{-90, 1, 0}}, {{5, -80, 0}}, {{7, 8, 4}}}); }},
    };
    acedSetVar("TEXTSTYLE", Chain(acutBuildList(RTSTR, "TALL", 0)).rb);
    for (const Case& c : cases) {
        c.draw();
        std::string dxf;
        ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
            dxf.append(data, size);
            return true;
        }));
        EXPECT_EQ(header_point(dxf, "$EXTMIN"), union_of_entity_extents(false)) << c.what;
        EXPECT_EQ(header_point(dxf, "$EXTMAX"), union_of_entity_extents(true)) << c.what;
    }
}

// Inserts of blocks in turn (one with a box, one of attribute definitions only, one holding an
// insert of the first), mirrored and scaled: after each, the header holds the box of every corner
// of the blocks shown, as each entity's own extents give it; an empty block shows nothing.
TEST_F(DxfSavePassTest, InsertsOfBlocksInTurnShowEachTheirOwnBlock)
{
    const double base[3] = {1, 1, 1}, from[3] = {1, 2, 3}, to[3] = {4, 6, 8};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "BOXMARK", 10, base, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, from, 11, to, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "EMPTYMARK", 10, kO, 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ATTDEF", 10, kO, 40, 0.2, 1, "", 2, "TAG", 3, "Tag", 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "NEST", 10, kO, 70, 0, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "BOXMARK", 10, kO, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);

    // The box of BOXMARK from its base point: 0..3, 1..5, 2..7.
    struct Case {
        const char* block;
        double at[3], scales[3];
        double lo[3], hi[3];  // the header's extents after the insert
    };
    const Case cases[] = {
        {"BOXMARK", {10, 20, 30}, {-2, 1, -1}, {4, 21, 23}, {10, 25, 28}},
        {"EMPTYMARK", {1000, -1000, 1000}, {1, 1, 1}, {4, 21, 23}, {10, 25, 28}},
        {"BOXMARK", {-100, 0, 0}, {1, 1, 1}, {-100, 1, 2}, {10, 25, 28}},
        {"NEST", {0, -50, 0}, {1, 0.5, 4}, {-100, -49.5, 2}, {10, 25, 28}},
        {"EMPTYMARK", {-1000, 1000, -1000}, {1, 1, 1}, {-100, -49.5, 2}, {10, 25, 28}},
        {"BOXMARK", {0, 0, 0}, {1, 1, 8}, {-100, -49.5, 2}, {10, 25, 56}},
    };
    const auto point = [](const double p[3]) {
        return cadhost::db::format_real(p[0]) + "," + cadhost::db::format_real(p[1]) + "," + cadhost::db::format_real(p[2]);
    };
    for (const Case& c : cases) {
        ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, c.block, 10, c.at, 41, c.scales[0], 42, c.scales[1], 43,
                                     c.scales[2], 0)),
                  RTNORM);
        std::string dxf;
        ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
            dxf.append(data, size);
            return true;
        }));
        EXPECT_EQ(header_point(dxf, "$EXTMIN"), point(c.lo)) << c.block << " at " << point(c.at);
        EXPECT_EQ(header_point(dxf, "$EXTMAX"), point(c.hi)) << c.block << " at " << point(c.at);
        EXPECT_EQ(header_point(dxf, "$EXTMIN"), union_of_entity_extents(false)) << c.block;
        EXPECT_EQ(header_point(dxf, "$EXTMAX"), union_of_entity_extents(true)) << c.block;
    }
}

// Points that repeat, differ in a bit or share a slot of the kept texts are each written as their
// own shortest text.
TEST_F(DxfSavePassTest, RepeatedAndNearRealsAreEachWrittenAsTheirOwn)
{
    std::vector<double> values = {0.0, -0.0, 1.0, 0.08, 20059.746000000003, 1e-300, 123456789.125};
    for (size_t i = 0, n = values.size(); i < n; ++i) {
        values.push_back(std::nextafter(values[i], 1e300));
        values.push_back(std::nextafter(values[i], -1e300));
    }
    for (int i = 0; i < 600; ++i) values.push_back(20000.0 + i * 0.001);
    std::vector<double> written;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i + 2 < values.size(); i += 3) {
            const double p[3] = {values[i], values[i + 1], values[i + 2]};
            ASSERT_EQ(make(acutBuildList(RTDXF0, "POINT", 10, p, 0)), RTNORM);
            written.insert(written.end(), p, p + 3);
        }
    std::string dxf;
    ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
        dxf.append(data, size);
        return true;
    }));
    std::istringstream in(dxf);
    std::string code, value, type;
    size_t at = 0;
    bool inEntities = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        code.pop_back(), value.pop_back();
        if (code == "2" && value == "ENTITIES") inEntities = true;
        if (code == "0") type = value;
        if (!inEntities || type != "POINT" || (code != "10" && code != "20" && code != "30")) continue;
        ASSERT_LT(at, written.size());
        EXPECT_EQ(value, cadhost::db::format_real(written[at])) << at;
        ++at;
    }
    EXPECT_EQ(at, written.size());
}

// Handles of every length are written in upper-case hexadecimal without leading zeros (the header's
// $HANDSEED stands for them all).
TEST_F(DxfSavePassTest, HandlesAreWrittenInUpperCaseHexadecimal)
{
    cadhost::db::Drawing& d = cadhost::db::drawing();
    const uint64_t seed = d.nextHandle;
    for (uint64_t h : {uint64_t{0}, uint64_t{1}, uint64_t{9}, uint64_t{0xA}, uint64_t{0xF}, uint64_t{0x10},
                       uint64_t{0xABCDE}, uint64_t{0x9FAF0}, uint64_t{0x10000000}, uint64_t{0xFFFFFFFF},
                       uint64_t{0x100000000}, uint64_t{0x123456789ABCDEF0}, UINT64_MAX}) {
        d.nextHandle = h;
        std::string dxf;
        ASSERT_TRUE(cadhost::db::write_dxf(d, [&](const char* data, size_t size) {
            dxf.append(data, size);
            return true;
        }));
        char digits[24];
        std::string expected(digits, std::to_chars(digits, digits + sizeof digits, h, 16).ptr);
        std::transform(expected.begin(), expected.end(), expected.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        const std::string values = header_point(dxf, "$HANDSEED");  // the last variable: the sections follow
        EXPECT_EQ(values.substr(0, values.find(',')), expected) << h;
    }
    d.nextHandle = seed;
}

// The applications of an extended-data text "APP:code=value,...;APP:...", each with its items.
struct XDataApp {
    std::string name;
    std::vector<std::pair<int, std::string>> items;  // code, value text
};

std::vector<XDataApp> apps_of(const std::string& text)
{
    std::vector<XDataApp> out;
    std::istringstream apps(text);
    std::string app;
    while (std::getline(apps, app, ';')) {
        const size_t colon = app.find(':');
        XDataApp& a = out.emplace_back();
        a.name = app.substr(0, colon);
        std::istringstream items(app.substr(colon + 1));
        std::string item;
        while (std::getline(items, item, ','))
            a.items.emplace_back(std::stoi(item.substr(0, item.find('='))), item.substr(item.find('=') + 1));
    }
    return out;
}

// The extended data of a line given as such a text (codes 1000, 1040, 1070).
resbuf* xdata_of(const std::string& text)
{
    resbuf head{};
    resbuf* last = &head;
    auto add = [&](resbuf* rb) { last = last->rbnext = rb; };
    add(acutBuildList(-3, 0));
    for (const XDataApp& app : apps_of(text)) {
        add(acutBuildList(1001, app.name.c_str(), 0));
        for (const auto& [code, value] : app.items) {
            if (code == 1000) add(acutBuildList(1000, value.c_str(), 0));
            if (code == 1040) add(acutBuildList(1040, std::stod(value), 0));
            if (code == 1070) add(acutBuildList(1070, std::stoi(value), 0));
        }
    }
    return head.rbnext;
}

// The lines such a text is written as.
std::string xdata_text(const std::string& text)
{
    std::string out;
    for (const XDataApp& app : apps_of(text)) {
        out += "1001\r\n" + app.name + "\r\n";
        for (const auto& [code, value] : app.items)
            out += std::to_string(code) + "\r\n" + cadhost::db::encode_dxf_string(value) + "\r\n";
    }
    return out;
}

// The lines from the first extended data of each entity of the ENTITIES section to its end.
std::vector<std::string> written_xdata(const std::string& dxf)
{
    std::vector<std::string> out;
    std::istringstream in(dxf);
    std::string code, value;
    bool entities = false, inXData = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        const std::string pair = code + "\n" + value + "\n";
        code.pop_back(), value.pop_back();
        if (code == "2" && value == "ENTITIES") entities = true;
        if (!entities) continue;
        if (code == "0") {
            if (value == "ENDSEC") break;
            out.emplace_back();
            inXData = false;
        }
        if (code == "1001") inXData = true;
        if (inXData) out.back() += pair;
    }
    return out;
}

// Each entity's extended data is written as its own, whether it equals that of the entity before
// (copied whole), differs from it in one item, one application or the count, follows an entity
// without any, or holds a text written apart.
TEST_F(DxfSavePassTest, ExtendedDataIsWrittenAsEachEntitysOwnAfterEqualOrNearOnes)
{
    ASSERT_EQ(acdbRegApp("APPA"), RTNORM);
    ASSERT_EQ(acdbRegApp("APPB"), RTNORM);
    const std::vector<std::string> texts = {
        "APPA:1000=x,1070=1",
        "APPA:1000=x,1070=1",
        "APPA:1000=y,1070=1",
        "APPA:1000=y,1070=2",
        "APPB:1000=y,1070=2",
        "APPB:1000=y,1070=2,1070=2",
        "APPB:1000=y,1070=2",
        "APPB:1040=2.5;APPA:1000=x",
        "APPB:1040=2.5;APPA:1000=x",
        "APPB:1040=2.25;APPA:1000=x",
        "",
        "APPB:1040=2.25;APPA:1000=x",
        "APPA:1000=x;APPB:1040=2.25",
        "APPA:1000=caret ^ text",
        "APPA:1000=caret ^ text",
        "APPA:1000=" + std::string(300, 'p'),
        "APPA:1000=" + std::string(300, 'p'),
        "APPA:1000=x,1070=1",
    };
    const double o[3] = {0, 0, 0}, a[3] = {1, 1, 0};
    for (const std::string& text : texts) {
        resbuf* list = acutBuildList(RTDXF0, "LINE", 10, o, 11, a, 0);
        if (!text.empty()) list->rbnext->rbnext->rbnext = xdata_of(text);
        ASSERT_EQ(make(list), RTNORM) << text;
    }
    std::string dxf;
    ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
        dxf.append(data, size);
        return true;
    }));
    const std::vector<std::string> written = written_xdata(dxf);
    ASSERT_EQ(written.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(written[i], xdata_text(texts[i])) << i << ": " << texts[i];
}

// A drawing of many slices of entities (texts in shared and own styles and layers, inserts whose
// attributes and polylines whose vertices cross the slices' bounds, as the header's extents see
// them too, extended data equal to that of
// the entity before or not, erased entities and erased owners) is written the same by worker
// threads as by one; a sink that fails stops the workers and the save fails.
TEST_F(DxfSavePassTest, WorkerThreadsWriteTheSameDrawingAsOne)
{
    ASSERT_EQ(acdbRegApp("APPA"), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "MARK", 10, kO, 70, 2, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "CIRCLE", 10, kO, 40, 0.5, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    std::vector<uint64_t> erased;
    for (int i = 0; i < 7000; ++i) {
        const double at[3] = {i * 0.25, i * 0.5 - 300, i % 7 * 1.5};
        const std::string label = "P" + std::to_string(i);
        switch (i % 5) {
        case 0: insert_with_attributes(at, {{label.c_str(), 1.0}, {"shared", 0.5}}, nullptr); break;
        case 1: polyline({{{at[0], at[1], 0}}, {{at[0] + 1, at[1], 1}}, {{at[0], at[1] + 1, 2}}}); break;
        case 2: text(at, label.c_str(), 0.8, nullptr, i * 0.01); break;
        default: {
            resbuf* list = acutBuildList(RTDXF0, "POINT", 8, i % 2 ? "PNTS" : "0", 10, at, 0);
            list->rbnext->rbnext->rbnext = xdata_of(i % 4 ? "APPA:1000=same,1070=1" : "APPA:1000=" + label);
            ASSERT_EQ(make(list), RTNORM);
        }
        }
        if (i % 97 == 0) {
            const cadhost::db::Drawing& d = cadhost::db::drawing();
            size_t at = d.sequence.size() - 1;
            while (d.find(d.sequence[at])->parent()) --at;  // the entity itself, not its attribute or vertex
            erased.push_back(d.sequence[at]);
        }
    }
    for (uint64_t h : erased) {
        ads_name e;
        ASSERT_TRUE(cadhost::name_of_handle(h, e));
        ASSERT_EQ(acdbEntDel(e), RTNORM);
    }
    ASSERT_GT(sequence_size(), 4u * 4096);  // enough slices for workers on the header's extents too
    const auto written = [](unsigned workers) {
        std::string dxf;
        EXPECT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char* data, size_t size) {
            dxf.append(data, size);
            return true;
        }, workers));
        return dxf;
    };
    const std::string alone = written(0);
    for (unsigned workers : {1u, 3u, 8u}) EXPECT_TRUE(written(workers) == alone) << workers << " workers";

    size_t allPieces = 0;
    ASSERT_TRUE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char*, size_t) { return ++allPieces > 0; }, 3));
    ASSERT_GT(allPieces, 4u);
    for (size_t failAt : {size_t{1}, size_t{3}, allPieces / 2, allPieces}) {
        size_t pieces = 0;
        EXPECT_FALSE(cadhost::db::write_dxf(cadhost::db::drawing(), [&](const char*, size_t) { return ++pieces < failAt; }, 3))
            << failAt;
    }
}

}  // namespace
