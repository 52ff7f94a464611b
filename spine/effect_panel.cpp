#include "spine/effect_panel.h"

#include <algorithm>

#include "menus/menus_state.h"
#include "platform/core/hit_test.h"
#include "platform/ui/paragraph.h"
#include "spine/zoom.h"

namespace vl {

namespace {

constexpr Color kInitialTextColour{74, 9, 115, 255};  // the cervical region's colour

// The region header starts (its bottom, as it reads upward) just above the arrow and grows
// upward to at most kHeaderTopMargin below the box's top edge; a header longer than that room
// is shrunk to fit. Anchored higher, a long header would leave the box, lie over the menu bar
// and be cut by the screen's top.
constexpr double kHeaderStartBelowCentre = 60;  // the arrow's top lies at midY + 68
constexpr double kHeaderTopMargin = 10;
constexpr double kBoxHeight = 237;
// The logo (67 units tall at scale 0.45, centred 30 above the bottom edge) and a unit to spare.
constexpr double kLogoTopAboveBottom = 46;

struct PanelPose {
    double scale, x, y;
};

PanelPose collapsedPose(const ContentMetrics& m) { return {1, m.edgeLeft - 300, 0}; }
// The explanation as one run of text: its paragraph break read as a pause.
std::string readableExplanation(const std::string& text) {
    std::string out = text;
    for (std::size_t at; (at = out.find(" \n \n ")) != std::string::npos;) out.replace(at, 5, " ");
    return out;
}

// The extended pose keeps the box's left edge as far beyond the visible left edge as on a 3:2
// screen, so on wider screens no strip of the menu bar or logo shows beside it.
PanelPose extendedPose(const ContentMetrics& m) { return {kExtendedPanelScale, m.midX - 460 + m.edgeLeft, -85}; }

void tweenPanel(SpineState& s, const PanelPose& pose) {
    s.ctx.runtime.tween(s.effectPanel, TweenSpec{.duration = kPanelMoveMs,
                                                 .easing = Easing::InOutQuad,
                                                 .x = pose.x,
                                                 .y = pose.y,
                                                 .xScale = pose.scale,
                                                 .yScale = pose.scale});
}

void turnArrow(SpineState& s, double xScale) {
    s.ctx.runtime.tween(s.panel->arrow,
                        TweenSpec{.duration = kArrowTurnMs, .easing = Easing::Linear, .xScale = xScale});
}

// The panel state changes kPanelStateMs after the move that asks for it.
void setStateLater(SpineState& s, const char* next) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    s.ctx.runtime.after(kPanelStateMs, [weak, next] {
        if (auto state = weak.lock()) state->panelState = next;
    });
}

// A label that reads from bottom to top: its top-left corner is its reference point, so a
// longer text grows upward from a fixed starting point, and the turn (90 degrees
// anticlockwise) acts about that corner.
std::shared_ptr<TextObject> turnedLabel(SpineState& s, const std::string& text, double left, double top,
                                        const char* font) {
    auto label = s.ctx.runtime.newText(s.effectPanel.get(), text, left, top, font, 20);
    label->setAnchor(0, 0);
    label->rotation = -90;
    label->color = kInitialTextColour;
    return label;
}

// Shrinks the header uniformly (about its starting point) when its text is longer than the
// room between its start and the box's top edge, so it is read whole inside the box. The
// extended pose lifts the box's top above the screen's top edge (it grows about a point 85
// above the content's top), so there the room ends kHeaderTopMargin below the screen's top
// instead, whichever is lower: the header is read whole in both poses.
void fitHeader(SpineState& s) {
    TextObject& header = *s.panel->header;
    const ContentMetrics& m = s.ctx.metrics;
    const PanelPose extended = extendedPose(m);
    const double boxTop = m.midY - kBoxHeight / 2 + kHeaderTopMargin;
    const double screenTopWhenExtended = (m.edgeTop + kHeaderTopMargin - extended.y) / extended.scale;
    const double room = header.y - std::max(boxTop, screenTopWhenExtended);
    const double scale = header.width() > room ? room / header.width() : 1.0;
    header.xScale = header.yScale = scale;
}

// At rest the tab's box reaches a few units over the logo's transparent top margin; a finger
// on a control of the menu bar there reaches the control, not the tab. A touch is judged by
// where it began, so a finger that lands on the tab and slides over the logo still toggles.
bool tabGivesWay(const SpineState& s, Point p) {
    if (s.panelState != "step1" || !s.menus) return false;
    const MenusState& m = *s.menus;
    for (const DisplayObject* control : {static_cast<const DisplayObject*>(m.menuButton.get()),
                                         static_cast<const DisplayObject*>(m.clinicFinderItem.get()),
                                         static_cast<const DisplayObject*>(m.logoButton.get()),
                                         static_cast<const DisplayObject*>(m.helpButton.get())}) {
        if (!control || !control->onStage() || !passesHitRule(*control)) continue;
        const Box b = control->contentBounds();
        if (p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h) return true;
    }
    return false;
}

// Shared by a toggle from "step3" and by collapsePanel.
void collapseSteps(SpineState& s) {
    EffectPanelParts& p = *s.panel;
    std::shared_ptr<Group> faded = p.explanation;
    if (faded)
        s.ctx.runtime.tween(faded, TweenSpec{.duration = kPanelMoveMs, .easing = Easing::InOutQuad, .alpha = 0.0});
    tweenPanel(s, collapsedPose(s.ctx.metrics));
    turnArrow(s, -0.9);
    p.box->accessibleName = "Show the explanation";
    if (faded) {
        // Removed three quarters into its fade; a newer explanation made meanwhile stays.
        std::weak_ptr<SpineState> weak = s.weak_from_this();
        std::weak_ptr<Group> weakFaded = faded;
        s.ctx.runtime.after(kExplanationDeleteMs, [weak, weakFaded] {
            auto explanation = weakFaded.lock();
            if (!explanation) return;
            explanation->removeSelf();
            if (auto state = weak.lock())
                if (state->panel->explanation == explanation) state->panel->explanation.reset();
        });
    }
    p.backgroundHitNil2.detach();
    setStateLater(s, "step1");
}

}  // namespace

