/*
 * Drives the menu bar of a headless app through simulated taps and time, and checks where its
 * controls sit, how they stack, and what opening and closing the menu changes. The first test
 * builds the app and the chart in two steps so that it can choose the screen size; the others call
 * start, which does both. Opening or closing switches menuOpen at once, while dimLayer and
 * dropDown fade as time advances, so the tests step the clock before checking a finished fade or
 * tapping through a closing menu.
 */
#include "menus/menu_bar.h"

#include "shell/branding.h"
#include "tests/menus/menus_fixture.h"

namespace vl::test {
namespace {

class MenuBarTest : public MenusFixture {};

// Compares on-screen bounds with a tolerance, since scaled sizes such as 67 * 0.45 need not come
// out exact in doubles. The checks are non-fatal, so one call can report several wrong sides.
void expectBox(const DisplayObject& object, double x, double y, double w, double h) {
    const Box b = object.contentBounds();
    EXPECT_NEAR(b.x, x, 1e-9);
    EXPECT_NEAR(b.y, y, 1e-9);
    EXPECT_NEAR(b.w, w, 1e-9);
    EXPECT_NEAR(b.h, h, 1e-9);
}

// The controls keep to the visible screen's edges: checked on a 3:2 screen and on a wider
// one whose left edge lies at -44.
TEST_F(MenuBarTest, ControlsSitWhereTheScreenEdgesPutThem) {
    for (const auto& [w, h] : {std::pair{960, 640}, std::pair{852, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        startApp("", w, h);
        buildChart();
        const ContentMetrics& mc = metrics();
        // On the 852 x 480 screen the scale is 480 / 320 = 1.5, so 568 units are visible: the left
        // edge is -44 and the right one 524. At 960 x 640 they are 0 and 480.
        const double l = mc.edgeLeft, t = mc.edgeTop, r = mc.edgeRight, b = mc.edgeBottom;
        MenusState& m = menus();
        expectBox(*m.menuBar, l, t + 3, 400, 30);
        EXPECT_EQ(m.menuBar->asset(), "newMenu.png");
        expectBox(*m.menuButton, l + 4, t + 7, 85, 25);
        expectBox(*m.clinicFinderItem, l + 95, t + 7, 150, 25);
        // These areas are fully transparent yet must stay hit-testable, or taps would pass through
        // them.
        for (auto* area : {m.menuButton.get(), m.clinicFinderItem.get(), m.bodyPartEntry.get(), m.symptomEntry.get()}) {
            EXPECT_EQ(area->alpha, 0);
            EXPECT_TRUE(area->isHitTestable);
        }
        // Most of this box lies off screen: it starts 17 units inside the right edge and is 100
        // wide. Its centre can't be tapped, which is why helpPoint() uses a fixed offset from the
        // corner.
        expectBox(*m.helpButton, r - 17, b - 40, 100, 107);
        EXPECT_EQ(m.helpButton->text(), "?");
        EXPECT_EQ(m.helpButton->font(), "Helvetica-Bold");
        EXPECT_EQ(m.helpButton->size(), 20);
        EXPECT_EQ(m.helpButton->color, (Color{255, 255, 225, 255}));
        EXPECT_EQ(m.helpButton->alpha, 0.7);
        EXPECT_TRUE(m.helpButton->isHitTestable);
        EXPECT_EQ(m.logoButton->asset(), "logo.png");
        // The logo is centred on (l + 45, b - 30) at scale 0.45, making it 67.5 wide with its left
        // side at l + 11.25.
        expectBox(*m.logoButton, l + 45 - 150 * 0.45 / 2, b - 30 - 67 * 0.45 / 2, 150 * 0.45, 67 * 0.45);
        expectBox(*m.copyrightNotice, r - 310, b - 10, 200, 107);
        EXPECT_EQ(m.copyrightNotice->text(), std::string(kCopyrightNotice));
        EXPECT_EQ(m.copyrightNotice->font(), "Helvetica");
        EXPECT_EQ(m.copyrightNotice->size(), 6);
        EXPECT_EQ(m.copyrightNotice->alpha, 0.6);

        // The drop-down, hidden, with its rows of the background image over the bar.
        EXPECT_EQ(m.dropDown->alpha, 0);
        EXPECT_EQ(m.dropDown->x, l - 100);
        EXPECT_EQ(m.dropDown->y, t - 100);
        expectBox(*m.dropDownBackground, l + 170 - 79, t + 38 - 35.5, 158, 71);
        // The two entries meet at t + 38 without overlapping, so a tap inside either one has a
        // single target.
        expectBox(*m.bodyPartEntry, l + 100, t + 8, 150, 30);
        expectBox(*m.symptomEntry, l + 100, t + 38, 150, 30);
        for (auto* holder : {m.bodyPartHolder.get(), m.symptomHolder.get()}) {
            EXPECT_EQ(holder->alpha, 0);
            // Mapping (0, 0) gives the holder's origin on screen, 4 units below the drop-down's
            // own origin.
            EXPECT_EQ(holder->contentTransform().apply({0, 0}).x, l - 100);
            EXPECT_EQ(holder->contentTransform().apply({0, 0}).y, t - 96);
        }
    }
}

TEST_F(MenuBarTest, ControlsLieAboveTheBackgroundAndBeneathTheSpineAndTheDropDownBeneathTheTour) {
    start();
    MenusState& m = menus();
    const std::vector<const DisplayObject*> bottomToTop = {
        m.menuBar.get(),       m.menuButton.get(),      m.clinicFinderItem.get(),   m.logoButton.get(),
        m.helpButton.get(),    m.copyrightNotice.get(), m.overlayCloseButton.get(), chart->SpineGroup.get(),
        chart->dimLayer.get(), m.dropDown.get(),        m.tourGroup.get()};
    EXPECT_EQ(layer(bottomToTop.front()), 1);  // just above the background
    // layer() gives -1 for an object that is not a direct child of the root group, so the strict
    // order also proves that each one is there.
    for (std::size_t i = 1; i < bottomToTop.size(); ++i) EXPECT_LT(layer(bottomToTop[i - 1]), layer(bottomToTop[i]));
    EXPECT_EQ(layer(m.tourGroup.get()), static_cast<int>(chart->localGroup->numChildren()) - 1);
}

TEST_F(MenuBarTest, OpeningWhileZoomedShadesTheChartRaisesTheMenuAndReturnsToTheOverview) {
    start("FirstPlay=1~DirectionStep=Step8~");
    chart->ZoomIN = true;
    // A bare tap instead of openMenu(), which would advance 250 ms and skip past the fade checked
    // below.
    tap(menuButtonPoint());
    MenusState& m = menus();
    EXPECT_TRUE(m.menuOpen);
    EXPECT_FALSE(chart->ZoomIN);
    EXPECT_EQ(zoomOuts, 1);
    EXPECT_TRUE(consoleHas("Zoom In = false menudropDownList"));
    const int n = static_cast<int>(chart->localGroup->numChildren());
    // Opening moves the drop-down to the very top, above even the tour group that was last when
    // built, with the dim layer directly beneath it.
    EXPECT_EQ(layer(m.dropDown.get()), n - 1);
    EXPECT_EQ(layer(chart->dimLayer.get()), n - 2);
    advance(100);
    EXPECT_GT(chart->dimLayer->alpha, 0);
    EXPECT_LT(chart->dimLayer->alpha, 0.7);
    EXPECT_LT(m.dropDown->alpha, 1);
    // 220 ms in total, by which time the fade must have ended.
    advance(120);
    EXPECT_DOUBLE_EQ(chart->dimLayer->alpha, 0.7);
    EXPECT_DOUBLE_EQ(m.dropDown->alpha, 1);
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    EXPECT_EQ(m.symptomHolder->alpha, 0);

    // Opening while not zoomed runs the same return to the overview.
    MenusGoAway(menus());
    // Lets the closing fade finish first; a dim layer that is still shading would absorb the next
    // tap.
    advance(250);
    tap(menuButtonPoint());
    EXPECT_EQ(zoomOuts, 2);
}

TEST_F(MenuBarTest, WhileOpenOnlyTheEntriesRespond) {
    start("FirstPlay=1~DirectionStep=Step8~");
    selections.clear();
    openMenu();
    MenusState& m = menus();
    // The menu button, a vertebra, empty space, the clinic-finder item, the help button, the logo.
    for (Point p : {menuButtonPoint(), Point{410, 160}, Point{200, 250}, Point{97, 20}, helpPoint(), logoPoint()}) {
        // The point (97, 20) hits the clinic-finder item alone: the item starts at x = 95, the
        // body-part entry over it only at 100.
        tap(p);
        advance(250);
    }
    EXPECT_TRUE(m.menuOpen);
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(run->host().scenes().currentName(), "main");
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_EQ(m.toursBuilt, 0);
    EXPECT_DOUBLE_EQ(m.dropDown->alpha, 1);

    // Entry switching: one list at a time, at once; the same entry twice changes nothing.
    tap(bodyPartEntryPoint());
    // No time passes between tap and check, so a list that faded in would fail here.
    EXPECT_EQ(m.bodyPartHolder->alpha, 1);
    EXPECT_EQ(m.symptomHolder->alpha, 0);
    tap(symptomEntryPoint());
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    EXPECT_EQ(m.symptomHolder->alpha, 1);
    tap(symptomEntryPoint());
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    EXPECT_EQ(m.symptomHolder->alpha, 1);
}

TEST_F(MenuBarTest, MenusGoAwayFadesEverythingOutAndIsSafeWhenClosed) {
    start("FirstPlay=1~DirectionStep=Step8~");
    MenusState& m = menus();
    MenusGoAway(menus());  // closed already
    EXPECT_FALSE(m.menuOpen);
    EXPECT_TRUE(consoleHas("MenusGoAway Touched"));
    advance(250);
    tap(menuButtonPoint());  // the next tap opens
    EXPECT_TRUE(m.menuOpen);
    advance(250);
    tap(bodyPartEntryPoint());

    MenusGoAway(menus());
    EXPECT_FALSE(m.menuOpen);
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);  // at once
    advance(100);
    EXPECT_GT(chart->dimLayer->alpha, 0);
    // Still shading, it still absorbs: the menu cannot be reopened yet.
    tap(menuButtonPoint());
    EXPECT_FALSE(m.menuOpen);
    advance(120);
    EXPECT_EQ(chart->dimLayer->alpha, 0);
    EXPECT_EQ(m.dropDown->alpha, 0);
    // Reopened: the entries, no list.
    openMenu();
    EXPECT_TRUE(m.menuOpen);
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    EXPECT_EQ(m.symptomHolder->alpha, 0);
}

TEST_F(MenuBarTest, TheHiddenDropDownLeavesTheClinicFinderItemBeneathItUsable) {
    start("FirstPlay=1~DirectionStep=Step8~");
    // Taken after start(), because building the chart already writes the settings once.
    const std::string before = saved();
    // A point of the clinic-finder item that lies under the body-part entry.
    const Point p{200, 20};
    // Guards the premise: x = 200 lies within both 100 to 250 and 95 to 245, so the tap really
    // tests which of the two overlapping areas responds.
    ASSERT_TRUE(menus().bodyPartEntry->contentBounds().contains(p));
    ASSERT_TRUE(menus().clinicFinderItem->contentBounds().contains(p));
    tap(p);
    EXPECT_EQ(run->host().scenes().currentName(), "RuduZUzodo_PickLocation");
    EXPECT_TRUE(consoleHas("FindChiroList Selected"));
    // FindChiroList saved nothing itself: whatever changed is the picker's own record.
    const auto now = parseSettingsText(saved());
    auto expected = parseSettingsText(before);
    expected[std::string("AppResumes")] = std::string("RuduZUzodo_PickLocation");
    EXPECT_EQ(now, expected);
}

}  // namespace
}  // namespace vl::test
