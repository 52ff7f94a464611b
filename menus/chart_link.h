#pragma once
// What the menus may ask of the chart that hosts them, and nothing more: the chart (spine/)
// owns the menus and fills this in while it builds itself; the menus never see the chart's
// own state. Every member may be empty (a stand-in chart in tests), and callers check before
// calling.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/display_object.h"

namespace vl {

struct ChartLink {
    // Selects a vertebra; true when the selection changed (handled), false when it was
    // already selected (the tap passes on).
    std::function<bool(const std::string& id)> selectVertebra;
    // Returns the spine to its overview pose, zoomed or not.
    std::function<void()> forceZoomOut;
    // The full-screen shade that the effect panel, the symptom image and the menus share.
    std::shared_ptr<RectObject> dimLayer;
    // The chart has come to rest with its first selection (C1 on a later start, at the end of
    // the first start's tour): it opens the place a link asked for, if any.
    std::function<void()> atRest;
};

}  // namespace vl
