#pragma once
// The page's frame loop: animation frames (requestAnimationFrame) while a frame may be due, a
// timer while nothing is due for a while, and wake() to run again at once (input, an image
// arrived). Whether a frame presents a picture, and when the loop may sleep, is the FrameLoop's
// policy (platform/core/frame_loop.h), as on the desktop; the loop adds what only the page has:
// a picture of the page's own that may stand in for the app's first frames, and the indicator's
// canvas, which turns without the app's picture being drawn again.

#include <functional>

#include "platform/core/frame_loop.h"
#include "platform/core/runtime.h"

namespace vl::web {

class PageLoop {
public:
    // The page's clock (performance.now()) at `startMs` is the runtime's time 0.
    PageLoop(Runtime& runtime, double startMs);

    // Each animation frame, in this order:
    // Before the runtime advances (downloads' completions, the canvas's size); returns whether
    // the picture is to be drawn again whatever the tree says.
    std::function<bool()> beforeTurn;
    // Whether the picture of the page itself stands for the app's frame now (nothing is drawn).
    std::function<bool()> pageStandsIn;
    // Draws the app's picture at the runtime's time.
    std::function<void()> draw;
    // After every turn, at the page's time `pageMs` since the start (the runtime's stands still
    // during a download); returns whether the page's own layer animates (the indicator).
    std::function<bool(double pageMs)> afterTurn;

    // Draws again at the next animation frame, and runs the loop if it sleeps.
    void invalidate();
    // Runs the loop if it sleeps.
    void wake();
    // An input event that happened at `pageMs` on the page's clock is about to be delivered: the
    // runtime is brought to that moment first (due timers run), as on a device that never
    // sleeps. The loop stops while nothing is due, so without this a touch would reach the app
    // at the time of the last frame, seconds old, and a timer due meanwhile would run between
    // the finger's landing and its lift.
    void input(double pageMs);
    long framesDrawn() const { return m_framesDrawn; }
    // Whether the loop sleeps: no frame is due, nor anything of the app for a while.
    bool asleep() const { return !m_looping; }

private:
    // One animation frame; returns whether the loop goes on with the next one.
    bool frame(double timeMs);

    FrameLoop m_frames;
    double m_startMs;
    bool m_looping = false;
    bool m_owed = false;  // the page's picture stood in for a frame the app has not drawn yet
    long m_framesDrawn = 0;
};

}  // namespace vl::web
