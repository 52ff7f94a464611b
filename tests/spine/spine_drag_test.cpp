// Drag scrolling of the zoomed spine: following the finger, the glide beyond 30 units, the
// bounce at the bounds, cancel without either, and DidMove kept out of the saved file.

#include <gtest/gtest.h>

#include "spine/spine_drag.h"
#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

class SpineDragTest : public SpineChart {
protected:
    void zoom(ZoomRegion region) {
        if (region == ZoomRegion::top) TopZoomGo(*s);
        if (region == ZoomRegion::middle) MiddleZoomGo(*s);
        if (region == ZoomRegion::bottom) BottomZoomGo(*s);
        wait(200);
    }
    // One finger down at x 400, moved by `dy` in steps, then lifted (or cancelled).
    void drag(double fromY, double dy, bool cancel = false) {
        touch(TouchPhase::Began, {400, fromY});
        for (int i = 1; i <= 4; ++i) {
            wait(20);
            touch(TouchPhase::Moved, {400, fromY + dy * i / 4});
        }
        touch(cancel ? TouchPhase::Cancelled : TouchPhase::Ended, {400, fromY + dy});
    }
    double y() { return s->SpineGroup->y; }
};

TEST_F(SpineDragTest, InTheOverviewTheSpineDoesNotMoveAndTouchesGoOn) {
    open();
    TouchEvent e;
    e.phase = TouchPhase::Began;
    e.y = 100;
    EXPECT_FALSE(dragSpine(*s, e));
    drag(150, 80);
    wait(600);
    EXPECT_EQ(y(), 110);
    EXPECT_EQ(s->SpineGroup->x, 505);
}

TEST_F(SpineDragTest, TheSpineFollowsTheFingerVerticallyOnly) {
    open();
    zoom(ZoomRegion::middle);
    touch(TouchPhase::Began, {400, 150});
    touch(TouchPhase::Moved, {420, 130});
    EXPECT_EQ(y(), -60);
    touch(TouchPhase::Moved, {380, 400});  // no limit while the finger moves
    EXPECT_EQ(y(), 210);
    EXPECT_EQ(s->SpineGroup->x, 740);
    EXPECT_EQ(s->SpineGroup->xScale, -1.5);
    touch(TouchPhase::Moved, {380, 160});
    touch(TouchPhase::Ended, {380, 160});
    EXPECT_EQ(y(), -30);
}

// Release positions against the start position (DidMove) and the bounds, from the middle
// zoom (y -40), the top zoom (260) and the bottom zoom (-90).
TEST_F(SpineDragTest, GlideAndBounceOnRelease) {
    const struct {
        const char* name;
        ZoomRegion zoomed;
        double dy;
        double glide;  // the glide's distance (0: none, NAN: a bounce takes over)
        double final;  // y once everything has settled
    } cases[] = {
        {"within 30 down", ZoomRegion::middle, 30, 0, -10},
        {"within 30 up", ZoomRegion::middle, -30, 0, -70},
        {"31 down glides 30 further", ZoomRegion::middle, 31, 30, 21},
        {"31 up glides 30 further", ZoomRegion::middle, -31, -30, -101},
        {"released below the upper bound stays", ZoomRegion::top, 25, 0, 285},
        {"released beyond the upper bound springs back", ZoomRegion::top, 40, NAN, 260},
        {"beyond the lower bound springs back", ZoomRegion::bottom, -460, NAN, -380},
        {"inside the lower bound glides on past the target", ZoomRegion::bottom, -300, -30, -420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        zoom(c.zoomed);
        const double start = y();
        drag(160, c.dy);
        EXPECT_EQ(y(), start + c.dy);
        const double released = now();
        rt().advanceTo(released + 75);
        if (!std::isnan(c.glide)) {
            // Out-quadratic over 150 ms, stepped on the last frame before now.
            const double frame = std::floor(now() * 60 / 1000) * 1000 / 60;
            EXPECT_NEAR(y(), start + c.dy + c.glide * ease(Easing::OutQuad, (frame - released) / 150), 1e-9);
        }
        rt().advanceTo(released + 150 + Runtime::kFrameMs);  // the first frame after its end
        if (!std::isnan(c.glide)) {
            EXPECT_NEAR(y(), c.final, 1e-9);
        }
        rt().advanceTo(released + 600);
        EXPECT_NEAR(y(), c.final, 1e-9);
    }
}

// The bounce looks only at the release position: a release at 261..290 after a downward drag
// of more than 30 glides on as far as 320 and stays there.
TEST_F(SpineDragTest, AGlideMayEndBeyondABoundsTarget) {
    open();
    zoom(ZoomRegion::top);
    drag(200, -50);  // 210, glides to 180
    wait(300);
    ASSERT_EQ(y(), 180);
    drag(100, 100);  // 280: a second drag measures from where the first left the spine
    wait(600);
    EXPECT_EQ(y(), 310);
}

TEST_F(SpineDragTest, ACancelledTouchLeavesTheSpineWhereTheFingerLeftIt) {
    open();
    zoom(ZoomRegion::bottom);
    drag(300, -500, /*cancel=*/true);
    wait(600);
    EXPECT_EQ(y(), -590);
    EXPECT_FALSE(s->drag->focus);
    // The next drag starts afresh from there: released 10 units lower, within 30 units (no
    // glide) but still beyond the lower bound, it springs back.
    drag(100, 10);
    wait(600);
    EXPECT_EQ(y(), -380);
}

TEST_F(SpineDragTest, DidMoveIsALiveValueThatNeverReachesTheFile) {
    open();
    const std::string before = docs.read("data.txt");
    zoom(ZoomRegion::middle);
    drag(160, 50);
    EXPECT_EQ(settingNumber(s->ctx.settings.readLiveValue(std::string("DidMove"))), -40.0);
    EXPECT_EQ(s->ctx.settings.settingsTable().count(std::string("DidMove")), 0u);
    EXPECT_EQ(docs.read("data.txt"), before);
    EXPECT_EQ(docs.read("data.txt").find("DidMove"), std::string::npos);
    wait(300);
    drag(160, -20);
    EXPECT_EQ(settingNumber(s->ctx.settings.readLiveValue(std::string("DidMove"))), 40.0);
}

// A zoom toggle tweens the spine to its pose whatever a drag left behind.
TEST_F(SpineDragTest, ZoomingOutAfterADragReturnsToTheOverview) {
    open();
    zoom(ZoomRegion::top);
    drag(100, 120);
    s->forceZoomOut();
    wait(600);
    EXPECT_EQ(y(), 110);
    EXPECT_EQ(s->SpineGroup->xScale, -0.4);
}

}  // namespace
}  // namespace vl::test
