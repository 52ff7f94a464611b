#include "menus/menu_bar.h"

#include <algorithm>
#include <string>

#include "menus/first_run_tour.h"
#include "menus/website_overlay.h"
#include "shell/branding.h"
#include "shell/finger_target.h"

namespace vl {

namespace {

std::shared_ptr<RectObject> hitArea(Runtime& rt, Group& parent, double left, double top, double w, double h,
                                    std::string accessibleName) {
    auto area = rt.newRect(&parent, left, top, w, h);
    area->alpha = 0;
    area->isHitTestable = true;
    area->role = Role::Button;
    area->accessibleName = std::move(accessibleName);
    return area;
}

void fade(Runtime& rt, const std::shared_ptr<DisplayObject>& object, double alpha) {
    if (!object) return;
    rt.tween(object, TweenSpec{.duration = kMenuFadeMs, .easing = Easing::InOutQuad, .alpha = alpha});
}

}  // namespace

void buildMenuBarControls(MenusState& m) {
    Runtime& rt = m.ctx.runtime;
    const ContentMetrics& mc = m.ctx.metrics;
    Group& root = *m.localGroup;

    m.menuBar = rt.newImage(&root, "newMenu.png", 400, 30);
    m.menuBar->x = mc.edgeLeft + 200;
    m.menuBar->y = mc.edgeTop + 18;

    m.menuButton = hitArea(rt, root, mc.edgeLeft + 4, mc.edgeTop + 7, 85, 25, "Menu");
    m.menuButton->addTapListener(tapAction(m, [](MenusState& s) { return menudropDownList(s); }));

    m.clinicFinderItem = hitArea(rt, root, mc.edgeLeft + 95, mc.edgeTop + 7, 150, 25, "Clinic Finder");
    m.clinicFinderItem->addTapListener(tapAction(m, [](MenusState& s) { return FindChiroList(s); }));

    m.logoButton = rt.newImage(&root, "logo.png", 150, 67);
    m.logoButton->xScale = m.logoButton->yScale = 0.45;
    m.logoButton->x = mc.edgeLeft + 45;
    m.logoButton->y = mc.edgeBottom - 30;
    m.logoButton->role = Role::Button;
    m.logoButton->accessibleName = "Meridell Wellness web site";
    m.logoButton->addTapListener(tapAction(m, [](MenusState& s) { return openWebsiteOverlay(s); }));

    // Only the box's top-left 17 x 40 lies on screen, in the bottom-right corner.
    m.helpButton = rt.newTextBox(&root, "?", mc.edgeRight - 17, mc.edgeBottom - 40, 100, 107, "Helvetica-Bold", 20);
    m.helpButton->color = Color{255, 255, 225, 255};
    m.helpButton->alpha = 0.7;
    m.helpButton->isHitTestable = true;
    m.helpButton->role = Role::Button;
    m.helpButton->accessibleName = "Help";
    m.helpButton->addTapListener(tapAction(m, [](MenusState& s) { return AppHintsGo(s); }));
    // The "?" is drawn small; its hit area is the corner's on-screen part of the box, kFingerTarget
    // wide, stopping short of the coccyx's hit area (which reaches x midX + 205 in the overview
    // on a 3:2 screen, where the corner is nearest the spine).
    const double helpLeft = std::max(mc.edgeRight - kFingerTarget, mc.midX + 206);
    m.helpButton->setHitAreaInContent({helpLeft, mc.edgeBottom - 40, mc.edgeRight - helpLeft, 40});

    m.copyrightNotice = rt.newTextBox(&root, std::string(kCopyrightNotice), mc.edgeRight - 310, mc.edgeBottom - 10, 200,
                                      107, "Helvetica", 6);
    m.copyrightNotice->color = Color{255, 255, 255, 255};
    m.copyrightNotice->alpha = 0.6;
    m.copyrightNotice->role = Role::Text;
    m.copyrightNotice->accessibleName = std::string(kCopyrightNotice);
}

void buildDropDownMenu(MenusState& m) {
    Runtime& rt = m.ctx.runtime;
    const ContentMetrics& mc = m.ctx.metrics;

    m.dropDown = rt.newGroup(m.localGroup.get());
    m.dropDown->alpha = 0;
    m.dropDown->x = mc.edgeLeft - 100;
    m.dropDown->y = mc.edgeTop - 100;

    m.dropDownBackground = rt.newImage(m.dropDown.get(), "newSearch.png", 158, 71);
    m.dropDownBackground->x = 270;
    m.dropDownBackground->y = 138;

    for (auto* holder : {&m.bodyPartHolder, &m.symptomHolder}) {
        *holder = rt.newGroup(m.dropDown.get());
        (*holder)->x = 0;
        (*holder)->y = 4;
        (*holder)->alpha = 0;
    }

    m.bodyPartEntry = hitArea(rt, *m.dropDown, 200, 108, 150, 30, "Search by body part");
    m.bodyPartEntry->addTapListener(tapAction(m, [](MenusState& s) { return showBodyPartList(s); }));
    m.symptomEntry = hitArea(rt, *m.dropDown, 200, 138, 150, 30, "Search by symptom");
    m.symptomEntry->addTapListener(tapAction(m, [](MenusState& s) { return showSymptomList(s); }));
}

bool menudropDownList(MenusState& m) {
    Runtime& rt = m.ctx.runtime;
    if (!m.dropDown) return true;
    if (m.menuOpen) {
        // Closing: only MenusGoAway gets here (the open menu covers its own button).
        m.menuOpen = false;
        fade(rt, m.dropDown, 0);
        return true;
    }
    m.menuOpen = true;
    // While the menu shows, nothing beneath the dim layer receives a touch or a tap. The
    // absorbers are attached once and stay: at rest the dim layer is transparent and not
    // hit-testable, so they take nothing then.
    if (m.chart.dimLayer) {
        if (!m.dimTouchAbsorber) m.dimTouchAbsorber = m.chart.dimLayer->addTouchListener(absorbTouch);
        if (!m.dimTapAbsorber) m.dimTapAbsorber = m.chart.dimLayer->addTapListener(absorbTap);
        m.chart.dimLayer->toFront();
    }
    m.dropDown->toFront();
    fade(rt, m.chart.dimLayer, kDimShownAlpha);
    fade(rt, m.dropDown, 1);
    // Back to the overview pose, zoomed or not.
    if (m.chart.forceZoomOut) m.chart.forceZoomOut();
    m.ctx.console.log("Zoom In = false menudropDownList");
    return true;
}

void MenusGoAway(MenusState& m) {
    // The website overlay goes as its close button takes it: the page, its backdrop and the
    // button, so nothing is left blocking the chart.
    if (m.overlayOpen)
        closeWebsiteOverlay(m);
    else if (m.ctx.device.webOverlay())
        m.ctx.device.cancelWebOverlay();
    fade(m.ctx.runtime, m.chart.dimLayer, 0);
    m.menuOpen = true;
    menudropDownList(m);  // takes its closing branch
    if (m.bodyPartHolder) m.bodyPartHolder->alpha = 0;
    if (m.symptomHolder) m.symptomHolder->alpha = 0;
    m.ctx.console.log("MenusGoAway Touched");
}

bool FindChiroList(MenusState& state) {
    // Opening the picker discards this scene at once; the context outlives it.
    AppContext& ctx = state.ctx;
    ctx.scenes.openScene("RuduZUzodo_PickLocation");
    ctx.console.log("FindChiroList Selected");
    return true;
}

bool AppHintsGo(MenusState& state) {
    Settings& settings = state.ctx.settings;
    settings.setSetting(std::string("DirectionStep"), std::string("Step1"));
    settings.saveSettings();
    RunDirections(state);
    GoToStep(state);
    state.ctx.console.log("AppHintsGo Selected");
    return true;
}

// The entries respond only while the menu is open: during the 200 ms fade-out after a row
// was chosen the drop-down is still partly opaque, and the tap that follows the row's touch
// must not bring a list back into the closing menu.
bool showBodyPartList(MenusState& m) {
    if (!m.menuOpen) return true;
    m.bodyPartHolder->alpha = 1;
    m.symptomHolder->alpha = 0;
    return true;
}

bool showSymptomList(MenusState& m) {
    if (!m.menuOpen) return true;
    m.symptomHolder->alpha = 1;
    m.bodyPartHolder->alpha = 0;
    return true;
}

}  // namespace vl
