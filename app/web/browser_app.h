#pragma once
// The app in the browser, as main() of browser_app.cpp wires it: the page's device, console
// and text measurer, the app host, and the browser host that draws it into the canvas and
// passes the page's input on. No SDL, no threads, no Asyncify: the browser calls us from
// requestAnimationFrame and from its event handlers, and each call returns.

#include <memory>
#include <string>
#include <string_view>

#include "app/app_host.h"
#include "app/options.h"
#include "platform/services/console.h"
#include "platform/services/shaped_text_measurer.h"
#include "platform/web/browser_device.h"
#include "platform/web/browser_host.h"

namespace vl {

// The app's diagnostic lines as the page's console.info.
class BrowserConsole final : public Console {
public:
    void log(std::string_view line) override;
};

struct BrowserApp {
    AppOptions options;
    BrowserConsole console;
    web::BrowserDevice device;
    ShapedTextMeasurer measurer;
    std::unique_ptr<AppHost> host;
    std::unique_ptr<web::BrowserHost> page;
    std::string saved;      // the settings file as last written to storage
    std::string shownLink;  // what the page's address names now
};

// The running app; null before main() has made it.
BrowserApp* browserApp();

}  // namespace vl
