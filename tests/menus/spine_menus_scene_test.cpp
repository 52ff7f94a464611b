// The menus, lists, tour and website overlay inside the real spine chart, driven as a user
// would: launch, wait for the chart, tap.

#include <gtest/gtest.h>

#include "app/headless_run.h"
#include "menus/menus_state.h"
#include "spine/spine_scene.h"
#include "spine/vertebra_catalogue.h"
#include "spine/zoom.h"
#include "tests/support/scratch_dir.h"

namespace vl::test {
namespace {

constexpr double kChartOpensAt = 2200;  // splash at 100 ms, chart 2000 + 100 ms later

// On the default 960 x 640 screen (480 x 320 content, edges at 0).
constexpr Point kMenuButton{40, 20};
constexpr Point kHelpButton{472, 300};
constexpr Point kLogo{45, 295};
constexpr Point kZoomButton{461, 19};
constexpr Point kBodyPartEntry{175, 23};
constexpr Point kSymptomEntry{175, 53};
constexpr Point kEmpty{200, 20};  // the menu bar's clinic-finder item lies here: not while a layer covers it

class SpineMenusScene : public ::testing::Test {
protected:
    void open(const std::string& savedSettings = "") {
        if (!savedSettings.empty()) dir.write("data.txt", savedSettings);
        AppOptions o;
        o.headless = true;
        o.documents = dir.path();
        o.website = "http://127.0.0.1:8642";
        run = std::make_unique<HeadlessRun>(o);
        run->launch();
        run->runtime().advanceTo(kChartOpensAt);
        ASSERT_EQ(run->host().scenes().currentName(), "Spine");
        s = liveSpineState(run->host().context()).lock();
        ASSERT_TRUE(s && s->menus);
    }
    void tap(Point p) { run->tap(p.x, p.y); }
    void wait(double ms) { run->runtime().advance(ms); }
    MenusState& m() { return *s->menus; }
    std::string saved(const char* key) {
        const auto table = parseSettingsText(run->host().settings().fileContent().value_or(""));
        const auto it = table.find(std::string(key));
        if (it == table.end()) return "";
        if (const auto* t = std::get_if<std::string>(&it->second)) return *t;
        if (const auto* n = std::get_if<double>(&it->second)) return formatSettingNumber(*n);
        return "?";
    }
    double glowAlpha(const std::string& id) {
        return s->glows[static_cast<std::size_t>(findVertebra(id) - vertebrae().data())]->alpha;
    }
    int litGlows() {
        int n = 0;
        for (auto& g : s->glows) n += g->alpha > 0;
        return n;
    }
    // A vertebra's hit area centre on screen now.
    Point vertebraPoint(const std::string& id) {
        const Vertebra* v = findVertebra(id);
        const auto& area = *s->hitAreas[static_cast<std::size_t>(v - vertebrae().data())];
        const Box b = area.contentBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    bool consoleHas(const std::string& line) {
        for (const auto& l : run->console().lines())
            if (l == line) return true;
        return false;
    }

    ScratchDir dir{"vl-menus-scene"};
    std::unique_ptr<HeadlessRun> run;
    std::shared_ptr<SpineState> s;
};

TEST_F(SpineMenusScene, AFirstRunTakesSevenTapsFromTheWelcomeToC1) {
    open();
    ASSERT_EQ(m().toursBuilt, 1);
    EXPECT_EQ(m().tour.layer->alpha, 0.5);
    EXPECT_EQ(litGlows(), 0);
    EXPECT_FALSE(s->currentSelection);
    EXPECT_EQ(s->localGroup->children().back().get(), m().tourGroup.get());
    EXPECT_EQ(saved("FirstPlay"), "1");
    EXPECT_EQ(saved("DirectionStep"), "Step1");

    // Taps on the zoom button, a vertebra, the menu button, the logo, the panel's tab, the
    // symptom image: each only moves the tour on.
    const std::vector<Point> taps = {kZoomButton, vertebraPoint("T5"), kMenuButton, kLogo, {40, 160}, {230, 174}};
    for (std::size_t i = 0; i < taps.size(); ++i) {
        tap(taps[i]);
        wait(300);
        EXPECT_EQ(saved("DirectionStep"), "Step" + std::to_string(i + 2));
    }
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_FALSE(m().menuOpen);
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_EQ(s->panelState, "step1");
    EXPECT_EQ(litGlows(), 0);

    tap(kEmpty);
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_EQ(glowAlpha("C1"), 0.8);
    EXPECT_EQ(saved("DirectionStep"), "Step8");
    EXPECT_EQ(saved("FirstPlay"), "1");
    EXPECT_EQ(run->host().scenes().currentName(), "Spine");  // the seventh tap fell on the layer only

    // The chart responds again.
    tap(vertebraPoint("T5"));
    EXPECT_EQ(s->currentSelection, "T5");
}

TEST_F(SpineMenusScene, TheHelpButtonRestartsAtStep1AndSixTapsSelectC1) {
    open("FirstPlay=1~DirectionStep=Step8~");
    ASSERT_EQ(s->currentSelection, "C1");
    tap(vertebraPoint("T5"));
    ASSERT_EQ(s->currentSelection, "T5");
    tap(kHelpButton);
    EXPECT_EQ(m().toursBuilt, 1);
    EXPECT_EQ(m().tour.calloutText->text(), "Tap any of the vertebrae to see how it affects your body.");
    EXPECT_EQ(saved("DirectionStep"), "Step2");
    for (int i = 0; i < 5; ++i) tap(kEmpty);
    EXPECT_EQ(s->currentSelection, "T5");
    tap(kEmpty);
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_EQ(glowAlpha("T5"), 0);
    EXPECT_EQ(saved("DirectionStep"), "Step8");
}

TEST_F(SpineMenusScene, OpeningTheMenuWhileZoomedReturnsTheSpineToTheOverviewIn150ms) {
    open("FirstPlay=1~DirectionStep=Step8~");
    tap(kZoomButton);
    wait(200);
    ASSERT_TRUE(s->ZoomIN);
    tap(kMenuButton);
    EXPECT_TRUE(m().menuOpen);
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->zoomOutButton->alpha, 0);
    wait(170);
    const SpinePose overview = overviewPose(run->host().context().metrics);
    EXPECT_DOUBLE_EQ(s->SpineGroup->xScale, overview.xScale);
    EXPECT_DOUBLE_EQ(s->SpineGroup->yScale, overview.yScale);
    EXPECT_DOUBLE_EQ(s->SpineGroup->x, overview.x);
    EXPECT_DOUBLE_EQ(s->SpineGroup->y, overview.y);
    EXPECT_DOUBLE_EQ(s->spineImage->alpha, 1);
    // Open, the zoom button, the symptom image and the spine do nothing.
    wait(100);
    tap(kZoomButton);
    tap(vertebraPoint("T5"));
    tap({230, 174});
    wait(300);
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_FALSE(s->symptomBig);
    EXPECT_TRUE(m().menuOpen);
}

TEST_F(SpineMenusScene, RowsOfBothListsSelectTheirVertebraOnTheChart) {
    open("FirstPlay=1~DirectionStep=Step8~");
    tap(kMenuButton);
    wait(250);
    tap(kBodyPartEntry);
    tap({360, 19});  // "Abdomen"
    EXPECT_EQ(s->currentSelection, "L2");
    EXPECT_EQ(glowAlpha("L2"), 0.8);
    EXPECT_EQ(s->symptomImage->asset(), "Symptom_L2.png");
    EXPECT_TRUE(consoleHas("L2_Selected"));
    wait(250);
    EXPECT_EQ(s->dimLayer->alpha, 0);
    EXPECT_EQ(m().dropDown->alpha, 0);

    // The symptom list scrolled to its end: "Weak Legs".
    tap(kMenuButton);
    wait(250);
    tap(kSymptomEntry);
    run->touch(TouchPhase::Began, 360, 250);
    run->touch(TouchPhase::Moved, 360, 250 - 2800);
    run->touch(TouchPhase::Ended, 360, 250 - 2800);
    wait(450);
    const Box last = m().symptomList->rows().back().group->contentBounds();
    tap({360, last.y + 15});
    EXPECT_EQ(s->currentSelection, "L5");
    EXPECT_EQ(s->symptomImage->asset(), "Symptom_L5.png");
}

TEST_F(SpineMenusScene, TheWebsiteOpensFromTheLogoOnlyWhileTheChartIsAtRest) {
    open();  // the tour runs
    tap(kLogo);
    EXPECT_FALSE(run->device().webOverlay());
    for (int i = 0; i < 6; ++i) tap(kEmpty);
    ASSERT_EQ(saved("DirectionStep"), "Step8");
    tap(kMenuButton);
    wait(250);
    tap(kLogo);
    EXPECT_FALSE(run->device().webOverlay());
    tap(kBodyPartEntry);
    tap({360, 19});  // choose a row: the menu closes
    wait(250);
    tap(kLogo);
    const auto web = run->device().webOverlay();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "http://127.0.0.1:8642");
    EXPECT_EQ(web->rect.w, 430);
    EXPECT_EQ(web->rect.h, 258);
    // The margin blocks the chart: the help button, the menu button.
    tap(kHelpButton);
    tap(kMenuButton);
    EXPECT_EQ(m().toursBuilt, 1);
    EXPECT_FALSE(m().menuOpen);
    tap({s->menus->overlayCloseButton->x, s->menus->overlayCloseButton->y});
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_TRUE(consoleHas("close video popup"));
    tap(kMenuButton);
    EXPECT_TRUE(m().menuOpen);
}

TEST_F(SpineMenusScene, TheBackKeyClosesTheWebsiteOverTheChartAndOtherwiseFallsToThePlatform) {
    open("FirstPlay=1~DirectionStep=Step8~");
    tap(kLogo);
    ASSERT_TRUE(run->device().webOverlay());
    // The press is taken and changes nothing yet; the release closes the page wholly.
    EXPECT_TRUE(run->runtime().key("back", "down"));
    EXPECT_TRUE(run->device().webOverlay());
    EXPECT_TRUE(run->runtime().key("back", "up"));
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_EQ(m().websiteBackdrop->alpha, 0);
    EXPECT_EQ(m().overlayCloseButton->alpha, 0);
    EXPECT_TRUE(consoleHas("close video popup"));
    EXPECT_TRUE(run->systemKeys().empty());
    // Closed, the chart takes no back key: the platform's default (leaving the app) gets it.
    EXPECT_FALSE(run->runtime().key("back", "down"));
    EXPECT_FALSE(run->runtime().key("back", "up"));
    EXPECT_EQ(run->systemKeys().size(), 2u);
    // Nothing is left over the chart: the menu opens.
    tap(kMenuButton);
    EXPECT_TRUE(m().menuOpen);
}

TEST_F(SpineMenusScene, TheLogoDoesNotOpenTheSiteWhileThePanelIsOutOrTheSymptomImageIsBig) {
    open("FirstPlay=1~DirectionStep=Step8~");
    tap({40, 160});  // the panel's tab
    wait(700);
    ASSERT_EQ(s->panelState, "step3");
    tap(kLogo);  // lands on the extended panel, which slides back in
    EXPECT_FALSE(run->device().webOverlay());
    wait(700);
    ASSERT_EQ(s->panelState, "step1");
    tap({230, 174});  // the symptom image
    wait(600);
    ASSERT_TRUE(s->symptomBig);
    tap(kLogo);
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_TRUE(s->symptomBig);
}

TEST_F(SpineMenusScene, TheClinicFinderItemLeavesTheChartAndTheChartComesBackFresh) {
    open("FirstPlay=1~DirectionStep=Step8~");
    tap(kMenuButton);
    wait(250);
    tap(kBodyPartEntry);
    run->touch(TouchPhase::Began, 360, 200);
    run->touch(TouchPhase::Moved, 360, 100);
    run->touch(TouchPhase::Ended, 360, 100);
    tap({360, 19});
    wait(250);
    tap(kEmpty);  // the clinic-finder item
    EXPECT_EQ(run->host().scenes().currentName(), "RuduZUzodo_PickLocation");
    EXPECT_TRUE(consoleHas("FindChiroList Selected"));
    std::weak_ptr<SpineState> old = s;
    s.reset();
    wait(10);
    EXPECT_TRUE(old.expired());  // nothing of the old chart is kept alive by the menus
    run->host().scenes().openScene("Spine");
    s = liveSpineState(run->host().context()).lock();
    ASSERT_TRUE(s && s->menus);
    EXPECT_FALSE(m().menuOpen);
    EXPECT_EQ(m().bodyPartList->contentY(), 100);  // built afresh at the top
}

}  // namespace
}  // namespace vl::test