void buildDimLayer(SpineState& s) {
    const ContentMetrics& m = s.ctx.metrics;
    s.dimLayer = s.ctx.runtime.newRect(s.localGroup.get(), m.edgeLeft, m.edgeTop, m.visibleWidth, m.visibleHeight);
    s.dimLayer->fill = Color{0, 0, 0, 255};
    s.dimLayer->alpha = 0;
    s.dimLayer->name = "dimLayer";
}

void buildEffectPanel(SpineState& s) {
    const ContentMetrics& m = s.ctx.metrics;
    Runtime& rt = s.ctx.runtime;
    s.panel = std::make_shared<EffectPanelParts>();
    EffectPanelParts& p = *s.panel;

    s.effectPanel = rt.newGroup(s.localGroup.get());
    s.effectPanel->name = "effectPanel";
    const PanelPose pose = collapsedPose(m);
    s.effectPanel->x = pose.x;
    s.effectPanel->y = pose.y;

    p.box = rt.newImage(s.effectPanel.get(), "TextBox.png", 280, 237);
    // The tab a user taps; the panel's own listeners take the tap.
    p.box->role = Role::Button;
    p.box->accessibleName = "Show the explanation";
    p.box->x = m.midX;
    p.box->y = m.midY;
    // At rest the box's bottom reaches a few units over the logo's transparent top (on a 3:2
    // screen); its hit area stops just above the logo, so the two never share a point. In the
    // extended pose that strip lies below the screen.
    const double hitBottom = std::min(m.midY + kBoxHeight / 2, m.edgeBottom - kLogoTopAboveBottom);
    p.box->hitArea = {-140, -kBoxHeight / 2, 280, hitBottom - (m.midY - kBoxHeight / 2)};

    // Catches touches where the box image has nothing.
    p.surface = rt.newRect(s.effectPanel.get(), m.edgeLeft, m.edgeTop, 300, 500);
    p.surface->alpha = 0;
    p.surface->isHitTestable = true;
    p.surface->name = "panelSurface";

    p.label = turnedLabel(s, "C1", m.midX + 80, m.midY, "Helvetica-Bold");
    p.label->name = "vertebraLabel";
    p.header = turnedLabel(s, "CERVICAL SPINE", m.midX + 105, m.midY + kHeaderStartBelowCentre, "Helvetica");
    p.header->name = "regionHeader";
    fitHeader(s);

    p.arrow = rt.newImage(s.effectPanel.get(), "Arrow.png", 33, 37);
    p.arrow->x = m.midX + 105;
    p.arrow->y = m.midY + 85;
    p.arrow->xScale = -0.9;
    p.arrow->yScale = 0.9;

    p.paragraphHolder = rt.newGroup(s.effectPanel.get());
    p.paragraphHolder->name = "paragraphHolder";
    p.paragraphHolder->x = 114;
    p.paragraphHolder->y = 60;
    p.paragraphHolder->xScale = 0.5;
    p.paragraphHolder->yScale = 0.5;

    std::weak_ptr<SpineState> weak = s.weak_from_this();
    s.effectPanel->addTouchListener([weak](const TouchEvent& e) {
        auto state = weak.lock();
        if (!state || tabGivesWay(*state, {e.xStart, e.yStart})) return false;
        return extendText(*state);
    });
    s.effectPanel->addTapListener([weak](const TapEvent& e) {
        auto state = weak.lock();
        if (!state || tabGivesWay(*state, {e.x, e.y})) return false;
        return extendText(*state);
    });
}

