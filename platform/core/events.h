#pragma once
// The events the platform delivers. Touch and tap events go to display objects through hit
// testing; key and frame events go to listeners registered with the runtime.

#include <functional>
#include <string>

namespace vl {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

const char* touchPhaseName(TouchPhase phase);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int touchId = 0;                  // one id per finger, stable from began to ended/cancelled
    double x = 0, y = 0;              // content units
    double xStart = 0, yStart = 0;    // where this touch began
    DisplayObject* target = nullptr;  // the object being offered the event right now
};

struct TapEvent {
    double x = 0, y = 0;  // the release point, content units
    int numTaps = 1;      // always 1: the app counts multiple taps itself with its own timing
    DisplayObject* target = nullptr;
};

struct KeyEvent {
    std::string keyName;  // e.g. "back"
    std::string phase;    // "down" or "up"
};

struct FrameEvent {
    double time = 0;  // ms since the application start
    int frame = 0;    // 1 for the first frame
};

// Handlers report whether they handled the event: true stops it, false lets it go on to the
// next candidate (the object's ancestors, then the objects beneath).
using TouchHandler = std::function<bool(const TouchEvent&)>;
using TapHandler = std::function<bool(const TapEvent&)>;
using KeyHandler = std::function<bool(const KeyEvent&)>;
using FrameHandler = std::function<void(const FrameEvent&)>;

using ListenerId = unsigned long long;

}  // namespace vl
