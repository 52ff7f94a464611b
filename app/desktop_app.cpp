#include "app/desktop_app.h"

#include "app/app_host.h"
#include "platform/sdl/desktop_host.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/console.h"
#include "platform/services/ttf_text_measurer.h"

namespace vl {

int runDesktopApp(const AppOptions& options) {
    StderrConsole console;
    SdlDevice device(console, options.os.value_or("Linux"));
    TtfTextMeasurer measurer;
    AppHost host(options, device, console, measurer);
    Runtime& runtime = host.runtime();
    runtime.inputModal = [&device] { return device.alertShowing(); };
    runtime.pointOnOverlay = [&device](Point p) {
        const auto web = device.webOverlay();
        return web && web->rect.contains(p);
    };
    int w = options.screenWidth, h = options.screenHeight;
    if (w < h) std::swap(w, h);  // the app is laid out in landscape
    DesktopHost window(w, h, "Vertaline", runtime, device, console, host.metrics());
    host.launch();
    return window.run([&host](LifecycleEvent e) {
        host.app().systemEvent(e == LifecycleEvent::Suspend  ? SystemEvent::Suspend
                               : e == LifecycleEvent::Resume ? SystemEvent::Resume
                                                             : SystemEvent::Exit);
    });
}

}  // namespace vl
