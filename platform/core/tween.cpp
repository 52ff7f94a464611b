/*
 * Moves properties of display objects from their current values to target values over time. start
 * turns the requested properties into tracks, begin reads the starting values and records the
 * tween as owner of each property, and step interpolates and writes. Ownership is stored on the
 * object, which is how a newer tween silences an older one.
 */
#include "platform/core/tween.h"

#include <algorithm>

namespace vl {

double ease(Easing easing, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (easing) {
        case Easing::Linear: return t;
        // The halves meet at t = 0.5, where both give 0.5; t = 0.25 gives 0.125.
        case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Easing::OutQuad: return t * (2 - t);
    }
    return t;
}

std::uint64_t TweenSystem::start(const std::shared_ptr<DisplayObject>& target, TweenSpec params, double now) {
    auto t = std::make_shared<Tween>();
    t->id = ++m_next;
    t->target = target;
    const std::pair<TweenProperty, std::optional<double>> wanted[] = {{TweenProperty::Alpha, params.alpha},
                                                                      {TweenProperty::X, params.x},
                                                                      {TweenProperty::Y, params.y},
                                                                      {TweenProperty::XScale, params.xScale},
                                                                      {TweenProperty::YScale, params.yScale}};
    for (const auto& [prop, value] : wanted)
        if (value) t->tracks.push_back({prop, 0, *value});
    t->begin = now + std::max(0.0, params.delay);
    t->duration = std::max(0.0, params.duration);
    t->easing = params.easing;
    t->onComplete = std::move(params.onComplete);
    // Without a delay the tween takes over its properties at once; otherwise step does this when
    // the delay is over.
    if (params.delay <= 0) begin(*t);
    m_tweens.push_back(std::move(t));
    return m_next;
}

void TweenSystem::begin(Tween& t) {
    t.started = true;
    if (!t.target) return;
    for (auto& track : t.tracks) {
        track.from = t.target->property(track.property);
        t.target->setTweenOwner(track.property, t.id);
    }
}

void TweenSystem::step(double now) {
    // onComplete may start new tweens; those wait for the next frame.
    const auto snapshot = m_tweens;
    for (const auto& t : snapshot) {
        if (now < t->begin) continue;
        if (!t->started) begin(*t);
        // A zero duration counts as complete on the first step, which also avoids dividing by
        // zero.
        const double progress = t->duration > 0 ? (now - t->begin) / t->duration : 1.0;
        const bool done = progress >= 1.0;
        const double k = done ? 1.0 : ease(t->easing, progress);
        for (const auto& track : t->tracks)
            if (t->target && t->target->tweenOwner(track.property) == t->id)
                t->target->setProperty(track.property, done ? track.to : track.from + (track.to - track.from) * k);
        if (done) {
            // Erased before onComplete, so running() no longer counts it there; the snapshot keeps
            // the tween alive.
            std::erase(m_tweens, t);
            if (t->onComplete) t->onComplete();
        }
    }
}

}  // namespace vl
