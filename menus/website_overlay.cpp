#include "menus/website_overlay.h"

#include "platform/services/url_policy.h"
#include "shell/finger_target.h"

namespace vl {

// A margin of 25 on every side but the top, where the band above the page is as tall as the
// close button's hit area, so the page never covers any of it.
Box websiteOverlayRect(const ContentMetrics& mc) {
    return {mc.edgeLeft + 25, mc.edgeTop + kFingerTarget, mc.visibleWidth - 50, mc.visibleHeight - 25 - kFingerTarget};
}

void buildOverlayCloseButton(MenusState& m) {
    const ContentMetrics& mc = m.ctx.metrics;
    m.overlayCloseButton = m.ctx.runtime.newImage(m.localGroup.get(), "CloseButton.png", 57, 58);
    m.overlayCloseButton->xScale = m.overlayCloseButton->yScale = 0.4;
    m.overlayCloseButton->x = mc.edgeRight - 50;
    m.overlayCloseButton->y = mc.edgeTop + 12;
    m.overlayCloseButton->alpha = 0;  // responds only while shown
    m.overlayCloseButton->role = Role::Button;
    m.overlayCloseButton->accessibleName = "Close the web site";
    // Drawn 23 units wide; hit in a finger-sized square from the screen's top down to the page.
    m.overlayCloseButton->setHitAreaInContent(
        {m.overlayCloseButton->x - kFingerTarget / 2, mc.edgeTop, kFingerTarget, kFingerTarget});
}

bool openWebsiteOverlay(MenusState& m) {
    AppContext& ctx = m.ctx;
    const std::string& site = ctx.website;
    // The site address is a setting; anything but a web page does nothing visible.
    if (const UrlVerdict verdict = checkUrl(UrlAction::WebOverlay, site); !verdict.allowed) {
        ctx.console.log("Website not opened: " + std::string(verdict.reason));
        return true;
    }
    Runtime& rt = ctx.runtime;
    const ContentMetrics& mc = ctx.metrics;

    // A new backdrop each time; earlier ones stay hidden and take nothing.
    m.websiteBackdrop = rt.newRect(m.localGroup.get(), mc.edgeLeft, mc.edgeTop, mc.visibleWidth, mc.visibleHeight);
    m.websiteBackdrop->fill = Color{0, 0, 0, 255};
    m.websiteBackdrop->alpha = 0.6;
    // A tap on it closes the page, as the close button does.
    m.websiteBackdrop->role = Role::Dialog;
    m.websiteBackdrop->accessibleName = "Web site";
    m.websiteBackdrop->addTouchListener(
        touchAction(m, [](MenusState& s, const TouchEvent&) { return removeWebPopUp(s); }));
    m.websiteBackdrop->addTapListener(tapAction(m, [](MenusState& s) { return removeWebPopUp(s); }));

    // Attached once: the button keeps its handlers, and hidden it takes nothing.
    if (m.overlayCloseButton && !m.closeTouch) {
        m.closeTouch = m.overlayCloseButton->addTouchListener(
            touchAction(m, [](MenusState& s, const TouchEvent&) { return closeWebsiteOverlay(s); }));
        m.closeTap =
            m.overlayCloseButton->addTapListener(tapAction(m, [](MenusState& s) { return closeWebsiteOverlay(s); }));
    }

    // The back key closes the page while it shows (on its release; the press is taken too, so
    // neither reaches the platform, which would leave the app). Removed again on closing.
    if (!m.overlayBackKey) {
        std::weak_ptr<MenusState> weak = m.weak_from_this();
        m.overlayBackKey = rt.addKeyListener([weak](const KeyEvent& e) {
            auto state = weak.lock();
            if (!state || !state->overlayOpen || e.keyName != "back") return false;
            if (e.phase == "up") closeWebsiteOverlay(*state);
            return true;
        });
    }

    ctx.device.showWebOverlay(site, websiteOverlayRect(mc));
    m.overlayOpen = true;
    if (m.overlayCloseButton) {
        m.overlayCloseButton->alpha = 1;
        m.overlayCloseButton->toFront();
    }
    return true;
}

bool closeWebsiteOverlay(MenusState& m) {
    // The finger going down closes it; the later phases and the tap find it closed.
    if (!m.overlayOpen) return true;
    m.overlayOpen = false;
    if (m.overlayBackKey) {
        m.ctx.runtime.removeKeyListener(m.overlayBackKey);
        m.overlayBackKey = 0;
    }
    m.ctx.device.cancelWebOverlay();
    if (m.websiteBackdrop) m.websiteBackdrop->alpha = 0;
    if (m.overlayCloseButton) m.overlayCloseButton->alpha = 0;
    m.ctx.console.log("close video popup");
    return true;
}

bool removeWebPopUp(MenusState& state) {
    state.ctx.console.log("removeWebPopUp");
    return true;
}

}  // namespace vl
