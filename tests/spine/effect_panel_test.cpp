// The effect panel: its poses and tweens, the three states with the 600 ms rule, the
// explanation through the paragraph, and the collapse a selection forces.

#include <gtest/gtest.h>

#include "platform/ui/paragraph_wrap.h"
#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

using EffectPanel = SpineChart;

void expectCollapsed(const SpineState& s) {
    EXPECT_EQ(s.effectPanel->x, -300);
    EXPECT_EQ(s.effectPanel->y, 0);
    EXPECT_EQ(s.effectPanel->xScale, 1);
    EXPECT_EQ(s.effectPanel->yScale, 1);
    EXPECT_EQ(s.panel->arrow->xScale, -0.9);
}

void expectExtended(const SpineState& s) {
    EXPECT_EQ(s.effectPanel->x, -220);
    EXPECT_EQ(s.effectPanel->y, -85);
    EXPECT_EQ(s.effectPanel->xScale, 1.55);
    EXPECT_EQ(s.effectPanel->yScale, 1.55);
    EXPECT_EQ(s.panel->arrow->xScale, 0.9);
}

TEST_F(EffectPanel, BuildsTheTabWithItsChildrenInOrder) {
    open();
    expectCollapsed(*s);
    const auto& kids = s->effectPanel->children();
    ASSERT_EQ(kids.size(), 6u);
    EXPECT_EQ(kids[0], panel().box);
    EXPECT_EQ(kids[1], panel().surface);
    EXPECT_EQ(kids[2], panel().label);
    EXPECT_EQ(kids[3], panel().header);
    EXPECT_EQ(kids[4], panel().arrow);
    EXPECT_EQ(kids[5], panel().paragraphHolder);
    EXPECT_EQ(panel().box->asset(), "TextBox.png");
    EXPECT_EQ(panel().box->width(), 280);
    EXPECT_EQ(panel().box->height(), 237);
    EXPECT_EQ(panel().box->x, 240);
    EXPECT_EQ(panel().box->y, 160);
    // The box shows its right 80 units on screen.
    EXPECT_EQ(panel().box->contentBounds().x, -200);
    EXPECT_EQ(panel().box->contentBounds().x + panel().box->contentBounds().w, 80);
    EXPECT_EQ(panel().surface->x, 0);
    EXPECT_EQ(panel().surface->y, 0);
    EXPECT_EQ(panel().surface->width(), 300);
    EXPECT_EQ(panel().surface->height(), 500);
    EXPECT_EQ(panel().surface->alpha, 0);
    EXPECT_TRUE(panel().surface->isHitTestable);
    EXPECT_EQ(panel().label->font(), "Helvetica-Bold");
    EXPECT_EQ(panel().header->font(), "Helvetica");
    EXPECT_EQ(panel().label->size(), 20);
    EXPECT_EQ(panel().header->size(), 20);
    EXPECT_EQ(panel().label->anchorX(), 0);
    EXPECT_EQ(panel().label->anchorY(), 0);
    EXPECT_EQ(panel().header->rotation, -90);
    EXPECT_EQ(panel().arrow->asset(), "Arrow.png");
    EXPECT_EQ(panel().arrow->x, 345);
    EXPECT_EQ(panel().arrow->y, 245);
    EXPECT_EQ(panel().arrow->yScale, 0.9);
    EXPECT_EQ(panel().paragraphHolder->x, 114);
    EXPECT_EQ(panel().paragraphHolder->y, 60);
    EXPECT_EQ(panel().paragraphHolder->xScale, 0.5);
    EXPECT_EQ(panel().paragraphHolder->numChildren(), 0u);
}

// The finger's landing toggles; the lift and the tap that follow fall into "step2".
TEST_F(EffectPanel, ASingleTapExtendsExactlyOnce) {
    open();
    const double t0 = now();
    tap(panelTab());
    EXPECT_EQ(s->panelState, "step2");
    // The dim layer and then the panel went to the top.
    const auto& root = s->localGroup->children();
    EXPECT_EQ(root[root.size() - 1], s->effectPanel);
    EXPECT_EQ(root[root.size() - 2], s->dimLayer);
    EXPECT_EQ(s->dimLayer->alpha, 0);
    EXPECT_TRUE(s->dimLayer->hasTapListener());  // backgroundHitNil2
    EXPECT_TRUE(s->dimLayer->hasTouchListener());
    ASSERT_TRUE(panel().explanation);

    rt().advanceTo(t0 + 200);  // half way through 400 ms of in-out-quadratic easing
    EXPECT_DOUBLE_EQ(s->effectPanel->x, -260);
    EXPECT_DOUBLE_EQ(s->effectPanel->xScale, 1.275);
    rt().advanceTo(t0 + 400);
    expectExtended(*s);
    EXPECT_EQ(panel().box->contentBounds().x, -65);
    EXPECT_NEAR(panel().box->contentBounds().x + panel().box->contentBounds().w, 369, 1e-9);
    rt().advanceTo(t0 + 599);
    EXPECT_EQ(s->panelState, "step2");
    rt().advanceTo(t0 + 600);
    EXPECT_EQ(s->panelState, "step3");
    wait(1000);
    expectExtended(*s);
}

