#pragma once
// The app's host in the page, as DesktopHost is in a window: the canvas renderer, the page's
// frame loop, the input the page passes on and the elements for screen readers over the
// canvas. The page calls in through the exports of browser_host.cpp (vl_input_at, vl_pointer,
// vl_key, vl_wake, vl_alert_closed, vl_lifecycle); one host exists at a time.
//
// Each animation frame: downloads' completions, the clock to real time (it stands still while
// a download the app waits for is under way), a drawing only when the picture may have changed
// or the canvas changed size, the indicator turning in its own canvas while the app asks for it
// or waits for a download, and the elements for screen readers brought up to a drawn frame in
// a task of their own right after it, so that the picture does not wait for them.

#include <functional>
#include <memory>

#include "platform/core/content_metrics.h"
#include "platform/core/runtime.h"
#include "platform/services/http_client.h"
#include "platform/services/shaped_text_measurer.h"
#include "platform/ui/keyboard_focus.h"
#include "platform/web/browser_device.h"
#include "platform/web/canvas_renderer.h"
#include "platform/web/page_loop.h"
#include "platform/web/semantics.h"

namespace vl::web {

enum class PageEvent { Hidden, Shown };

class BrowserHost {
public:
    // `visibleScreen` gives the area of the screen a screen reader may reach, in content units.
    BrowserHost(Runtime& runtime, BrowserDevice& device, HttpClient& http, ShapedTextMeasurer& measurer,
                const ContentMetrics& metrics, KeyboardFocus& keyboard, std::function<Box()> visibleScreen);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // The page was hidden or shown again.
    std::function<void(PageEvent)> onPageEvent;
    // Whether a picture of the page's own stands for the frame the app would draw now.
    std::function<bool()> pageStandsIn;
    // After every animation frame (the app's settings go to storage).
    std::function<void()> afterFrame;

    // Runs the frame loop; the runtime's time 0 is the page's clock at `startMs`.
    void start();

    CanvasRenderer& renderer() { return m_renderer; }
    long framesDrawn() const { return m_loop.framesDrawn(); }
    bool asleep() const { return m_loop.asleep(); }
    double startMs() const { return m_startMs; }

    // The page's input (the exports' side); inputAt comes before each event, with its time on
    // the page's clock.
    void inputAt(double pageMs) { m_loop.input(pageMs); }
    void pointer(int id, int phase, double px, double py);
    bool key(const char* name, const char* phase);
    void redraw() { m_loop.invalidate(); }
    void alertClosed(int button);
    void pageEvent(PageEvent event);

private:
    bool beforeTurn();
    bool afterTurn(double pageMs);
    void drawFrame();

    Runtime& m_runtime;
    BrowserDevice& m_device;
    HttpClient& m_http;
    KeyboardFocus& m_keyboard;
    CanvasRenderer m_renderer;
    Semantics m_semantics;
    double m_startMs;
    PageLoop m_loop;
    int m_width = 0, m_height = 0;
    bool m_resized = false;
    bool m_firstFrame = true;
    bool m_semanticsDue = false;    // a frame was drawn since the page's elements were brought up to it
    bool m_indicatorShown = false;  // the indicator's canvas shows
    long m_indicatorStep = -1;      // the indicator's step when it was drawn last
    int m_activeTouch = -1;
};

}  // namespace vl::web
