#pragma once
// The symptom image in the middle of the spine chart: the body areas the selected vertebra
// serves. A tap enlarges it with the rest of the screen shaded; while big it can be dragged
// up and down, and a tap shrinks it again.
//
// symptomBig changes 500 ms after the tap that asks for it, so there are four phases:
//
//   phase       a tap on the image            shade (dim layer)
//   small       enlarges                      0, takes nothing
//   enlarging   enlarges again (500 ms)       0.7, absorbs everything but the image
//   big         shrinks; dragSymptom acts     0.7, absorbs everything but the image
//   shrinking   shrinks again (500 ms)        fading to 0, absorbs nothing
//
// A selection replaces the image with a new small one, symptomBig false at once; the new
// image takes taps 200 ms later.

#include <memory>
#include <string>

#include "spine/listener_slot.h"
#include "spine/spine_state.h"

namespace vl {

inline constexpr double kSymptomResizeMs = 200;
inline constexpr double kSymptomFlagMs = 500;
inline constexpr double kBackgroundNilDetachMs = 300;
inline constexpr double kSymptomBounceMs = 500;
inline constexpr double kShadeAlpha = 0.7;
// Drag bounds of the big image, fixed content coordinates; the targets follow midY.
inline constexpr double kSymptomTopBound = -80;  // target midY - 100
inline constexpr double kSymptomLowBound = 290;  // target midY + 80

struct SymptomParts {
    ListenerSlot toggle;            // toggleSymptomSize on the current image
    ListenerSlot drag;              // dragSymptom, from an enlargement to the next shrink
    ListenerSlot backgroundHitNil;  // on the dim layer while the image is big
    double dragOffset = 0;          // finger y - image y, taken when a drag began
    unsigned enlargements = 0;      // counts enlarge taps (see delayRemoveBackgroundNil)
};

// Makes `Symptom_<id>.png` in its small pose on top of the root group, replacing the current
// symptom image if there is one. The new image has no handlers.
void makeSymptomImage(SpineState& state, const std::string& id);
// Attaches toggleSymptomSize to the image that is current now (once per image).
void attachSymptomToggle(SpineState& state);

// Tap handler of the symptom image; always handled.
bool toggleSymptomSize(SpineState& state);
// Touch handler of the symptom image; acts (and reports handled) only while symptomBig.
bool dragSymptom(SpineState& state, const TouchEvent& event);

}  // namespace vl
