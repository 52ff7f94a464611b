#pragma once
// How content units land on the pixels of an output (a window's drawable or a screenshot).
//
// The visible screen (edgeLeft..edgeRight by edgeTop..edgeBottom in content units) fills the
// output with one uniform factor k. When the output has the shape the metrics were made for
// (the usual case) k is the content scale s times the output's pixel density, and the visible
// screen covers it exactly: content (edgeLeft, edgeTop) is pixel (0, 0). When a window manager
// gives the window another shape, the visible screen is centred in it and the rest stays black.

#include "platform/core/content_metrics.h"
#include "platform/core/geometry.h"

namespace vl {

struct ViewMapping {
    double pixelsPerUnit = 1;         // k
    double offsetX = 0, offsetY = 0;  // pixel position of content (0, 0)

    static ViewMapping fit(const ContentMetrics& metrics, int outputWidth, int outputHeight);

    // Content space to output pixels.
    Affine contentToPixels() const { return {pixelsPerUnit, 0, 0, pixelsPerUnit, offsetX, offsetY}; }
    Point toPixels(Point content) const { return contentToPixels().apply(content); }
    Point toContent(Point pixels) const {
        return {(pixels.x - offsetX) / pixelsPerUnit, (pixels.y - offsetY) / pixelsPerUnit};
    }
};

}  // namespace vl
