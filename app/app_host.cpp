#include "app/app_host.h"

#include "shell/branding.h"

namespace vl {

namespace {
std::unique_ptr<Directories> makeDirectories(const AppOptions& options) {
    return std::make_unique<Directories>(std::string(kAppFileName), options.documents);
}
}  // namespace

AppHost::AppHost(const AppOptions& options, Device& device, Console& console, TextMeasurer& measurer,
                 std::unique_ptr<HttpClient> http)
    : m_runtime(measurer),
      m_scenes(m_runtime, console),
      m_directories(makeDirectories(options)),
      m_settings(m_directories->documents(), console),
      m_http(http ? std::move(http) : makeHttpClient({}, std::string(kAppName) + "/" + std::string(kAppVersion))) {
    m_context.reset(new AppContext{m_runtime, device, console, *m_directories, m_settings, m_scenes, *m_http,
                                   computeContentMetrics(options.screenWidth, options.screenHeight), options.feedServer,
                                   options.website});
    m_screenMetrics = m_context->metrics;
    m_scenes.beforeBuild = [this] {
        m_context->metrics = m_screenMetrics;
        m_keyboard->setScreen(visibleScreen(m_screenMetrics));
    };
    // Made before the app so that its key listener comes ahead of the scenes' own.
    m_keyboard = std::make_unique<KeyboardFocus>(m_runtime, visibleScreen(m_context->metrics));
    m_app = std::make_unique<App>(*m_context);
    // Nothing of the app runs while a download it waits for is under way.
    m_runtime.held = [http = m_http.get()] { return http->busy(); };
    // The device's alert takes all input while it shows, and the web overlay the touches on it.
    m_runtime.inputModal = [&device] { return device.alertShowing(); };
    m_runtime.pointOnOverlay = [&device](Point p) {
        const auto web = device.webOverlay();
        return web && web->rect.contains(p);
    };
}

std::vector<AccessibleObject> AppHost::accessibleObjects() {
    return reachableAccessibleObjects(m_runtime, visibleScreen(m_context->metrics));
}

AppHost::~AppHost() {
    // A transfer still under way is cancelled first: its completion holds a scene that reaches
    // the context. Then the scene group and every late timer go before the services they may
    // reach.
    m_http->cancelAll();
    m_runtime.held = nullptr;
    m_runtime.settleHold = nullptr;
    m_runtime.inputModal = nullptr;
    m_runtime.pointOnOverlay = nullptr;
    m_app.reset();
    m_keyboard.reset();
}

void AppHost::screenResized(int width, int height) {
    if (width > 0 && height > 0) m_screenMetrics = computeContentMetrics(width, height);
}

void AppHost::launch() {
    m_app->startUp();
    m_app->systemEvent(SystemEvent::Start);
}

}  // namespace vl