TEST_F(EffectPanel, TheArrowTurnsIn100ms) {
    open();
    const double t0 = now();
    tap(panelTab());
    rt().advanceTo(t0 + 50);
    EXPECT_NEAR(panel().arrow->xScale, 0, 0.04);  // linear: about half way from -0.9 to 0.9
    rt().advanceTo(t0 + 100);
    EXPECT_EQ(panel().arrow->xScale, 0.9);
}

// A finger held more than 600 ms extends on landing and collapses on lifting; a slow drag
// across the panel keeps toggling it every 600 ms.
TEST_F(EffectPanel, AHeldFingerTogglesTwiceAndASlowDragEvery600ms) {
    open();
    const double t0 = now();
    touch(TouchPhase::Began, {40, 160});
    rt().advanceTo(t0 + 700);
    EXPECT_EQ(s->panelState, "step3");
    touch(TouchPhase::Ended, {40, 160});  // the tap that follows is absorbed in "step2"
    EXPECT_EQ(s->panelState, "step2");
    rt().advanceTo(t0 + 1100);
    expectCollapsed(*s);
    rt().advanceTo(t0 + 1300);
    EXPECT_EQ(s->panelState, "step1");

    const double t1 = now();
    std::vector<std::string> states;
    touch(TouchPhase::Began, {40, 100});
    for (int i = 1; i <= 6; ++i) {
        rt().advanceTo(t1 + 250 * i);
        touch(TouchPhase::Moved, {40, 100 + 2.0 * i});
        states.push_back(s->panelState);
    }
    touch(TouchPhase::Ended, {40, 112});
    // Landing at 0 extends (step3 at 600); the move at 750 collapses (step1 at 1350); the
    // move at 1500 extends again.
    EXPECT_EQ(states, (std::vector<std::string>{"step2", "step2", "step2", "step2", "step2", "step2"}));
    wait(1000);
    EXPECT_EQ(s->panelState, "step3");
    expectExtended(*s);
}

// The pulled-out panel returns the zoomed spine to the overview at the same moment.
TEST_F(EffectPanel, PullingThePanelOutWhileZoomedZoomsOut) {
    open();
    tap(topRegion());
    tap(topRegion());
    wait(350);
    ASSERT_TRUE(s->ZoomIN);
    tap(panelTab());
    EXPECT_FALSE(s->ZoomIN);
    EXPECT_EQ(s->zoomOutButton->alpha, 0);
    wait(150);
    EXPECT_EQ(s->SpineGroup->xScale, -0.4);
    EXPECT_EQ(s->SpineGroup->x, 505);
    EXPECT_EQ(s->SpineGroup->y, 110);
    EXPECT_EQ(s->spineImage->alpha, 1);
}

