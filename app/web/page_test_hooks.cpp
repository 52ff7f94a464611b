// What the test build of the page answers besides the app (linked into that build only, with
// library_test_hooks.js): scripted runs in the page, the live app's state, a content point in
// canvas pixels, and the frame-cost benchmark's drawing. The published page has none of it.

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "app/script.h"
#include "app/web/browser_app.h"
#include "platform/headless/json_writer.h"
#include "platform/web/browser_http_client.h"

namespace {

char* copyOut(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

extern "C" {

// Runs a script headless in the page on the virtual clock; returns its output (the dumps),
// or "error: ..." when the script cannot be read or carried out. The caller frees the text.
EMSCRIPTEN_KEEPALIVE char* vl_run_script(const char* text, int width, int height) {
    const vl::BrowserApp* app = vl::browserApp();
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
        options.feedServer = app ? app->options.feedServer : "";
        options.website = app ? app->options.website : "";
        std::string out, err;
        const int status = vl::runScript(options, std::get<0>(parsed), vl::appendTo(out), vl::appendTo(err), nullptr,
                                         makeScriptedHttpClient());
        result = status == 0 ? out : "error: " + err;
    }
    return copyOut(result);
}

// What the live app shows: the scene, the alert's title, the overlay's address, the addresses
// handed to the browser, how many frames the canvas has drawn and whether the app rests (its
// frame loop asleep: nothing moves and nothing is due for a while) and in how long its next
// timer is due, as JSON. The caller frees
// the text.
EMSCRIPTEN_KEEPALIVE char* vl_state() {
    vl::BrowserApp* app = vl::browserApp();
    if (!app) return copyOut("{}");
    const auto* alert = app->device.alert();
    const auto web = app->device.webOverlay();
    vl::JsonWriter w;
    w.beginObject().key("scene").value(app->host->scenes().currentName()).key("alert");
    if (alert) {
        w.value(alert->title);
    } else {
        w.null();
    }
    w.key("web");
    if (web) {
        w.value(web->url);
    } else {
        w.null();
    }
    w.key("opened").beginArray();
    for (const auto& url : app->device.opened()) w.value(url);
    w.endArray().key("framesDrawn").value(static_cast<double>(app->page->framesDrawn()));
    // The time until the app's next timer, in ms (null: none waits).
    vl::Runtime& runtime = app->host->runtime();
    w.key("resting").value(app->page->asleep()).key("timerDueIn").value(runtime.nextTimerTime() - runtime.now());
    w.endObject();
    return copyOut(w.str());
}

// Draws the current picture n times (the frame-cost benchmark).
EMSCRIPTEN_KEEPALIVE void vl_bench_draw(int n) {
    vl::BrowserApp* app = vl::browserApp();
    if (!app) return;
    vl::Runtime& runtime = app->host->runtime();
    const vl::DeviceLayerState layer{false, runtime.now(), std::nullopt, "", nullptr};
    for (int i = 0; i < n; ++i) app->page->renderer().draw(runtime.stage(), layer);
}

// A content point in canvas pixels (axis 0: x, 1: y), for the page's tests to touch objects.
EMSCRIPTEN_KEEPALIVE double vl_content_to_canvas(double x, double y, int axis) {
    vl::BrowserApp* app = vl::browserApp();
    if (!app) return 0;
    const vl::Point p = app->page->renderer().mapping().toPixels({x, y});
    return axis == 0 ? p.x : p.y;
}

}  // extern "C"
