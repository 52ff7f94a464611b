#pragma once
// The desktop's native services on SDL.
//
//   alert              SDL's message box, modal. It runs on a helper thread so that timers and
//                      frames go on while it shows (the app sees no touches meanwhile); the
//                      completion runs on the event thread, from poll(), after the button.
//                      Closing the box without a button counts as the first button. SDL
//                      shows the box from a process of its own; that process ends with the app,
//                      however the app ends (window closed, SIGTERM, killed), never left behind.
//   openURL            the desktop's opener, xdg-open (spawned, no shell), only for http,
//                      https, tel, geo and maps addresses that pass the URL policy. It runs on
//                      a helper thread that waits for its exit status. For a tel:, geo: or
//                      maps: address it first asks xdg-mime which program is registered for
//                      the scheme (xdg-open would hand one with none to the web browser, which
//                      cannot dial or map it); with none, or when xdg-open finds no program,
//                      a console line says so and a message box shows the number or the
//                      clinic's address, so that the user can dial it or look it up.
//                      (SDL_OpenURL cannot tell: it reports success once the opener is started.)
//   web overlay        the state is kept here; with a window host that has a browser view
//                      (platform/sdl/browser_view.h) the host shows the page in it. Without
//                      one the page opens in the system browser (with a console line) and the
//                      overlay's rectangle is kept, so the app's own controls and hit rules
//                      behave as on a phone.
//   vibrate            SDL haptic rumble when a haptic device is present, else a console line.
//   status bar         a desktop window has none; nothing to do.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/console.h"
#include "platform/services/device.h"

namespace vl {

// Whether an address may be handed to the system: http, https, tel, geo or maps, and passing
// the URL policy for the action that scheme serves. On refusal `reason` says why.
bool mayOpenWithSystem(const std::string& url, std::string* reason);

class SdlDevice final : public Device {
public:
    explicit SdlDevice(Console& console, std::string osName = "Linux");
    ~SdlDevice() override;

    void setActivityIndicator(bool shown) override { m_indicator = shown; }
    bool activityIndicator() const override { return m_indicator; }

    void showAlert(AlertRequest alert) override;
    bool alertShowing() const override { return m_alert != nullptr || !m_queued.empty(); }
    // Runs the completion of an alert whose box has closed, then shows the next one asked
    // for meanwhile. Called by the event loop once per iteration.
    void poll();

    void showWebOverlay(const std::string& url, Box rect) override;
    void cancelWebOverlay() override { m_web.reset(); }
    std::optional<WebOverlayState> webOverlay() const override { return m_web; }
    // Set by a window host that shows overlays itself: showWebOverlay then only records.
    void setOverlayShownByHost(bool byHost) { m_overlayByHost = byHost; }
    // Counts showWebOverlay calls, so a host sees a page shown again with the same address.
    std::uint64_t webOverlayRequests() const { return m_webRequests; }
    // The fallback when no browser view can show the overlay: `why` says why in the console
    // line, and the page opens in the system browser (http and https only).
    void openOverlayInSystemBrowser(const std::string& url, const std::string& why);

    bool openURL(const std::string& url) override;
    void vibrate() override;
    void setStatusBarHidden(bool) override {}
    std::string osName() const override { return m_os; }

private:
    struct ShowingAlert;
    struct Opening;
    void startAlert(AlertRequest alert);

    Console& m_console;
    std::string m_os;
    bool m_indicator = false;
    std::optional<WebOverlayState> m_web;
    std::uint64_t m_webRequests = 0;
    bool m_overlayByHost = false;
    std::shared_ptr<ShowingAlert> m_alert;
    std::deque<AlertRequest> m_queued;
    SDL_Haptic* m_haptic = nullptr;
    bool m_hapticTried = false;
    std::vector<std::shared_ptr<Opening>> m_openings;  // openers not yet reported back
};

// What the message box says when no program opens `url`: {title, message}. For a map, the
// place the address searches for (placeInMapAddress), else the address itself.
std::pair<std::string, std::string> noOpenerMessage(const std::string& url);
// The place a map address names, readable: its query's q, address, daddr or query value
// decoded ("2 Depot Square, Millbrook Junction, IL"), or a geo: point's latitude and longitude.
std::optional<std::string> placeInMapAddress(const std::string& url);

}  // namespace vl
