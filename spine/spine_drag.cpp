/*
 * Moves the zoomed spine group vertically with the finger and settles it on release. The handler
 * keeps the drag's flag and offset in SpineState::drag, which attachSpineDrag creates before the
 * listener can run. The start height travels through the live values to smoothBegin, while
 * checkSpineBounds needs only the release height.
 */
#include "spine/spine_drag.h"

namespace vl {

namespace {
const SettingKey kDidMove = std::string("DidMove");
}

void attachSpineDrag(SpineState& s) {
    s.drag = std::make_shared<DragParts>();
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    // The listener holds the state weakly, so the spine group's handler does not keep the state
    // alive.
    s.SpineGroup->addTouchListener([weak](const TouchEvent& e) {
        auto state = weak.lock();
        return state ? dragSpine(*state, e) : false;
    });
}

bool dragSpine(SpineState& s, const TouchEvent& e) {
    if (!s.ZoomIN) return false;
    DragParts& d = *s.drag;
    // Read before the event is applied: on release this is the height left by the last move.
    const double y = s.SpineGroup->y;
    if (e.phase == TouchPhase::Began) {
        s.ctx.settings.writeLiveValue(kDidMove, y);
        s.ctx.settings.saveSettings();
        d.focus = true;
        // No touch focus is taken: the finger's later events arrive only while it is over
        // the spine group, which, zoomed, covers most of the screen.
        d.offset = e.y - y;
    } else if (d.focus) {
        switch (e.phase) {
            // With the spine at 100 and a landing at 300 the offset is 200, so a move to 340 puts
            // the spine at 140.
            case TouchPhase::Moved: s.SpineGroup->y = e.y - d.offset; break;
            case TouchPhase::Ended:
                s.ctx.runtime.setFocus(nullptr);
                d.focus = false;
                smoothBegin(s, y);
                checkSpineBounds(s, y);
                break;
            case TouchPhase::Cancelled:
                s.ctx.runtime.setFocus(nullptr);
                d.focus = false;
                break;
            case TouchPhase::Began: break;
        }
    }
    // Also reached without a drag under way, as when a finger slides on from elsewhere: absorbed,
    // nothing moves.
    return true;
}

void smoothBegin(SpineState& s, double y) {
    // Without a start position there is nothing to measure from, so no glide.
    const double start = settingNumber(s.ctx.settings.readLiveValue(kDidMove)).value_or(y);
    double target;
    // From a start of 100, a release at 140 glides to 170; one at exactly 130 stays.
    if (y > start + kGlideDistance)
        target = y + kGlideDistance;
    else if (y < start - kGlideDistance)
        target = y - kGlideDistance;
    else
        return;
    s.ctx.runtime.tween(s.SpineGroup, TweenSpec{.duration = kGlideMs, .easing = Easing::OutQuad, .y = target});
}

void checkSpineBounds(SpineState& s, double y) {
    const double midY = s.ctx.metrics.midY;
    double target;
    // A release exactly on a bound stays put.
    if (y < kLowerBound)
        target = midY - 540;
    else if (y > kUpperBound)
        target = midY + 100;
    else
        return;
    s.ctx.runtime.tween(s.SpineGroup, TweenSpec{.duration = kBounceMs, .easing = Easing::InOutQuad, .y = target});
}

}  // namespace vl
