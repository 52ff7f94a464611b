#include "platform/sdl/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/core/frame_loop.h"
#include "platform/core/hit_test.h"
#include "platform/sdl/gpu_probe.h"
#include "platform/services/url_policy.h"

namespace vl {

namespace {

volatile std::sig_atomic_t g_windowShotAsked = 0;
extern "C" void askWindowShot(int) { g_windowShotAsked = 1; }

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The platform's key names: Escape and the Android back key are "back", Shift+Tab is
// "shift+tab" (the keyboard focus's way back), the rest SDL's names in lower case ("tab",
// "return", "space", "up", "keypad enter").
std::string keyName(const SDL_Keysym& key) {
    if (key.sym == SDLK_ESCAPE || key.sym == SDLK_AC_BACK) return "back";
    if (key.sym == SDLK_TAB && (key.mod & KMOD_SHIFT)) return "shift+tab";
    return lowerAscii(SDL_GetKeyName(key.sym));
}

// Content units a list scrolls per wheel click: one row, as an arrow key scrolls it.
constexpr double kWheelStep = 40;

// The list a finger at `p` would drag: the first object a touch there is offered to (hit_test.h)
// or the nearest group around it, when that is a list (it scrolls: accessibleScroll). What
// covers the list there (a menu's shade, the tour, an overlay's backdrop) is offered the touch
// first, so a list beneath one is not scrolled.
DisplayObject* listAt(Group& stage, Point p) {
    const auto candidates =
        hitCandidates(stage, p, [](const DisplayObject& o) { return o.hasTouchListener() || o.hasTapListener(); });
    if (candidates.empty()) return nullptr;
    for (DisplayObject* o = candidates.front(); o; o = o->parent())
        if (o->accessibleScroll) return o;
    return nullptr;
}

bool sameEdges(const ContentMetrics& a, const ContentMetrics& b) {
    return a.scale == b.scale && a.edgeLeft == b.edgeLeft && a.edgeTop == b.edgeTop && a.edgeRight == b.edgeRight &&
           a.edgeBottom == b.edgeBottom;
}

}  // namespace

DesktopHost::DesktopHost(int width, int height, const std::string& title, Runtime& runtime, SdlDevice& device,
                         Console& console, const ContentMetrics& metrics, const RendererFactory& makeRenderer)
    : m_runtime(runtime),
      m_device(device),
      m_console(console),
      m_metrics(metrics),
      m_drawnMetrics(metrics),
      m_clockStart(SDL_GetTicks64()) {
    // On a machine without a GPU, OpenGL is Mesa's software rasteriser (llvmpipe): setting up its
    // context costs about 90 ms at start and it draws no faster than SDL's own software
    // renderer, so the window is drawn by the latter. Its frames then go to the X server as
    // they are: framebuffer acceleration off, which would set up OpenGL for the window all the
    // same. SDL_RENDER_DRIVER, when set, chooses instead.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool software = !(chosen && *chosen) && !machineHasGpu();
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The mouse is our one finger and touch screens report fingers: neither is to be
    // synthesised from the other, or one press would arrive twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The click that gives the window focus is a click like any other (SDL drops it by default):
    // after switching windows, the first tap on a vertebra selects it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open a window: " + why);
    }
    const Uint32 want = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
    if (!software) m_renderer = SDL_CreateRenderer(m_window, -1, want);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!m_renderer || !SDL_RenderTargetSupported(m_renderer)) {
        const std::string why = m_renderer ? "the renderer cannot draw offscreen" : SDL_GetError();
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        SDL_Quit();
        throw std::runtime_error("cannot make a renderer: " + why);
    }
    SDL_RendererInfo info{};
    int pw = 0, ph = 0;
    SDL_GetRendererInfo(m_renderer, &info);
    SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
    m_console.log("window " + std::to_string(pw) + "x" + std::to_string(ph) + " pixels, drawn with " +
                  (info.name ? info.name : "?"));
    m_device.setOverlayShownByHost(true);
    m_scene = makeRenderer(m_renderer);
    if (!m_scene) {
        SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        SDL_Quit();
        throw std::runtime_error("cannot make a renderer: none was made for the window");
    }
}

