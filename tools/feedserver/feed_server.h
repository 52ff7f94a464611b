#pragma once
// The maker's demo web server: serves a directory (demo/) over HTTP on 127.0.0.1 with the
// clinic feeds, the site's pages and the booking and clinic pages the feeds point to. Tests
// start it in-process; `vl-feedserver` runs it beside the app.
//
// Besides plain serving it can misbehave on purpose, so the app's download can be tested
// against what real networks do. A fault applies to every request:
//   none              serve the file asked for
//   empty             200 with an empty body
//   server-error      500 with an HTML error page (not well-formed XML, as such pages are)
//   not-found         404 with a small XHTML page (well-formed, no items)
//   unavailable       503 with the file itself as its body: a whole feed that lists only if
//                     the status goes unread
//   wrong-type        the file, labelled image/png
//   random-bytes      200 with 4 KiB of pseudo-random bytes
//   cut-short         a Content-Length twice the file's, half the file, then the connection closes
//   slow              the file one byte every dripInterval
//   stall             headers with the file's length, then nothing until the server stops
//   huge              hugeBytes of body (the file, then filler), with its Content-Length
//   endless           a chunked body that never ends (the file, then blanks)
//   redirect          redirectHops redirects, then the file
//   redirect-loop     a redirect to the same address, for ever
//   redirect-foreign  a redirect to foreignLocation (file:///etc/passwd unless set)
// Paths are taken below the root only: "..", hidden names and links that lead outside give 404.
//
// Given a site directory (the web app as `make web` packages it), the server also serves the
// app at its root beside the feeds, as the published host does: the site's file where one
// exists (its .br/.gz copy when the request accepts it), else the demo's; /RSS_App/ is always
// the demo's feeds. Cache headers follow the host's rules: hashed module names a year
// (immutable), sw.js never stored, the feeds no-store, everything else no-cache; the feeds
// carry Access-Control-Allow-Origin: * so an app served from another origin can read them, and
// the nginx site file's sandboxing policy (Content-Security-Policy: sandbox), so a feed opened
// as a page runs nothing; the site's files carry its frame-ancestors policy.
// The site's files are served without faults and byte for byte.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace vl {

enum class FeedFault {
    None,
    EmptyBody,
    ServerError,
    NotFound,
    Unavailable,
    WrongType,
    RandomBytes,
    CutShort,
    Slow,
    Stall,
    Huge,
    Endless,
    Redirect,
    RedirectLoop,
    RedirectForeign,
};

// The names above ("cut-short"), for the command line.
std::optional<FeedFault> feedFaultFromName(std::string_view name);
std::string_view feedFaultName(FeedFault fault);

struct FeedServerOptions {
    FeedFault fault = FeedFault::None;
    int redirectHops = 3;
    std::string foreignLocation = "file:///etc/passwd";
    std::chrono::milliseconds dripInterval{500};
    std::size_t hugeBytes = 5u * 1024u * 1024u;
    // The demo's feeds and pages name the server as http://127.0.0.1:8642. Set, every such
    // address in a file served is given the port actually served (`make run DEMO_PORT=...`),
    // so the booking and web pages a feed points to open; the bytes then differ from the file.
    // Serving a site (the web app), the address is http://localhost:PORT instead: the pages lie
    // on an origin other than the app's, as a real maker's pages do.
    bool servedAddresses = false;
};

class FeedServer {
public:
    FeedServer();
    ~FeedServer();  // stops the server
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // Serves `root` (and `site`, when given) on 127.0.0.1:`port` (0: a free port the system
    // picks) and returns the port bound. Throws std::runtime_error when the root or the site
    // is no directory, the port cannot be bound or the server is already running.
    int start(const std::filesystem::path& root, int port = 0, const std::filesystem::path& site = {});
    // Stops listening, ends every transfer in progress (slow, stalled and endless ones
    // included) and waits for them. Harmless when not running.
    void stop();

    void setOptions(const FeedServerOptions& options);
    void setFault(FeedFault fault);
    FeedServerOptions options() const;

    int port() const { return m_port; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"
    std::size_t requestCount() const { return m_requests.load(); }

private:
    struct Handler;
    std::unique_ptr<httplib::Server> m_server;
    std::shared_ptr<Handler> m_handler;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<std::size_t> m_requests{0};
};

}  // namespace vl
