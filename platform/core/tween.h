#pragma once
// Tweens: drive alpha, x, y, xScale and yScale of one object towards final values over a
// duration, in the shape of a Godot Tween (target, property, final value, duration, easing).
//
// A tween reads its start values when it starts (after its delay). The newest tween started on
// a property of an object owns that property: an older tween stops writing it but goes on
// driving its other properties, and still completes. Tweens step once per frame; on the first
// frame at or after its end a tween writes its final values exactly, then calls onComplete.
// Nothing cancels a tween on its own; it holds its object for as long as it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/display_object.h"

namespace vl {

enum class Easing { Linear, InOutQuad, OutQuad };

// Maps progress 0..1 to eased progress 0..1.
double ease(Easing easing, double t);

struct TweenSpec {
    double duration = 0;  // ms
    double delay = 0;     // ms before it starts
    Easing easing = Easing::Linear;
    std::optional<double> alpha, x, y, xScale, yScale;
    std::function<void()> onComplete;
};

class TweenSystem {
public:
    // Starts a tween at `now`; returns its id.
    std::uint64_t start(const std::shared_ptr<DisplayObject>& target, TweenSpec params, double now);
    // Advances every running tween to time `now`.
    void step(double now);
    std::size_t running() const { return m_tweens.size(); }
    void clear() { m_tweens.clear(); }

private:
    struct Track {
        TweenProperty property;
        double from = 0, to = 0;
    };
    struct Tween {
        std::uint64_t id;
        std::shared_ptr<DisplayObject> target;
        std::vector<Track> tracks;
        double begin;  // when it starts (after the delay)
        double duration;
        Easing easing;
        std::function<void()> onComplete;
        bool started = false;
    };
    void begin(Tween& t);

    std::vector<std::shared_ptr<Tween>> m_tweens;
    std::uint64_t m_next = 0;
};

}  // namespace vl
