// The app in the browser: one canvas filling the page, drawn with Canvas 2D, input from
// Pointer Events, the device's services through the page (DOM alert, iframe overlay,
// localStorage, navigator.vibrate, window.open). No SDL, no threads, no Asyncify: the browser
// calls us from requestAnimationFrame and from its event handlers, and each call returns.
//
// The JavaScript half is platform/web/browser_glue.js (linked with --pre-js): it owns the
// canvas, the image elements made from the artwork's SVGs, the DOM alert and iframe, and
// storage. This file walks the display tree and hands each object to it with its full
// transform to canvas pixels and its opacity down the tree.
//
// Scripts run in the page too (?script=ADDRESS, or window.vertalineRunScript(text)): the same
// headless run on the virtual clock as `vertaline --headless`, with the same dumps.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "app/app_host.h"
#include "app/host_address.h"
#include "app/options.h"
#include "app/script.h"
#include "platform/core/content_metrics.h"
#include "platform/core/runtime.h"
#include "platform/render/device_layer.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/view_mapping.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/console.h"
#include "platform/services/shaped_text_measurer.h"
#include "platform/web/semantics.h"

// The client of scripted runs in the page (browser_http_client.cpp).
std::unique_ptr<vl::HttpClient> makeScriptedHttpClient();

namespace {

// ---- The page's side (browser_glue.js) ----

EM_JS(void, vl_js_begin_frame, (int width, int height), { Module.vl.beginFrame(width, height); });
EM_JS(void, vl_js_end_frame, (), { Module.vl.endFrame(); });
EM_JS(void, vl_js_begin_indicator, (int x, int y, int width, int height),
      { Module.vl.beginIndicator(x, y, width, height); });
EM_JS(void, vl_js_end_indicator, (), { Module.vl.endIndicator(); });
EM_JS(void, vl_js_hide_indicator, (), { Module.vl.hideIndicator(); });
EM_JS(void, vl_js_image,
      (const char* asset, double a, double b, double c, double d, double e, double f, double alpha, double w, double h),
      {
          Module.vl.image(UTF8ToString(asset), [ a, b, c, d, e, f ], alpha, w, h);
      });
EM_JS(void, vl_js_rect,
      (double a, double b, double c, double d, double e, double f, double alpha, double w, double h, int r, int g,
       int bl, int al),
      {
          Module.vl.rect([ a, b, c, d, e, f ], alpha, w, h, r, g, bl, al);
      });
EM_JS(void, vl_js_text,
      (const char* text, const char* font, double a, double b, double c, double d, double e, double f, double alpha,
       double size, double baseline, int r, int g, int bl, int al),
      {
          Module.vl.text(UTF8ToString(text), UTF8ToString(font), [ a, b, c, d, e, f ], alpha, size, baseline, r, g, bl,
                         al);
      });
EM_JS(void, vl_js_push_mask, (), { Module.vl.pushMask(); });
EM_JS(void, vl_js_pop_mask,
      (const char* asset, double a, double b, double c, double d, double e, double f, double x, double y, double w,
       double h),
      {
          Module.vl.popMask(UTF8ToString(asset), [ a, b, c, d, e, f ], x, y, w, h);
      });
EM_JS(int, vl_js_canvas_width, (), { return Module.vl.pixelWidth(); });
EM_JS(int, vl_js_canvas_height, (), { return Module.vl.pixelHeight(); });
EM_JS(void, vl_js_show_alert, (const char* title, const char* message, const char* buttonsJson),
      { Module.vl.showAlert(UTF8ToString(title), UTF8ToString(message), JSON.parse(UTF8ToString(buttonsJson))); });
EM_JS(void, vl_js_show_overlay, (const char* url, double x, double y, double w, double h, const char* website),
      { Module.vl.showOverlay(UTF8ToString(url), x, y, w, h, UTF8ToString(website)); });
EM_JS(void, vl_js_hide_overlay, (), { Module.vl.hideOverlay(); });
EM_JS(int, vl_js_open_url, (const char* url), { return Module.vl.openUrl(UTF8ToString(url)); });
EM_JS(void, vl_js_vibrate, (), { Module.vl.vibrate(); });
EM_JS(int, vl_js_save, (const char* text), { return Module.vl.save(UTF8ToString(text)); });
EM_JS(int, vl_js_keep_unreadable, (const char* text), { return Module.vl.keepUnreadable(UTF8ToString(text)); });
EM_JS(char*, vl_js_load, (), {
    const text = Module.vl.load();
    if (!text) return 0;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});
EM_JS(void, vl_js_first_frame_drawn, (), { Module.vl.firstFrameDrawn(); });
EM_JS(double, vl_js_splash_shown_ms, (), { return Module.vl.splashShownMs(); });
EM_JS(char*, vl_js_page_origin, (), {
    const text = location.origin;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});
// A setting of the page: on a page served from loopback (the demo server, tests) the parameter
// `name` of the page's address where it has one; else the option of that name given to
// createVertaline by the page that loads the app. Loopback is the page's host read as an
// address: 127.0.0.0/8, [::1], or exactly "localhost" (the browser's URL parser has already
// made "127.1" or "0x7f.1" into 127.0.0.1; "127.0.0.1.nip.io" is a name, not an address). On a
// published copy a link cannot set it: a crafted link could otherwise frame any site inside the
// app as if it were the maker's. None: 0.
EM_JS(char*, vl_js_page_setting, (const char* name), {
    const key = UTF8ToString(name);
    let text = typeof Module[key] == 'string' ? Module[key] : null;
    const host = location.hostname;
    const parts = host.split('.');
    const quad = parts.length == 4 && parts.every(function(n) {
        return n.length > 0 && n.length <= 3 && String(Number(n)) == n && Number(n) <= 255;
    });
    const loopback = host == 'localhost' || host == '[::1]' || (quad && parts[0] == '127');
    const asked = loopback ? new URLSearchParams(location.search).get(key) : null;
    if (asked != null) text = asked;
    if (text == null) return 0;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// ---- The device's services through the page ----

class BrowserDevice final : public vl::Device {
public:
    void setActivityIndicator(bool shown) override { m_indicator = shown; }
    bool activityIndicator() const override { return m_indicator; }

    void showAlert(vl::AlertRequest alert) override {
        std::string buttons = "[";
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) buttons += (i ? "," : "") + jsonString(alert.buttons[i]);
        buttons += "]";
        vl_js_show_alert(alert.title.c_str(), alert.message.c_str(), buttons.c_str());
        vl::web::Semantics::alertShown(alert.title, alert.message);
        m_alert = std::move(alert);
    }
    bool alertShowing() const override { return m_alert.has_value(); }
    // The page's alert was closed with button `index` (from 1): the completion runs now.
    void alertClosed(int index) {
        if (!m_alert) return;
        auto done = std::move(m_alert->onComplete);
        m_alert.reset();
        if (done) done(index);
    }

    void showWebOverlay(const std::string& url, vl::Box rect) override {
        m_web = vl::WebOverlayState{url, rect};
        m_webChanged = true;
    }
    void cancelWebOverlay() override {
        if (!m_web) return;
        m_web.reset();
        m_webChanged = true;
    }
    std::optional<vl::WebOverlayState> webOverlay() const override { return m_web; }
    // Puts the iframe over the overlay rectangle in canvas pixels (CSS pixels are worked out
    // by the page), or takes it away.
    void syncOverlay(const vl::ViewMapping& mapping, bool resized) {
        if (!m_webChanged && !resized) return;
        m_webChanged = false;
        if (!m_web) {
            vl_js_hide_overlay();
            return;
        }
        const vl::Box r = mapping.contentToPixels().mapBox(m_web->rect);
        vl_js_show_overlay(m_web->url.c_str(), r.x, r.y, r.w, r.h, website.c_str());
    }

    bool openURL(const std::string& url) override {
        m_opened.push_back(url);
        return vl_js_open_url(url.c_str()) != 0;
    }
    const std::vector<std::string>& opened() const { return m_opened; }
    const vl::AlertRequest* alert() const { return m_alert ? &*m_alert : nullptr; }
    void vibrate() override { vl_js_vibrate(); }
    void setStatusBarHidden(bool) override {}
    void announce(const std::string& text) override { vl::web::Semantics::announce(text); }
    std::string osName() const override { return "Web"; }

private:
    bool m_indicator = false;
    std::optional<vl::AlertRequest> m_alert;
    std::optional<vl::WebOverlayState> m_web;
    bool m_webChanged = false;

public:
    // The maker's web site, the one page of the app's own origin the overlay may show.
    std::string website;

private:
    std::vector<std::string> m_opened;
};

// ---- Drawing ----

class CanvasRenderer final : public vl::FrameRenderer {
public:
    CanvasRenderer(vl::ShapedTextMeasurer& measurer, const vl::ContentMetrics& metrics)
        : m_measurer(measurer), m_metrics(metrics) {}

    // The stage and the device layer, but for the activity indicator: that has a small canvas
    // of its own above the page (drawIndicator). A phone's native indicator is the system's
    // own view over the app, and so is this one: the canvas is drawn only when the app's
    // picture changes, not on every frame the indicator turns. Measured with the CPU slowed 4x
    // in Chromium's software canvas at 844x390 x3: every drawn frame of the whole canvas cost 65
    // to 70 ms of the page's thread to hand to the compositor, beside drawing it; the
    // indicator's frame before the chart 0.2 s; the chart's own frame waited for it.
    void draw(const vl::Group& stage, const vl::DeviceLayerState& device) override {
        vl_js_begin_frame(m_width, m_height);
        const vl::Affine toPixels = m_mapping.contentToPixels();
        drawChildren(stage, toPixels * stage.localTransform(), 1.0);
        vl::DeviceLayerState rest = device;
        rest.indicator = false;
        if (auto layer = vl::buildDeviceLayer(rest, m_measurer, m_metrics)) drawObject(*layer, toPixels, 1.0);
        vl_js_end_frame();
    }
    // The indicator as it turns at timeMs, into its own canvas over the pixels of the main
    // canvas it covers (whole pixels, so it lands on the same pixel grid).
    void drawIndicator(double timeMs) {
        const vl::Box box = vl::indicatorBox(m_metrics);
        const vl::Point from = m_mapping.toPixels({box.x, box.y});
        const vl::Point to = m_mapping.toPixels({box.x + box.w, box.y + box.h});
        const int x0 = static_cast<int>(std::floor(from.x)) - 1, y0 = static_cast<int>(std::floor(from.y)) - 1;
        const int x1 = static_cast<int>(std::ceil(to.x)) + 1, y1 = static_cast<int>(std::ceil(to.y)) + 1;
        vl_js_begin_indicator(x0, y0, x1 - x0, y1 - y0);
        vl::DeviceLayerState state;
        state.indicator = true;
        state.timeMs = timeMs;
        if (auto layer = vl::buildDeviceLayer(state, m_measurer, m_metrics))
            drawObject(*layer, vl::Affine::translation(-x0, -y0) * m_mapping.contentToPixels(), 1.0);
        vl_js_end_indicator();
    }
    void resize(int pixelWidth, int pixelHeight) override {
        m_width = pixelWidth;
        m_height = pixelHeight;
        m_mapping = vl::ViewMapping::fit(m_metrics, pixelWidth, pixelHeight);
    }
    vl::ViewMapping mapping() const override { return m_mapping; }

private:
    void drawChildren(const vl::Group& g, const vl::Affine& m, double alpha) {
        for (const auto& child : g.children()) drawObject(*child, m, alpha);
    }

    void drawObject(const vl::DisplayObject& o, const vl::Affine& parent, double parentAlpha) {
        if (!o.isVisible) return;
        const double alpha = parentAlpha * std::clamp(o.alpha, 0.0, 1.0);
        if (alpha <= 0) return;
        const vl::Affine m = parent * o.localTransform();
        if (std::abs(m.determinant()) < 1e-12) return;
        switch (o.kind()) {
            case vl::ObjectKind::Group: {
                const auto& g = static_cast<const vl::Group&>(o);
                if (g.mask) {
                    if (g.mask->asset.empty()) return;
                    vl_js_push_mask();
                    drawChildren(g, m, alpha);
                    vl_js_pop_mask(g.mask->asset.c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, g.mask->x, g.mask->y,
                                   g.mask->w, g.mask->h);
                } else {
                    drawChildren(g, m, alpha);
                }
                break;
            }
            case vl::ObjectKind::Image: {
                const auto& image = static_cast<const vl::ImageObject&>(o);
                vl_js_image(image.asset().c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, image.width(),
                            image.height());
                break;
            }
            case vl::ObjectKind::Rect: {
                const auto& r = static_cast<const vl::RectObject&>(o);
                vl_js_rect(m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, r.width(), r.height(), r.fill.r, r.fill.g, r.fill.b,
                           r.fill.a);
                break;
            }
            case vl::ObjectKind::Text: {
                const auto& t = static_cast<const vl::TextObject&>(o);
                const double baseline = m_measurer.ascent(t.font(), t.size());
                const auto& lines = t.lines();
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const double top = static_cast<double>(i) * t.lineHeight();
                    // A text box shows the lines that start inside it.
                    if (t.isBox() && i > 0 && top >= t.height()) break;
                    vl_js_text(lines[i].c_str(), t.font().c_str(), m.a, m.b, m.c, m.d, m.tx, m.ty, alpha, t.size(),
                               top + baseline, t.color.r, t.color.g, t.color.b, t.color.a);
                }
                break;
            }
        }
    }

    vl::ShapedTextMeasurer& m_measurer;
    vl::ContentMetrics m_metrics;
    vl::ViewMapping m_mapping;
    int m_width = 0, m_height = 0;
};

// ---- The app ----

struct BrowserApp {
    vl::AppOptions options;
    vl::StderrConsole console;
    BrowserDevice device;
    vl::ShapedTextMeasurer measurer;
    std::unique_ptr<vl::AppHost> host;
    std::unique_ptr<CanvasRenderer> renderer;
    std::unique_ptr<vl::web::Semantics> semantics;  // the page's elements over the canvas
    int width = 0, height = 0;
    bool looping = false;
    bool forceRedraw = true;  // an image arrived, the alert or the overlay changed
    double startMs = 0;
    bool firstFrame = true;
    long framesDrawn = 0;
    bool semanticsDue = false;    // a frame was drawn since the page's elements were brought up to it
    bool indicatorShown = false;  // the indicator's canvas shows
    long indicatorStep = -1;      // the indicator's step when it was drawn last
    // The page's own splash picture covers the canvas (until the app's first drawn frame), at
    // this canvas size.
    bool pageSplashUp = false;
    int pageSplashWidth = 0, pageSplashHeight = 0;
    std::string saved;  // the settings file as last written to storage
    int activeTouch = -1;
};

BrowserApp* g_app = nullptr;
const char* const kDocuments = "/documents";

void restoreSettings() {
    if (char* text = vl_js_load()) {
        if (std::FILE* file = std::fopen((std::string(kDocuments) + "/data.txt").c_str(), "wb")) {
            std::fputs(text, file);
            std::fclose(file);
        }
        g_app->saved = text;
        std::free(text);
    }
}

// A settings file the app could not read is set aside beside data.txt as data.txt.unreadable
// (and said so on the console). In the page that folder lives in memory: the file goes to the
// browser's storage under a key of its own, where it outlasts the visit as it would on a disk,
// and leaves memory.
void keepUnreadableSettings() {
    const std::string path = std::string(kDocuments) + "/data.txt.unreadable";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    if (vl_js_keep_unreadable(text.c_str())) std::remove(path.c_str());
}

void saveSettings() {
    const auto content = g_app->host->settings().fileContent();
    if (!content || *content == g_app->saved) return;
    // Set aside only by a save that replaced the file, so looked for only when it changed.
    keepUnreadableSettings();
    // Written whole. A refusal (private mode, quota) is said on the console by the page and
    // leaves the app on what it has in memory; the same content is not tried again.
    vl_js_save(content->c_str());
    g_app->saved = *content;
}

void ensureLoop();

void syncSemantics() {
    if (!g_app || !g_app->semanticsDue) return;
    g_app->semanticsDue = false;
    g_app->semantics->sync(g_app->renderer->mapping());
}

// The loop sleeps when the app's next timer is further away than this, and wakes this much
// earlier than it.
constexpr double kSleepAfterMs = 150, kWakeBeforeMs = 120;

// One animation frame: downloads' completions, the clock to real time (it stands still while a
// download the app waits for is under way), and a drawing only when the picture may have
// changed (or the indicator turns, or the canvas changed size). When nothing is due for a while
// the loop stops and a timer wakes it for the next timer of the app; input wakes it at once.
EM_BOOL frame(double timeMs, void*) {
    BrowserApp& app = *g_app;
    const int w = vl_js_canvas_width(), h = vl_js_canvas_height();
    const bool resized = w != app.width || h != app.height;
    if (resized) {
        app.width = w;
        app.height = h;
        app.renderer->resize(w, h);
    }
    vl::Runtime& runtime = app.host->runtime();
    if (app.host->http().poll() > 0) app.forceRedraw = true;
    runtime.advanceTo(timeMs - app.startMs);
    app.device.syncOverlay(app.renderer->mapping(), resized);
    // The indicator shows while the app asks for it and while it waits for a download (its
    // clock held, as on the desktop).
    const bool indicator = app.device.activityIndicator() || app.host->http().busy();
    // While the page's splash picture still covers the canvas and the app would draw just that
    // picture (its first scene, the splash that took the page's picture over, on the screen as
    // it was), the canvas beneath is left as it is: that frame would rasterise the whole-screen
    // picture (0.3 to 0.5 s of a phone's main thread) only to be hidden. The indicator comes up
    // over the page's picture in its own canvas; the first frame drawn is the chart's, and the
    // page hands over to it as to any first frame.
    const vl::SceneManager& scenes = app.host->scenes();
    const bool pageStandsIn = app.pageSplashUp && w == app.pageSplashWidth && h == app.pageSplashHeight &&
                              scenes.scenesOpened() <= 1 &&
                              (scenes.scenesOpened() == 0 || scenes.currentName() == "SplashScreen");
    if (pageStandsIn) {
        runtime.clearRedraw();
        app.forceRedraw = true;
    } else if (resized || app.forceRedraw || runtime.needsRedraw()) {
        app.pageSplashUp = false;
        vl::DeviceLayerState layer{false, runtime.now(), std::nullopt, "", nullptr, app.host->keyboard().ringBox()};
        app.renderer->draw(runtime.stage(), layer);
        ++app.framesDrawn;
        // The page's elements for screen readers follow in a task of their own right after this
        // frame's, so the picture does not wait for them (in a profile of the chart's first
        // frame with the CPU slowed 4x they took about 45 ms, a forced layout among them).
        if (!app.semanticsDue) {
            app.semanticsDue = true;
            emscripten_set_timeout([](void*) { syncSemantics(); }, 0, nullptr);
        }
        runtime.clearRedraw();
        app.forceRedraw = false;
        if (app.firstFrame) {
            app.firstFrame = false;
            vl_js_first_frame_drawn();
        }
    }
    // The indicator turns by the page's clock (the app's stands still during a download); it
    // is drawn again when its leading spoke moves on (12 times a second) or the screen changed.
    if (indicator) {
        const double turnMs = timeMs - app.startMs;
        const long step = static_cast<long>(std::floor(turnMs * 12 / 1000));
        if (!app.indicatorShown || resized || step != app.indicatorStep) {
            app.renderer->drawIndicator(turnMs);
            app.indicatorShown = true;
            app.indicatorStep = step;
        }
    } else if (app.indicatorShown) {
        vl_js_hide_indicator();
        app.indicatorShown = false;
    }
    saveSettings();
    const double idleFor = runtime.nextWakeTime() - runtime.now();
    // The page's timer wakes the loop a while before the app's next timer is due, and animation
    // frames carry it to the due time: a page's timer may come late on a busy phone (measured
    // with the CPU slowed 4x: 50 ms late, so the splash's hand-over to the chart came late).
    if (!indicator && !app.host->http().busy() && !runtime.needsRedraw() && idleFor > kSleepAfterMs) {
        app.looping = false;
        if (std::isfinite(idleFor))
            emscripten_set_timeout([](void*) { ensureLoop(); }, idleFor - kWakeBeforeMs, nullptr);
        return EM_FALSE;
    }
    return EM_TRUE;
}

void ensureLoop() {
    if (!g_app || g_app->looping) return;
    g_app->looping = true;
    emscripten_request_animation_frame_loop(frame, nullptr);
}

}  // namespace

