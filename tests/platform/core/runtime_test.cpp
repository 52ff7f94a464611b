#include "platform/core/runtime.h"

#include <gtest/gtest.h>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

class RuntimeTest : public ::testing::Test {
protected:
    // Declared before rt, which is constructed from it; members are built in declaration order.
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::vector<std::string> log;
};

TEST_F(RuntimeTest, TimersFireAtTheirTimeInOrderMadeAndBeforeTheFrameOfThatTime) {
    // The cast cuts off the fraction, so the frame at 16.67 is logged as 16 and the one at 33.33
    // as 33.
    rt.addFrameListener(
        [&](const FrameEvent& e) { log.push_back("frame@" + std::to_string(static_cast<int>(e.time))); });
    rt.after(50, [&] { log.push_back("b@" + std::to_string(static_cast<int>(rt.now()))); });
    rt.after(50, [&] { log.push_back("c@" + std::to_string(static_cast<int>(rt.now()))); });
    rt.after(10, [&] { log.push_back("a@" + std::to_string(static_cast<int>(rt.now()))); });
    rt.advance(50);
    // Frames at 16.67 and 33.33, then at 50 both timers (in the order made) before the frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a@10", "frame@16", "frame@33", "b@50", "c@50", "frame@50"}));
    EXPECT_EQ(rt.now(), 50);
    EXPECT_EQ(rt.frameCount(), 3);
}

TEST_F(RuntimeTest, TimerMadeInACallbackNeverFiresInTheSamePass) {
    rt.after(10, [&] {
        log.push_back("outer");
        // Due at once, at 10, yet it must wait behind the sibling that was already due; it still
        // fires within the same advance(10).
        rt.after(0, [&] { log.push_back("inner@" + std::to_string(static_cast<int>(rt.now()))); });
    });
    rt.after(10, [&] { log.push_back("sibling"); });
    rt.advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "sibling", "inner@10"}));
    // Advancing in small steps gives the same times as one big step.
    Runtime other(measurer);
    std::vector<double> times;
    // The delays are 3, 10, 17, 24 and 31, so the forty steps of 1 ms below pass them all.
    for (int i = 0; i < 5; ++i) other.after(7 * i + 3, [&] { times.push_back(other.now()); });
    for (int i = 0; i < 40; ++i) other.advance(1);
    EXPECT_EQ(times, (std::vector<double>{3, 10, 17, 24, 31}));
}

TEST_F(RuntimeTest, TweenEasesAndLaterTweenTakesThePropertyOver) {
    auto r = rt.newRect(nullptr, 0, 0, 10, 10);
    bool firstDone = false;
    // Frames land on whole milliseconds every 50 ms (frame 3k at 50k ms).
    rt.tween(r, {.duration = 200, .alpha = 0.0, .x = 100.0, .onComplete = [&] { firstDone = true; }});
    // Halfway through 200 ms with linear easing: x has gone from 0 to 50 and alpha from 1 to 0.5.
    rt.advance(100);
    EXPECT_DOUBLE_EQ(r->x, 50);
    EXPECT_DOUBLE_EQ(r->alpha, 0.5);
    rt.tween(r, {.duration = 100, .x = -100.0});  // takes x over from x = 50
    // The new tween is halfway from 50 to -100, which gives -25, while the older one is at 150 of
    // 200 ms, so alpha is 0.25.
    rt.advance(50);
    EXPECT_DOUBLE_EQ(r->x, -25);
    EXPECT_DOUBLE_EQ(r->alpha, 0.25) << "the older tween still drives alpha";
    rt.advance(50);
    EXPECT_DOUBLE_EQ(r->x, -100);
    // Goes past 200 ms, where the older tween ends: its target of x = 100 must not show, though
    // its onComplete still runs.
    rt.advance(50);
    EXPECT_DOUBLE_EQ(r->x, -100) << "the older tween no longer writes x";
    EXPECT_DOUBLE_EQ(r->alpha, 0);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(rt.runningTweens(), 0u);
}

