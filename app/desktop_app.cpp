#include "app/desktop_app.h"

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_host.h"
#include "platform/sdl/desktop_host.h"
#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/console.h"
#include "platform/services/shaped_text_measurer.h"
#include "shell/branding.h"

namespace vl {

int runDesktopApp(const AppOptions& options) {
    StderrConsole console;
    SdlDevice device(console, options.os.value_or("Linux"));
    ShapedTextMeasurer measurer;
    AppHost host(options, device, console, measurer);
    Runtime& runtime = host.runtime();
    int w = options.screenWidth, h = options.screenHeight;
    if (w < h) std::swap(w, h);  // the app is laid out in landscape
    auto makeRenderer = [&runtime, &console, &host](SDL_Renderer* renderer) -> std::unique_ptr<FrameRenderer> {
        return makeWindowSceneRenderer(renderer, host.metrics(), runtime.measurer(),
                                       [&console](const std::string& line) { console.log(line); });
    };
    DesktopHost window(w, h, std::string(kAppName), runtime, device, console, host.metrics(), makeRenderer);
    window.appName = kAppName;
    // Built beside the program when WebKitGTK is there (webview/); the file is looked for then.
    window.browserViewModule = VL_BROWSER_VIEW_MODULE;
    window.waitForTransfersOf(host.http());
    window.onResize = [&host](int width, int height) { host.screenResized(width, height); };
    // Idle and drag measuring (scripts/measure-idle): the time of every present, written into
    // this file when the window closes.
    if (const char* log = std::getenv("VERTALINE_PRESENT_LOG"); log && *log) window.logPresents(log);
    // The window smoke test's hook: SIGUSR1 writes the next frame to this file.
    if (const char* shot = std::getenv("VERTALINE_WINDOW_SHOT"); shot && *shot) window.writeShotOnSignal(shot);
    // Start-up timing (scripts/measure-startup): with VERTALINE_STARTUP_MARK=FILE the app
    // writes the wall-clock time (ns since the epoch) at which the first frame showing the
    // splash was presented into FILE, and closes.
    if (const char* mark = std::getenv("VERTALINE_STARTUP_MARK"); mark && *mark) {
        window.afterPresent = [&host, &window, file = std::string(mark), done = false]() mutable {
            if (done || host.scenes().currentName() != "SplashScreen") return;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::ofstream(file) << static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec << "\n";
            done = true;
            window.quit();
        };
    }
    window.focusRing = [&host] { return host.keyboard().ringBox(); };
    host.launch();
    return window.run([&host](LifecycleEvent e) {
        host.app().systemEvent(e == LifecycleEvent::Suspend  ? SystemEvent::Suspend
                               : e == LifecycleEvent::Resume ? SystemEvent::Resume
                                                             : SystemEvent::Exit);
    });
}

}  // namespace vl
