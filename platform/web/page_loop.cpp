/*
 * Gives the FrameLoop one turn per animation frame and draws when it asks for a picture. wake()
 * starts the loop unless it is running; frame() ends it by returning false, with a timer to wake
 * it if the sleep is finite.
 */
#include "platform/web/page_loop.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace vl::web {

PageLoop::PageLoop(Runtime& runtime, double startMs) : m_frames(runtime), m_startMs(startMs) {}

void PageLoop::invalidate() {
    m_frames.invalidate();
    wake();
}

void PageLoop::wake() {
    if (m_looping) return;
    m_looping = true;
    emscripten_request_animation_frame_loop(
        [](double timeMs, void* self) -> EM_BOOL {
            return static_cast<PageLoop*>(self)->frame(timeMs) ? EM_TRUE : EM_FALSE;
        },
        this);
}

// Capped at the current time, so an event stamped ahead of the clock cannot push the runtime past
// it.
void PageLoop::input(double pageMs) { m_frames.input(std::min(pageMs, emscripten_performance_now()) - m_startMs); }

bool PageLoop::frame(double timeMs) {
    const double now = timeMs - m_startMs;
    if (beforeTurn && beforeTurn()) m_frames.invalidate();
    // The page's layer does not ask for the app's picture: the indicator has a canvas of its own.
    bool present = m_frames.turn(now, false);
    if (pageStandsIn && pageStandsIn()) {
        if (present) {
            m_frames.presented(now);
            m_owed = true;
        }
    } else {
        // Frames marked as presented behind the page's picture were not drawn, so a second turn at
        // the same time asks for one now.
        if (m_owed) {
            m_owed = false;
            m_frames.invalidate();
            present = m_frames.turn(now, false);
        }
        if (present) {
            if (draw) draw();
            ++m_framesDrawn;
            m_frames.presented(now);
        }
    }
    const bool animating = afterTurn && afterTurn(now);
    const double sleep = m_frames.timerSleep(now, animating);
    if (sleep <= 0) return true;
    // Cleared first, since wake() does nothing while this is set.
    m_looping = false;
    if (std::isfinite(sleep))
        emscripten_set_timeout([](void* self) { static_cast<PageLoop*>(self)->wake(); }, sleep, this);
    return false;
}

}  // namespace vl::web
