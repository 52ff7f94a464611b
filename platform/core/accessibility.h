#pragma once
// The accessible objects of the display tree: what a screen reader lists and what keyboard
// focus moves through, with where each lies on screen.
//
// An object is described when a scene gave it a role (display_object.h) and a name that is not
// empty (an empty callout says nothing). It is
// reachable when a finger could reach it right now, by the hit-test rules themselves:
//   - it passes the visibility and opacity rule (hit_test.h), no alert shows (the runtime's
//     `inputModal`), and its box, clipped to the visible screen and to the mask box of every
//     group it lies in, is not empty;
//   - at the centre of that clipped box (its probe point) no web overlay lies (`pointOnOverlay`)
//     and no object with a touch or tap listener is hit that is drawn in front of it and is
//     not inside it. So the open menu's dim layer, the tour's layer, the overlay's backdrop
//     hide what lies beneath them exactly as they do from a finger, while what is drawn on
//     them (the drop-down, the tour's callouts) stays reachable.
// Reading order is drawing order: a group before what it holds, earlier siblings first (scenes
// build their screens from the top left).
//
// Activating an object is a tap at its probe point through the runtime's normal dispatch
// (touch began, ended, then the tap), so a keyboard or a screen reader does exactly what a
// finger does there; there is no second path into the app.

#include <string>
#include <vector>

#include "platform/core/content_metrics.h"
#include "platform/core/runtime.h"

namespace vl {

struct AccessibleObject {
    DisplayObject* object = nullptr;
    Role role = Role::None;
    std::string name;
    Box box;      // content space, clipped to the screen and to masks
    Point probe;  // the centre of `box`: where activation taps
};

// Every described, reachable object on the stage in reading order. `screen` is the visible
// screen in content units.
std::vector<AccessibleObject> reachableAccessibleObjects(Runtime& runtime, const Box& screen);

// The entry for one object when it is described and reachable now.
std::optional<AccessibleObject> reachableAccessibleObject(Runtime& runtime, const Box& screen, DisplayObject& object);

// Controls take keyboard focus: buttons and list items.
bool takesKeyboardFocus(Role role);

// A tap at the object's probe point as a finger gives it, with touch id `touchId`.
void activateAccessibleObject(Runtime& runtime, const AccessibleObject& item, int touchId = 1);

// The visible screen of `metrics` as a box.
Box visibleScreen(const ContentMetrics& metrics);

}  // namespace vl
