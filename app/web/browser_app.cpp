// The app in the browser: one canvas filling the page, drawn with Canvas 2D, input from
// Pointer Events, the device's services through the page (DOM alert, iframe overlay,
// localStorage, navigator.vibrate, window.open). The page's half is the JavaScript of
// platform/web/js/.

#include "app/web/browser_app.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/host_address.h"
#include "app/shown_place.h"
#include "platform/web/web_js.h"
#include "shell/branding.h"

namespace vl {

namespace {

BrowserApp* g_app = nullptr;
const char* const kDocuments = "/documents";
// Where the page keeps the settings file.
const std::string kStorageKey = std::string(kAppFileName) + ":data.txt";

// The settings file as the page's storage keeps it, into the documents directory.
void restoreSettings(BrowserApp& app) {
    char* text = vl_js_load(kStorageKey.c_str());
    if (!text) return;
    if (std::FILE* file = std::fopen((std::string(kDocuments) + "/data.txt").c_str(), "wb")) {
        std::fputs(text, file);
        std::fclose(file);
    }
    app.saved = text;
    std::free(text);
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
    if (vl_js_keep_unreadable(kStorageKey.c_str(), text.c_str())) std::remove(path.c_str());
}

void saveSettings(BrowserApp& app) {
    const auto content = app.host->settings().fileContent();
    if (!content || *content == app.saved) return;
    // Set aside only by a save that replaced the file, so looked for only when it changed.
    keepUnreadableSettings();
    // Written whole. A refusal (private mode, quota) is said on the console by the page and
    // leaves the app on what it has in memory; the same content is not tried again.
    vl_js_save(kStorageKey.c_str(), content->c_str());
    app.saved = *content;
}

// The maker's web site, which the logo opens in the overlay: createVertaline({website: HOST})
// in the published page (make web's WEBSITE), or ?website=HOST on a page served from loopback
// (the demo server prints such an address; there it wins), taken as the native app's --website; without either, what the
// native app opens without it (the demo server on loopback). Not the page's origin: that is
// the app itself.
std::string websiteAddress(Console& console) {
    std::string website(kDefaultHost);
    if (char* given = vl_js_page_setting("website")) {
        website = given;
        std::free(given);
    }
    if (auto base = hostBaseAddress(website)) return *base;
    console.log("website: \"" + website + "\" is not a host name; using " + std::string(kDefaultHost));
    return *hostBaseAddress(kDefaultHost);
}

}  // namespace

BrowserApp* browserApp() { return g_app; }

void BrowserConsole::log(std::string_view line) { vl_js_console_info(std::string(line).c_str()); }

}  // namespace vl

extern "C" {

// A link followed while the app runs: the page's address got a fragment the app did not write.
EMSCRIPTEN_KEEPALIVE void vl_open_link(const char* link) {
    vl::BrowserApp* app = vl::browserApp();
    if (!app || !app->host) return;
    vl::openLinkNow(*app->host, link);
    app->shownLink.clear();  // the address is written again, also when the link named no place
    app->page->redraw();
}

}  // extern "C"

int main() {
    std::error_code ignored;  // in memory; the app host reports a documents directory it cannot use
    std::filesystem::create_directories(vl::kDocuments, ignored);
    vl::g_app = new vl::BrowserApp;
    vl::BrowserApp& app = *vl::g_app;
    // The feeds come from the page's own origin.
    char* origin = vl_js_page_origin();
    app.options.feedServer = origin;
    std::free(origin);
    app.options.website = vl::websiteAddress(app.console);
    app.device.website = app.options.website;
    app.options.documents = vl::kDocuments;
    vl::restoreSettings(app);
    app.options.screenWidth = std::max(vl_js_canvas_width(), 1);
    app.options.screenHeight = std::max(vl_js_canvas_height(), 1);
    if (app.options.screenWidth < app.options.screenHeight)
        std::swap(app.options.screenWidth, app.options.screenHeight);
    app.host = std::make_unique<vl::AppHost>(app.options, app.device, app.console, app.measurer);
    vl::AppHost& host = *app.host;
    app.page =
        std::make_unique<vl::web::BrowserHost>(host.runtime(), app.device, host.http(), app.measurer, host.metrics(),
                                               host.keyboard(), [&host] { return vl::visibleScreen(host.metrics()); });
    app.page->onPageEvent = [&host](vl::web::PageEvent e) {
        host.app().systemEvent(e == vl::web::PageEvent::Hidden ? vl::SystemEvent::Suspend : vl::SystemEvent::Resume);
    };
    // The page's own splash picture has shown for this long: the app's splash takes it over.
    host.context().splashShownBeforeStart = vl_js_splash_shown_ms();
    // While the page's splash picture still covers the canvas and the app would draw just that
    // picture (its first scene, the splash that took the page's picture over, on the screen as
    // it was), the canvas beneath is left as it is: that frame would rasterise the whole-screen
    // picture only to be hidden. The indicator comes up over the page's picture in its own
    // canvas; the first frame drawn is the chart's, and the page hands over to it as to any
    // first frame.
    const int splashWidth = vl_js_canvas_width(), splashHeight = vl_js_canvas_height();
    app.page->pageStandsIn = [&host, splashWidth, splashHeight,
                              up = host.context().splashShownBeforeStart > 0]() mutable {
        if (!up) return false;
        const vl::SceneManager& scenes = host.scenes();
        up = vl_js_canvas_width() == splashWidth && vl_js_canvas_height() == splashHeight &&
             scenes.scenesOpened() <= 1 && (scenes.scenesOpened() == 0 || scenes.currentName() == "SplashScreen");
        return up;
    };
    app.page->afterFrame = [&app, &host, ready = false]() mutable {
        vl::saveSettings(app);
        if (const auto link = vl::linkOfWhatShows(host); link && *link != app.shownLink) {
            app.shownLink = *link;
            vl_js_show_link(link->c_str());
        }
        // The first screen after the splash with all its images in (the page registers its
        // service worker then, so that a first visit's downloads go to that screen first).
        if (!ready && app.page->framesDrawn() > 0 && host.scenes().currentName() != "main" &&
            host.scenes().currentName() != "SplashScreen" && vl_js_images_pending() == 0) {
            ready = true;
            vl_js_app_ready();
        }
    };
    // A link into the app ("#T6", "#clinics/KY"): opened when the chart first comes to rest.
    char* link = vl_js_page_link();
    host.context().openingLink = link;
    std::free(link);
    host.launch();
    app.page->start();
    return 0;
}
