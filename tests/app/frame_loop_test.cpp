// The frame loop over the real spine chart, driven by a fake host that does what the desktop
// host does with real time: sleep until wakeTime, turn, present when told. It counts presents
// and sees when the runtime's frames and timers ran.

#include "platform/core/frame_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/spine/spine_chart_fixture.h"

namespace vl::test {
namespace {

class FrameLoopOnTheChart : public SpineChart {
protected:
    struct Host {
        FrameLoop loop;
        std::vector<double> presents;
        std::vector<double> wakes;
    };

    void SetUp() override {
        open();
        rt().dropLateFrames = true;  // as on a real clock
        host = std::make_unique<Host>(Host{FrameLoop(rt()), {}, {}});
    }

    // Runs the fake host from now to `until`: no input arrives, so it wakes only when the loop
    // says. Sleeping with nothing due ends the run early (the desktop would wait for input).
    void runUntil(double until) {
        double t = now();
        for (int guard = 0; guard < 100000; ++guard) {
            const bool animating = run->device().activityIndicator();
            const double wake = host->loop.wakeTime(animating);
            if (std::isinf(wake) || wake > until) break;
            t = std::max(t, wake);
            host->wakes.push_back(t);
            if (host->loop.turn(t, animating)) {
                host->presents.push_back(t);
                host->loop.presented(t);
            }
        }
        rt().advanceTo(until);
    }
    int presentsBetween(double from, double to) const {
        int n = 0;
        for (double p : host->presents) n += p >= from && p < to;
        return n;
    }

