#pragma once
// Everything one run of the app needs, wired together: the runtime, the scene manager, the
// settings, the directories, the HTTP client, and the App itself. A backend (headless or
// desktop) supplies the device, the console and the text measurer, and delivers input,
// system events and time.

#include <memory>

#include "app/app.h"
#include "app/options.h"
#include "platform/services/http_client.h"
#include "platform/ui/keyboard_focus.h"

namespace vl {

class AppHost {
public:
    // Throws std::runtime_error with a clear message when the documents or temporary
    // directory cannot be made.
    AppHost(const AppOptions& options, Device& device, Console& console, TextMeasurer& measurer,
            std::unique_ptr<HttpClient> http = nullptr);
    ~AppHost();

    Runtime& runtime() { return m_runtime; }
    SceneManager& scenes() { return m_scenes; }
    Settings& settings() { return m_settings; }
    Directories& directories() { return *m_directories; }
    AppContext& context() { return *m_context; }
    HttpClient& http() { return *m_http; }
    App& app() { return *m_app; }
    const ContentMetrics& metrics() const { return m_context->metrics; }
    // Tab, Enter, Space and the arrows, the same for every backend.
    KeyboardFocus& keyboard() { return *m_keyboard; }
    // What a screen reader or the keyboard can reach right now, in reading order.
    std::vector<AccessibleObject> accessibleObjects();

    // The screen (a window) now has this size in the desktop's units: the next scene built is
    // laid out for it.
    void screenResized(int width, int height);

    // Start-up, then the application start event.
    void launch();

private:
    Runtime m_runtime;
    SceneManager m_scenes;
    std::unique_ptr<Directories> m_directories;
    Settings m_settings;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<KeyboardFocus> m_keyboard;
    std::unique_ptr<App> m_app;
    ContentMetrics m_screenMetrics;  // for the next scene built
};

}  // namespace vl
