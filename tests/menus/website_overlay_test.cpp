#include "menus/website_overlay.h"

#include "menus/menu_bar.h"

#include "tests/menus/menus_fixture.h"

namespace vl::test {
namespace {

class WebsiteOverlayTest : public MenusFixture {
protected:
    Point closePoint() { return centre(*menus().overlayCloseButton); }
};

// Inset by 25 at the sides and the bottom; at the top by the close button's finger-sized hit
// area, which the page never covers.
TEST_F(WebsiteOverlayTest, TheLogoOpensTheSiteInsetBy25WithTheChartDarkenedAndTheCloseButtonOnTop) {
    for (const auto& [w, h] : {std::pair{960, 640}, std::pair{852, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        startApp("FirstPlay=1~DirectionStep=Step8~", w, h, "http://example.org:8642");
        buildChart();
        const ContentMetrics& mc = metrics();
        MenusState& m = menus();
        EXPECT_EQ(m.overlayCloseButton->alpha, 0);
        EXPECT_LT(layer(m.overlayCloseButton.get()), layer(chart->SpineGroup.get()));
        tap(logoPoint());
        const auto web = run->device().webOverlay();
        ASSERT_TRUE(web);
        EXPECT_EQ(web->url, "http://example.org:8642");
        EXPECT_EQ(web->rect.x, mc.edgeLeft + 25);
        EXPECT_EQ(web->rect.y, mc.edgeTop + 37);
        EXPECT_EQ(web->rect.w, mc.visibleWidth - 50);
        EXPECT_EQ(web->rect.h, mc.visibleHeight - 25 - 37);
        const int n = static_cast<int>(chart->localGroup->numChildren());
        EXPECT_EQ(layer(m.overlayCloseButton.get()), n - 1);
        EXPECT_EQ(layer(m.websiteBackdrop.get()), n - 2);
        EXPECT_EQ(m.websiteBackdrop->alpha, 0.6);
        EXPECT_EQ(m.websiteBackdrop->fill, (Color{0, 0, 0, 255}));
        EXPECT_EQ(m.overlayCloseButton->alpha, 1);
        const Point c = centre(*m.overlayCloseButton);
        EXPECT_NEAR(c.x, mc.edgeRight - 50, 1e-9);
        EXPECT_NEAR(c.y, mc.edgeTop + 12, 1e-9);
        EXPECT_NEAR(m.overlayCloseButton->contentBounds().w, 57 * 0.4, 1e-9);
        const Box hit = m.overlayCloseButton->hitBounds();
        EXPECT_NEAR(hit.w, 37, 1e-9);
        EXPECT_NEAR(hit.h, 37, 1e-9);
        EXPECT_NEAR(hit.y, mc.edgeTop, 1e-9);
        EXPECT_LE(hit.y + hit.h, web->rect.y + 1e-9);
        // A finger at the hit area's corner, well off the drawing, closes the page.
        run->touch(TouchPhase::Began, hit.x + 1, hit.y + hit.h - 1);
        EXPECT_FALSE(run->device().webOverlay());
    }
}

TEST_F(WebsiteOverlayTest, TheMarginBlocksTheChartAndTheCloseButtonActsOnTheFingerGoingDown) {
    start("FirstPlay=1~DirectionStep=Step8~");
    // Emptied so that the later comparison with exactly one "T5" sees only selections made from
    // here on.
    selections.clear();
    tap(logoPoint());
    ASSERT_TRUE(run->device().webOverlay());
    // The margin: the menu button, the help button, the logo itself, a vertebra at the edge.
    for (Point p : {Point{40, 12}, Point{472, 310}, Point{10, 300}, Point{470, 160}}) tap(p);
    EXPECT_TRUE(run->device().webOverlay());
    EXPECT_FALSE(menus().menuOpen);
    EXPECT_EQ(menus().toursBuilt, 0);
    EXPECT_TRUE(consoleHas("removeWebPopUp"));

    const Point c = closePoint();
    run->touch(TouchPhase::Began, c.x, c.y);
    // Checked before the finger lifts, which proves that the press alone closes the page. The
    // count of log lines below then shows that the release does not close it a second time.
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_EQ(menus().websiteBackdrop->alpha, 0);
    EXPECT_EQ(menus().overlayCloseButton->alpha, 0);
    run->touch(TouchPhase::Ended, c.x, c.y);
    int closes = 0;
    for (const auto& l : console()) closes += l == "close video popup";
    EXPECT_EQ(closes, 1);

    // The chart responds as before; the overlay opens again like the first time.
    tap(410, 160);
    EXPECT_EQ(selections, std::vector<std::string>{"T5"});
    tap(logoPoint());
    EXPECT_TRUE(run->device().webOverlay());
    tap(closePoint());
    EXPECT_FALSE(run->device().webOverlay());
    tap(menuButtonPoint());
    EXPECT_TRUE(menus().menuOpen);
}

// What a list row or the symptom image's enlargement runs: every menu goes, the website with its
// backdrop and close button too, so nothing is left blocking the chart.
TEST_F(WebsiteOverlayTest, MenusGoAwayClosesTheSiteWithItsBackdrop) {
    start("FirstPlay=1~DirectionStep=Step8~");
    selections.clear();
    tap(logoPoint());
    ASSERT_TRUE(run->device().webOverlay());
    // Called directly, without a tap on the close button, so the page has to go by this route
    // alone.
    MenusGoAway(menus());
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_FALSE(menus().overlayOpen);
    EXPECT_EQ(menus().websiteBackdrop->alpha, 0);
    EXPECT_EQ(menus().overlayCloseButton->alpha, 0);
    advance(250);
    tap(410, 160);
    EXPECT_EQ(selections, std::vector<std::string>{"T5"});
    // The back key is no longer the overlay's.
    EXPECT_FALSE(rt().key("back", "up"));
    tap(logoPoint());
    EXPECT_TRUE(run->device().webOverlay());
    tap(closePoint());
    EXPECT_FALSE(run->device().webOverlay());
}

TEST_F(WebsiteOverlayTest, TheLogoDoesNothingWhileTheTourRunsOrTheMenuIsOpen) {
    start();  // first run: the tour shows
    tap(logoPoint());
    EXPECT_FALSE(run->device().webOverlay());
    for (int i = 0; i < 6; ++i) tap(200, 100);  // the logo tap advanced the tour by one
    // Seven taps in all, the one on the logo included, carry the tour from Step1 to Step8.
    EXPECT_EQ(savedText("DirectionStep"), "Step8");
    openMenu();
    tap(logoPoint());
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_TRUE(menus().menuOpen);
}

TEST_F(WebsiteOverlayTest, ASiteAddressThatIsNoWebPageOpensNothing) {
    startApp("FirstPlay=1~DirectionStep=Step8~", 960, 640, "file:///etc/passwd");
    buildChart();
    tap(logoPoint());
    EXPECT_FALSE(run->device().webOverlay());
    // Still a null pointer: the address is refused before the backdrop is created, so nothing can
    // cover the chart.
    EXPECT_FALSE(menus().websiteBackdrop);
    EXPECT_EQ(menus().overlayCloseButton->alpha, 0);
    // Finding the prefix at position 0 means the last console line starts with it; the rest of the
    // message is left open.
    EXPECT_EQ(console().back().rfind("Website not opened: ", 0), 0u);
    // The chart stays usable.
    tap(menuButtonPoint());
    EXPECT_TRUE(menus().menuOpen);
}

}  // namespace
}  // namespace vl::test
