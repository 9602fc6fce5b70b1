// The description label of a point, the code name of a point and the release of the lists.
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/adscodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks how a point's label is built from the base text of its definition and its note, and which
// code name a point reports. The fixture links three definitions into a list, keeps the default
// definition outside it, and makes one point coded TREE. The tests change the point, the
// definitions or the global toggle, then read the result again through label() or label_base.
// Globals changed on the way are put back before the next test.
FieldCodeDef* make_def(const char* code, const char* description)
{
    auto* def = new FieldCodeDef();
    std::snprintf(def->code, sizeof def->code, "%s", code);
    std::snprintf(def->description, sizeof def->description, "%s", description);
    return def;
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedEagle_ = eagle_point_toggle;
        eagle_point_toggle = 0;
        tree_ = make_def("TREE", "Tree");
        fence_ = make_def("FENCE", "Fence line");
        useCode_ = make_def("SHOT", "use_code");
        defaultDef_ = make_def("DEFAULT", "");
        tree_->next = fence_;
        fence_->next = useCode_;
        pt_ = new_field_point();
        set(pt_->name, "7");
        set(pt_->origDesc, "TREE OAK 12");
        set(pt_->codeText, "TREE");
        pt_->def = tree_;
    }
    void TearDown() override
    {
        eagle_point_toggle = savedEagle_;
        // The point comes from new_field_point and goes back through acad_free, whereas the
        // definitions were made with new and need delete.
        acad_free(pt_);
        delete tree_;
        delete fence_;
        delete useCode_;
        delete defaultDef_;
    }
    // Taking the array by reference gives N the size of the field, so longer text is cut and still
    // terminated.
    template <size_t N>
    static void set(char (&field)[N], const char* text)
    {
        std::snprintf(field, N, "%s", text);
    }
    std::string label()
    {
        char out[kLabelTextSize];
        build_label_text(pt_, defaultDef_, tree_, out);
        return out;
    }
    int savedEagle_ = 0;
    FieldCodeDef* tree_ = nullptr;
    FieldCodeDef* fence_ = nullptr;
    FieldCodeDef* useCode_ = nullptr;
    FieldCodeDef* defaultDef_ = nullptr;
    FieldPoint* pt_ = nullptr;
};

TEST_F(Labels, OwnCodingBaseAndNote)
{
    EXPECT_EQ(label(), "Tree");
    set(pt_->note, "GATE 2");
    EXPECT_EQ(label(), "Tree GATE 2");
}

// A note that starts with a slash names another code: "/FEN CE\t" shrinks to "/FENCE", and the
// description of that definition follows the base.
TEST_F(Labels, CodeReferenceInTheNote)
{
    set(pt_->note, "/FEN CE\t");
    EXPECT_EQ(label(), "Tree Fence line");
    EXPECT_STREQ(pt_->note, "/FENCE");  // white space removed in the point itself
    set(pt_->note, "/fence");           // exact code only
    EXPECT_EQ(label(), "Tree fence");
    set(pt_->note, "/");
    // A lone slash adds no text, but the blank between base and note stays.
    EXPECT_EQ(label(), "Tree ");
}

TEST_F(Labels, DefaultAndUseCodeBases)
{
    // Starting at -1 shows that label_base writes the flag even when the answer is 0.
    int original = -1;
    pt_->def = defaultDef_;
    EXPECT_STREQ(label_base(pt_, defaultDef_, &original), "TREE");
    EXPECT_EQ(original, 0);
    set(defaultDef_->description, "use_code");
    EXPECT_STREQ(label_base(pt_, defaultDef_, &original), "TREE OAK 12");
    EXPECT_EQ(original, 1);
    set(pt_->note, "GATE");
    EXPECT_EQ(label(), "TREE OAK 12");  // the description as read stands alone
    pt_->def = useCode_;
    EXPECT_STREQ(label_base(pt_, defaultDef_, &original), "TREE OAK 12");
    EXPECT_EQ(original, 1);
    set(pt_->codeText, "use_code");
    set(defaultDef_->description, "");
    pt_->def = defaultDef_;
    EXPECT_STREQ(label_base(pt_, defaultDef_, &original), "TREE OAK 12");
    EXPECT_EQ(original, 1);
}

TEST_F(Labels, PointWithoutDefinitionTakesTheDefaultRule)
{
    pt_->def = nullptr;
    EXPECT_EQ(label(), "TREE");
    EXPECT_STREQ(label_base(pt_, nullptr, nullptr), "TREE");
}

// With the toggle on, the note acts as a pattern: the base replaces its first star, later stars
// stay, and a note without a star replaces the base. A slash has no special meaning here.
TEST_F(Labels, EaglePointInserterInTheNote)
{
    eagle_point_toggle = 1;
    EXPECT_EQ(label(), "Tree");
    set(pt_->note, "BIG * NEAR *");
    EXPECT_EQ(label(), "BIG Tree NEAR *");
    set(pt_->note, "/FENCE");
    EXPECT_EQ(label(), "/FENCE");
}

// Base, blank, note and terminator together need 2 * kFieldTextSize characters, so kLabelTextSize
// must not be smaller.
TEST_F(Labels, LongestBaseAndNoteFitTheLabel)
{
    std::string base(kFieldTextSize - 1, 'B');
    std::string note(kFieldTextSize - 1, 'N');
    set(tree_->description, base.c_str());
    set(pt_->note, note.c_str());
    EXPECT_EQ(label(), base + " " + note);
    eagle_point_toggle = 1;
    note[100] = '*';
    set(pt_->note, note.c_str());
    std::string expected = note.substr(0, 100) + base + note.substr(101);
    EXPECT_EQ(label(), expected);
}

TEST_F(Labels, PointCodeName)
{
    // The global must be restored, because TearDown deletes the definition it points to meanwhile.
    FieldCodeDef* saved = default_def;
    default_def = defaultDef_;
    EXPECT_STREQ(point_code_name(pt_), "TREE");
    set(pt_->codeText, "TREE12");
    pt_->def = defaultDef_;
    EXPECT_STREQ(point_code_name(pt_), "TREE12");
    pt_->def = nullptr;
    EXPECT_STREQ(point_code_name(pt_), "TREE12");
    pt_->def = fence_;
    EXPECT_STREQ(point_code_name(pt_), "FENCE");
    default_def = saved;
}

}  // namespace
