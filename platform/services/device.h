#pragma once
// The native services the app asks the device for. The desktop implements them with SDL
// (and WebKitGTK where present); the headless backend records every request so tests and
// scripts can look at it and answer alerts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"

namespace vl {

struct AlertRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    // Called with the 1-based index of the button pressed, after the alert has closed.
    std::function<void(int)> onComplete;
};

struct WebOverlayState {
    std::string url;
    Box rect;  // content units
};

class Device {
public:
    virtual ~Device() = default;

    // The activity indicator, drawn by the platform above every scene; it blocks nothing.
    virtual void setActivityIndicator(bool shown) = 0;
    virtual bool activityIndicator() const = 0;

    // A modal alert. While it shows, touches and taps do not reach the app.
    virtual void showAlert(AlertRequest alert) = 0;
    virtual bool alertShowing() const = 0;

    // A web view over `rect`, above every object; touches inside it go to the page. Showing
    // another replaces the first. cancelWebOverlay closes it (no-op when none shows).
    virtual void showWebOverlay(const std::string& url, Box rect) = 0;
    virtual void cancelWebOverlay() = 0;
    virtual std::optional<WebOverlayState> webOverlay() const = 0;

    // Hands an address to the system (a telephone link, a map, a page). The caller has
    // already checked the scheme; returns false when the system refused it.
    virtual bool openURL(const std::string& url) = 0;
    // A short vibration.
    virtual void vibrate() = 0;
    virtual void setStatusBarHidden(bool hidden) = 0;
    // The operating system's name as the app reports it (e.g. "Android", "Linux").
    virtual std::string osName() const = 0;

    // Says `text` to assistive technology without moving its focus (a polite live region):
    // what a selection changed, for one. A device shows its own alerts to it as well. The
    // desktop has no screen-reader bridge, so there it is dropped.
    virtual void announce(const std::string& text) { (void)text; }
};

}  // namespace vl