// The explanation: the paragraph of the selected vertebra at its wrap width, in the holder
// at (85, paragraph offset), blue for every region, line i at 20 * i.
TEST_F(EffectPanel, ExplanationIsTheWrappedParagraphAtItsOffset) {
    open();
    for (const char* id : {"L2", "T8", "Sacrum", "C3"}) {
        SCOPED_TRACE(id);
        const Vertebra& v = *findVertebra(id);
        s->selectVertebra(id);
        wait(700);
        tap(panelTab());
        ASSERT_TRUE(panel().explanation);
        const Group& para = *panel().explanation;
        EXPECT_EQ(para.parent(), panel().paragraphHolder.get());
        EXPECT_EQ(panel().paragraphHolder->numChildren(), 1u);
        EXPECT_EQ(para.x, 85);
        EXPECT_EQ(para.y, v.paragraphOffset);
        const auto lines = wrapParagraph(v.explanation, static_cast<std::size_t>(v.wrapWidth));
        ASSERT_EQ(para.numChildren(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = static_cast<const TextObject&>(*para.children()[i]);
            EXPECT_EQ(line.text(), lines[i]);
            EXPECT_EQ(line.font(), "Helvetica");
            EXPECT_EQ(line.size(), 20);
            EXPECT_EQ(line.color, (Color{56, 138, 168, 255}));
            EXPECT_EQ(line.y - line.height() / 2, 20.0 * static_cast<double>(i + 1));
        }
        wait(700);
        tap(panelTab());  // back in
        wait(700);
        EXPECT_EQ(panel().paragraphHolder->numChildren(), 0u);
    }
    // L2 takes 18 lines, T8 9.
    s->selectVertebra("L2");
    wait(700);
    tap(panelTab());
    EXPECT_EQ(panel().explanation->numChildren(), 18u);
    // On screen, once extended, a line is 15.5 units high.
    wait(600);
    const auto& l1 = *panel().explanation->children()[0];
    const auto& l2 = *panel().explanation->children()[1];
    EXPECT_NEAR(l2.contentTransform().apply({0, 0}).y - l1.contentTransform().apply({0, 0}).y, 15.5, 1e-9);
}

// Tapping another vertebra while the panel is out slides it back and removes the explanation
// three quarters into its fade; the new explanation comes only with the next pull.
TEST_F(EffectPanel, ASelectionCollapsesThePanelAndDeletesTheExplanation) {
    open();
    tap(panelTab());
    wait(700);
    ASSERT_EQ(s->panelState, "step3");
    const auto old = panel().explanation;
    ASSERT_TRUE(old);
    // The spine stays tappable right of the panel.
    const double t0 = now();
    tap(hitAreaCentre("T6"));
    ASSERT_EQ(s->currentSelection, "T6");
    EXPECT_EQ(s->panelState, "step3");  // collapsePanel changes the state only 600 ms later
    EXPECT_FALSE(s->dimLayer->hasTapListener());
    rt().advanceTo(t0 + 200);
    EXPECT_DOUBLE_EQ(old->alpha, 0.5);
    rt().advanceTo(t0 + 299);
    EXPECT_TRUE(old->parent());
    rt().advanceTo(t0 + 300);
    EXPECT_FALSE(old->parent());
    EXPECT_FALSE(panel().explanation);
    rt().advanceTo(t0 + 400);
    expectCollapsed(*s);
    rt().advanceTo(t0 + 599);
    EXPECT_EQ(s->panelState, "step3");
    rt().advanceTo(t0 + 600);
    EXPECT_EQ(s->panelState, "step1");
    EXPECT_EQ(panel().paragraphHolder->numChildren(), 0u);

    tap(panelTab());
    ASSERT_TRUE(panel().explanation);
    EXPECT_EQ(panel().explanation->numChildren(), wrapParagraph(findVertebra("T6")->explanation, 34).size());
}

// Without a selection (first run) the panel still slides out, with no explanation.
TEST_F(EffectPanel, NoExplanationBeforeTheFirstSelection) {
    open(/*tourSeen=*/false);
    extendText(*s);  // the tour's layer covers the tab on a first run
    wait(700);
    EXPECT_EQ(s->panelState, "step3");
    EXPECT_FALSE(panel().explanation);
    EXPECT_EQ(panel().paragraphHolder->numChildren(), 0u);
}

// A selection made just before the panel is pulled out leaves a pending "step1" that fires
// while the panel is out; the next touch extends again. It must replace the explanation, not
// stack a second one that no collapse would remove.
TEST_F(EffectPanel, OverlappingStateChangesNeverStackTwoExplanations) {
    open();
    s->selectVertebra("T11");  // collapse: "step1" in 600 ms
    wait(100);
    tap(panelTab());  // extend: "step3" in 600 ms (at 700)
    wait(550);        // 650: "step1" has fired while the panel is out
    EXPECT_EQ(s->panelState, "step1");
    tap(panelTab());  // extends again
    EXPECT_EQ(panel().paragraphHolder->numChildren(), 1u);
    wait(700);
    EXPECT_EQ(s->panelState, "step3");
    tap(panelTab());  // collapse
    wait(700);
    EXPECT_EQ(panel().paragraphHolder->numChildren(), 0u);
    expectCollapsed(*s);
}

// backgroundHitNil2 lies on the dim layer from an extension to the next collapse; shown by
// the symptom image while the panel slides out, the dim layer toggles the panel.
TEST_F(EffectPanel, TheShownDimLayerTogglesThePanelWhileItIsOut) {
    open();
    wait(300);
    tap(panelTab());
    tap(symptomCentre());  // still reachable while the panel slides out from the left
    ASSERT_TRUE(s->symptom->backgroundHitNil.attached());
    wait(700);
    ASSERT_EQ(s->panelState, "step3");
    ASSERT_EQ(s->dimLayer->alpha, 0.7);
    tap({470, 300});  // on the shade, outside the panel and the image
    EXPECT_EQ(s->panelState, "step2");
    EXPECT_FALSE(panel().backgroundHitNil2.attached());
    EXPECT_TRUE(s->symptom->backgroundHitNil.attached());  // the big image keeps its shade
    wait(700);
    EXPECT_EQ(s->panelState, "step1");
    expectCollapsed(*s);
}

}  // namespace
}  // namespace vl::test
