#pragma once
// What every scene of the app reaches: the platform's services and the values fixed at
// start-up. One instance lives for the whole run; scenes hold a reference to it.

#include <string>

#include "platform/core/content_metrics.h"
#include "platform/core/runtime.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/console.h"
#include "platform/services/device.h"
#include "platform/services/directories.h"
#include "shell/settings.h"

namespace vl {

class HttpClient;

struct AppContext {
    Runtime& runtime;
    Device& device;
    Console& console;
    Directories& directories;
    Settings& settings;
    SceneManager& scenes;
    HttpClient& http;
    // The screen's shape the shown scene was built for: set from the screen's size when each
    // scene is built (a window resized since keeps showing the scene letterboxed, its controls
    // where they were), and constant while the scene shows.
    ContentMetrics metrics;
    // Base addresses ("http://127.0.0.1:8642") of the maker's feed server and web site.
    std::string feedServer;
    std::string website;
    // How long (ms) the host had already shown the splash picture itself when the app started
    // (the browser's page paints it before the app's code has loaded); 0 elsewhere. The splash
    // scene then starts at its full size and counts its time from that first paint.
    double splashShownBeforeStart = 0;
    // The place a link asked the app to open at start (shell/app_link.h: "T6", "clinics/KY"),
    // or empty. The chart opens it, once, when it first comes to rest: at once on a later
    // start, after the tour on the first.
    std::string openingLink;
};

}  // namespace vl
