// Zoom regions and tap gestures: the double-tap window per region, the four poses, the zoom
// button, forceZoomOut, and taps that pass through the selected vertebra.

#include <gtest/gtest.h>

#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

using Zoom = SpineChart;

void expectPose(const SpineState& s, const SpinePose& pose) {
    EXPECT_NEAR(s.SpineGroup->xScale, pose.xScale, 1e-9);
    EXPECT_NEAR(s.SpineGroup->yScale, pose.yScale, 1e-9);
    EXPECT_NEAR(s.SpineGroup->x, pose.x, 1e-9);
    EXPECT_NEAR(s.SpineGroup->y, pose.y, 1e-9);
}

TEST_F(Zoom, TheFourPoses) {
    const ContentMetrics m;
    const SpinePose o = overviewPose(m), t = zoomedPose(ZoomRegion::top, m), mid = zoomedPose(ZoomRegion::middle, m),
                    b = zoomedPose(ZoomRegion::bottom, m);
    EXPECT_EQ((std::array{o.xScale, o.yScale, o.x, o.y}), (std::array{-0.4, 0.4, 505.0, 110.0}));
    EXPECT_EQ((std::array{t.xScale, t.yScale, t.x, t.y}), (std::array{-1.5, 1.5, 740.0, 260.0}));
    EXPECT_EQ((std::array{mid.x, mid.y}), (std::array{740.0, -40.0}));
    EXPECT_EQ((std::array{b.x, b.y}), (std::array{740.0, -90.0}));
}

// The overview shows the regions as three bands over the spine picture.
TEST_F(Zoom, RegionsAppearAsThreeBandsInTheOverview) {
    open();
    const double bands[3][2] = {{2, 114}, {114.4, 208.4}, {208.8, 308.8}};
    for (int i = 0; i < 3; ++i) {
        const Box b = s->zoom->regions[static_cast<std::size_t>(i)].area->contentBounds();
        EXPECT_NEAR(b.x, 349, 1e-9);
        EXPECT_NEAR(b.x + b.w, 469, 1e-9);
        EXPECT_NEAR(b.y, bands[i][0], 1e-9);
        EXPECT_NEAR(b.y + b.h, bands[i][1], 1e-9);
    }
}

