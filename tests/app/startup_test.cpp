// The app shell end to end, headless: first start, saved settings over the defaults, the
// splash and its hand-over to the spine chart, resume.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/headless_run.h"
#include "platform/headless/state_dump.h"
#include "tests/support/scratch_dir.h"

namespace vl {
namespace {

std::set<std::string> records(const std::string& file) {
    std::set<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find('~', start)) != std::string::npos; start = end + 1)
        out.insert(file.substr(start, end - start + 1));
    EXPECT_EQ(start, file.size()) << "every record ends with ~";
    return out;
}

const ImageObject* findImage(Runtime& rt, const std::string& asset) {
    for (const DisplayObject* o : objectsInDrawingOrder(rt.stage()))
        if (o->kind() == ObjectKind::Image && static_cast<const ImageObject*>(o)->asset() == asset)
            return static_cast<const ImageObject*>(o);
    return nullptr;
}

class Startup : public ::testing::Test {
protected:
    test::ScratchDir docs;
    std::unique_ptr<HeadlessRun> run;

    void start(const std::string& os = "Android") {
        AppOptions o;
        o.headless = true;
        o.documents = docs.path();
        o.os = os;
        run = std::make_unique<HeadlessRun>(o);
        run->launch();
    }
    const std::string& scene() { return run->host().scenes().currentName(); }
    void advanceTo(double t) { run->runtime().advanceTo(t); }
};

TEST_F(Startup, FirstStartWritesTheFourDefaultsAndShowsTheSplashAfter100ms) {
    start();
    EXPECT_EQ(records(docs.read("data.txt")), (std::set<std::string>{"FirstPlay=0~", "AppResumes=SplashScreen~",
                                                                     "DirectionStep=Step0~", "whatDevice=Android~"}));
    EXPECT_EQ(run->console().lines(), std::vector<std::string>{"No data to load yet."});
    EXPECT_TRUE(run->device().statusBarHidden());
    advanceTo(99);
    EXPECT_EQ(scene(), SceneManager::kStartupName);
    advanceTo(100);
    EXPECT_EQ(scene(), "SplashScreen");
}

TEST_F(Startup, SplashGrowsInThenHandsOverToTheSpineChart) {
    start();
    advanceTo(100);
    const ImageObject* splash = findImage(run->runtime(), "SplashScreen.png");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->alpha, 0);
    EXPECT_EQ(splash->xScale, 0.1);
    EXPECT_EQ(splash->width(), 610);
    EXPECT_EQ(splash->x, 240);
    EXPECT_EQ(splash->y, 160);
    advanceTo(300);  // half way: in-out-quadratic gives 0.5
    EXPECT_DOUBLE_EQ(splash->alpha, 0.5);
    EXPECT_DOUBLE_EQ(splash->yScale, 0.55);
    advanceTo(500);
    EXPECT_EQ(splash->alpha, 1);
    EXPECT_EQ(splash->xScale, 1);

    advanceTo(2099);
    EXPECT_FALSE(run->device().activityIndicator());
    advanceTo(2100);
    EXPECT_TRUE(run->device().activityIndicator());
    advanceTo(2199);
    EXPECT_EQ(scene(), "SplashScreen");
    advanceTo(2200);
    EXPECT_EQ(scene(), "Spine");
    EXPECT_TRUE(records(docs.read("data.txt")).count("AppResumes=Spine~"));
    advanceTo(2299);
    EXPECT_TRUE(run->device().activityIndicator());
    advanceTo(2300);
    EXPECT_FALSE(run->device().activityIndicator());
}