// InOutQuad at 0.75 is 1 - 2 * 0.25 * 0.25 = 0.875. The last case passes t = 2 to show that input
// past the end is held at 1.
TEST(Easing, CurvesHitTheirKnownValues) {
    const struct {
        Easing e;
        double t, v;
    } cases[] = {{Easing::Linear, 0.25, 0.25},     {Easing::InOutQuad, 0.25, 0.125}, {Easing::InOutQuad, 0.5, 0.5},
                 {Easing::InOutQuad, 0.75, 0.875}, {Easing::OutQuad, 0.5, 0.75},     {Easing::OutQuad, 1, 1},
                 {Easing::InOutQuad, 0, 0},        {Easing::OutQuad, 2, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ease(c.e, c.t), c.v);
}

TEST_F(RuntimeTest, TweenReadsStartValuesWhenItStartsAfterItsDelay) {
    auto r = rt.newRect(nullptr, 0, 0, 10, 10);
    rt.tween(r, {.duration = 100, .delay = 100, .y = 100.0});
    rt.advance(50);
    r->y = 50;  // moved before the tween starts
    // Now at 150, halfway through the tween: from 50 to 100 gives 75. A start value read when the
    // tween was made would give 50.
    rt.advance(100);
    EXPECT_DOUBLE_EQ(r->y, 75);
}

TEST_F(RuntimeTest, KeysGoToListenersUntilHandledThenToTheDefault) {
    std::vector<std::string> defaults;
    rt.onUnhandledKey = [&](const KeyEvent& e) { defaults.push_back(e.keyName + " " + e.phase); };
    const auto first = rt.addKeyListener([&](const KeyEvent& e) {
        log.push_back("first " + e.keyName);
        return e.keyName == "back";
    });
    rt.addKeyListener([&](const KeyEvent& e) {
        log.push_back("second " + e.keyName);
        return false;
    });
    EXPECT_TRUE(rt.key("back", "up"));
    // The result tells whether a listener handled the key; it is false here even though
    // onUnhandledKey ran.
    EXPECT_FALSE(rt.key("a", "down"));
    EXPECT_EQ(log, (std::vector<std::string>{"first back", "first a", "second a"}));
    EXPECT_EQ(defaults, (std::vector<std::string>{"a down"}));
    rt.removeKeyListener(first);
    rt.key("back", "up");
    EXPECT_EQ(defaults.back(), "back up");
    // An alert has the keys while it shows.
    log.clear();
    // While this returns true neither the listeners nor onUnhandledKey get the key, so defaults
    // stays at two entries.
    rt.inputModal = [] { return true; };
    rt.key("back", "up");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(defaults.size(), 2u);
}

TEST_F(RuntimeTest, RemovedObjectStaysValidAndLateTimersAndTweensOnItAreHarmless) {
    auto g = rt.newGroup(nullptr);
    auto r = rt.newRect(g.get(), 5, 5, 10, 10);
    std::weak_ptr<RectObject> weak = r;
    rt.tween(r, {.duration = 100, .x = 100.0});
    // The lambda's copy of the shared_ptr keeps the rectangle alive after the test's own pointer
    // and the group are gone, until the timer has fired at 200.
    rt.after(200, [r] { r->x = 7; });  // the timer holds the object
    r.reset();
    g->removeSelf();
    g.reset();
    EXPECT_FALSE(weak.expired());
    rt.advance(300);
    EXPECT_TRUE(weak.expired()) << "freed once the timer and tween are done with it";
    EXPECT_EQ(rt.stage().numChildren(), 0u);
}

TEST_F(RuntimeTest, TextKeepsItsReferencePointWhenItsTextChanges) {
    // The given 10, 20 is the top left corner, but x and y hold the centre: 10 + 20 / 2 = 20 and
    // 20 + 10 / 2 = 25.
    auto t = rt.newText(nullptr, "abcd", 10, 20, "Helvetica", 10);  // 20 x 10 with the fake metrics
    EXPECT_DOUBLE_EQ(t->x, 20);
    EXPECT_DOUBLE_EQ(t->y, 25);
    t->setText("abcdefgh");  // 40 wide, centre stays
    EXPECT_DOUBLE_EQ(t->contentBounds().x, 0);
    t->setAnchor(0, 0.5);  // centre-left: stays in place on screen
    EXPECT_DOUBLE_EQ(t->x, 0);
    EXPECT_DOUBLE_EQ(t->contentBounds().x, 0);
    t->setText("ab");
    EXPECT_DOUBLE_EQ(t->contentBounds().x, 0) << "left edge kept";
    EXPECT_DOUBLE_EQ(t->contentBounds().w, 10);

    // At 5 units a character "aaaa bbbb" is 45 wide and fits in 50; with " cccc" it would be 70,
    // so the line breaks there.
    auto box = rt.newTextBox(nullptr, "aaaa bbbb cccc", 0, 0, 50, 100, "Helvetica", 10);
    EXPECT_EQ(box->lines(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_DOUBLE_EQ(box->x, 25);
    EXPECT_DOUBLE_EQ(box->y, 50);
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST_F(RuntimeTest, RealClockDropsFramesLeftBehindButNoTimer) {
    rt.dropLateFrames = true;
    int frames = 0;
    rt.addFrameListener([&](const FrameEvent&) { ++frames; });
    int fired = 0;
    for (int i = 1; i <= 10; ++i) rt.after(i * 100, [&] { ++fired; });
    rt.advanceTo(1000);  // as after a second-long blocking download
    EXPECT_EQ(fired, 10);
    EXPECT_LE(frames, 2);
    // Frames that were dropped still count: a second holds about 60 of them, though the listener
    // saw two at most.
    EXPECT_GE(rt.frameCount(), 59);
}

// While a download holds the app, only a back step gets through: the back key's release or a
// tap on the back control, each once; every other touch, tap and key is dropped, and a touch
// begun during the hold is not the app's when it ends after it.
TEST_F(RuntimeTest, WhileHeldOnlyABackStepGetsThrough) {
    bool holding = true;
    rt.held = [&] { return holding; };
    //  stage
    //  ├── back   (0,0 40x20)  tap listener: the back control
    //  └── other  (100,0 40x20) tap and touch listeners
    auto back = rt.newRect(nullptr, 0, 0, 40, 20);
    auto other = rt.newRect(nullptr, 100, 0, 40, 20);
    int backTaps = 0, otherEvents = 0, backSteps = 0, keysSeen = 0;
    back->addTapListener([&](const TapEvent&) {
        ++backTaps;
        return true;
    });
    other->addTapListener([&](const TapEvent&) {
        ++otherEvents;
        return true;
    });
    other->addTouchListener([&](const TouchEvent&) {
        ++otherEvents;
        return true;
    });
    rt.addKeyListener([&](const KeyEvent&) {
        ++keysSeen;
        return true;
    });
    rt.heldBackControl = back;
    rt.onHeldBack = [&] { ++backSteps; };

    const auto tapAt = [&](int id, double x, double y) {
        rt.touch(id, TouchPhase::Began, x, y);
        rt.touch(id, TouchPhase::Ended, x, y);
    };
    tapAt(1, 120, 10);  // elsewhere: dropped
    rt.key("tab", "up");
    rt.key("back", "down");
    EXPECT_EQ(backSteps, 0);
    rt.key("back", "up");
    EXPECT_EQ(backSteps, 1);
    tapAt(2, 10, 10);
    EXPECT_EQ(backSteps, 2);
    // A drag across the back control is no tap.
    rt.touch(3, TouchPhase::Began, 10, 10);
    rt.touch(3, TouchPhase::Ended, 35, 10);
    EXPECT_EQ(backSteps, 2);
    EXPECT_EQ(backTaps, 0);
    EXPECT_EQ(otherEvents, 0);
    EXPECT_EQ(keysSeen, 0);

    // A touch begun during the hold and ended after it reaches nothing; the next one does.
    rt.touch(4, TouchPhase::Began, 120, 10);
    holding = false;
    rt.touch(4, TouchPhase::Ended, 120, 10);
    EXPECT_EQ(otherEvents, 0);
    tapAt(5, 120, 10);
    EXPECT_EQ(otherEvents, 3);  // its two touch phases and its tap
    rt.key("back", "up");
    EXPECT_EQ(keysSeen, 1);
    EXPECT_EQ(backSteps, 2);
}

}  // namespace
}  // namespace vl
