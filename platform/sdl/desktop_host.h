#pragma once
// The app in a desktop window: the window and its SDL renderer, the event loop, input
// mapping. The host draws through the backend-neutral FrameRenderer (platform/render/) that the
// app makes over the window's SDL renderer, and knows nothing of how it draws.
//
// The app's clock starts when the host is made, before SDL and the window are set up: that set-up
// runs within the app's own opening wait rather than before it.
//
// The loop sleeps (SDL_WaitEventTimeout) until input arrives or the runtime's next timer or
// frame is due (see frame_loop.h); on waking, SDL events are turned into the app's input, a
// finished download's and a closed alert's completions run, the runtime advances to the real
// time since start (late frames dropped, timers never), and a frame is drawn and presented
// only when the picture may have changed, at most one a frame period. Resting on a still
// scene the app draws nothing and uses no processor time.
//
// Input:
//   mouse (left button)   one finger: down -> began, motion while down -> moved, up -> ended
//   touch screen fingers  one finger each, SDL's normalised window position to content units
//   mouse wheel, touchpad scrolls the list under the pointer (its accessibleScroll), a row a
//                         click, when a touch there would reach that list first
//   keys                  Escape and AC Back -> "back"; other keys by SDL's name in lower case;
//                         key repeats are not delivered
//   window close          the application exit event, then the loop ends (while a download
//                         is waited for: the download is cancelled and the loop ends at once)
//   F11                   full screen on and off (the window's own; never reaches the app)
//   background/foreground the application suspend/resume events
// A "back" key release that no listener handles closes the app, as a phone's back key leaves it;
// so does one in the app's window while an alert's box shows (the box takes its own keys).
// However the app ends, an alert's box still up goes with it (sdl_device.h).
// The click that focuses the window counts (SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH).
//
// The window can be resized, maximised and made full screen. The picture follows at once,
// letterboxed: the shown scene keeps the visible edges it was built for (its controls stay
// where they were, within reach), and the next scene built is laid out for the window's new
// shape (onResize tells the app; the renderer takes the shown scene's metrics when it draws).
//
// The web overlay: when the app shows one, the host shows the page in a browser view over the
// overlay's rectangle (platform/sdl/browser_view.h), made on first use. When none can be made
// (no WebKitGTK in the build, not on X11) the page opens in the system browser once per
// request, with a console line saying why, and the overlay's frame is drawn in its place.
//
// Test hook: after writeShotOnSignal(FILE) (the app passes a file named in its environment),
// SIGUSR1 makes the next frame be written to FILE as a PNG, read back from the window's
// renderer just before it is shown.

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/frame_loop.h"
#include "platform/core/runtime.h"
#include "platform/render/frame_renderer.h"
#include "platform/sdl/browser_view.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/http_client.h"

namespace vl {

enum class LifecycleEvent { Suspend, Resume, Exit };

class DesktopHost {
public:
    // Makes the frame renderer over the window's SDL renderer (which outlives it).
    using RendererFactory = std::function<std::unique_ptr<FrameRenderer>(SDL_Renderer*)>;

    // Opens the window: `width` x `height` in the desktop's units (the drawable may have more
    // pixels on a high-density display; the picture is drawn at the drawable's own resolution).
    // Throws std::runtime_error when SDL, the window or the renderer cannot be set up.
    DesktopHost(int width, int height, const std::string& title, Runtime& runtime, SdlDevice& device, Console& console,
                const ContentMetrics& metrics, const RendererFactory& makeRenderer);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Runs until the window closes or the app is left with the back key; returns the exit code.
    int run(const std::function<void(LifecycleEvent)>& onLifecycle);
    // Ends the loop after this iteration (after the exit event).
    void quit() { m_quit = true; }

    SDL_Window* window() { return m_window; }
    // One frame as the loop draws it when the picture may have changed: the stage and `layer`
    // drawn by the frame renderer, then presented. Public for the frame benchmarks, which time
    // exactly this.
    void drawAndPresent(const DeviceLayerState& layer);
    FrameRenderer& frameRenderer() { return *m_scene; }
    // Called after each frame is presented (start-up timing hooks in).
    std::function<void()> afterPresent;
    // The keyboard focus's box to ring in each frame (none when nothing is focused).
    std::function<std::optional<Box>()> focusRing;
    // The browser view's module, a file in the program's directory, and the app's name for
    // its window (see browser_view.h); read when the first web overlay shows. Without a
    // module, pages open in the system browser.
    std::string browserViewModule;
    std::string appName;
    // The window has a new size in the desktop's units (resized, maximised, full screen).
    std::function<void(int width, int height)> onResize;
    // Arms the test hook above.
    void writeShotOnSignal(const std::string& file);
    // Measuring hook (scripts/measure-idle): the time of every present, in ms of the app's
    // clock, one a line, written into `file` when the loop ends.
    void logPresents(const std::string& file) {
        m_presentLogFile = file;
        m_presentLog = std::make_unique<std::vector<double>>();
        m_presentLog->reserve(1 << 16);
    }
    // The downloads the app waits for: while one is under way the runtime is held (see
    // http_client.h), frames and the indicator go on, and closing the window cancels it.
    void waitForTransfersOf(HttpClient& http) { m_http = &http; }

private:
    void handle(const SDL_Event& e, const std::function<void(LifecycleEvent)>& onLifecycle);
    // Brings the runtime up to the moment an input event happened (SDL's stamp on it), so the
    // app sees it at that time however long the loop slept.
    void catchUpTo(Uint32 eventTicks);
    Point windowToContent(double wx, double wy) const;
    void leave(const std::function<void(LifecycleEvent)>& onLifecycle);
    void writeWindowShot();
    // Brings the browser view in line with the device's overlay state; true while it shows.
    bool syncBrowserView();
    WindowRect contentToWindow(const Box& box) const;
    Point buttonPosition(const SDL_MouseButtonEvent& button) const;

    Runtime& m_runtime;
    SdlDevice& m_device;
    Console& m_console;
    const ContentMetrics& m_metrics;  // the shown scene's, kept up to date by the app
    ContentMetrics m_drawnMetrics;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<FrameRenderer> m_scene;
    Uint64 m_clockStart;  // SDL ticks when the host was made: the runtime's time 0
    bool m_quit = false;
    bool m_leaveAsked = false;
    bool m_mouseDown = false;
    std::map<SDL_FingerID, int> m_fingers;  // SDL finger -> touch id
    int m_nextTouchId = 2;                  // 1 is the mouse
    std::string m_shotFile;
    std::unique_ptr<BrowserView> m_browser;
    bool m_browserTried = false;
    std::string m_noBrowserWhy;
    std::uint64_t m_overlayRequestsSeen = 0;
    HttpClient* m_http = nullptr;
    FrameLoop* m_frames = nullptr;  // the running loop's, for window events that need a frame
    std::string m_presentLogFile;
    std::unique_ptr<std::vector<double>> m_presentLog;
};

}  // namespace vl
