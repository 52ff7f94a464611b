#pragma once
// The headless device: records every request. An alert stays up until a test or script
// presses one of its buttons.

#include <string>
#include <vector>

#include "platform/services/device.h"

namespace vl {

class RecordingDevice final : public Device {
public:
    explicit RecordingDevice(std::string osName = "Linux") : m_os(std::move(osName)) {}

    void setActivityIndicator(bool shown) override { m_indicator = shown; }
    bool activityIndicator() const override { return m_indicator; }

    void showAlert(AlertRequest alert) override;
    bool alertShowing() const override { return m_alert.has_value(); }
    const std::optional<AlertRequest>& alert() const { return m_alert; }
    // Presses button `index` (from 1) of the alert that shows, closes it and runs its
    // completion. Returns false, changing nothing, when no alert shows or there is no such button.
    bool pressAlertButton(int index);

    void showWebOverlay(const std::string& url, Box rect) override { m_web = WebOverlayState{url, rect}; }
    void cancelWebOverlay() override { m_web.reset(); }
    std::optional<WebOverlayState> webOverlay() const override { return m_web; }

    bool openURL(const std::string& url) override {
        m_opened.push_back(url);
        return true;
    }
    const std::vector<std::string>& opened() const { return m_opened; }

    void vibrate() override { ++m_vibrations; }
    int vibrations() const { return m_vibrations; }

    void setStatusBarHidden(bool hidden) override { m_statusBarHidden = hidden; }
    bool statusBarHidden() const { return m_statusBarHidden; }
    std::string osName() const override { return m_os; }

    void announce(const std::string& text) override { m_announcements.push_back(text); }
    const std::vector<std::string>& announcements() const { return m_announcements; }

private:
    std::vector<std::string> m_announcements;
    std::string m_os;
    bool m_indicator = false;
    std::optional<AlertRequest> m_alert;
    std::optional<WebOverlayState> m_web;
    std::vector<std::string> m_opened;
    int m_vibrations = 0;
    bool m_statusBarHidden = false;
};

}  // namespace vl
