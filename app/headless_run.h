#pragma once
// One headless run of the app: recording console and device, FreeType and HarfBuzz metrics, the app host,
// and the platform's default key action (counting the key). Used by scripted runs and tests.

#include <memory>
#include <vector>

#include "app/app_host.h"
#include "platform/headless/recording_device.h"
#include "platform/services/console.h"
#include "platform/services/shaped_text_measurer.h"

namespace vl {

class HeadlessRun {
public:
    explicit HeadlessRun(const AppOptions& options, std::unique_ptr<HttpClient> http = nullptr);

    AppHost& host() { return *m_host; }
    Runtime& runtime() { return m_host->runtime(); }
    RecordingDevice& device() { return m_device; }
    RecordingConsole& console() { return m_console; }
    const std::vector<KeyEvent>& systemKeys() const { return m_systemKeys; }
    const AppOptions& options() const { return m_options; }

    // Start-up and the application start event at time 0.
    void launch() { m_host->launch(); }
    // One finger (id 1). A download the touch starts has ended, and its completion has run,
    // when this returns (the virtual clock stands still meanwhile).
    void touch(TouchPhase phase, double x, double y);
    void tap(double x, double y);
    // Activates the first reachable object named `name` (in reading order) as a tap at its
    // probe point with this run's finger. False when nothing reachable has that name.
    bool activate(const std::string& name);
    // Waits for a download under way and runs its completion (the clock does not move).
    void settle() { settleTransfers(m_host->http()); }
    std::string dump();

private:
    AppOptions m_options;
    RecordingConsole m_console;
    RecordingDevice m_device;
    ShapedTextMeasurer m_measurer;
    std::vector<KeyEvent> m_systemKeys;
    std::unique_ptr<AppHost> m_host;
};

}  // namespace vl