void DesktopHost::writeShotOnSignal(const std::string& file) {
    if (file.empty()) return;
    m_shotFile = file;
    std::signal(SIGUSR1, askWindowShot);
}

DesktopHost::~DesktopHost() {
    m_browser.reset();  // a child of the window: gone before it
    m_scene.reset();    // its textures belong to the renderer
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
    SDL_Quit();
}

Point DesktopHost::windowToContent(double wx, double wy) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
    const double px = wx * pw / std::max(1, ww), py = wy * ph / std::max(1, wh);
    return m_scene->mapping().toContent({px, py});
}

Point DesktopHost::buttonPosition(const SDL_MouseButtonEvent& button) const {
    // SDL gives a button the pointer's last position it saw moving over its window; motion
    // over the browser view goes to the view, so that position can be stale when the pointer
    // has come back from it. While the view shows, the pointer is asked where it is.
    if (m_browser && m_browser->shown()) {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(m_window, &wx, &wy);
        return windowToContent(gx - wx, gy - wy);
    }
    return windowToContent(button.x, button.y);
}

WindowRect DesktopHost::contentToWindow(const Box& box) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
    const Point a = m_scene->mapping().toPixels({box.x, box.y});
    const Point b = m_scene->mapping().toPixels({box.x + box.w, box.y + box.h});
    const double sx = double(ww) / std::max(1, pw), sy = double(wh) / std::max(1, ph);
    const int left = int(std::lround(a.x * sx)), top = int(std::lround(a.y * sy));
    return {left, top, int(std::lround(b.x * sx)) - left, int(std::lround(b.y * sy)) - top};
}

bool DesktopHost::syncBrowserView() {
    const std::optional<WebOverlayState> web = m_device.webOverlay();
    const bool asked = m_device.webOverlayRequests() != m_overlayRequestsSeen;
    m_overlayRequestsSeen = m_device.webOverlayRequests();
    if (web && !m_browserTried) {
        m_browserTried = true;
        if (browserViewModule.empty())
            m_noBrowserWhy = "this build has no browser view";
        else
            m_browser = openBrowserView(m_window, m_console, browserViewModule, appName, &m_noBrowserWhy);
        if (m_browser) m_browser->onBackKey = [this](const char* phase) { m_runtime.key("back", phase); };
    }
    if (m_browser) {
        if (web && isUrlAllowed(UrlAction::WebOverlay, web->url))
            m_browser->show(web->url, contentToWindow(web->rect));
        else
            m_browser->hide();
        m_browser->pump();
        return m_browser->shown();
    }
    if (web && asked) m_device.openOverlayInSystemBrowser(web->url, m_noBrowserWhy);
    return false;
}

void DesktopHost::leave(const std::function<void(LifecycleEvent)>& onLifecycle) {
    if (m_leaveAsked) return;
    m_leaveAsked = true;
    if (onLifecycle) onLifecycle(LifecycleEvent::Exit);
    quit();
}

void DesktopHost::catchUpTo(Uint32 eventTicks) {
    // SDL stamps an event with the low 32 bits of its millisecond ticks when it is queued.
    const Uint64 now = SDL_GetTicks64();
    Uint64 at = (now & ~Uint64{0xffffffff}) | eventTicks;
    if (at > now) at = at >= (Uint64{1} << 32) ? at - (Uint64{1} << 32) : now;
    if (at < m_clockStart) at = m_clockStart;
    if (m_frames) m_frames->input(static_cast<double>(at - m_clockStart));
}