bool extendText(SpineState& s) {
    if (s.panelState == "step1") {
        s.panelState = "step2";
        // The dim layer stays transparent here, so it does not intercept touches; it only has
        // to lie beneath the panel for backgroundHitNil2.
        s.dimLayer->toFront();
        s.effectPanel->toFront();
        forceZoomOut(s);
        tweenPanel(s, extendedPose(s.ctx.metrics));
        turnArrow(s, 0.9);
        s.panel->box->accessibleName = "Hide the explanation";
        std::weak_ptr<SpineState> weak = s.weak_from_this();
        // backgroundHitNil2: a touch or tap on the shown dim layer toggles the panel.
        s.panel->backgroundHitNil2.attach(
            s.dimLayer,
            [weak](const TouchEvent&) {
                if (auto state = weak.lock()) extendText(*state);
                return true;
            },
            [weak](const TapEvent&) {
                if (auto state = weak.lock()) extendText(*state);
                return true;
            });
        buildExplanation(s);
        setStateLater(s, "step3");
    } else if (s.panelState == "step3") {
        s.panelState = "step2";
        collapseSteps(s);
    }
    // "step2": the panel is moving; the event is absorbed.
    return true;
}

void collapsePanel(SpineState& s) { collapseSteps(s); }

void buildExplanation(SpineState& s) {
    if (!s.currentSelection) return;
    const Vertebra* record = findVertebra(*s.currentSelection);
    if (!record) return;
    // Overlapping pending state changes can let the panel extend again while an explanation
    // is still shown; replace it rather than stack a second copy that no collapse would fade.
    deleteExplanation(s);
    EffectPanelParts& p = *s.panel;
    p.explanation = newParagraph(
        s.ctx.runtime, p.paragraphHolder.get(), record->explanation, static_cast<std::size_t>(record->wrapWidth),
        ParagraphOptions{.font = "Helvetica", .size = kExplanationSize, .color = kExplanationColour, .lineHeight = 1});
    p.explanation->name = "explanation";
    p.explanation->role = Role::Text;
    p.explanation->accessibleName = readableExplanation(record->explanation);
    p.explanation->x = kParagraphX;
    p.explanation->y = record->paragraphOffset;
}

void deleteExplanation(SpineState& s) {
    EffectPanelParts& p = *s.panel;
    if (!p.explanation) return;
    p.explanation->removeSelf();
    p.explanation.reset();
}

void showVertebraOnPanel(SpineState& s, const Vertebra& record) {
    const ContentMetrics& m = s.ctx.metrics;
    EffectPanelParts& p = *s.panel;
    const Color colour{record.regionColour.r, record.regionColour.g, record.regionColour.b, 255};
    p.header->setText(record.regionHeader);
    p.header->x = m.midX + 105;
    p.header->y = m.midY + kHeaderStartBelowCentre;
    p.header->color = colour;
    fitHeader(s);
    p.label->setText(record.vertebraLabel);
    p.label->color = colour;
}

}  // namespace vl
