#pragma once
// The canvas renderer: walks the display tree and hands each object to the page's Canvas 2D
// (platform/web/js/library_canvas.js) with its full transform to canvas pixels and its opacity
// down the tree. The activity indicator has a small canvas of its own above the page
// (drawIndicator): a phone's native indicator is the system's own view over the app, and so is
// this one, so the main canvas is drawn only when the app's picture changes, not on every frame
// the indicator turns (docs/performance.md has the figures).

#include "platform/core/content_metrics.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/view_mapping.h"
#include "platform/services/shaped_text_measurer.h"

namespace vl::web {

class CanvasRenderer final : public FrameRenderer {
public:
    CanvasRenderer(ShapedTextMeasurer& measurer, const ContentMetrics& metrics)
        : m_measurer(measurer), m_metrics(metrics) {}

    // The stage and the device layer, but for the activity indicator.
    void draw(const Group& stage, const DeviceLayerState& device) override;
    // The indicator as it turns at timeMs, into its own canvas over the pixels of the main
    // canvas it covers (whole pixels, so it lands on the same pixel grid).
    void drawIndicator(double timeMs);
    // Takes the indicator's canvas away.
    void hideIndicator();
    void resize(int pixelWidth, int pixelHeight) override;
    ViewMapping mapping() const override { return m_mapping; }

private:
    void drawChildren(const Group& g, const Affine& m, double alpha);
    void drawObject(const DisplayObject& o, const Affine& parent, double parentAlpha);

    ShapedTextMeasurer& m_measurer;
    ContentMetrics m_metrics;
    ViewMapping m_mapping;
    int m_width = 0, m_height = 0;
};

}  // namespace vl::web
