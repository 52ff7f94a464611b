#include "platform/sdl/sdl_device.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/services/url_policy.h"

extern char** environ;

namespace vl {

namespace {

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return "";
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value as written in an address: "+" is a space, %XX a byte.
std::string decodeQueryValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out.push_back(' ');
        } else if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
                   hexValue(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// SDL shows a message box from a process of its own, forked from the thread that asks for the
// box and waiting for it. Left to itself that process outlives the app (it takes SDL's signal
// handlers with it, so it ignores SIGTERM, and stays until its box is clicked). A process forked
// while this thread shows a box is therefore bound to it: it is killed when its parent thread
// ends, that is when the app ends however it ends (its window closed, SIGTERM, even SIGKILL),
// and it dies of SIGTERM and SIGINT itself.
thread_local bool t_showingBox = false;
pid_t g_appPid = 0;

void bindBoxProcessToTheApp() {
    if (!t_showingBox) return;  // a fork of another thread's (WebKit's, say): left alone
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_appPid) _exit(1);  // the app ended before the line above
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

// Shows a box through `show` on this thread, its process bound to the app.
template <typename Show>
auto withBoxBoundToTheApp(Show show) {
    static std::once_flag registered;
    std::call_once(registered, [] {
        g_appPid = getpid();
        pthread_atfork(nullptr, nullptr, &bindBoxProcessToTheApp);
    });
    t_showingBox = true;
    auto result = show();
    t_showingBox = false;
    return result;
}

// The desktop file of the program registered for addresses of `scheme` ("" when none is), as
// `xdg-mime query default x-scheme-handler/SCHEME` says (run directly, no shell); nullopt when
// it cannot be asked.
std::optional<std::string> registeredHandler(const std::string& scheme) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg0 = "xdg-mime", arg1 = "query", arg2 = "default", arg3 = "x-scheme-handler/" + scheme;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[512];
        for (;;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (text.size() < 4096) text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(out[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return std::string();
    const auto first = text.find_first_not_of(" \t\r\n");
    return text.substr(first, end - first + 1);
}

// Wakes the event loop, which may be asleep waiting for input.
void wakeEventLoop() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

}  // namespace

std::optional<std::string> placeInMapAddress(const std::string& url) {
    // The place a map address searches for: its query's q (geo: and Android's maps), address or
    // daddr (Apple's maps:), query (a web map's search).
    const auto question = url.find('?');
    if (question != std::string::npos) {
        std::string_view query = std::string_view(url).substr(question + 1);
        query = query.substr(0, query.find('#'));
        for (const char* name : {"q", "address", "daddr", "query"}) {
            std::string_view rest = query;
            while (!rest.empty()) {
                const std::string_view pair = rest.substr(0, rest.find('&'));
                rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : std::string_view();
                const auto equals = pair.find('=');
                if (equals == std::string_view::npos || pair.substr(0, equals) != name) continue;
                std::string place = decodeQueryValue(pair.substr(equals + 1));
                const auto first = place.find_first_not_of(" \t");
                if (first == std::string::npos) continue;
                place = place.substr(first, place.find_last_not_of(" \t") - first + 1);
                return place;
            }
        }
    }
    // A geo: address without a query is a point, "geo:LAT,LON[,ALT][;...]": its latitude and
    // longitude (0,0 is what addresses searching by query put there, no place at all).
    if (schemeOf(url) == "geo") {
        std::string point = url.substr(4, question == std::string::npos ? std::string::npos : question - 4);
        point = point.substr(0, point.find(';'));
        const auto comma = point.find(',');
        const std::string latitude = point.substr(0, comma);
        const std::string longitude =
            comma == std::string::npos ? "" : point.substr(comma + 1, point.find(',', comma + 1) - comma - 1);
        auto number = [](const std::string& s) {
            return !s.empty() && s.find_first_not_of("0123456789.-+") == std::string::npos;
        };
        if (number(latitude) && number(longitude) &&
            !(std::strtod(latitude.c_str(), nullptr) == 0 && std::strtod(longitude.c_str(), nullptr) == 0))
            return "latitude " + latitude + ", longitude " + longitude;
    }
    return std::nullopt;
}

std::pair<std::string, std::string> noOpenerMessage(const std::string& url) {
    if (schemeOf(url) == "tel")
        return {"No phone here", "This computer has no program that places calls. Call the clinic on " +
                                     printableForLog(url.substr(4)) + "."};
    if (const std::optional<std::string> place = placeInMapAddress(url))
        return {"No map here",
                "This computer has no program that opens maps. The clinic's address:\n" + printableForLog(*place)};
    return {"No map here",
            "This computer has no program that opens this map. The clinic's map address:\n" + printableForLog(url)};
}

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

// One run of the desktop's opener; the helper thread fills in `failure` and sets `done`.
struct SdlDevice::Opening {
    std::string url;
    std::atomic<bool> done{false};
    std::string failure;  // empty when the opener took the address
};

SdlDevice::SdlDevice(Console& console, std::string osName) : m_console(console), m_os(std::move(osName)) {}

SdlDevice::~SdlDevice() {
    // A box still up at exit goes with the process (see withBoxBoundToTheApp); its thread is
    // not waited for.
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
        if (withBoxBoundToTheApp([&] { return SDL_ShowMessageBox(&data, &pressed); }) != 0)
            state->error = SDL_GetError();
        // SDL keeps its error text per thread; this thread is not one of SDL's, so its share
        // is freed here or never.
        SDL_TLSCleanup();
        state->button = pressed >= 1 ? pressed : 1;
        state->done.store(true, std::memory_order_release);
    });
    m_alert = std::move(showing);
}

void SdlDevice::poll() {
    std::erase_if(m_openings, [this](const std::shared_ptr<Opening>& o) {
        if (!o->done.load(std::memory_order_acquire)) return false;
        if (!o->failure.empty()) {
            m_console.log("openURL: nothing here opens " + printableForLog(o->url) + " (" + o->failure + ")");
            auto [title, message] = noOpenerMessage(o->url);
            // Its own thread, as an alert's: the box blocks the thread that shows it. Without a
            // video subsystem (no window) there is nothing to show it on.
            if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
                std::thread([title = std::move(title), message = std::move(message)] {
                    withBoxBoundToTheApp([&] {
                        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                                        nullptr);
                    });
                    SDL_TLSCleanup();  // the error text of a box that could not be shown
                }).detach();
        }
        return true;
    });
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
    auto opening = std::make_shared<Opening>();
    opening->url = url;
    m_openings.push_back(opening);
    std::thread([opening, scheme = schemeOf(url)] {
        // xdg-open hands an address of a scheme nothing is registered for to the web browser,
        // which cannot place a call or show a geo: place: such an address is not opened there.
        if (scheme != "http" && scheme != "https") {
            if (const std::optional<std::string> handler = registeredHandler(scheme); handler && handler->empty()) {
                opening->failure = "no program is registered for " + scheme + ": addresses";
                opening->done.store(true, std::memory_order_release);
                wakeEventLoop();
                return;
            }
        }
        std::string arg0 = "xdg-open", arg1 = opening->url;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t pid = -1;
        if (const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); error != 0) {
            opening->failure = std::string("cannot run xdg-open: ") + std::strerror(error);
        } else {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                opening->failure = "xdg-open ended with status " + std::to_string(WEXITSTATUS(status));
        }
        opening->done.store(true, std::memory_order_release);
        wakeEventLoop();
    }).detach();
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
