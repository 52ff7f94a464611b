// vl-feedserver: serves the maker's demo directory on 127.0.0.1 until interrupted.
//   vl-feedserver --root DIR [--site DIR] [--port N] [--fault MODE] [--hops N] [--drip-ms N]
// The port defaults to the app's default feed server port; 0 picks a free one. The bound
// address is printed on standard output once the server listens. --site adds the web app
// (build-web/site) at the server's root, beside the demo's feeds and pages; asked for as
// localhost:PORT, the server is then the demo's web site alone (its home page at the root).

#include "tools/feedserver/feed_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr int kDefaultPort = 8642;

int usage(const char* why) {
    std::fprintf(stderr,
                 "vl-feedserver: %s\n"
                 "usage: vl-feedserver --root DIR [--site DIR] [--port N] [--fault MODE] [--hops N] [--drip-ms N]\n"
                 "modes: none empty server-error not-found unavailable wrong-type random-bytes cut-short slow stall\n"
                 "       huge endless redirect redirect-loop redirect-foreign\n",
                 why);
    return 2;
}

bool parseNumber(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string site;
    int port = kDefaultPort;
    vl::FeedServerOptions options;
    // Run beside the app: the demo's addresses name the port served, whatever it is.
    options.servedAddresses = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return usage("missing value");
        const char* value = argv[++i];
        if (arg == "--root") {
            root = value;
        } else if (arg == "--site") {
            site = value;
        } else if (arg == "--port") {
            if (!parseNumber(value, 0, 65535, port)) return usage("bad port");
        } else if (arg == "--fault") {
            const auto fault = vl::feedFaultFromName(value);
            if (!fault) return usage("unknown fault mode");
            options.fault = *fault;
        } else if (arg == "--hops") {
            if (!parseNumber(value, 0, 100, options.redirectHops)) return usage("bad hop count");
        } else if (arg == "--drip-ms") {
            int ms = 0;
            if (!parseNumber(value, 1, 600000, ms)) return usage("bad drip interval");
            options.dripInterval = std::chrono::milliseconds(ms);
        } else {
            return usage("unknown option");
        }
    }
    if (root.empty()) return usage("--root is required");

    // Block the stop signals before any thread starts, so they all inherit the mask and the
    // main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vl::FeedServer server;
    server.setOptions(options);
    try {
        server.start(root, port, site);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vl-feedserver: %s\n", e.what());
        return 1;
    }
    std::printf("vl-feedserver: serving %s at %s (fault: %s)\n", root.c_str(), server.baseUrl().c_str(),
                std::string(vl::feedFaultName(options.fault)).c_str());
    if (!site.empty()) {
        // The maker's web site, for the app's overlay, answers to the name localhost.
        const std::string base = server.baseUrl();
        const std::string makerSite = "localhost" + base.substr(base.rfind(':'));
        std::printf(
            "vl-feedserver: the web app from %s: open %s/?website=%s in Chromium (phone emulation: "
            "landscape, touch); the maker's web site is http://%s/\n",
            site.c_str(), base.c_str(), makerSite.c_str(), makerSite.c_str());
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
