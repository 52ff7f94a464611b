#include "spine/zoom.h"

#include "spine/vertebra_catalogue.h"

namespace vl {

namespace {

struct RegionRect {
    SpineOffset topLeft;
    Dimensions size;
};

// In spine coordinates. Between the regions lie strips one unit high that belong to none.
constexpr RegionRect kRegionRects[3] = {
    {{-150, -430}, {300, 280}},  // top: C1 to C7
    {{-150, -149}, {300, 235}},  // middle: T1 to T12
    {{-150, 87}, {300, 250}},    // bottom: L1 to the coccyx
};

constexpr const char* kRegionNames[3] = {"TopZoomRegion", "MiddleZoomRegion", "BottomZoomRegion"};

void tweenToPose(SpineState& s, const SpinePose& pose) {
    s.ctx.runtime.tween(s.SpineGroup, TweenSpec{.duration = kZoomTweenMs,
                                                .easing = Easing::Linear,
                                                .x = pose.x,
                                                .y = pose.y,
                                                .xScale = pose.xScale,
                                                .yScale = pose.yScale});
}

void fadeSpine(SpineState& s, double alpha) {
    s.ctx.runtime.tween(s.spineImage, TweenSpec{.duration = kZoomTweenMs, .easing = Easing::Linear, .alpha = alpha});
}

bool zoomToggle(SpineState& s, ZoomRegion region) {
    if (!s.ZoomIN) {
        s.ZoomIN = true;
        s.zoomInButton->accessibleName = "Zoom out";
        s.zoomOutButton->alpha = 1;
        tweenToPose(s, zoomedPose(region, s.ctx.metrics));
        fadeSpine(s, 0);
    } else {
        forceZoomOut(s);
    }
    return true;
}

void evaluateTaps(SpineState& s, ZoomRegion region) {
    ZoomParts::Region& r = (*s.zoom)[region];
    if (r.taps == 2) zoomToggle(s, region);
    r.taps = 0;
}

void (*const kEvaluations[3])(SpineState&) = {tapListenerTop, tapListenerMiddle, tapListenerBottom};

}  // namespace

SpinePose overviewPose(const ContentMetrics& m) { return {-0.4, 0.4, m.midX + 265, m.midY - 50}; }

SpinePose zoomedPose(ZoomRegion region, const ContentMetrics& m) {
    // The zoomed x is a fixed content coordinate. The bottom target lies only 50 units below
    // the middle one, so the bottom zoom shows the lower thoracic vertebrae to L1; the sacrum
    // and coccyx are reached by dragging.
    switch (region) {
        case ZoomRegion::top: return {-1.5, 1.5, 740, m.midY + 100};
        case ZoomRegion::middle: return {-1.5, 1.5, 740, m.midY - 200};
        case ZoomRegion::bottom: return {-1.5, 1.5, 740, m.midY - 250};
    }
    return overviewPose(m);
}

void buildZoomRegions(SpineState& s) {
    s.zoom = std::make_shared<ZoomParts>();
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    for (int i = 0; i < 3; ++i) {
        const RegionRect& rr = kRegionRects[i];
        const SpineGroupPoint p = spineToGroup(rr.topLeft);
        auto area = s.ctx.runtime.newRect(s.SpineGroup.get(), p.x, p.y, rr.size.width, rr.size.height);
        area->alpha = 0;
        area->isHitTestable = true;
        area->name = kRegionNames[i];
        // Each tap starts its own window; the first timer of a burst sees every tap of it,
        // the later ones find the count already back at 0.
        area->addTapListener([weak, i](const TapEvent&) {
            auto state = weak.lock();
            if (!state) return false;
            state->ctx.runtime.after(kDoubleTapWindowMs, [weak, i] {
                if (auto later = weak.lock()) kEvaluations[i](*later);
            });
            ++state->zoom->regions[i].taps;
            return false;
        });
        s.zoom->regions[i].area = std::move(area);
    }
}

void buildZoomButton(SpineState& s) {
    const ContentMetrics& m = s.ctx.metrics;
    auto place = [&](const char* asset) {
        auto image = s.ctx.runtime.newImage(s.localGroup.get(), asset, 59, 57);
        image->x = m.edgeRight - 19;
        image->y = m.edgeTop + 19;
        image->xScale = 0.6;
        image->yScale = 0.6;
        return image;
    };
    s.zoomInButton = place("ZoomINButton.png");
    s.zoomInButton->role = Role::Button;
    s.zoomInButton->accessibleName = "Zoom in";
    s.zoomOutButton = place("ZoomOUTButton.png");
    s.zoomOutButton->alpha = 0;
}

void attachZoomButton(SpineState& s) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    // The button answers also while the effect panel is out: the panel leaves the dim layer
    // transparent and does not reach the top-right corner.
    s.zoomInButton->addTapListener([weak](const TapEvent&) {
        auto state = weak.lock();
        return state ? TopZoomGo(*state) : false;
    });
}

bool TopZoomGo(SpineState& s) { return zoomToggle(s, ZoomRegion::top); }
bool MiddleZoomGo(SpineState& s) { return zoomToggle(s, ZoomRegion::middle); }
bool BottomZoomGo(SpineState& s) { return zoomToggle(s, ZoomRegion::bottom); }

void forceZoomOut(SpineState& s) {
    s.ZoomIN = false;
    s.zoomInButton->accessibleName = "Zoom in";
    s.zoomOutButton->alpha = 0;
    tweenToPose(s, overviewPose(s.ctx.metrics));
    fadeSpine(s, 1);
}

void tapListenerTop(SpineState& s) { evaluateTaps(s, ZoomRegion::top); }
void tapListenerMiddle(SpineState& s) { evaluateTaps(s, ZoomRegion::middle); }
void tapListenerBottom(SpineState& s) { evaluateTaps(s, ZoomRegion::bottom); }

}  // namespace vl
