/*
 * Paints the app in two separate passes. draw() fills the main canvas between a begin and an end
 * call, the stage first and the device layer over it; drawIndicator() does the same for the
 * indicator's canvas with a shifted matrix. Both reach drawObject(), which combines each object's
 * matrix and opacity with its parent's and recurses through drawChildren() for groups. Both use
 * the mapping that resize() sets.
 */
#include "platform/web/canvas_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/device_layer.h"
#include "platform/web/web_js.h"

namespace vl::web {

void CanvasRenderer::draw(const Group& stage, const DeviceLayerState& device) {
    vl_js_begin_frame(m_width, m_height);
    const Affine toPixels = m_mapping.contentToPixels();
    drawChildren(stage, toPixels * stage.localTransform(), 1.0);
    DeviceLayerState rest = device;
    // Cleared on a copy, or the indicator would be painted here as well as on its own canvas.
    rest.indicator = false;
    if (auto layer = buildDeviceLayer(rest, m_measurer, m_metrics)) drawObject(*layer, toPixels, 1.0);
    vl_js_end_frame();
}

void CanvasRenderer::drawIndicator(double timeMs) {
    const Box box = indicatorBox(m_metrics);
    const Point from = m_mapping.toPixels({box.x, box.y});
    const Point to = m_mapping.toPixels({box.x + box.w, box.y + box.h});
    // Rounded outwards with a pixel to spare on each side: 10.4 to 20.2 gives x0 = 9 and x1 = 22,
    // 13 pixels wide.
    const int x0 = static_cast<int>(std::floor(from.x)) - 1, y0 = static_cast<int>(std::floor(from.y)) - 1;
    const int x1 = static_cast<int>(std::ceil(to.x)) + 1, y1 = static_cast<int>(std::ceil(to.y)) + 1;
    vl_js_begin_indicator(x0, y0, x1 - x0, y1 - y0);
    DeviceLayerState state;
    state.indicator = true;
    state.timeMs = timeMs;
    // The translation puts pixel (x0, y0) of the main canvas at the small canvas's origin.
    if (auto layer = buildDeviceLayer(state, m_measurer, m_metrics))
        drawObject(*layer, Affine::translation(-x0, -y0) * m_mapping.contentToPixels(), 1.0);
    vl_js_end_indicator();
}

void CanvasRenderer::resize(int pixelWidth, int pixelHeight) {
    m_width = pixelWidth;
    m_height = pixelHeight;
    m_mapping = ViewMapping::fit(m_metrics, pixelWidth, pixelHeight);
}

void CanvasRenderer::drawChildren(const Group& g, const Affine& m, double alpha) {
    for (const auto& child : g.children()) drawObject(*child, m, alpha);
}

void CanvasRenderer::drawObject(const DisplayObject& o, const Affine& parent, double parentAlpha) {
    if (!o.isVisible) return;
    const double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    const Affine m = parent * o.localTransform();
    // A matrix that flattens everything to a line or point, such as a zero scale, leaves nothing
    // to see of the object or its children.
    if (std::abs(m.determinant()) < 1e-12) return;
    switch (o.kind()) {
        case ObjectKind::Group: {
            const auto& g = static_cast<const Group&>(o);
            if (g.mask) {
                // A mask with no asset hides the whole group instead of leaving it unmasked.
                if (g.mask->asset.empty()) return;
                vl_js_push_mask();
                drawChildren(g, m, alpha);
                // The mask goes on after the children, under the group's own matrix, so its box is
                // in the group's coordinates.
                vl_js_pop_mask(g.mask->asset.c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, g.mask->x, g.mask->y, g.mask->w,
                               g.mask->h);
            } else {
                drawChildren(g, m, alpha);
            }
            break;
        }
        case ObjectKind::Image: {
            const auto& image = static_cast<const ImageObject&>(o);
            vl_js_image(image.asset().c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, image.width(), image.height());
            break;
        }
        case ObjectKind::Rect: {
            const auto& r = static_cast<const RectObject&>(o);
            vl_js_rect(m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, r.width(), r.height(), r.fill.r, r.fill.g, r.fill.b,
                       r.fill.a);
            break;
        }
        case ObjectKind::Text: {
            const auto& t = static_cast<const TextObject&>(o);
            const double baseline = m_measurer.ascent(t.font(), t.size());
            const auto& lines = t.lines();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // With a line height of 20 and a box height of 50, tops 0, 20 and 40 are drawn and
                // 60 ends the loop; the first line is drawn whatever the height.
                const double top = static_cast<double>(i) * t.lineHeight();
                // A text box shows the lines that start inside it.
                if (t.isBox() && i > 0 && top >= t.height()) break;
                vl_js_text(lines[i].c_str(), t.font().c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, t.size(),
                           top + baseline, t.color.r, t.color.g, t.color.b, t.color.a);
            }
            break;
        }
    }
}

void CanvasRenderer::hideIndicator() { vl_js_hide_indicator(); }

}  // namespace vl::web
