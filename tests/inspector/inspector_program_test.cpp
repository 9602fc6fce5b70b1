// The inspector through the cadhost program: a surveyor draws the survey, opens the inspector,
// picks a figure and recodes its points; the coordinate file, its history, the raw file and the
// drawing all change together.
#include "drawing_tags.h"
#include "inspector_fixture.h"

#include "common/dxf_audit.h"

#include <algorithm>
#include <map>

namespace {

using namespace inspector_test;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::map<std::string, std::string> crd_descriptions(const std::string& path)
{
    std::map<std::string, std::string> out;
    CrdFile crd;
    if (!crd.Open(path.c_str(), 0, -1)) return out;
    CrdPoint pt;
    crd.SetRange(nullptr);
    while (crd.Next(&pt)) out[pt.GetName()] = pt.GetDescription();
    crd.Close();
    return out;
}

// The history records of that type, by point name.
std::vector<std::string> history_names(const std::string& path, int type)
{
    std::vector<std::string> out;
    CrdFile crd;
    if (!crd.Open(path.c_str(), 0, -1)) return out;
    CrdHistoryRecord* h = crd.ReadHistory(nullptr, nullptr, 1);
    for (const CrdHistoryRecord* r = h; r; r = r->next)
        if (r->type == type) out.push_back(r->key.buffer);
    crd_free_history(h);
    crd.Close();
    std::sort(out.begin(), out.end());
    return out;
}

const char kOpen[] = "(print (vx:tnx_inspector \"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" "
                     "0.1 1.0 0.0 \"site.crd\" 3))\n";

// Select the second EP figure, recode it to CURB2 with "Update raw file" on.
const char kRecode[] = R"(dialog "Field to Tarnex Inspector" has code_list
select code_list EP
expect tile DescEdit *varies*
select entity_list 5-7
expect tile DescEdit EP2
type DescEdit CURB2
click ApplyCodeBtn
dialog "Update Descriptions"
expect tile toggleRaw 1
click GenericOK
dialog "Field to Tarnex Inspector"
expect tile current_msg "Updated 3 points in the crd file."
click exit
)";

TEST_F(SurveyFolder, RecodeAFigureInTheCoordinateFileRawFileAndDrawing)
{
    write_survey_crd(path("site.crd"), [this](const char*) { return path("site.rw5"); });
    const std::string rawBefore = read_text(path("site.rw5"));
    const CommandResult r = run(kOpen, kRecode);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[no answer]"), std::string::npos) << r.output;

    // The coordinate file and its history.
    std::map<std::string, std::string> descs = crd_descriptions(path("site.crd"));
    for (const SurveyPoint& p : survey()) {
        const bool recoded = std::string(p.desc) == "EP2";
        EXPECT_EQ(descs[p.name], recoded ? "CURB2" : p.desc) << "point " << p.name;
    }
    EXPECT_EQ(history_names(path("site.crd"), 87), (std::vector<std::string>{"5", "6", "7"}));

    // The raw file: only the description after "--" of the records of 5, 6 and 7.
    const std::vector<std::string> before = lines_of(rawBefore), after = lines_of(read_text(path("site.rw5")));
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (after[i] == before[i]) continue;
        ++changed;
        const size_t cut = before[i].find("--");
        ASSERT_NE(cut, std::string::npos) << before[i];
        EXPECT_EQ(after[i], before[i].substr(0, cut + 2) + "CURB2\r\n");
        EXPECT_TRUE(before[i].find(",FP5,") != std::string::npos || before[i].find(",FP6,") != std::string::npos ||
                    before[i].find(",FP7,") != std::string::npos)
            << before[i];
    }
    EXPECT_EQ(changed, 3);
    EXPECT_TRUE(fs::exists(dir / "update.rw5"));

    // The drawing: the figure on the CURB layer, drawn once, its points not doubled.
    std::string error;
    ASSERT_TRUE(cadhost::load_dxf(path("out.dxf"), &error)) << error;
    const std::vector<TaggedEntity> tags = tagged_entities();
    EXPECT_EQ(count_tagged(tags, "5-7"), 1);
    EXPECT_EQ(count_tagged(tags, "5-7", "V-CURB"), 1);
    EXPECT_EQ(count_tagged(tags, "1-4", "V-EP"), 1);
    for (const char* p : {"5", "6", "7"}) EXPECT_EQ(count_tagged(tags, p), count_tagged(tags, "8")) << p;
    cadhost::reset_drawing();
    expect_dxf_audit_clean(path("out.dxf"));
}

}  // namespace
