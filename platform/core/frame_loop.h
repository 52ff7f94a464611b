#pragma once
// When a backend with a real clock wakes, advances the runtime and presents a frame.
//
// The runtime runs its timers and frames at their exact times whenever the backend advances
// it; the picture, though, is presented only when it may have changed: the display tree looks
// different (Runtime::needsRedraw), a tween runs, the backend's own layer animates (the
// activity indicator, a transfer being waited for) or the backend says its surface needs
// drawing again (exposed, resized). Presents are kept at least a frame apart, so a burst of
// input (a drag's mouse motion) is drawn at the frame rate, not once per event.
//
// A backend's loop (the desktop's in platform/sdl/desktop_host.cpp, the page's in
// platform/web/page_loop.cpp, which sleeps on a timer: see timerSleep) goes:
//     sleep until wakeTime(animating), or until input arrives;
//     for each input event: input(its time); deliver it;
//     if (turn(now, animating)) { draw; present; presented(now); }
// Input reaches the app at the time it happened, as on a device that never sleeps: the loop
// may have slept for seconds, and a timer that fell due meanwhile (the effect panel's 600 ms
// state change) has to run before the touch, not between a finger's landing and its lift.
// With nothing moving, no frame listener and no timer, wakeTime is infinity: the backend
// sleeps until input arrives.

#include "platform/core/runtime.h"

namespace vl {

class FrameLoop {
public:
    explicit FrameLoop(Runtime& runtime) : m_runtime(runtime) {}

    // The surface has to be drawn again whatever the tree says (exposed, resized, the layer
    // above the stage changed).
    void invalidate() { m_invalid = true; }

    // Advances the runtime to `nowMs` (unless it is held) and says whether a frame is to be
    // presented now. `animating`: the backend's layer moves on its own (indicator, waiting).
    bool turn(double nowMs, bool animating);
    // An input event that happened at `eventMs` is about to be delivered: the runtime is
    // brought up to that moment first (due timers and frames run), unless it is held. Times
    // before the runtime's clock leave it as it is.
    void input(double eventMs) { m_runtime.advanceTo(eventMs); }
    // The frame has been presented at `nowMs`.
    void presented(double nowMs);

    // The time the backend is to wake at, at the latest, when no input arrives: the runtime's
    // next timer or frame, or the next frame slot while a frame is wanted but not yet due.
    double wakeTime(bool animating) const;

    // For a backend whose only sleep is a timer that may come late (the page's, on a busy phone)
    // and whose frames come on their own (animation frames): 0 while it is
    // to go on frame by frame; else how long it sleeps, waking kWakeBeforeMs ahead of what is
    // due so that its frames carry it to the due time. It sleeps only when nothing is due for
    // longer than kSleepAfterMs; INFINITY: until input.
    static constexpr double kSleepAfterMs = 150, kWakeBeforeMs = 120;
    double timerSleep(double nowMs, bool animating) const;

private:
    double nextSlot() const { return m_lastPresent + Runtime::kFrameMs; }

    Runtime& m_runtime;
    bool m_invalid = true;  // the first frame is always drawn
    bool m_pending = false;
    double m_lastPresent = -Runtime::kFrameMs;
};

}  // namespace vl
