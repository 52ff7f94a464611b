#include "app/headless_run.h"

#include "platform/headless/state_dump.h"

namespace vl {

HeadlessRun::HeadlessRun(const AppOptions& options, std::unique_ptr<HttpClient> http)
    : m_options(options), m_device(options.os.value_or("Linux")) {
    m_host = std::make_unique<AppHost>(options, m_device, m_console, m_measurer, std::move(http));
    Runtime& rt = m_host->runtime();
    rt.onUnhandledKey = [this](const KeyEvent& e) { m_systemKeys.push_back(e); };
    // Virtual time stands still while a download lasts: the runtime waits for it on the spot.
    rt.settleHold = [this] { settle(); };
}

void HeadlessRun::touch(TouchPhase phase, double x, double y) {
    runtime().touch(1, phase, x, y);
    settle();
}

void HeadlessRun::tap(double x, double y) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
}

bool HeadlessRun::activate(const std::string& name) {
    for (const auto& item : m_host->accessibleObjects())
        if (item.name == name) {
            tap(item.probe.x, item.probe.y);
            return true;
        }
    return false;
}

std::string HeadlessRun::dump() {
    std::optional<std::pair<std::uint64_t, Box>> focus;
    if (const auto f = m_host->keyboard().focused()) focus.emplace(f->object->id(), f->box);
    return dumpState({runtime(), m_device, m_console, m_host->scenes().currentName(), m_host->settings().fileContent(),
                      m_systemKeys, focus});
}

}  // namespace vl
