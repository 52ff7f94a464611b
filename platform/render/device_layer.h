#pragma once
// What the device shows above every scene, built as a small display tree each frame so it is
// drawn by the same code as the scenes (and never appears in the stage or its dump). Every
// backend's renderer draws it (see frame_renderer.h); the state says what shows:
//   - the web overlay, when the backend has no browser view of its own, as a framed white
//     panel over the overlay rectangle with the page's address (and a note, e.g. that the
//     page opened in the system browser);
//   - an alert, when the backend has no native one (headless), as a panel with the title,
//     the message and a row of buttons, over a dimmed screen;
//   - the focus ring around the object that has the keyboard's focus, when one has it: a
//     two-unit blue outline just outside its content-space box, edged with a white line;
//   - the activity indicator on top of everything: twelve spokes around the content centre
//     turning once a second, the brightest one moving with the clock.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/content_metrics.h"
#include "platform/core/display_object.h"
#include "platform/services/device.h"

namespace vl {

struct DeviceLayerState {
    bool indicator = false;
    double timeMs = 0;  // animates the indicator
    std::optional<WebOverlayState> web;
    std::string webNote;  // drawn under the address; empty for none
    const AlertRequest* alert = nullptr;
    std::optional<Box> focusRing;  // content-space box of the focused object
};

// The content-space box the activity indicator covers (a backend that shows it apart from the
// rest of the picture draws just this box).
Box indicatorBox(const ContentMetrics& metrics);

// Null when there is nothing to show.
std::shared_ptr<Group> buildDeviceLayer(const DeviceLayerState& state, TextMeasurer& measurer,
                                        const ContentMetrics& metrics);

}  // namespace vl
