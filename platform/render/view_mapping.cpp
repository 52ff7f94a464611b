#include "platform/render/view_mapping.h"

#include <algorithm>

namespace vl {

ViewMapping ViewMapping::fit(const ContentMetrics& metrics, int outputWidth, int outputHeight) {
    const double w = std::max(1, outputWidth), h = std::max(1, outputHeight);
    const double k = std::min(w / metrics.visibleWidth, h / metrics.visibleHeight);
    // Centre the visible screen, then step back to where content (0, 0) lies.
    const double left = (w - metrics.visibleWidth * k) / 2, top = (h - metrics.visibleHeight * k) / 2;
    return {k, left - metrics.edgeLeft * k, top - metrics.edgeTop * k};
}

}  // namespace vl
