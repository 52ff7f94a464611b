#include "platform/web/browser_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/web/web_js.h"

namespace vl::web {

namespace {
BrowserHost* g_host = nullptr;
}  // namespace

BrowserHost::BrowserHost(Runtime& runtime, BrowserDevice& device, HttpClient& http, ShapedTextMeasurer& measurer,
                         const ContentMetrics& metrics, KeyboardFocus& keyboard, std::function<Box()> visibleScreen)
    : m_runtime(runtime),
      m_device(device),
      m_http(http),
      m_keyboard(keyboard),
      m_renderer(measurer, metrics),
      m_semantics(runtime, keyboard, std::move(visibleScreen), [this] { m_loop.wake(); }),
      m_startMs(emscripten_performance_now()),
      m_loop(runtime, m_startMs) {
    // After a download the clock catches up to real time: late frames are dropped, timers
    // are never.
    m_runtime.dropLateFrames = true;
    m_loop.beforeTurn = [this] { return beforeTurn(); };
    m_loop.pageStandsIn = [this] { return pageStandsIn && pageStandsIn(); };
    m_loop.draw = [this] { drawFrame(); };
    m_loop.afterTurn = [this](double pageMs) { return afterTurn(pageMs); };
    g_host = this;
}

BrowserHost::~BrowserHost() {
    if (g_host == this) g_host = nullptr;
}

void BrowserHost::start() { m_loop.wake(); }

bool BrowserHost::beforeTurn() {
    const int w = vl_js_canvas_width(), h = vl_js_canvas_height();
    m_resized = w != m_width || h != m_height;
    if (m_resized) {
        m_width = w;
        m_height = h;
        m_renderer.resize(w, h);
    }
    const bool transfersEnded = m_http.poll() > 0;
    return m_resized || transfersEnded;
}

void BrowserHost::drawFrame() {
    const DeviceLayerState layer{false, m_runtime.now(), std::nullopt, "", nullptr, m_keyboard.ringBox()};
    m_renderer.draw(m_runtime.stage(), layer);
    if (!m_semanticsDue) {
        m_semanticsDue = true;
        emscripten_set_timeout(
            [](void*) {
                if (!g_host || !g_host->m_semanticsDue) return;
                g_host->m_semanticsDue = false;
                g_host->m_semantics.sync(g_host->m_renderer.mapping());
            },
            0, nullptr);
    }
    if (m_firstFrame) {
        m_firstFrame = false;
        vl_js_first_frame_drawn();
    }
}

bool BrowserHost::afterTurn(double pageMs) {
    m_device.syncOverlay(m_renderer.mapping(), m_resized);
    // The indicator shows while the app asks for it and while it waits for a download (its
    // clock held, as on the desktop). It turns by the page's clock and is drawn again when its
    // leading spoke moves on (12 times a second) or the screen changed.
    const bool indicator = m_device.activityIndicator() || m_http.busy();
    if (indicator) {
        const long step = static_cast<long>(std::floor(pageMs * 12 / 1000));
        if (!m_indicatorShown || m_resized || step != m_indicatorStep) {
            m_renderer.drawIndicator(pageMs);
            m_indicatorShown = true;
            m_indicatorStep = step;
        }
    } else if (m_indicatorShown) {
        m_renderer.hideIndicator();
        m_indicatorShown = false;
    }
    if (afterFrame) afterFrame();
    return indicator;
}

void BrowserHost::pointer(int id, int phase, double px, double py) {
    // One pointer at a time is the app's finger; the others are not passed on.
    if (phase == 0) {
        if (m_activeTouch != -1) return;
        m_activeTouch = id;
    } else if (id != m_activeTouch) {
        return;
    }
    static constexpr TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                            TouchPhase::Cancelled};
    const Point p = m_renderer.mapping().toContent({px, py});
    m_runtime.touch(1, phases[std::clamp(phase, 0, 3)], p.x, p.y);
    if (phase >= 2) m_activeTouch = -1;
    m_loop.wake();
}

bool BrowserHost::key(const char* name, const char* phase) {
    const bool taken = m_runtime.key(name, phase);
    m_loop.wake();
    return taken;
}

void BrowserHost::alertClosed(int button) {
    m_device.alertClosed(button);
    m_loop.invalidate();
}

void BrowserHost::pageEvent(PageEvent event) {
    if (onPageEvent) onPageEvent(event);
    m_loop.wake();
}

}  // namespace vl::web

using vl::web::g_host;

extern "C" {

// An input event happened at `pageMs` on the page's clock (performance.now()) and is about to
// be delivered: the app's clock is brought to that moment first.
EMSCRIPTEN_KEEPALIVE void vl_input_at(double pageMs) {
    if (g_host) g_host->inputAt(pageMs);
}

// Pointer input from the page, in canvas pixels; phase 0 down, 1 move, 2 up, 3 cancel.
EMSCRIPTEN_KEEPALIVE void vl_pointer(int id, int phase, double px, double py) {
    if (g_host) g_host->pointer(id, phase, px, py);
}

// Something the page shows changed outside the display tree (an image finished loading, a
// download ended): draw again.
EMSCRIPTEN_KEEPALIVE void vl_wake() {
    if (g_host) g_host->redraw();
}

// A key from the page ("back" for Escape and the history's back step); returns whether a
// listener of the app took it.
EMSCRIPTEN_KEEPALIVE int vl_key(const char* name, const char* phase) {
    return g_host && g_host->key(name, phase) ? 1 : 0;
}

// The page's alert was closed with button `button` (from 1).
EMSCRIPTEN_KEEPALIVE void vl_alert_closed(int button) {
    if (g_host) g_host->alertClosed(button);
}

// The page was hidden (0) or shown again (1).
EMSCRIPTEN_KEEPALIVE void vl_lifecycle(int event) {
    if (g_host) g_host->pageEvent(event == 0 ? vl::web::PageEvent::Hidden : vl::web::PageEvent::Shown);
}

}  // extern "C"