void DesktopHost::handle(const SDL_Event& e, const std::function<void(LifecycleEvent)>& onLifecycle) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP: catchUpTo(e.common.timestamp); break;
        default: break;
    }
    switch (e.type) {
        case SDL_QUIT:
            if (m_http && m_http->busy()) {
                // Nothing of the app runs while it waits for a download: the transfer is
                // cancelled (its file removed with its completion) and the loop ends at once.
                m_http->cancelAll();
                quit();
            } else {
                leave(onLifecycle);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (onLifecycle) onLifecycle(LifecycleEvent::Suspend);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (onLifecycle) onLifecycle(LifecycleEvent::Resume);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !m_mouseDown) {
                m_mouseDown = true;
                const Point p = buttonPosition(e.button);
                m_runtime.touch(1, TouchPhase::Began, p.x, p.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID) {
                const Point p = windowToContent(e.motion.x, e.motion.y);
                m_runtime.touch(1, TouchPhase::Moved, p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && m_mouseDown) {
                m_mouseDown = false;
                const Point p = buttonPosition(e.button);
                m_runtime.touch(1, TouchPhase::Ended, p.x, p.y);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // The wheel and a touchpad's two-finger scroll move the list under the pointer, as
            // a finger's drag would, while no alert shows and no finger holds the list. Over the
            // browser view the page has the wheel (it is the page's window).
            if (e.wheel.which == SDL_TOUCH_MOUSEID || (m_runtime.inputModal && m_runtime.inputModal())) break;
            const float clicks = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            if (clicks == 0) break;
            const Point p = windowToContent(e.wheel.mouseX, e.wheel.mouseY);
            if (m_runtime.pointOnOverlay && m_runtime.pointOnOverlay(p)) break;
            if (DisplayObject* list = listAt(m_runtime.stage(), p)) {
                const auto hold = list->shared_from_this();
                list->accessibleScroll(-clicks * kWheelStep);  // away from the user: rows further up
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(m_window, &ww, &wh);
            const Point p = windowToContent(e.tfinger.x * ww, e.tfinger.y * wh);
            auto it = m_fingers.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (it != m_fingers.end()) break;
                it = m_fingers.emplace(e.tfinger.fingerId, m_nextTouchId++).first;
                m_runtime.touch(it->second, TouchPhase::Began, p.x, p.y);
            } else if (it != m_fingers.end()) {
                const int id = it->second;
                if (e.type == SDL_FINGERUP) m_fingers.erase(it);
                m_runtime.touch(id, e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, p.x, p.y);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int pw = 0, ph = 0;
                SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
                m_scene->resize(pw, ph);
                if (onResize) onResize(e.window.data1, e.window.data2);
            }
            if (m_frames &&
                (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED))
                m_frames->invalidate();
            // A touch cut off by the window losing the pointer ends as cancelled, so no object
            // is left holding a half-finished gesture.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_mouseDown) {
                catchUpTo(e.common.timestamp);
                m_mouseDown = false;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                const Point p = windowToContent(mx, my);
                m_runtime.touch(1, TouchPhase::Cancelled, p.x, p.y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // F11 is the window's own: full screen on and off, as in other desktop programs.
            if (e.key.keysym.sym == SDLK_F11) {
                if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                    const bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                }
                break;
            }
            if (const std::string name = keyName(e.key.keysym); !name.empty()) {
                // A key held down repeats only where a held key means "more of the same": the
                // focus moving on and a list scrolling. Back and activation act once a press.
                const bool repeats = name == "tab" || name == "shift+tab" || name == "up" || name == "down";
                if (e.key.repeat && !repeats) break;
                // The alert's box is a window of its own, which takes its keys itself. Escape
                // in the app's window meanwhile, which the modal app does not see, is the
                // desktop's back key: it closes the app, and the box with it.
                if (name == "back" && m_device.alertShowing()) {
                    if (e.type == SDL_KEYUP) leave(onLifecycle);
                    break;
                }
                m_runtime.key(name, e.type == SDL_KEYDOWN ? "down" : "up");
            }
            break;
        default: break;
    }
}

void DesktopHost::writeWindowShot() {
    if (auto error = m_scene->saveFrame(m_shotFile); !error.empty()) m_console.log("window shot: " + error);
}

void DesktopHost::drawAndPresent(const DeviceLayerState& layer) {
    // A scene built since the last frame may be laid out for the window's new shape.
    if (!sameEdges(m_drawnMetrics, m_metrics)) {
        m_drawnMetrics = m_metrics;
        m_scene->setContentMetrics(m_drawnMetrics);
    }
    m_scene->draw(m_runtime.stage(), layer);
    if (g_windowShotAsked) {
        g_windowShotAsked = 0;
        writeWindowShot();
    }
    SDL_RenderPresent(m_renderer);
}

int DesktopHost::run(const std::function<void(LifecycleEvent)>& onLifecycle) {
    m_runtime.dropLateFrames = true;
    m_runtime.onUnhandledKey = [this, &onLifecycle](const KeyEvent& e) {
        if (e.keyName == "back" && e.phase == "up") leave(onLifecycle);
    };
    const Uint64 start = m_clockStart;
    auto clock = [start] { return static_cast<double>(SDL_GetTicks64() - start); };
    FrameLoop frames(m_runtime);
    m_frames = &frames;
    std::string shownLayer;  // what the device layer showed in the last frame presented
    while (!m_quit) {
        const bool waiting = m_http && m_http->busy();
        // The layer above the stage moves on its own while the indicator turns; the browser
        // view and an alert's thread are looked after once a frame.
        const bool animating = waiting || m_device.activityIndicator();
        const bool tending = (m_browser && m_browser->shown()) || m_device.alertShowing();
        double wake = frames.wakeTime(animating);
        if (tending) wake = std::min(wake, clock() + Runtime::kFrameMs);
        // The shot hook's signal may not interrupt the wait: look for it now and then.
        if (!m_shotFile.empty()) wake = std::min(wake, clock() + 50);
        const double left = wake - clock();
        SDL_Event e;
        const bool got = std::isinf(left)
                             ? SDL_WaitEvent(&e) == 1
                             : SDL_WaitEventTimeout(&e, left > 0 ? static_cast<int>(std::ceil(left)) : 0) == 1;
        if (got) {
            handle(e, onLifecycle);
            while (!m_quit && SDL_PollEvent(&e)) handle(e, onLifecycle);
        }
        if (m_quit) break;
        if (m_http) m_http->poll();
        m_device.poll();
        const double now = clock();
        if (g_windowShotAsked) frames.invalidate();
        bool present = frames.turn(now, animating);
        // A page shown in the browser view covers the overlay's frame; the note is for pages
        // sent to the system browser.
        const bool inView = syncBrowserView();
        const bool indicator = m_device.activityIndicator() || (m_http && m_http->busy());
        const DeviceLayerState layer{indicator,
                                     now,
                                     m_device.webOverlay(),
                                     inView ? "" : "Opened in your web browser",
                                     nullptr,
                                     focusRing ? focusRing() : std::nullopt};
        std::string layerKey = std::string(indicator ? "i" : "-") + layer.webNote;
        // The keyboard's focus ring lies beside the stage: a ring moved is a picture changed.
        if (layer.focusRing)
            layerKey += "f" + std::to_string(layer.focusRing->x) + "," + std::to_string(layer.focusRing->y) + "," +
                        std::to_string(layer.focusRing->w) + "," + std::to_string(layer.focusRing->h);
        if (layer.web)
            layerKey += layer.web->url + "@" + std::to_string(layer.web->rect.x) + "," +
                        std::to_string(layer.web->rect.y) + "," + std::to_string(layer.web->rect.w) + "," +
                        std::to_string(layer.web->rect.h);
        if (layerKey != shownLayer && !present) {
            frames.invalidate();
            present = frames.turn(now, animating);
        }
        if (present) {
            drawAndPresent(layer);
            frames.presented(now);
            shownLayer = layerKey;
            if (m_presentLog) m_presentLog->push_back(now);
            if (afterPresent) afterPresent();
        }
        // Between frames, images read in the background become textures.
        m_scene->betweenFrames();
    }
    m_frames = nullptr;
    m_runtime.onUnhandledKey = nullptr;
    if (m_presentLog) {
        if (std::FILE* f = std::fopen(m_presentLogFile.c_str(), "w")) {
            for (double t : *m_presentLog) std::fprintf(f, "%.1f\n", t);
            std::fclose(f);
        }
    }
    return 0;
}

}  // namespace vl
