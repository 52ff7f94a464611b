#include "platform/render/device_layer.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

constexpr Color kPanelFrame{90, 90, 96, 255};
constexpr Color kInk{30, 30, 34, 255};

std::shared_ptr<RectObject> addRect(Group& g, double x, double y, double w, double h, Color fill) {
    auto r = std::make_shared<RectObject>(0, w, h);
    r->x = x;
    r->y = y;
    r->fill = fill;
    g.insert(r);
    return r;
}

// A text with its top-left corner at (x, y), or its top centre when `centred`.
std::shared_ptr<TextObject> addText(Group& g, TextMeasurer& m, const std::string& text, double x, double y,
                                    const std::string& font, double size, Color color, double boxWidth = 0,
                                    bool centred = false) {
    auto t = std::make_shared<TextObject>(0, m, text, font, size, boxWidth, 0);
    t->setAnchor(centred ? 0.5 : 0, 0);
    t->x = x;
    t->y = y;
    t->color = color;
    g.insert(t);
    return t;
}

void addFramedPanel(Group& g, const Box& box, Color fill) {
    constexpr double f = 2;
    addRect(g, box.x - f, box.y - f, box.w + 2 * f, box.h + 2 * f, kPanelFrame);
    addRect(g, box.x, box.y, box.w, box.h, fill);
}

void addWebPanel(Group& g, TextMeasurer& m, const WebOverlayState& web, const std::string& note) {
    const Box& r = web.rect;
    addFramedPanel(g, r, Color{255, 255, 255, 255});
    const double pad = std::min(8.0, r.w / 8);
    const double inner = std::max(1.0, r.w - 2 * pad);
    auto address = addText(g, m, web.url, r.x + pad, r.y + pad, "Helvetica", 11, kInk, inner);
    if (!note.empty())
        addText(g, m, note, r.x + pad, r.y + pad + address->height() + 6, "Helvetica", 11, Color{110, 110, 118, 255},
                inner);
}

void addAlertPanel(Group& g, TextMeasurer& m, const AlertRequest& alert, const ContentMetrics& metrics) {
    addRect(g, metrics.edgeLeft, metrics.edgeTop, metrics.visibleWidth, metrics.visibleHeight, Color{0, 0, 0, 110});
    constexpr double w = 270, pad = 12, buttonH = 32;
    auto panel = std::make_shared<Group>(0);
    g.insert(panel);
    auto title = addText(*panel, m, alert.title, w / 2, pad, "Helvetica-Bold", 15, kInk, w - 2 * pad, true);
    double y = pad + title->height() + 6;
    if (!alert.message.empty()) {
        auto message = addText(*panel, m, alert.message, w / 2, y, "Helvetica", 12, kInk, w - 2 * pad, true);
        y += message->height();
    }
    y += pad;
    const double h = y + buttonH;
    auto frame = std::make_shared<Group>(0);
    panel->insertAt(0, frame);
    addFramedPanel(*frame, Box{0, 0, w, h}, Color{242, 242, 246, 255});
    addRect(*panel, 0, y, w, 1, Color{190, 190, 198, 255});
    const std::size_t n = std::max<std::size_t>(1, alert.buttons.size());
    const double bw = w / static_cast<double>(n);
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        if (i > 0) addRect(*panel, bw * static_cast<double>(i), y, 1, buttonH, Color{190, 190, 198, 255});
        auto label = addText(*panel, m, alert.buttons[i], bw * (static_cast<double>(i) + 0.5), y + 8, "Helvetica", 13,
                             Color{20, 90, 200, 255}, 0, true);
        (void)label;
    }
    panel->x = metrics.midX - w / 2;
    panel->y = metrics.midY - h / 2;
}

// A two-unit blue outline just outside `box`, edged outside with a white line, so the ring
// shows on the chart's dark picture and on the lists' light rows alike.
void addFocusRing(Group& g, const Box& box) {
    constexpr Color kRing{0, 102, 220, 255}, kEdge{255, 255, 255, 255};
    auto frame = [&g](const Box& b, double t, Color c) {
        addRect(g, b.x - t, b.y - t, b.w + 2 * t, t, c);    // top
        addRect(g, b.x - t, b.y + b.h, b.w + 2 * t, t, c);  // bottom
        addRect(g, b.x - t, b.y, t, b.h, c);                // left
        addRect(g, b.x + b.w, b.y, t, b.h, c);              // right
    };
    frame(Box{box.x - 2, box.y - 2, box.w + 4, box.h + 4}, 1, kEdge);
    frame(box, 2, kRing);
}

constexpr double kIndicatorHalf = 26;  // half the side of the indicator's dark square

void addIndicator(Group& g, double timeMs, const ContentMetrics& metrics) {
    auto spinner = std::make_shared<Group>(0);
    spinner->x = metrics.midX;
    spinner->y = metrics.midY;
    g.insert(spinner);
    addRect(*spinner, -kIndicatorHalf, -kIndicatorHalf, 2 * kIndicatorHalf, 2 * kIndicatorHalf, Color{0, 0, 0, 150});
    constexpr int kSpokes = 12;
    // One step every 1/12 s: the leading spoke goes round once a second.
    const int lead = static_cast<int>(std::floor(std::max(0.0, timeMs) / (1000.0 / kSpokes))) % kSpokes;
    for (int i = 0; i < kSpokes; ++i) {
        const int behind = (lead - i + kSpokes) % kSpokes;  // 0 for the leading spoke
        auto arm = std::make_shared<Group>(0);
        arm->rotation = i * 360.0 / kSpokes;
        spinner->insert(arm);
        const int a = 255 - behind * 200 / (kSpokes - 1);
        addRect(*arm, -1.5, -17, 3, 9, Color{255, 255, 255, a});
    }
}

}  // namespace

Box indicatorBox(const ContentMetrics& metrics) {
    return Box{metrics.midX - kIndicatorHalf, metrics.midY - kIndicatorHalf, 2 * kIndicatorHalf, 2 * kIndicatorHalf};
}

std::shared_ptr<Group> buildDeviceLayer(const DeviceLayerState& state, TextMeasurer& measurer,
                                        const ContentMetrics& metrics) {
    if (!state.indicator && !state.web && !state.alert && !state.focusRing) return nullptr;
    auto layer = std::make_shared<Group>(0);
    if (state.web) addWebPanel(*layer, measurer, *state.web, state.webNote);
    if (state.focusRing) addFocusRing(*layer, *state.focusRing);
    if (state.alert) addAlertPanel(*layer, measurer, *state.alert, metrics);
    if (state.indicator) addIndicator(*layer, state.timeMs, metrics);
    return layer;
}

}  // namespace vl