// The browser's page painted the splash picture before the app's code had loaded: the splash
// scene takes it over at once, at full size, and its times count from the page's paint: the
// indicator 2000 ms and the chart 2100 ms after it, each at once when the download took longer.
TEST_F(Startup, SplashShownByTheHostBeforeTheStartCountsTowardsItsTime) {
    struct Case {
        double shownBefore;
        double indicatorAt;  // runtime time the indicator comes up
        double chartAt;      // and the chart is asked for
    };
    for (const Case c :
         {Case{500, 1500, 1600}, Case{1899, 101, 201}, Case{1950, 50, 150}, Case{2050, 0, 50}, Case{4000, 0, 0}}) {
        SCOPED_TRACE(c.shownBefore);
        test::ScratchDir dir;
        AppOptions o;
        o.headless = true;
        o.documents = dir.path();
        HeadlessRun r(o);
        r.host().context().splashShownBeforeStart = c.shownBefore;
        r.launch();
        r.runtime().advanceTo(0);
        if (c.chartAt > 0) {
            EXPECT_EQ(r.host().scenes().currentName(), "SplashScreen") << "the scene opens with the app";
            const ImageObject* splash = findImage(r.runtime(), "SplashScreen.png");
            ASSERT_NE(splash, nullptr);
            EXPECT_EQ(splash->alpha, 1) << "no grow-in: the picture stays as the page showed it";
            EXPECT_EQ(splash->xScale, 1);
        }
        if (c.indicatorAt > 0) {
            r.runtime().advanceTo(c.indicatorAt - 0.5);
            EXPECT_FALSE(r.device().activityIndicator());
        }
        r.runtime().advanceTo(c.indicatorAt);
        if (c.chartAt > c.indicatorAt) {
            EXPECT_TRUE(r.device().activityIndicator());
            r.runtime().advanceTo(c.chartAt - 0.5);
            EXPECT_EQ(r.host().scenes().currentName(), "SplashScreen");
        }
        r.runtime().advanceTo(c.chartAt);
        EXPECT_EQ(r.host().scenes().currentName(), "Spine");
        EXPECT_TRUE(r.device().activityIndicator()) << "the chart hides it 100 ms after its build";
        r.runtime().advanceTo(c.chartAt + 100);
        EXPECT_FALSE(r.device().activityIndicator());

        // A later splash (a resume with AppResumes on it) grows in afresh.
        dir.write("data.txt", "FirstPlay=0~AppResumes=SplashScreen~DirectionStep=Step0~whatDevice=Android~");
        r.host().app().systemEvent(SystemEvent::Resume);
        r.runtime().advanceTo(c.chartAt + 300);
        ASSERT_EQ(r.host().scenes().currentName(), "SplashScreen");
        const ImageObject* again = findImage(r.runtime(), "SplashScreen.png");
        ASSERT_NE(again, nullptr);
        EXPECT_LT(again->alpha, 1);
    }
}

TEST_F(Startup, SavedFileOverridesTheDefaultsKeyByKey) {
    docs.write("data.txt", "FirstPlay=1~AppResumes=RuduZUzodo-TX~DirectionStep=Step8~whatDevice=Android~");
    start("Linux");
    Settings& s = run->host().settings();
    EXPECT_EQ(settingNumber(s.readLiveValue(std::string("FirstPlay"))), 1.0);
    EXPECT_EQ(settingText(s.readLiveValue(std::string("DirectionStep"))), "Step8");
    EXPECT_EQ(settingText(s.readLiveValue(std::string("whatDevice"))), "Android") << "kept from the first start";
    EXPECT_EQ(records(docs.read("data.txt")), (std::set<std::string>{"FirstPlay=1~", "AppResumes=RuduZUzodo-TX~",
                                                                     "DirectionStep=Step8~", "whatDevice=Android~"}));
    // The saved scene matters only on resume: a start still goes splash -> chart.
    advanceTo(100);
    EXPECT_EQ(scene(), "SplashScreen");
    advanceTo(2200);
    EXPECT_EQ(scene(), "Spine");
}

TEST_F(Startup, ResumeWhileTheSpineChartShowsRebuildsNothing) {
    start();
    advanceTo(3000);
    ASSERT_EQ(scene(), "Spine");
    const int opened = run->host().scenes().scenesOpened();
    const auto group = run->host().scenes().currentGroup();
    run->host().app().systemEvent(SystemEvent::Resume);
    advanceTo(3200);
    EXPECT_EQ(run->host().scenes().scenesOpened(), opened);
    EXPECT_EQ(run->host().scenes().currentGroup(), group);
}

TEST_F(Startup, ResumeDuringTheSplashOnAFirstRunChangesNothingAndTheSplashStillHandsOver) {
    start();
    advanceTo(400);
    run->host().app().systemEvent(SystemEvent::Resume);  // AppResumes is still "SplashScreen"
    advanceTo(600);
    EXPECT_EQ(scene(), "SplashScreen");
    EXPECT_EQ(run->host().scenes().scenesOpened(), 1);
    advanceTo(2200);
    EXPECT_EQ(scene(), "Spine");
}

TEST_F(Startup, ResumeDuringTheSplashOpensTheSavedSceneAndLeavesNoIndicatorBehind) {
    docs.write("data.txt", "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~");
    start();
    advanceTo(400);
    run->host().app().systemEvent(SystemEvent::Resume);
    advanceTo(500);
    EXPECT_EQ(scene(), "Spine");
    advanceTo(2200);  // the splash's own timers still run
    EXPECT_EQ(scene(), "Spine");
    EXPECT_EQ(run->host().scenes().scenesOpened(), 2);
    advanceTo(5000);
    EXPECT_FALSE(run->device().activityIndicator()) << "nothing would ever hide it";
}

TEST_F(Startup, SuspendAndExitDoNothing) {
    start();
    advanceTo(3000);
    const std::string before = docs.read("data.txt");
    const std::string dump = run->dump();
    run->host().app().systemEvent(SystemEvent::Suspend);
    run->host().app().systemEvent(SystemEvent::Exit);
    EXPECT_EQ(docs.read("data.txt"), before);
    EXPECT_EQ(run->dump(), dump);
}

}  // namespace
}  // namespace vl
