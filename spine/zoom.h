#pragma once
// Zoom regions and tap gestures of the spine chart.
//
// The spine group has four poses: the overview (the whole spine, small, on the right) and
// three zoomed poses at 1.5 times the picture size, one per part of the column. Three
// invisible but hit-testable rectangles in the spine group, beneath the vertebrae's hit
// areas, count the taps that reach them; two taps on the same region within 200 ms of the
// first toggle the zoom. The zoom button runs the top region's toggle.
//
//   ZoomIN   event                                         next
//   false    double tap on region R, zoom button (R = top) true   zoom to R, Spine.png fades out
//   true     double tap on any region, zoom button          false  overview, Spine.png fades in
//   either   forceZoomOut (panel pulled out)                false  overview
//
// A region never reports a tap handled, so the tap also reaches what lies beneath the spine.

#include <array>
#include <memory>

#include "spine/spine_state.h"

namespace vl {

enum class ZoomRegion { top, middle, bottom };

// The spine group's transform: where its origin lands, and its scale (negative x mirrors).
struct SpinePose {
    double xScale = 1, yScale = 1, x = 0, y = 0;
};

SpinePose overviewPose(const ContentMetrics& metrics);
SpinePose zoomedPose(ZoomRegion region, const ContentMetrics& metrics);

// Zoom tweens: the spine group and the fade of Spine.png.
inline constexpr double kZoomTweenMs = 150;
// Taps on a region within this time of the first one make one gesture.
inline constexpr double kDoubleTapWindowMs = 200;

struct ZoomParts {
    struct Region {
        std::shared_ptr<RectObject> area;
        int taps = 0;  // taps within the current double-tap window
    };
    std::array<Region, 3> regions;
    Region& operator[](ZoomRegion r) { return regions[static_cast<int>(r)]; }
};

// Makes the three region rectangles in the spine group (call after the spine images and
// before the glows) and attaches their tap handlers.
void buildZoomRegions(SpineState& state);
// Makes the zoom-in and zoom-out images in the root group; the zoom-out image starts hidden.
void buildZoomButton(SpineState& state);
// Attaches TopZoomGo to the zoom-in image (the zoom-out image above it has no handler, so a
// tap on it reaches the one beneath).
void attachZoomButton(SpineState& state);

// The zoom toggles of the three regions; each reports handled.
bool TopZoomGo(SpineState& state);
bool MiddleZoomGo(SpineState& state);
bool BottomZoomGo(SpineState& state);
// Back to the overview, whatever ZoomIN is.
void forceZoomOut(SpineState& state);

// The delayed evaluations of the regions' taps: exactly two taps toggle the zoom; the count
// goes back to 0 in every case.
void tapListenerTop(SpineState& state);
void tapListenerMiddle(SpineState& state);
void tapListenerBottom(SpineState& state);

}  // namespace vl
