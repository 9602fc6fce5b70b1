// Spot-elevation labels brought up to date after a TIN save.
#include "cadhost/db.h"
#include "common/host_reset.h"
#include "common/test_folder.h"
#include "tin/spot_labels.h"
#include "tin_support.h"
#include "util/db_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Wraps the entity name, an array type, in a struct so that it can be returned and copied by
// value.
struct Label {
    ads_name ent;
};

// A TEXT (or POINT) at insertion with the label data (elevation, file, where taken).
Label makeLabel(const char* kind, const char* text, double insertZ, double elevation, const std::string& file,
                double x, double y)
{
    // The insertion z and the stored elevation are separate arguments, so a label can have the
    // first at 0 and the second at 1.
    const double at[3] = {x, y, insertZ};
    // RTDXF0 stands for group code 0 here, because a plain 0 ends the argument list.
    resbuf* entity = std::strcmp(kind, "TEXT") == 0 ? acutBuildList(RTDXF0, kind, 10, at, 40, 1.0, 1, text, 0)
                                                    : acutBuildList(RTDXF0, kind, 10, at, 0);
    EXPECT_EQ(acdbEntMake(entity), RTNORM);
    acutRelRb(entity);
    Label label;
    // Picks up the entity made just above, so no other entity may be created in between.
    acdbEntLast(label.ent);
    const double taken[3] = {x, y, 0};
    resbuf* data = acutBuildList(1000, "spot", 1040, elevation, 1000, file.c_str(), 1010, taken, 0);
    EXPECT_EQ(set_xdata(label.ent, "LABSPOT", data), 1);
    acutRelRb(data);
    return label;
}

struct Seen {
    std::string text;
    double insertZ = 0, elevation = 0;
};

// Reads back what an update may change. A field that is not found keeps its default, so a POINT
// gives an empty text.
Seen seen(const Label& label)
{
    Seen s;
    resbuf* entity = acdbEntGet(label.ent);
    for (resbuf* rb = entity; rb; rb = rb->rbnext) {
        if (rb->restype == 1) s.text = rb->resval.rstring;
        if (rb->restype == 10) s.insertZ = rb->resval.rpoint[2];
    }
    acutRelRb(entity);
    resbuf* data = get_xdata(const_cast<long*>(label.ent), "LABSPOT");
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1040) s.elevation = rb->resval.rreal;
    acutRelRb(data);
    return s;
}

}  // namespace

TEST(SpotLabels, LabelsOfTheSavedFileTakeItsElevations)
{
    start_fresh_host();
    TestFolder dir;
    const std::string file = dir.file("GROUND.tin");
    MtTIN tin;
    buildTriangulatedPlane(tin, 10, 0.5);  // z = 0.5 x
    // On the plane x = 4 gives 0.5 * 4 = 2. The characters after the point, "0 ft", count as four
    // decimals, so the text becomes "2.0000" and the unit is gone.
    const Label unit = makeLabel("TEXT", "1.0 ft", 1.0, 1.0, file, 4, 4);         // 4 characters after '.'
    // The elevation becomes 0.5 * 6 = 3 while the insertion z stays at 0.
    const Label flat = makeLabel("TEXT", "3", 0.0, 1.0, file, 6, 4);             // no '.', insertion z 0
    // The plane gives 2.0 here, 5e-7 away from the stored value. The label must stay untouched,
    // stored elevation included.
    const Label same = makeLabel("TEXT", "2.00", 2.0, 2.0 + 5e-7, file, 4, 5);   // unchanged within 1e-6
    const Label other = makeLabel("TEXT", "9.9", 9.0, 9.0, dir.file("other.tin"), 4, 4);
    const Label outside = makeLabel("TEXT", "9.9", 9.0, 9.0, file, 40, 40);
    const Label point = makeLabel("POINT", "", 7.0, 7.0, file, 8, 2);
    std::string upper = file;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UpdateSpotLabels(upper.c_str(), &tin);  // the path without regard to case
    struct Expect {
        const Label* label;
        const char* text;
        double insertZ, elevation;
    } expected[] = {{&unit, "2.0000", 2.0, 2.0}, {&flat, "3", 0.0, 3.0},       {&same, "2.00", 2.0, 2.0 + 5e-7},
                    {&other, "9.9", 9.0, 9.0},   {&outside, "9.9", 9.0, 9.0}, {&point, "", 4.0, 4.0}};
    for (const Expect& e : expected) {
        // Each label is read again from the drawing, so the checks see the stored entity and its
        // attached data.
        const Seen s = seen(*e.label);
        EXPECT_EQ(s.text, e.text);
        EXPECT_DOUBLE_EQ(s.insertZ, e.insertZ);
        EXPECT_DOUBLE_EQ(s.elevation, e.elevation);
    }
    reset_host();
}
