// The symptom image: its four phases around the 500 ms flag, the shade that blocks the rest
// of the screen while it is big, the drag with its bounds, and the races a selection can make.

#include <gtest/gtest.h>

#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

class SymptomImage : public SpineChart {
protected:
    // Opens the chart and waits until the start-up selection's image takes taps.
    void openReady() {
        open();
        wait(300);
    }
    void enlarge() {
        tap(symptomCentre());
        wait(600);
        ASSERT_TRUE(s->symptomBig);
    }
    void expectSmall() {
        EXPECT_EQ(s->symptomImage->xScale, 0.9);
        EXPECT_EQ(s->symptomImage->yScale, 0.9);
        EXPECT_EQ(s->symptomImage->x, 230);
        EXPECT_EQ(s->symptomImage->y, 174);
    }
};

TEST_F(SymptomImage, ATapEnlargesItWithTheScreenShaded) {
    openReady();
    const double t0 = now();
    tap(symptomCentre());
    // The shade, then the image, on top of the root group.
    const auto& root = s->localGroup->children();
    EXPECT_EQ(root[root.size() - 1], s->symptomImage);
    EXPECT_EQ(root[root.size() - 2], s->dimLayer);
    EXPECT_TRUE(s->dimLayer->hasTapListener());
    EXPECT_TRUE(s->symptomImage->hasTouchListener());  // dragSymptom
    rt().advanceTo(t0 + 200);
    EXPECT_EQ(s->symptomImage->xScale, 1.4);
    EXPECT_EQ(s->symptomImage->x, 230);
    EXPECT_EQ(s->symptomImage->y, 60);
    EXPECT_EQ(s->dimLayer->alpha, 0.7);  // prevails over the menus' fade-out
    rt().advanceTo(t0 + 499);
    EXPECT_FALSE(s->symptomBig);
    rt().advanceTo(t0 + 500);
    EXPECT_TRUE(s->symptomBig);

    const double t1 = now();
    tap(symptomCentre());
    EXPECT_FALSE(s->symptomImage->hasTouchListener());
    rt().advanceTo(t1 + 200);
    expectSmall();
    EXPECT_EQ(s->dimLayer->alpha, 0);
    rt().advanceTo(t1 + 499);
    EXPECT_TRUE(s->symptomBig);
    rt().advanceTo(t1 + 500);
    EXPECT_FALSE(s->symptomBig);
    EXPECT_FALSE(s->symptom->backgroundHitNil.attached());
}

// Two taps within 500 ms enlarge it once: the second restarts the same enlargement. While
// shrinking, a tap shrinks again.
TEST_F(SymptomImage, TapsDuringAChangeRepeatIt) {
    openReady();
    const double t0 = now();
    tap(symptomCentre());
    rt().advanceTo(t0 + 300);
    tap(symptomCentre());
    rt().advanceTo(t0 + 500);
    EXPECT_TRUE(s->symptomBig);
    rt().advanceTo(t0 + 1000);
    EXPECT_TRUE(s->symptomBig);
    EXPECT_EQ(s->symptomImage->xScale, 1.4);

    const double t1 = now();
    tap(symptomCentre());
    rt().advanceTo(t1 + 250);
    tap(symptomCentre());
    rt().advanceTo(t1 + 1000);
    EXPECT_FALSE(s->symptomBig);
    expectSmall();
    EXPECT_EQ(s->dimLayer->alpha, 0);
}

// While big, the shade covers every other control and absorbs all touches and taps.
TEST_F(SymptomImage, TheShadeBlocksEverythingButTheImage) {
    openReady();
    enlarge();
    // Outside the big image (x 34..426, y -154..274).
    tap({20, 160});                // the panel's tab
    tap({461, 19});                // the zoom button
    tap(hitAreaCentre("Coccyx"));  // a vertebra
    tap(spinePoint(-100, -300));
    tap(spinePoint(-100, -300));  // a double tap on the top region
    touch(TouchPhase::Began, {400, 300});
    touch(TouchPhase::Ended, {400, 300});
    wait(600);
    EXPECT_EQ(s->panelState, "step1");
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->currentSelection, "C1");
    EXPECT_TRUE(s->symptomBig);
    EXPECT_EQ(s->dimLayer->alpha, 0.7);
}

// Released with its centre above -80 it glides to midY - 100, below 290 to midY + 80, both
// in 500 ms; anywhere between it stays.
TEST_F(SymptomImage, DragBounds) {
    const struct { double releaseY, finalY; } cases[] = {{-81, 60}, {-80, -80}, {100, 100}, {290, 290}, {291, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.releaseY);
        openReady();
        enlarge();
        const double x = 230;
        // Grab the image 30 below its centre; the focus keeps the drag on it off its bounds.
        touch(TouchPhase::Began, {x, 90});
        EXPECT_EQ(rt().focus(), s->symptomImage);
        touch(TouchPhase::Moved, {x + 40, c.releaseY + 30});
        EXPECT_EQ(s->symptomImage->y, c.releaseY);
        EXPECT_EQ(s->symptomImage->x, 230);  // x never changes
        touch(TouchPhase::Ended, {x + 40, c.releaseY + 30});
        EXPECT_FALSE(rt().focus());
        EXPECT_TRUE(s->symptomBig);  // a drag is no tap: the image stays big
        wait(250);
        if (c.finalY != c.releaseY) {
            EXPECT_GT(std::abs(s->symptomImage->y - c.releaseY), 0);
            EXPECT_GT(std::abs(s->symptomImage->y - c.finalY), 0);
        }
        wait(300);
        EXPECT_EQ(s->symptomImage->y, c.finalY);
    }
}

TEST_F(SymptomImage, DragActsOnlyWhileBig) {
    openReady();
    tap(symptomCentre());  // enlarging: the flag is still false
    wait(250);
    TouchEvent e;
    e.phase = TouchPhase::Began;
    e.y = 60;
    EXPECT_FALSE(dragSymptom(*s, e));
    EXPECT_FALSE(rt().focus());
}

// The delayed flag change of an image that a selection replaced does not reach the new one.
TEST_F(SymptomImage, ALateFlagChangeLeavesANewImageAlone) {
    openReady();
    tap(symptomCentre());
    wait(100);
    s->selectVertebra("T12");
    EXPECT_FALSE(s->symptomBig);
    wait(600);
    EXPECT_FALSE(s->symptomBig);
    expectSmall();
    // The new image enlarges on its first tap.
    tap(symptomCentre());
    wait(600);
    EXPECT_TRUE(s->symptomBig);
}

// A shrink leaves a delayed second detach of backgroundHitNil. If a selection and a new
// enlargement come within its 300 ms, the new shade must keep absorbing.
TEST_F(SymptomImage, ALateDetachLeavesANewEnlargementItsShade) {
    openReady();
    enlarge();
    const double t0 = now();
    tap(symptomCentre());  // shrink: second detach at t0 + 300
    rt().advanceTo(t0 + 30);
    tap(hitAreaCentre("Coccyx"));  // the shade takes nothing while shrinking
    ASSERT_EQ(s->currentSelection, "Coccyx");
    rt().advanceTo(t0 + 240);  // the new image takes taps from t0 + 230
    tap(symptomCentre());      // enlarge the new image
    rt().advanceTo(t0 + 400);
    EXPECT_TRUE(s->symptom->backgroundHitNil.attached());
    tap({461, 19});  // the zoom button, under the shade
    tap({20, 160});  // the panel's tab
    wait(600);
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->panelState, "step1");
    EXPECT_TRUE(s->symptomBig);
}

}  // namespace
}  // namespace vl::test
