#include "platform/core/frame_loop.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {
// A wake-up a little early (the sleep's own granularity) still counts as in its slot.
constexpr double kSlack = 2.0;
}  // namespace

bool FrameLoop::turn(double nowMs, bool animating) {
    m_runtime.advanceTo(nowMs);
    const bool wanted = m_invalid || m_pending || animating || m_runtime.needsRedraw();
    if (!wanted) return false;
    if (nowMs + kSlack < nextSlot()) {
        m_pending = true;
        return false;
    }
    return true;
}

void FrameLoop::presented(double nowMs) {
    m_lastPresent = nowMs;
    m_invalid = m_pending = false;
    m_runtime.clearRedraw();
}

double FrameLoop::wakeTime(bool animating) const {
    // While the runtime is held its timers wait, however overdue: only the frames go on.
    double wake = m_runtime.isHeld() ? INFINITY : m_runtime.nextWakeTime();
    if (m_invalid || m_pending || animating) wake = std::min(wake, nextSlot());
    return wake;
}

double FrameLoop::timerSleep(double nowMs, bool animating) const {
    const double idle = wakeTime(animating) - nowMs;
    if (!(idle > kSleepAfterMs)) return 0;
    return idle - kWakeBeforeMs;
}

}  // namespace vl
