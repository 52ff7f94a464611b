#pragma once
// The accessible objects of the display tree: what a screen reader lists and what keyboard
// focus moves through, with where each lies on screen.
//
// An object is described when a scene gave it a role (display_object.h) and a name that is not
// empty (an empty callout says nothing). It is
// reachable when a finger could tap it right now, by the hit-test rules themselves:
//   - it passes the visibility and opacity rule (hit_test.h), it is seen (no opacity 0 on its
//     way up) or it or a group it lies in takes taps (an invisible hit area), no alert shows (the runtime's
//     `inputModal`), and its box (what it covers; for a text box, its lines), clipped to the
//     visible screen and to the mask box of every group it lies in, is not empty;
//   - at its probe point no web overlay lies (`pointOnOverlay`) and a tap there is offered to
//     it (or to something inside it, or to a group it lies in) before any other object with a
//     tap listener. The probe point is the centre of the clipped box or, where something that
//     takes taps covers the centre, the nearest point of a 5 by 5 grid over the box that is
//     free. Whether a handler lets a tap go on is known only once it runs, so an object offered
//     a tap after another that takes taps counts as covered.
// So the open menu's dim layer, the tour's layer and the overlay's backdrop hide what lies
// beneath them exactly as they do from a finger, while what is drawn on them (the drop-down,
// the tour's callouts) stays reachable. Touch listeners alone hide nothing: handling a touch
// never stops the tap that follows it.
// Reading order is drawing order: a group before what it holds, earlier siblings first (scenes
// build their screens from the top left).
//
// Activating an object is a tap at its probe point through the runtime's normal dispatch
// (touch began, ended, then the tap), so a keyboard or a screen reader does exactly what a
// finger does there; there is no second path into the app.
//
// Backends read the same list: keyboard focus (platform/ui/keyboard_focus.h) moves through its
// buttons and list items, and a browser keeps one element per entry over its canvas (the role,
// the name, the box mapped to page pixels), rebuilt when the picture changes (the runtime's
// needsRedraw), its activation calling activateAccessibleObject. Announcements for a live
// region go through Device::announce. While an alert shows the list is empty: the alert is the
// device's own (a message box, an in-page dialog) and the device describes it.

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
    Point probe;  // inside `box`, where activation taps (see above)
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
