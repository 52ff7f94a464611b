#include "platform/sdl/sdl_device.h"

#include <algorithm>
#include <cctype>

#include "platform/services/url_policy.h"

namespace vl {

namespace {

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return "";
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

bool mayOpenWithSystem(const std::string& url, std::string* reason) {
    const std::string scheme = schemeOf(url);
    UrlAction action;
    if (scheme == "tel")
        action = UrlAction::Call;
    else if (scheme == "http" || scheme == "https")
        action = UrlAction::WebOverlay;
    else if (scheme == "geo" || scheme == "maps")
        action = UrlAction::Map;
    else {
        if (reason) *reason = "scheme not opened by this app";
        return false;
    }
    const UrlVerdict verdict = checkUrl(action, url);
    if (!verdict.allowed && reason) *reason = std::string(verdict.reason);
    return verdict.allowed;
}

// One message box on its helper thread. The thread owns copies of the texts; `done` and
// `button` are what the event thread reads back.
struct SdlDevice::ShowingAlert {
    AlertRequest request;
    std::thread thread;
    std::atomic<bool> done{false};
    int button = 1;
    std::string error;
};

SdlDevice::SdlDevice(Console& console, std::string osName) : m_console(console), m_os(std::move(osName)) {}

SdlDevice::~SdlDevice() {
    // A box still up at exit is left to close with the process; its thread is not waited for.
    if (m_alert && m_alert->thread.joinable()) m_alert->thread.detach();
    if (m_haptic) SDL_HapticClose(m_haptic);
}

void SdlDevice::showAlert(AlertRequest alert) {
    if (m_alert) {
        m_queued.push_back(std::move(alert));
        return;
    }
    startAlert(std::move(alert));
}

void SdlDevice::startAlert(AlertRequest alert) {
    auto showing = std::make_shared<ShowingAlert>();
    showing->request = std::move(alert);
    if (showing->request.buttons.empty()) showing->request.buttons.push_back("OK");
    // The thread reads only its own copies and writes `button`, `error`, then `done`.
    showing->thread = std::thread([state = showing.get()] {
        const AlertRequest& r = state->request;
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (std::size_t i = 0; i < r.buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == 0) flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back({flags, static_cast<int>(i + 1), r.buttons[i].c_str()});
        }
        const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                      nullptr,
                                      r.title.c_str(),
                                      r.message.c_str(),
                                      static_cast<int>(buttons.size()),
                                      buttons.data(),
                                      nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) state->error = SDL_GetError();
        // SDL keeps its error text per thread; this thread is not one of SDL's, so its share
        // is freed here or never.
        SDL_TLSCleanup();
        state->button = pressed >= 1 ? pressed : 1;
        state->done.store(true, std::memory_order_release);
    });
    m_alert = std::move(showing);
}

void SdlDevice::poll() {
    if (!m_alert || !m_alert->done.load(std::memory_order_acquire)) return;
    auto finished = std::move(m_alert);
    finished->thread.join();
    if (!finished->error.empty())
        m_console.log("alert \"" + finished->request.title + "\" could not be shown (" + finished->error +
                      "); taken as its first button");
    if (!m_queued.empty()) {
        startAlert(std::move(m_queued.front()));
        m_queued.pop_front();
    }
    if (finished->request.onComplete) finished->request.onComplete(finished->button);
}

void SdlDevice::showWebOverlay(const std::string& url, Box rect) {
    m_web = WebOverlayState{url, rect};
    ++m_webRequests;
    if (!isUrlAllowed(UrlAction::WebOverlay, url)) {
        m_console.log("web overlay: not opening " + printableForLog(url));
        return;
    }
    if (!m_overlayByHost) openOverlayInSystemBrowser(url, "this build has no browser view");
}

void SdlDevice::openOverlayInSystemBrowser(const std::string& url, const std::string& why) {
    if (!isUrlAllowed(UrlAction::WebOverlay, url)) return;
    m_console.log("web overlay: " + why + "; opening " + printableForLog(url) + " in the system browser");
    if (SDL_OpenURL(url.c_str()) != 0) m_console.log(std::string("web overlay: cannot open it: ") + SDL_GetError());
}

bool SdlDevice::openURL(const std::string& url) {
    std::string reason;
    if (!mayOpenWithSystem(url, &reason)) {
        m_console.log("openURL refused (" + reason + "): " + printableForLog(url));
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        m_console.log("openURL failed for " + printableForLog(url) + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void SdlDevice::vibrate() {
    if (!m_hapticTried) {
        m_hapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            m_haptic = SDL_HapticOpen(0);
            if (m_haptic && SDL_HapticRumbleInit(m_haptic) != 0) {
                SDL_HapticClose(m_haptic);
                m_haptic = nullptr;
            }
        }
    }
    if (m_haptic && SDL_HapticRumblePlay(m_haptic, 0.75f, 300) == 0) return;
    m_console.log("vibrate: no haptic device here");
}

}  // namespace vl