// Two taps zoom 200 ms after the first of them, not at the second.
TEST_F(Zoom, ADoubleTapZooms200msAfterItsFirstTap) {
    const struct {
        const char* name;
        ZoomRegion region;
    } cases[] = {{"top", ZoomRegion::top}, {"middle", ZoomRegion::middle}, {"bottom", ZoomRegion::bottom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const double t0 = now();
        tap(regionPoint(c.region));
        rt().advanceTo(t0 + 120);
        tap(regionPoint(c.region));
        rt().advanceTo(t0 + 199);
        EXPECT_FALSE(s->ZoomIN);
        rt().advanceTo(t0 + 200);
        EXPECT_TRUE(s->ZoomIN);
        EXPECT_EQ(s->zoomOutButton->alpha, 1);
        rt().advanceTo(t0 + 275);  // half way, linear
        EXPECT_NEAR(s->spineImage->alpha, 0.5, 0.06);
        rt().advanceTo(t0 + 350);
        expectPose(*s, zoomedPose(c.region, s->ctx.metrics));
        EXPECT_EQ(s->spineImage->alpha, 0);
        EXPECT_EQ(s->spineHead->alpha, 1);
        EXPECT_EQ(s->zoom->regions[static_cast<std::size_t>(c.region)].taps, 0);

        // A double tap anywhere on the zoomed spine returns to the overview.
        tap(regionPoint(c.region));
        tap(regionPoint(c.region));
        wait(350);
        EXPECT_FALSE(s->ZoomIN);
        EXPECT_EQ(s->zoomOutButton->alpha, 0);
        EXPECT_EQ(s->spineImage->alpha, 1);
        expectPose(*s, overviewPose(s->ctx.metrics));
    }
}

// Taps that do not make exactly two on one region within its window do nothing.
TEST_F(Zoom, OtherTapCountsDoNothing) {
    const struct {
        const char* name;
        std::vector<std::pair<double, int>> taps;  // (time after the first, region 0 top 1 middle)
    } cases[] = {
        {"one tap", {{0, 0}}},
        {"three taps within 200 ms", {{0, 0}, {60, 0}, {150, 0}}},
        {"one tap each on two regions", {{0, 0}, {50, 1}}},
        {"second tap after the window", {{0, 0}, {201, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const double t0 = now();
        for (const auto& [at, region] : c.taps) {
            rt().advanceTo(t0 + at);
            tap(region == 0 ? topRegion() : middleRegion());
        }
        wait(1000);
        EXPECT_FALSE(s->ZoomIN);
        expectPose(*s, overviewPose(s->ctx.metrics));
        for (auto& r : s->zoom->regions) EXPECT_EQ(r.taps, 0);
    }
}

// A third tap after the first timer fired counts as a new single tap and is lost; the next
// tap then pairs with it.
TEST_F(Zoom, ATapAfterTheWindowStartsANewCount) {
    open();
    const double t0 = now();
    tap(topRegion());
    rt().advanceTo(t0 + 100);
    tap(topRegion());
    rt().advanceTo(t0 + 200);
    ASSERT_TRUE(s->ZoomIN);
    rt().advanceTo(t0 + 250);
    tap(topRegion());  // its timer fires at 450 and sees 1
    rt().advanceTo(t0 + 600);
    EXPECT_TRUE(s->ZoomIN);
}

// While zoomed to the top, a double tap on the middle region (here through the selected T1,
// whose centre lies in it) zooms out; it does not move on to the middle.
TEST_F(Zoom, ADoubleTapOnAnotherRegionWhileZoomedReturnsToTheOverview) {
    open();
    s->selectVertebra("T1");
    TopZoomGo(*s);
    wait(200);
    const Point t1 = hitAreaCentre("T1");
    ASSERT_LT(t1.y, 320);
    tap(t1);
    tap(t1);
    EXPECT_EQ(s->zoom->regions[1].taps, 2);
    wait(400);
    EXPECT_FALSE(s->ZoomIN);
    expectPose(*s, overviewPose(s->ctx.metrics));
}

// From the overview the zoom button always zooms to the top; zoomed, it returns. A tap on
// the shown zoom-out image reaches the zoom-in image beneath it.
TEST_F(Zoom, TheZoomButtonTogglesTheTopZoom) {
    open();
    const Point button{461, 19};
    tap(button);
    EXPECT_TRUE(s->ZoomIN);
    wait(200);
    expectPose(*s, zoomedPose(ZoomRegion::top, s->ctx.metrics));
    tap(button);  // on the zoom-out image, now shown
    EXPECT_FALSE(s->ZoomIN);
    wait(200);
    expectPose(*s, overviewPose(s->ctx.metrics));

    MiddleZoomGo(*s);
    wait(200);
    tap(button);
    wait(200);
    expectPose(*s, overviewPose(s->ctx.metrics));
    tap(button);
    wait(200);
    expectPose(*s, zoomedPose(ZoomRegion::top, s->ctx.metrics));
}

TEST_F(Zoom, ForceZoomOutWorksWhateverZoomINIs) {
    open();
    s->forceZoomOut();
    EXPECT_FALSE(s->ZoomIN);
    wait(200);
    expectPose(*s, overviewPose(s->ctx.metrics));
    BottomZoomGo(*s);
    wait(50);
    s->forceZoomOut();  // from mid-tween: the newer tween takes over
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->zoomOutButton->alpha, 0);
    wait(200);
    expectPose(*s, overviewPose(s->ctx.metrics));
    EXPECT_EQ(s->spineImage->alpha, 1);
}

// A double tap on an unselected vertebra selects it and counts only one tap for the region;
// a double tap on the selected vertebra zooms its region.
TEST_F(Zoom, DoubleTapsOnVertebrae) {
    open();
    const Point t6 = hitAreaCentre("T6");
    tap(t6);
    tap(t6);
    EXPECT_EQ(s->currentSelection, "T6");
    wait(300);
    EXPECT_FALSE(s->ZoomIN);

    tap(t6);
    tap(t6);
    wait(400);
    EXPECT_TRUE(s->ZoomIN);
    expectPose(*s, zoomedPose(ZoomRegion::middle, s->ctx.metrics));
    EXPECT_EQ(s->currentSelection, "T6");

    // Zoomed, the hit areas moved with the spine: the selected vertebra still passes the
    // double tap on, and its region zooms out.
    const Point zoomedT6 = hitAreaCentre("T6");
    tap(zoomedT6);
    tap(zoomedT6);
    wait(400);
    EXPECT_FALSE(s->ZoomIN);
}

// A region tap also reaches what lies beneath the spine.
TEST_F(Zoom, RegionTapsGoOnToWhatLiesBeneath) {
    open();
    int reached = 0;
    s->localGroup->children().front()->addTapListener([&](const TapEvent&) {  // the background
        ++reached;
        return true;
    });
    tap(topRegion());
    tap(middleRegion());
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(s->zoom->regions[0].taps, 1);
    EXPECT_EQ(s->zoom->regions[1].taps, 1);
}

// The bottom zoom shows the lower thoracic vertebrae to L1 only; the sacrum is below.
TEST_F(Zoom, TheBottomZoomStopsAboveTheSacrum) {
    open();
    BottomZoomGo(*s);
    wait(200);
    EXPECT_LT(hitAreaCentre("L1").y, 320);
    EXPECT_GT(hitAreaCentre("T3").y, 0);
    EXPECT_GT(hitAreaCentre("Sacrum").y, 320);
}

}  // namespace
}  // namespace vl::test
