#pragma once
// Drag scrolling of the zoomed spine.
//
// While the spine is zoomed, a finger that lands anywhere on the spine group drags it up and
// down; x, scale and mirroring never change. On release the spine glides 30 units further if
// it was dragged more than 30 units from where the drag began, and springs back if it was let
// go beyond its vertical bounds. In the overview the spine does not move and touches go on.
//
//   idle      touch began on the spine while ZoomIN    -> dragging (DidMove := spine y)
//   dragging  moved                                     spine y follows the finger, no limit
//   dragging  ended                                     -> idle, smoothBegin then checkSpineBounds
//   dragging  cancelled                                 -> idle, no glide, no bounce
//
// The start position goes to the live value DidMove, which is no saved key: the save that
// follows leaves data.txt as it was.

#include "spine/spine_state.h"

namespace vl {

inline constexpr double kGlideDistance = 30;
inline constexpr double kGlideMs = 150;
inline constexpr double kBounceMs = 500;
// The bounds are fixed content coordinates; their targets follow midY.
inline constexpr double kLowerBound = -540;  // target midY - 540
inline constexpr double kUpperBound = 290;   // target midY + 100

struct DragParts {
    bool focus = false;  // from the start of a drag until its end
    double offset = 0;   // finger y - spine y, taken when the drag began
};

// Attaches dragSpine as the spine group's touch handler.
void attachSpineDrag(SpineState& state);

// The spine group's touch handler: not handled in the overview, handled in every phase
// while zoomed.
bool dragSpine(SpineState& state, const TouchEvent& event);
// The glide after a release at `y`, measured from DidMove.
void smoothBegin(SpineState& state, double y);
// The bounce after a release at `y`. Started after the glide and lasting longer, it prevails.
void checkSpineBounds(SpineState& state, double y);

}  // namespace vl
