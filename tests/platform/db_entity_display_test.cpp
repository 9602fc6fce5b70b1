// Display state of entities (visibility and highlight) and the timers' virtual clock.
#include "db_test_util.h"

#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"
#include "cadhost/hooks.h"
#include "cadhost/windows.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class EntityDisplay : public DrawingTest {
protected:
    // Returns null when the drawing has no last entity or it cannot be opened. The caller has to
    // close what it gets.
    AcDbEntity* open_last(AcDb::OpenMode mode)
    {
        ads_name e;
        acdbEntLast(e);
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        if (acdbGetObjectId(id, e) != Acad::eOk || acdbOpenObject(ent, id, mode) != Acad::eOk) return nullptr;
        return ent;
    }
    static std::string saved()
    {
        // The process id in the name keeps test processes that run side by side from writing the
        // same file. The file is gone before the text is returned.
        const std::string path = std::filesystem::temp_directory_path() / ("display_" + std::to_string(getpid()) + ".dxf");
        std::string error;
        EXPECT_TRUE(cadhost::save_dxf(path, &error)) << error;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(path);
        return text.str();
    }
};

TEST_F(EntityDisplay, HiddenThenShownLeavesNoTrace)
{
    ads_point a = {0, 0, 0}, b = {5, 5, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    const std::string before = saved();
    AcDbEntity* e = open_last(AcDb::kForWrite);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->visibility(), AcDb::kVisible);
    EXPECT_EQ(e->setVisibility(AcDb::kInvisible), Acad::eOk);
    EXPECT_EQ(e->visibility(), AcDb::kInvisible);
    e->close();
    // Shows that hiding does change the saved file; without this the equality below would prove
    // nothing.
    EXPECT_NE(saved(), before);
    e = open_last(AcDb::kForWrite);
    EXPECT_EQ(e->setVisibility(AcDb::kVisible), Acad::eOk);
    e->close();
    // The whole text is compared, so showing the entity again must remove what hiding wrote and
    // not store a value for visible.
    EXPECT_EQ(saved(), before);
    // Read-only opens refuse the change.
    e = open_last(AcDb::kForRead);
    EXPECT_NE(e->setVisibility(AcDb::kInvisible), Acad::eOk);
    e->close();
}

TEST_F(EntityDisplay, HighlightIsNeverSaved)
{
    ads_point a = {0, 0, 0}, b = {5, 5, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    const std::string before = saved();
    // Open for read is enough for a highlight, unlike a change of visibility, since it is no part
    // of the saved entity.
    AcDbEntity* e = open_last(AcDb::kForRead);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->highlight(), Acad::eOk);
    EXPECT_TRUE(e->isHighlighted());
    e->close();
    ads_name last;
    acdbEntLast(last);
    EXPECT_EQ(cadhost::highlighted_handles(), std::vector<uint64_t>{cadhost::handle_of_name(last)});
    EXPECT_EQ(saved(), before);
    cadhost::reset_drawing();
    EXPECT_TRUE(cadhost::highlighted_handles().empty()) << "gone with the drawing";
}

int fired = 0;
void count_timer(HWND, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER) ++fired;
    // The callback kills its own timer at the third tick, so the timer has to cope with being
    // removed while it fires.
    if (fired == 3) KillTimer(nullptr, id);
}

TEST(VirtualClock, TimersFireOncePerIntervalUntilKilled)
{
    // The counter is shared with the callback and has to start from 0.
    fired = 0;
    const UINT_PTR id = SetTimer(nullptr, 58, 50, count_timer);
    ASSERT_EQ(id, 58u);
    cadhost::advance_clock(49);
    EXPECT_EQ(fired, 0);
    // Sleep moves the same virtual clock: 49 and 1 make 50, the first tick.
    Sleep(1);
    EXPECT_EQ(fired, 1);
    // The clock goes from 50 to 170, past the ticks at 100 and 150. Both must fire in this one
    // call, and the second of them ends the timer.
    cadhost::advance_clock(120);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(cadhost::running_timers(), 0);
    cadhost::advance_clock(500);
    EXPECT_EQ(fired, 3);
}

}  // namespace
