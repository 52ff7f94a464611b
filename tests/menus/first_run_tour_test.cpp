/*
 * Checks the guided tour that lies over the chart, from the welcome through six pointing steps to
 * its end, and how it is started by itself or by the help button. The tests start the app with a
 * given settings text, tap at points of the screen, and then look at the tour's objects, the saved
 * settings, the console lines and the list of selected vertebrae. FirstPlay decides at the start
 * whether the tour runs, while DirectionStep holds the step that the next tap will bring. While
 * the tour is up, taps must drive it and not reach the chart, and its end selects C1.
 */
#include "menus/first_run_tour.h"

#include "tests/menus/menus_fixture.h"

namespace vl::test {
namespace {

class FirstRunTourTest : public MenusFixture {
protected:
    // Looks the tour up on every call, so after a restart it gives the objects that are current
    // then.
    TourObjects& tour() { return menus().tour; }
    Point calloutOrigin() { return {menus().calloutGroup->x, menus().calloutGroup->y}; }
};

// In each step just one of the two callouts is visible, so one of largeAlpha and smallAlpha is 1
// and the other 0.
struct StepView {
    int step;
    const char* text;
    double textX, textY;
    double largeAlpha, smallAlpha;
    double xScale;            // of the callout that shows
    double originX, originY;  // relative to (midX, midY) on a 480 x 320 screen
};

// Steps 1 to 6 as the user sees them, on a 480 x 320 screen (edgeTop 0).
const std::vector<StepView> kPointingSteps = {
    {1, "Tap any of the vertebrae to see how it affects your body.", 0, 10, 1, 0, -1, 347, 160},
    {2, "Tap to zoom in and out.", 5, 35, 0, 1, -1, 375, 30},
    {3, "Double tap to zoom in and out.", 0, 25, 0, 1, -1, 320, 110},
    {4, "Tap to zoom in and out.", 12, 35, 0, 1, 1, 330, 190},
    {5, "Tap or swipe to read more.", 8, 33, 0, 1, 1, 127, 246},
    {6, "Tap to search conditions by body parts and symptoms.", 7, 18, 1, 0, 1, 130, 50},
};

// Taps that land on the chart's controls: the zoom button's corner, a vertebra, the menu
// button, the logo, the help button, the symptom image's place and empty space.
const std::vector<Point> kTapsEverywhere = {{461, 19},  {410, 160}, {40, 20},  {45, 290},
                                            {472, 300}, {230, 174}, {200, 100}};

void expectStep(FirstRunTourTest& t, TourObjects& tour, MenusState& m, const StepView& v) {
    SCOPED_TRACE("Step" + std::to_string(v.step));
    EXPECT_EQ(tour.calloutText->text(), v.text);
    EXPECT_EQ(tour.calloutText->x, v.textX);
    EXPECT_EQ(tour.calloutText->y, v.textY);
    EXPECT_EQ(tour.largeCallout->alpha, v.largeAlpha);
    EXPECT_EQ(tour.smallCallout->alpha, v.smallAlpha);
    // The visible callout is found from the expected alpha, and only its scale is checked. What
    // scale the hidden one has been left with does not matter to the user.
    const auto& shown = v.largeAlpha > 0 ? tour.largeCallout : tour.smallCallout;
    EXPECT_EQ(shown->xScale, v.xScale);
    EXPECT_EQ(m.calloutGroup->x, v.originX);
    EXPECT_EQ(m.calloutGroup->y, v.originY);
    (void)t;
}

// The first tap leaves the welcome for step 1, the next five bring steps 2 to 6, and the seventh
// ends the tour.
TEST_F(FirstRunTourTest, AFreshInstallShowsTheWelcomeAndSevenTapsEndWithC1Selected) {
    start();  // no settings file: the defaults
    MenusState& m = menus();
    EXPECT_EQ(m.toursBuilt, 1);
    // C1 is not selected while the tour runs; that waits for its end.
    EXPECT_TRUE(selections.empty());
    // FirstPlay is saved as 1 while the welcome is still up, not when the tour is finished. This
    // is what keeps a tour that was cut short from starting by itself again.
    EXPECT_EQ(savedText("FirstPlay"), "1");
    EXPECT_NE(saved().find("FirstPlay=1~"), std::string::npos);
    EXPECT_NE(saved().find("DirectionStep=Step1~"), std::string::npos);
    const std::vector<std::string> firstLines = {"RunDirections activated", "RunDirections TextBox made",
                                                 "Directions Step 0",
                                                 "This is the first time opening the app and setting FirstPlay to 1"};
    // Only the last four lines are compared, because the app may have written others before the
    // tour began.
    EXPECT_EQ(std::vector<std::string>(console().end() - 4, console().end()), firstLines);

    // The welcome over a half-dark screen, the tour above everything.
    EXPECT_EQ(layer(m.tourGroup.get()), static_cast<int>(chart->localGroup->numChildren()) - 1);
    // Within the tour group the callouts come last, so they lie over the half-dark layer and are
    // not dimmed by it.
    EXPECT_EQ(m.tourGroup->children().back().get(), m.calloutGroup.get());
    EXPECT_EQ(tour().layer->alpha, 0.5);
    EXPECT_TRUE(tour().layer->isHitTestable);
    EXPECT_EQ(tour().layer->fill, (Color{0, 0, 0, 255}));
    EXPECT_EQ(tour().welcomeTitle->text(), "Welcome to the \nVertaline App.");
    EXPECT_EQ(tour().welcomeBody->text(),
              "Since this is your first time opening the app, we'll guide you through how to use it. \n \nTap to "
              "Continue.");
    EXPECT_EQ(tour().welcomeTitle->color, (Color{25, 25, 25, 255}));
    EXPECT_EQ(tour().welcomeBody->color, (Color{25, 25, 25, 255}));
    EXPECT_EQ(tour().welcomeTitle->x, -110);
    EXPECT_EQ(tour().welcomeTitle->y, 5);
    EXPECT_EQ(tour().welcomeBody->y, 60);
    EXPECT_EQ(tour().logo->x, -110);
    EXPECT_EQ(tour().logo->y, 70);
    EXPECT_EQ(tour().welcomeBox->asset(), "TextBox.png");
    EXPECT_EQ(tour().largeCallout->alpha, 0);
    EXPECT_EQ(tour().smallCallout->alpha, 0);
    EXPECT_EQ(calloutOrigin().x, 347);
    EXPECT_EQ(calloutOrigin().y, 160);

    // A weak pointer, so that the test itself does not keep the welcome box alive. After the first
    // tap, either the box has been destroyed or it is no longer on the stage.
    auto welcomeBox = std::weak_ptr<ImageObject>(tour().welcomeBox);
    for (std::size_t i = 0; i < kPointingSteps.size(); ++i) {
        tap(kTapsEverywhere[i]);
        advance(300);
        expectStep(*this, tour(), m, kPointingSteps[i]);
        // The saved name runs one ahead of what is shown: after the first tap step 1 is visible
        // and "Step2" is saved, after the sixth step 6 is visible and "Step7" is saved.
        EXPECT_EQ(savedText("DirectionStep"), "Step" + std::to_string(i + 2));
        if (i == 0) {
            EXPECT_TRUE(welcomeBox.expired() || !welcomeBox.lock()->onStage());
        }
    }
    // Nothing beneath the tour responded to any of those taps.
    EXPECT_TRUE(selections.empty());
    EXPECT_FALSE(menus().menuOpen);
    EXPECT_FALSE(run->device().webOverlay());
    EXPECT_EQ(m.toursBuilt, 1);

    tap(kTapsEverywhere[6]);  // the seventh
    EXPECT_EQ(selections, std::vector<std::string>{"C1"});
    EXPECT_EQ(savedText("DirectionStep"), "Step8");
    EXPECT_NE(saved().find("DirectionStep=Step8~"), std::string::npos);
    EXPECT_NE(saved().find("FirstPlay=1~"), std::string::npos);
    EXPECT_EQ(tour().layer->alpha, 0);
    // The layer stays in place with alpha 0, so its listeners have to be gone as well. The tap on
    // T5 further down shows that the chart gets its touches back.
    EXPECT_FALSE(tour().layer->hasTapListener());
    EXPECT_FALSE(tour().layer->hasTouchListener());
    EXPECT_EQ(tour().largeCallout->alpha, 0);
    EXPECT_EQ(tour().smallCallout->alpha, 0);
    EXPECT_EQ(tour().calloutText->text(), "");
    EXPECT_EQ(console().back(), "Directions Step 7");

    // After the end, the chart responds where the layer was.
    tap(410, 160);
    EXPECT_EQ(selections.back(), "T5");
}

TEST_F(FirstRunTourTest, ASecondStartShowsNoTourAndSelectsC1AtOnce) {
    // Settings are written as name=value pairs, each closed by "~". With FirstPlay at 1 the tour
    // is skipped and C1 is selected right away.
    start("FirstPlay=1~DirectionStep=Step8~");
    EXPECT_EQ(menus().toursBuilt, 0);
    EXPECT_EQ(selections, std::vector<std::string>{"C1"});
    EXPECT_TRUE(consoleHas("This is not the first time playing the app"));
    EXPECT_FALSE(consoleHas("RunDirections activated"));
}

TEST_F(FirstRunTourTest, ATourCutShortDoesNotComeBackByItself) {
    // The app was ended after the welcome, or in the middle of the tour.
    for (const char* step : {"Step1", "Step3"}) {
        SCOPED_TRACE(step);
        start(std::string("FirstPlay=1~DirectionStep=") + step + "~");
        EXPECT_EQ(menus().toursBuilt, 0);
        EXPECT_EQ(selections.back(), "C1");
        // The start leaves the saved step as it found it and neither resumes the tour there nor
        // resets it to the first step.
        EXPECT_EQ(savedText("DirectionStep"), step);
        EXPECT_NE(saved().find(std::string("DirectionStep=") + step + "~"), std::string::npos);
    }
}

TEST_F(FirstRunTourTest, TheHelpButtonRestartsAtStep1WithoutTheWelcomeFromAnySavedStep) {
    for (const char* step : {"Step8", "Step3"}) {
        SCOPED_TRACE(step);
        start(std::string("FirstPlay=1~DirectionStep=") + step + "~");
        // The start has already selected C1. Clearing the list leaves only what the taps below
        // bring about.
        selections.clear();
        tap(410, 160);  // another vertebra first
        ASSERT_EQ(selections, std::vector<std::string>{"T5"});
        tap(472, 300);  // "?"
        MenusState& m = menus();
        EXPECT_EQ(m.toursBuilt, 1);
        EXPECT_TRUE(consoleHas("AppHintsGo Selected"));
        EXPECT_EQ(console().back(), "AppHintsGo Selected");
        EXPECT_FALSE(tour().welcomeBox);  // removed by step 1
        expectStep(*this, tour(), m, kPointingSteps[0]);
        // Help goes straight to step 1, so the step saved for the next tap is already the second,
        // whichever one was in the file before.
        EXPECT_EQ(savedText("DirectionStep"), "Step2");
        EXPECT_EQ(layer(m.tourGroup.get()), static_cast<int>(chart->localGroup->numChildren()) - 1);
        // Five taps for steps 2 to 6, counted from 1 because help has already shown the entry at
        // index 0. With no welcome to leave, six taps end this tour instead of seven.
        for (int i = 1; i < 6; ++i) {
            tap(kTapsEverywhere[static_cast<std::size_t>(i)]);
            expectStep(*this, tour(), m, kPointingSteps[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(selections, std::vector<std::string>{"T5"});
        tap(200, 100);  // the sixth tap ends it
        EXPECT_EQ(selections, (std::vector<std::string>{"T5", "C1"}));
        EXPECT_EQ(chart->currentSelection, "C1");
        EXPECT_EQ(savedText("DirectionStep"), "Step8");
    }
}

TEST_F(FirstRunTourTest, ARestartedTourBuildsANewLayerAndTheOldOnesTakeNothing) {
    start();
    for (int i = 0; i < 7; ++i) tap(200, 100);
    // The old layer is kept at hand across the restart, to be compared with the new one and asked
    // whether it still listens for taps.
    auto firstLayer = tour().layer;
    tap(472, 300);  // help
    EXPECT_EQ(menus().toursBuilt, 2);
    EXPECT_NE(tour().layer, firstLayer);
    EXPECT_FALSE(firstLayer->hasTapListener());
    for (int i = 0; i < 6; ++i) tap(200, 100);
    EXPECT_EQ(savedText("DirectionStep"), "Step8");
    // Each completed tour adds one C1, so two entries mean that the finished first tour did not
    // react again to the taps meant for the second.
    EXPECT_EQ(selections, (std::vector<std::string>{"C1", "C1"}));
    // Both layers cleared: the chart responds.
    tap(410, 160);
    EXPECT_EQ(selections.back(), "T5");
    // Nothing of the welcome was made visible again by the restart.
    for (const auto& child : menus().calloutGroup->children()) {
        // The group also holds children that are not text, and the cast gives null for those, so
        // only texts are searched for the welcome.
        if (auto* text = dynamic_cast<TextObject*>(child.get())) {
            EXPECT_EQ(text->text().find("Welcome"), std::string::npos);
        }
    }
}

TEST_F(FirstRunTourTest, FirstPlayReadAsTheNumberZeroFromTheFileStartsTheTourOtherValuesAreOnlyWritten) {
    start("FirstPlay=0~");
    EXPECT_EQ(menus().toursBuilt, 1);
    EXPECT_TRUE(selections.empty());

    start("FirstPlay=maybe~");
    // A value that is neither 0 nor 1 starts no tour and selects nothing; it only appears on the
    // console.
    EXPECT_EQ(menus().toursBuilt, 0);
    EXPECT_TRUE(selections.empty());
    EXPECT_TRUE(consoleHas("maybe"));
}

TEST_F(FirstRunTourTest, GoToStepWithASavedValueThatNamesNoStepChangesNothing) {
    start("FirstPlay=1~DirectionStep=Step8~");
    // Both snapshots are taken after the start, so that its own saving and console lines do not
    // count as changes.
    const std::string before = saved();
    const auto lines = console().size();
    // "Step8" is what a finished tour leaves behind, and no step goes by that name. The call still
    // returns true, but saves nothing and writes no console line.
    EXPECT_TRUE(GoToStep(menus()));
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(console().size(), lines);
}

}  // namespace
}  // namespace vl::test
