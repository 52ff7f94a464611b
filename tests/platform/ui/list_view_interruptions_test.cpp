// Touch sequences that cut into a drag of the list view (a second finger, a touch whose end
// was lost): found by the list view fuzz target.

#include <gtest/gtest.h>

#include "platform/ui/list_view.h"
#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

// 12 rows of 40 in a 200-high viewport whose list rests at y 60, beside a backdrop that takes
// every touch the list does not.
class ListViewInterruptions : public ::testing::Test {
protected:
    void SetUp() override {
        auto backdrop = rt.newRect(nullptr, 0, 0, 480, 320);
        backdrop->addTouchListener([](const TouchEvent&) { return true; });
        ListViewOptions o;
        for (int i = 1; i <= 12; ++i) o.data.push_back("Row " + std::to_string(i));
        o.left = 30;
        o.top = 60;
        o.width = 220;
        o.height = 200;
        o.rowHeight = 40;
        o.rowColor = Color{255, 255, 255, 255};
        o.onRowTouch = [this](const ListViewRowEvent& e) {
            phases.push_back(std::string(listViewPhaseName(e.phase)) + " " + std::to_string(e.target.id));
        };
        list = ListView::create(rt, nullptr, o);
    }
    // Finger 1 lands at (100, 100) and pulls the list 100 units down, beyond its top end
    // (50 units of list travel at half speed).
    void pullPastTheTop() {
        rt.touch(1, TouchPhase::Began, 100, 100);
        for (int i = 1; i <= 5; ++i) {
            rt.advance(1000.0 / 60.0);
            rt.touch(1, TouchPhase::Moved, 100, 100 + 20 * i);
        }
        ASSERT_GT(list->contentY(), list->restY() + 40);
        ASSERT_EQ(list->motion(), ListView::Motion::Dragging);
    }
    // A touch lands above the list's first row (at y 110 now), off the list, and stays down.
    void landOffTheList(int finger) {
        pullPastTheTop();
        rt.touch(finger, TouchPhase::Began, 100, 90);
        rt.advance(500);
        EXPECT_EQ(list->motion(), ListView::Motion::Idle);
        EXPECT_DOUBLE_EQ(list->contentY(), list->restY());
    }

    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::shared_ptr<ListView> list;
    std::vector<std::string> phases;
};

TEST_F(ListViewInterruptions, SameFingerLandingOffTheListWhilePulledPastAnEndSpringsItBack) {
    // The finger's end was lost (an alert cut it off, say) and it lands again.
    landOffTheList(1);
}

TEST_F(ListViewInterruptions, SecondFingerLandingOffTheListWhilePulledPastAnEndSpringsItBack) {
    landOffTheList(2);
    // The first finger's later moves no longer drag the list.
    rt.touch(1, TouchPhase::Moved, 100, 300);
    rt.advance(100);
    EXPECT_DOUBLE_EQ(list->contentY(), list->restY());
}

TEST_F(ListViewInterruptions, TouchLandingOnTheListWhilePulledPastAnEndTakesItOver) {
    pullPastTheTop();
    const double pulled = list->contentY();
    // On row 2, which lies at y 150 to 190 now.
    rt.touch(2, TouchPhase::Began, 100, 170);
    EXPECT_EQ(list->motion(), ListView::Motion::Dragging);
    rt.advance(100);
    EXPECT_DOUBLE_EQ(list->contentY(), pulled);  // held where the new finger caught it
    rt.touch(2, TouchPhase::Ended, 100, 170);
    EXPECT_EQ(phases, (std::vector<std::string>{"press 2", "cancelled 2", "press 2", "release 2"}));
    rt.advance(500);
    EXPECT_DOUBLE_EQ(list->contentY(), list->restY());
}

}  // namespace
}  // namespace vl