extern "C" {

// An input event happened at `pageMs` on the page's clock (performance.now()) and is about to
// be delivered: the app's clock is brought to that moment first (due timers run), as on a
// device that never sleeps. The page's loop stops while nothing is due, so without this a
// touch would reach the app at the time of the last frame, seconds old, and a timer due
// meanwhile would run between the finger's landing and its lift.
EMSCRIPTEN_KEEPALIVE void vl_input_at(double pageMs) {
    if (!g_app) return;
    g_app->host->runtime().advanceTo(std::min(pageMs, emscripten_performance_now()) - g_app->startMs);
}

// Pointer input from the page, in canvas pixels; phase 0 down, 1 move, 2 up, 3 cancel. One
// pointer at a time is the app's finger; the others are not passed on.
EMSCRIPTEN_KEEPALIVE void vl_pointer(int id, int phase, double px, double py) {
    if (!g_app) return;
    BrowserApp& app = *g_app;
    if (phase == 0) {
        if (app.activeTouch != -1) return;
        app.activeTouch = id;
    } else if (id != app.activeTouch) {
        return;
    }
    static constexpr vl::TouchPhase phases[] = {vl::TouchPhase::Began, vl::TouchPhase::Moved, vl::TouchPhase::Ended,
                                                vl::TouchPhase::Cancelled};
    const vl::Point p2 = app.renderer->mapping().toContent({px, py});
    app.host->runtime().touch(1, phases[std::clamp(phase, 0, 3)], p2.x, p2.y);
    if (phase >= 2) app.activeTouch = -1;
    ensureLoop();
}

// Something the page shows changed outside the display tree (an image finished loading, a
// download ended): draw again.
EMSCRIPTEN_KEEPALIVE void vl_wake() {
    if (!g_app) return;
    g_app->forceRedraw = true;
    ensureLoop();
}

// A key from the page ("back" for Escape and the history's back step); returns whether a
// listener of the app took it.
EMSCRIPTEN_KEEPALIVE int vl_key(const char* name, const char* phase) {
    if (!g_app) return 0;
    const bool taken = g_app->host->runtime().key(name, phase);
    ensureLoop();
    return taken ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vl_alert_closed(int button) {
    if (!g_app) return;
    g_app->device.alertClosed(button);
    vl_wake();
}

EMSCRIPTEN_KEEPALIVE void vl_lifecycle(int event) {
    if (!g_app) return;
    g_app->host->app().systemEvent(event == 0 ? vl::SystemEvent::Suspend : vl::SystemEvent::Resume);
    ensureLoop();
}

// Runs a script headless in the page on the virtual clock; returns its output (the dumps),
// or "error: ..." when the script cannot be read or carried out. The caller frees the text.
EMSCRIPTEN_KEEPALIVE char* vl_run_script(const char* text, int width, int height) {
    auto parsed = vl::parseScript(text);
    std::string result;
    if (auto* error = std::get_if<std::string>(&parsed)) {
        result = "error: " + *error;
    } else {
        static int run = 0;
        const std::string dir = "/scripted-" + std::to_string(++run);
        std::error_code ignored;  // the in-memory file system; the run reports a directory it cannot use
        std::filesystem::create_directories(dir, ignored);
        vl::AppOptions options;
        options.headless = true;
        options.screenWidth = width;
        options.screenHeight = height;
        options.documents = dir;
        options.feedServer = g_app ? g_app->options.feedServer : "";
        options.website = g_app ? g_app->options.website : "";
        std::string out, err;
        const int status = vl::runScript(options, std::get<0>(parsed), vl::appendTo(out), vl::appendTo(err), nullptr,
                                         makeScriptedHttpClient());
        result = status == 0 ? out : "error: " + err;
    }
    char* copy = static_cast<char*>(std::malloc(result.size() + 1));
    std::memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

// What the live app shows, for the page's tests: the scene, the alert's title, the overlay's
// address, the addresses handed to the browser and how many frames the canvas has drawn, as
// JSON. The caller frees the text.
EMSCRIPTEN_KEEPALIVE char* vl_state() {
    std::string out = "{}";
    if (g_app) {
        const auto* alert = g_app->device.alert();
        const auto web = g_app->device.webOverlay();
        out = "{\"scene\":" + jsonString(g_app->host->scenes().currentName()) +
              ",\"alert\":" + (alert ? jsonString(alert->title) : "null") +
              ",\"web\":" + (web ? jsonString(web->url) : "null") + ",\"opened\":[";
        const auto& opened = g_app->device.opened();
        for (std::size_t i = 0; i < opened.size(); ++i) out += (i ? "," : "") + jsonString(opened[i]);
        out += "],\"framesDrawn\":" + std::to_string(g_app->framesDrawn) + "}";
    }
    char* copy = static_cast<char*>(std::malloc(out.size() + 1));
    std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

// Draws the current picture n times (the frame-cost benchmark).
EMSCRIPTEN_KEEPALIVE void vl_bench_draw(int n) {
    if (!g_app) return;
    vl::Runtime& runtime = g_app->host->runtime();
    const vl::DeviceLayerState layer{false, runtime.now(), std::nullopt, "", nullptr};
    for (int i = 0; i < n; ++i) g_app->renderer->draw(runtime.stage(), layer);
}

// A content point in canvas pixels (axis 0: x, 1: y), for the page's tests to touch objects.
EMSCRIPTEN_KEEPALIVE double vl_content_to_canvas(double x, double y, int axis) {
    if (!g_app) return 0;
    const vl::Point p = g_app->renderer->mapping().toPixels({x, y});
    return axis == 0 ? p.x : p.y;
}

}  // extern "C"

int main() {
    std::error_code ignored;  // in memory; the app host reports a documents directory it cannot use
    std::filesystem::create_directories(kDocuments, ignored);
    g_app = new BrowserApp;
    // The feeds come from the page's own origin.
    char* origin = vl_js_page_origin();
    g_app->options.feedServer = origin;
    std::free(origin);
    // The maker's web site, which the logo opens in the overlay: createVertaline({website: HOST})
    // in the published page, or ?website=HOST on a page served from loopback (the demo server
    // prints such an address), taken as the native app's --website; without either, what the
    // native app opens without it (the demo server on loopback). Not the page's origin: that is
    // the app itself.
    std::string website(vl::kDefaultHost);
    if (char* given = vl_js_page_setting("website")) {
        website = given;
        std::free(given);
    }
    if (auto base = vl::hostBaseAddress(website)) {
        g_app->options.website = *base;
    } else {
        g_app->console.log("website: \"" + website + "\" is not a host name; using " + std::string(vl::kDefaultHost));
        g_app->options.website = *vl::hostBaseAddress(vl::kDefaultHost);
    }
    g_app->device.website = g_app->options.website;
    g_app->options.documents = kDocuments;
    restoreSettings();
    g_app->options.screenWidth = std::max(vl_js_canvas_width(), 1);
    g_app->options.screenHeight = std::max(vl_js_canvas_height(), 1);
    if (g_app->options.screenWidth < g_app->options.screenHeight)
        std::swap(g_app->options.screenWidth, g_app->options.screenHeight);
    g_app->host = std::make_unique<vl::AppHost>(g_app->options, g_app->device, g_app->console, g_app->measurer);
    g_app->renderer = std::make_unique<CanvasRenderer>(g_app->measurer, g_app->host->metrics());
    vl::Runtime& runtime = g_app->host->runtime();
    // After a download the clock catches up to real time: late frames are dropped, timers
    // are never.
    runtime.dropLateFrames = true;
    runtime.inputModal = [] { return g_app->device.alertShowing(); };
    runtime.pointOnOverlay = [](vl::Point p) {
        const auto web = g_app->device.webOverlay();
        return web && web->rect.contains(p);
    };
    g_app->semantics = std::make_unique<vl::web::Semantics>(*g_app->host, [] { ensureLoop(); });
    g_app->startMs = emscripten_performance_now();
    // The page's own splash picture has shown for this long: the app's splash takes it over.
    g_app->host->context().splashShownBeforeStart = vl_js_splash_shown_ms();
    g_app->pageSplashUp = g_app->host->context().splashShownBeforeStart > 0;
    g_app->pageSplashWidth = vl_js_canvas_width();
    g_app->pageSplashHeight = vl_js_canvas_height();
    g_app->host->launch();
    ensureLoop();
    return 0;
}