    std::unique_ptr<Host> host;
};

TEST_F(FrameLoopOnTheChart, AStillChartPresentsAFewFramesThenNone) {
    const double start = now();
    runUntil(start + 5000);
    // The first frame, the indicator going off 100 ms after the chart was built, and whatever
    // the chart's opening moves; after the first second nothing changes on screen.
    EXPECT_GE(host->presents.size(), 1u);
    EXPECT_LE(presentsBetween(start, start + 1000), 40);
    EXPECT_EQ(presentsBetween(start + 1000, start + 5000), 0) << "presents: " << host->presents.size();
    // Nor does the host wake: no frame listener, no tween, no timer is waiting.
    int lateWakes = 0;
    for (double w : host->wakes) lateWakes += w >= start + 1000;
    EXPECT_EQ(lateWakes, 0) << "last wake at " << host->wakes.back() - start << " ms";
}

TEST_F(FrameLoopOnTheChart, ATweenPresentsOneFramePerFrame) {
    runUntil(now() + 1000);
    ASSERT_EQ(presentsBetween(now() - 500, now()), 0);
    const double start = now();
    rt().tween(s->SpineGroup, {.duration = 500, .y = s->SpineGroup->y + 40});
    runUntil(start + 2000);
    // 500 ms of tween is 30 frames; each one is presented, once, and nothing after.
    const int during = presentsBetween(start, start + 520);
    EXPECT_GE(during, 29);
    EXPECT_LE(during, 31);
    for (std::size_t i = 1; i < host->presents.size(); ++i)
        if (host->presents[i] >= start) {
            EXPECT_GE(host->presents[i] - host->presents[i - 1], Runtime::kFrameMs - 2.01);
        }
    EXPECT_EQ(presentsBetween(start + 600, start + 2000), 0);
}

TEST_F(FrameLoopOnTheChart, FrameListenersAndTimersKeepTheirTimesWithoutPresents) {
    runUntil(now() + 1000);
    const double start = now();
    std::vector<FrameEvent> frames;
    const ListenerId id = rt().addFrameListener([&frames](const FrameEvent& e) { frames.push_back(e); });
    double timerRanAt = -1;
    rt().after(333, [&] { timerRanAt = now(); });
    runUntil(start + 1000);
    rt().removeFrameListener(id);

    // Every frame, 60 a second, each at its own time k * 1000 / 60, none skipped.
    ASSERT_GE(frames.size(), 59u);
    ASSERT_LE(frames.size(), 61u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_DOUBLE_EQ(frames[i].time, frames[i].frame * 1000.0 / 60.0);
        if (i > 0) {
            EXPECT_EQ(frames[i].frame, frames[i - 1].frame + 1);
        }
    }
    EXPECT_DOUBLE_EQ(timerRanAt, start + 333);
    // A listener that changes nothing draws nothing.
    EXPECT_EQ(presentsBetween(start, start + 1000), 0);
}

TEST_F(FrameLoopOnTheChart, AChangeMadeByATimerOrATouchIsPresentedOnce) {
    runUntil(now() + 1000);
    const double start = now();
    rt().after(200, [this] { s->SpineGroup->alpha = 0.5; });
    runUntil(start + 1000);
    EXPECT_EQ(presentsBetween(start, start + 1000), 1);
    ASSERT_EQ(host->presents.back(), start + 200);

    // Changed outside any turn (input): the next turn presents it.
    s->SpineGroup->alpha = 1;
    EXPECT_TRUE(host->loop.turn(now(), false));
    host->loop.presented(now());
    EXPECT_FALSE(host->loop.turn(now() + 100, false));
    // Exposed: drawn again although the tree is the same.
    host->loop.invalidate();
    EXPECT_TRUE(host->loop.turn(now() + 200, false));
}

// The keyboard's focus ring is drawn beside the display tree: moving it is still a change the
// loop presents, once, and a still focus presents nothing more.
TEST_F(FrameLoopOnTheChart, MovingTheFocusRingIsPresentedOnce) {
    runUntil(now() + 5000);
    ASSERT_FALSE(host->loop.turn(now(), false));
    // A key is input: the backend turns after delivering it.
    rt().key("tab", "down");
    rt().key("tab", "up");
    ASSERT_TRUE(run->host().keyboard().ringBox());
    EXPECT_TRUE(host->loop.turn(now(), false));
    host->loop.presented(now());
    EXPECT_FALSE(host->loop.turn(now() + 100, false));
}

// The page sleeps on a timer that may come late, its animation frames carrying it on: it sleeps
// only when nothing is due for a while, and wakes ahead of what is due.
TEST_F(FrameLoopOnTheChart, ATimerBackendSleepsOnlyWhenNothingIsDueForAWhile) {
    runUntil(now() + 5000);
    EXPECT_TRUE(std::isinf(host->loop.timerSleep(now(), false))) << "a still chart sleeps until input";
    EXPECT_EQ(host->loop.timerSleep(now(), true), 0) << "the indicator turns frame by frame";
    rt().after(FrameLoop::kSleepAfterMs - 10, [] {});
    EXPECT_EQ(host->loop.timerSleep(now(), false), 0) << "a timer due shortly is reached frame by frame";
    runUntil(now() + FrameLoop::kSleepAfterMs);
    rt().after(1000, [] {});
    EXPECT_DOUBLE_EQ(host->loop.timerSleep(now(), false), 1000 - FrameLoop::kWakeBeforeMs);
    // A change within a frame of the last present waits for the next frame, which the loop
    // stays awake for.
    const double at = now();
    host->loop.invalidate();
    ASSERT_TRUE(host->loop.turn(at, false));
    host->loop.presented(at);
    s->SpineGroup->alpha = 0.5;
    ASSERT_FALSE(host->loop.turn(at + 5, false));
    EXPECT_EQ(host->loop.timerSleep(at + 5, false), 0);
    ASSERT_TRUE(host->loop.turn(at + Runtime::kFrameMs, false));
    host->loop.presented(at + Runtime::kFrameMs);
    EXPECT_DOUBLE_EQ(host->loop.timerSleep(now(), false), 1000 - FrameLoop::kWakeBeforeMs - Runtime::kFrameMs);
    rt().tween(s->SpineGroup, {.duration = 500, .y = s->SpineGroup->y + 40});
    EXPECT_EQ(host->loop.timerSleep(now(), false), 0) << "a tween runs frame by frame";
}

// A finger on the panel's tab after the host has slept: the landing, 100 ms of contact, the
// lift. The host wakes only when the loop says or when input arrives, so its clock is as old as
// its last wake; each event is delivered through the loop's input(), as the desktop and the
// page deliver theirs. Ten such taps after idle pauses alternate the panel out and in: the
// panel's 600 ms state change from the previous tap fell due during the rest, and runs before
// the landing instead of between the landing and the lift (where it let the lift take the
// panel back at once).
TEST_F(FrameLoopOnTheChart, FingerTapsOnTheTabAfterRestAlternateThePanel) {
    const Point tab{40, 200};
    auto sleepUntil = [this](double until) {
        for (int guard = 0; guard < 100000; ++guard) {
            const double wake = host->loop.wakeTime(false);
            if (std::isinf(wake) || wake > until) return;
            if (host->loop.turn(wake, false)) host->loop.presented(wake);
        }
    };
    auto deliver = [this, &sleepUntil](double at, TouchPhase phase, Point p) {
        sleepUntil(at);
        host->loop.input(at);
        touch(phase, p);  // the lift is followed by its tap
    };
    double t = now() + 1500;
    for (int i = 1; i <= 10; ++i) {
        deliver(t, TouchPhase::Began, tab);
        deliver(t + 100, TouchPhase::Ended, tab);
        t += 100 + 900 + 500 * (i % 3);  // rests of 0.9 to 1.9 s
        sleepUntil(t - 1);
        host->loop.input(t - 1);
        EXPECT_EQ(panel().box->accessibleName, i % 2 ? "Hide the explanation" : "Show the explanation")
            << "after tap " << i;
    }
}

}  // namespace
}  // namespace vl::test
