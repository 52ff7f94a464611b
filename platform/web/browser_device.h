#pragma once
// The device's services through the page: the alert as a dialog of the page, the web overlay
// as an iframe over its rectangle, addresses handed to the browser, vibration, and the
// activity indicator's state (drawn by the canvas renderer into a canvas of its own).

#include <optional>
#include <string>
#include <vector>

#include "platform/render/view_mapping.h"
#include "platform/services/device.h"

namespace vl::web {

class BrowserDevice final : public Device {
public:
    void setActivityIndicator(bool shown) override { m_indicator = shown; }
    bool activityIndicator() const override { return m_indicator; }

    void showAlert(AlertRequest alert) override;
    bool alertShowing() const override { return m_alert.has_value(); }
    // The page's alert was closed with button `index` (from 1): the completion runs now.
    void alertClosed(int index);

    void showWebOverlay(const std::string& url, Box rect) override;
    void cancelWebOverlay() override;
    std::optional<WebOverlayState> webOverlay() const override { return m_web; }
    // Puts the iframe over the overlay rectangle in canvas pixels (CSS pixels are worked out by
    // the page), or takes it away: when it changed, or when the canvas was `resized`.
    void syncOverlay(const ViewMapping& mapping, bool resized);

    bool openURL(const std::string& url) override;
    void vibrate() override;
    void setStatusBarHidden(bool) override {}
    void announce(const std::string& text) override;
    std::string osName() const override { return "Web"; }

    // The maker's web site, the one page of the app's own origin the overlay may show.
    std::string website;

    // What was handed on and what shows, for the page's tests.
    const std::vector<std::string>& opened() const { return m_opened; }
    const AlertRequest* alert() const { return m_alert ? &*m_alert : nullptr; }

private:
    bool m_indicator = false;
    std::optional<AlertRequest> m_alert;
    std::optional<WebOverlayState> m_web;
    bool m_webChanged = false;
    std::vector<std::string> m_opened;
};

}  // namespace vl::web
