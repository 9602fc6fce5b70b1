// The field-point record: making points, making them from coordinate-file points, and releasing
// the code table and the field points together.
#include "coordfiles/crd_point.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"

#include "cadhost/adscodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool all_zero(const FieldPoint* pt)
{
    // Reading the record as raw bytes checks padding as well as the fields, so a field added to
    // FieldPoint later is covered without a change here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pt);
    for (size_t i = 0; i < sizeof(FieldPoint); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(FieldPointRecord, NewPointIsEmpty)
{
    FieldPoint* pt = new_field_point();
    ASSERT_NE(pt, nullptr);
    EXPECT_TRUE(all_zero(pt));
    acad_free(pt);
}

TEST(FieldPointRecord, FromCoordinatePointTakesCoordinatesNameAndTrimmedDescription)
{
    CrdPoint crd;
    // The description ends in two blanks, a tab, a carriage return and a line feed. All five must
    // go, while the single blank inside "FENCE PC" stays.
    crd.Set(1000.5, 2000.25, 12.75, "P101", "FENCE PC  \t\r\n", "AB");
    FieldPoint* pt = new_field_point_from_crd(&crd);
    ASSERT_NE(pt, nullptr);
    EXPECT_DOUBLE_EQ(pt->x, 1000.5);
    EXPECT_DOUBLE_EQ(pt->y, 2000.25);
    EXPECT_DOUBLE_EQ(pt->z, 12.75);
    EXPECT_STREQ(pt->name, "P101");
    EXPECT_STREQ(pt->desc, "FENCE PC");
    EXPECT_STREQ(pt->origDesc, "");
    EXPECT_STREQ(pt->codeText, "");
    EXPECT_EQ(pt->next, nullptr);
    EXPECT_EQ(pt->def, nullptr);
    EXPECT_EQ(pt->figure_open, 0);
    acad_free(pt);
}

TEST(FieldPointRecord, FromCoordinatePointKeepsAtMost255Characters)
{
    CrdPoint crd;
    std::string longName(kCrdNameSize, 'N');  // fills the field without a terminator
    std::memcpy(crd.name, longName.data(), kCrdNameSize);
    // One character less than the field holds, so the terminator still fits. This text must come
    // back uncut, whereas the unterminated name is cut to kFieldTextSize - 1 characters.
    std::string desc(kCrdDescSize - 1, 'D');
    crd.SetDescription(desc.c_str());
    FieldPoint* pt = new_field_point_from_crd(&crd);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(std::string(pt->name), std::string(kFieldTextSize - 1, 'N'));
    EXPECT_EQ(std::string(pt->desc), desc);
    acad_free(pt);
}

class ReleaseBoth : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDefault_ = default_def;
        // Each definition is pushed on the front, so the list reads DEFAULT, FENCE, TREE. The
        // tests rely on DEFAULT being the head.
        for (const char* code : {"TREE", "FENCE", "DEFAULT"}) {
            auto* def = new FieldCodeDef();
            std::snprintf(def->code, sizeof def->code, "%s", code);
            def->AddAttribute("TAG", "VALUE");
            def->next = rooter;
            rooter = def;
        }
        // The index is built from the finished list and has to be rebuilt whenever the list
        // changes.
        build_def_index();
        for (int i = 0; i < 3; ++i) {
            FieldPoint* pt = new_field_point();
            pt->def = rooter;
            pt->next = pt_root;
            pt_root = pt;
        }
        num_pnts = 3;
    }
    void TearDown() override
    {
        // After a test that has already released everything, this is a second call on empty lists.
        free_defs_and_points();
        default_def = savedDefault_;
    }
    FieldCodeDef* savedDefault_ = nullptr;
};

TEST_F(ReleaseBoth, ListsIndexAndCountsAreEmptied)
{
    // default_def now names an entry that the release deletes, so it has to come back null.
    default_def = rooter;  // the run's DEFAULT out of the table
    free_defs_and_points();
    EXPECT_EQ(rooter, nullptr);
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_EQ(num_pnts, 0);
    EXPECT_EQ(num_defs, 0);
    EXPECT_EQ(def_index, nullptr);  // no index left pointing at deleted definitions
    EXPECT_EQ(default_def, nullptr);
    EXPECT_EQ(defined("TREE"), nullptr);
    EXPECT_EQ(code_table_consistent(), 1);
}

TEST_F(ReleaseBoth, DefaultMadeOutsideTheTableStaysWithItsOwner)
{
    FieldCodeDef* tableDefault = rooter;  // "DEFAULT" is the head
    ASSERT_STREQ(tableDefault->code, "DEFAULT");
    rooter = tableDefault->next;
    // The points still refer to the old head. They are moved to the new one before the delete, and
    // the index is rebuilt after it.
    for (FieldPoint* pt = pt_root; pt; pt = pt->next) pt->def = rooter;
    delete tableDefault;
    build_def_index();
    int created = 0;
    // With no DEFAULT left in the table, get_default_def makes a definition and reports it through
    // created. It is never linked into rooter, so the test deletes it.
    FieldCodeDef* own = get_default_def(&created);
    ASSERT_EQ(created, 1);
    default_def = own;
    free_defs_and_points();
    EXPECT_EQ(default_def, own);
    delete own;
}

TEST(FreeDefsAndPoints, EmptyListsAreFine)
{
    free_defs_and_points();
    free_defs_and_points();
    EXPECT_EQ(pt_root, nullptr);
    EXPECT_EQ(num_pnts, 0);
}

}  // namespace
