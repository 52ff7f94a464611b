/*
 * Hands device requests to the page's script functions and keeps the state behind later queries.
 * Alerts and addresses go out at once, while overlay changes are only recorded until syncOverlay
 * applies them.
 */
#include "platform/web/browser_device.h"

#include "platform/headless/json_writer.h"
#include "platform/web/semantics.h"
#include "platform/web/web_js.h"

namespace vl::web {

void BrowserDevice::showAlert(AlertRequest alert) {
    JsonWriter buttons;
    buttons.beginArray();
    for (const auto& label : alert.buttons) buttons.value(label);
    buttons.endArray();
    vl_js_show_alert(alert.title.c_str(), alert.message.c_str(), buttons.str().c_str());
    Semantics::alertShown(alert.title, alert.message);
    // Stored last, since the calls above still read the alert's strings.
    m_alert = std::move(alert);
}

void BrowserDevice::alertClosed(int index) {
    if (!m_alert) return;
    // The handler is taken out and the alert cleared before it runs, so an alert it shows itself
    // is not wiped by the reset.
    auto done = std::move(m_alert->onComplete);
    m_alert.reset();
    if (done) done(index);
}

void BrowserDevice::showWebOverlay(const std::string& url, Box rect) {
    m_web = WebOverlayState{url, rect};
    m_webChanged = true;
}

void BrowserDevice::cancelWebOverlay() {
    if (!m_web) return;
    m_web.reset();
    m_webChanged = true;
}

void BrowserDevice::syncOverlay(const ViewMapping& mapping, bool resized) {
    // A resize moves the rectangle's pixels even when the overlay is unchanged.
    if (!m_webChanged && !resized) return;
    m_webChanged = false;
    if (!m_web) {
        vl_js_hide_overlay();
        return;
    }
    const Box r = mapping.contentToPixels().mapBox(m_web->rect);
    vl_js_show_overlay(m_web->url.c_str(), r.x, r.y, r.w, r.h, website.c_str());
}

bool BrowserDevice::openURL(const std::string& url) {
    // Recorded even when the page then reports failure.
    m_opened.push_back(url);
    return vl_js_open_url(url.c_str()) != 0;
}

void BrowserDevice::vibrate() { vl_js_vibrate(); }

void BrowserDevice::announce(const std::string& text) { Semantics::announce(text); }

}  // namespace vl::web
