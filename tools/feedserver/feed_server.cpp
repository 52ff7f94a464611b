#include "tools/feedserver/feed_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vl {

namespace {

struct FaultName {
    FeedFault fault;
    std::string_view name;
};
constexpr FaultName kFaultNames[] = {
    {FeedFault::None, "none"},
    {FeedFault::EmptyBody, "empty"},
    {FeedFault::ServerError, "server-error"},
    {FeedFault::NotFound, "not-found"},
    {FeedFault::Unavailable, "unavailable"},
    {FeedFault::WrongType, "wrong-type"},
    {FeedFault::RandomBytes, "random-bytes"},
    {FeedFault::CutShort, "cut-short"},
    {FeedFault::Slow, "slow"},
    {FeedFault::Stall, "stall"},
    {FeedFault::Huge, "huge"},
    {FeedFault::Endless, "endless"},
    {FeedFault::Redirect, "redirect"},
    {FeedFault::RedirectLoop, "redirect-loop"},
    {FeedFault::RedirectForeign, "redirect-foreign"},
};

constexpr std::string_view kRedirectPrefix = "/__redirect/";
constexpr std::string_view kDemoBase = "http://127.0.0.1:8642";
// A stalled transfer is given up after this long even if the server is never stopped.
constexpr auto kLongestStall = std::chrono::minutes(5);

constexpr std::string_view kFeedsPrefix = "/RSS_App/";
constexpr std::string_view kFeedPolicy = "sandbox; default-src 'none'; frame-ancestors 'none'";
// What the nginx site file sends with every file of the web app (the page's own policy is in
// its <meta> element).
constexpr std::string_view kSitePolicy =
    "frame-ancestors 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

const char* contentTypeFor(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".xml" || ext == ".rss") return "application/rss+xml";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css";
    if (ext == ".png") return "image/png";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".txt" || ext == ".csv") return "text/plain; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "application/javascript";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".json") return "application/json";
    if (ext == ".webmanifest") return "application/manifest+json";
    if (ext == ".ttf") return "font/ttf";
    if (ext == ".otf") return "font/otf";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".woff") return "font/woff";
    if (ext == ".webp") return "image/webp";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".gz") return "application/gzip";
    return "application/octet-stream";
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether an Accept-Encoding header value lets the reply use `coding` ("br", "gzip"): named
// with a nonzero weight, or left to a "*" with one.
bool acceptsEncoding(std::string_view header, std::string_view coding) {
    std::optional<bool> named;
    std::optional<bool> wildcard;
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view item = header.substr(start, end - start);
        start = end + 1;
        const std::size_t semicolon = item.find(';');
        std::string_view token = item.substr(0, semicolon);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
        std::string name(token);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool allowed = true;
        if (semicolon != std::string_view::npos) {
            const std::string params(item.substr(semicolon + 1));
            const std::size_t q = params.find("q=");
            if (q != std::string::npos) allowed = std::strtod(params.c_str() + q + 2, nullptr) > 0.0;
        }
        if (name == coding) named = allowed;
        if (name == "*") wildcard = allowed;
    }
    if (named) return *named;
    return wildcard.value_or(false);
}

// Module files whose names carry a hash of their content (vertaline.0123456789.js): a new
// build has new names, so a copy may be kept for a year.
bool hasContentHash(const std::string& name) {
    static const std::regex hashed(R"(.*\.[0-9a-f]{10}\.(js|wasm)$)");
    return std::regex_match(name, hashed);
}

// The HTML of a typical server error page: HTML, not XML (an unclosed <meta> and <br>).
constexpr std::string_view kServerErrorPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>500 Internal Server Error</title>"
    "</head>\n<body><h1>Internal Server Error</h1><p>The server could not complete the request."
    "<br>Please try again later.</p></body></html>\n";

// A 404 page written as XHTML: well-formed, with no items in it.
constexpr std::string_view kNotFoundPage =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<head><title>404 Not Found</title></head>\n<body><h1>Not Found</h1>"
    "<p>The requested address was not found on this server.</p></body></html>\n";

bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

std::optional<FeedFault> feedFaultFromName(std::string_view name) {
    for (const auto& f : kFaultNames) {
        if (f.name == name) return f.fault;
    }
    return std::nullopt;
}

std::string_view feedFaultName(FeedFault fault) {
    for (const auto& f : kFaultNames) {
        if (f.fault == fault) return f.name;
    }
    return "none";
}

// Whether a Host header names "localhost" (with or without a port).
static bool namesLocalhost(std::string_view host) {
    const std::string_view name = host.substr(0, host.find(':'));
    if (name.size() != 9) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "localhost"[i]) return false;
    return true;
}

// Everything the request handlers share with the server object. Kept in a shared_ptr so a
// handler never outlives what it reads.
struct FeedServer::Handler {
    std::filesystem::path root;  // canonical
    std::filesystem::path site;  // canonical; empty: no web app served
    mutable std::mutex mutex;
    FeedServerOptions options;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t>* requests = nullptr;
    std::string servedBase = std::string(kDemoBase);  // "http://127.0.0.1:PORT", set before listening

    FeedServerOptions currentOptions() const {
        std::lock_guard<std::mutex> lock(mutex);
        return options;
    }

    // Sleeps up to `d`, waking early when the server stops. False when it is stopping.
    bool pause(std::chrono::milliseconds d) const {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stopping.load()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return true;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
        }
        return false;
    }

    std::optional<std::filesystem::path> resolve(std::string_view urlPath) const { return resolveBelow(root, urlPath); }

    // The regular file below `base` (canonical) that `urlPath` names, or none. A directory
    // gives its index.html, never a listing.
    static std::optional<std::filesystem::path> resolveBelow(const std::filesystem::path& base,
                                                             std::string_view urlPath) {
        if (urlPath.empty() || urlPath.front() != '/') return std::nullopt;
        std::filesystem::path relative;
        std::size_t start = 1;
        while (start <= urlPath.size()) {
            std::size_t end = urlPath.find('/', start);
            if (end == std::string_view::npos) end = urlPath.size();
            const std::string_view segment = urlPath.substr(start, end - start);
            if (!segment.empty()) {
                if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
                    segment.find('\0') != std::string_view::npos) {
                    return std::nullopt;
                }
                relative /= std::string(segment);
            }
            start = end + 1;
        }
        std::error_code ec;
        std::filesystem::path file = base / relative;
        if (std::filesystem::is_directory(file, ec)) file /= "index.html";
        return regularFileBelow(base, file);
    }

    // `file` with its links followed, when that is a regular file still below `base`.
    static std::optional<std::filesystem::path> regularFileBelow(const std::filesystem::path& base,
                                                                 const std::filesystem::path& file) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(file, ec);
        if (ec || !isWithin(real, base) || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
        return real;
    }

    // The file's bytes; with servedAddresses, every kDemoBase in them names the port served.
    std::optional<std::string> readWhole(const std::filesystem::path& file, bool servedAddresses) const {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream out;
        out << in.rdbuf();
        std::string content = out.str();
        if (servedAddresses && servedBase != kDemoBase) {
            std::size_t at = content.find(kDemoBase);
            while (at != std::string::npos) {
                const std::size_t end = at + kDemoBase.size();
                const bool longerPort = end < content.size() && content[end] >= '0' && content[end] <= '9';
                if (longerPort) {
                    at = content.find(kDemoBase, end);
                    continue;
                }
                content.replace(at, kDemoBase.size(), servedBase);
                at = content.find(kDemoBase, at + servedBase.size());
            }
        }
        return content;
    }

    void handle(const httplib::Request& req, httplib::Response& res) const {
        if (requests) ++*requests;
        const FeedServerOptions opt = currentOptions();
        std::string_view path = req.path;

        // Headers by kind, on every reply (errors and redirects too, so a page of another
        // origin sees a feed's real status): feeds are never stored and may be read from any
        // origin; everything else is revalidated on each use.
        const bool isRedirectStep = startsWith(path, kRedirectPrefix);
        const bool isFeed =
            startsWith(path, kFeedsPrefix) || (isRedirectStep && path.find(kFeedsPrefix) != std::string_view::npos);
        res.set_header("X-Content-Type-Options", "nosniff");
        if (isFeed) {
            res.set_header("Cache-Control", "no-store");
            res.set_header("Access-Control-Allow-Origin", "*");
            // A feed is data, never a page: opened as a document (a framed feed, its address
            // typed in) it is sandboxed in an opaque origin and runs nothing it carries. The
            // same policy as the nginx site file's.
            res.set_header("Content-Security-Policy", std::string(kFeedPolicy));
        } else {
            res.set_header("Cache-Control", "no-cache");
        }

        // The web app's own files come as they are, whatever the fault: faults are for the
        // feeds and pages the app downloads, not for the app itself. Asked for by the name
        // localhost, the server is the maker's web site alone (its home page at the root, which
        // the app takes on 127.0.0.1): the site the app's overlay shows, on an origin of its own.
        if (!site.empty() && !isFeed && !isRedirectStep && !namesLocalhost(req.get_header_value("Host"))) {
            if (const auto file = resolveBelow(site, path)) return serveSiteFile(req, *file, res);
        }

        // The steps of a redirect chain are answered whatever the fault.
        if (isRedirectStep) {
            const std::string_view rest = path.substr(kRedirectPrefix.size());
            const std::size_t slash = rest.find('/');
            int hops = 0;
            for (const char c : rest.substr(0, slash)) {
                if (c < '0' || c > '9' || hops > 1000) return notFound(res);
                hops = hops * 10 + (c - '0');
            }
            if (slash == std::string_view::npos) return notFound(res);
            const std::string target(rest.substr(slash));
            if (hops > 0) {
                res.set_redirect(std::string(kRedirectPrefix) + std::to_string(hops - 1) + target, 302);
                return;
            }
            return serveFile(target, opt, res, false);
        }

        switch (opt.fault) {
            case FeedFault::Redirect:
                if (opt.redirectHops <= 0) return serveFile(req.path, opt, res, false);
                res.set_redirect(std::string(kRedirectPrefix) + std::to_string(opt.redirectHops - 1) + req.path, 302);
                return;
            case FeedFault::RedirectLoop: res.set_redirect(req.path, 302); return;
            case FeedFault::RedirectForeign: res.set_redirect(opt.foreignLocation, 302); return;
            case FeedFault::EmptyBody:
                res.status = 200;
                res.set_content("", "application/rss+xml");
                return;
            case FeedFault::ServerError:
                res.status = 500;
                res.set_content(std::string(kServerErrorPage), "text/html; charset=utf-8");
                return;
            case FeedFault::NotFound: return notFound(res);
            case FeedFault::RandomBytes: {
                std::mt19937 random(8642);
                std::string bytes(4096, '\0');
                for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
                res.status = 200;
                res.set_content(bytes, "application/rss+xml");
                return;
            }
            case FeedFault::Endless:
                res.status = 200;
                // A feed first (when the path names one), then blanks without end.
                res.set_chunked_content_provider(
                    "application/rss+xml",
                    [this, path = req.path, served = opt.servedAddresses](std::size_t, httplib::DataSink& sink) {
                        const auto file = resolve(path);
                        const auto content = file ? readWhole(*file, served) : std::nullopt;
                        if (content && !sink.write(content->data(), content->size())) return false;
                        const std::string filler(64 * 1024, ' ');
                        while (!stopping.load()) {
                            if (!sink.write(filler.data(), filler.size())) return false;
                        }
                        return false;
                    });
                return;
            default: return serveFile(req.path, opt, res, true);
        }
    }

    // A file of the web app: its precompressed copy (file.br, file.gz, as the site's packager
    // writes them) when the request accepts that coding, and the cache rule of its kind.
    void serveSiteFile(const httplib::Request& req, const std::filesystem::path& file, httplib::Response& res) const {
        const std::string name = file.filename().string();
        res.set_header("Content-Security-Policy", std::string(kSitePolicy));
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cross-Origin-Opener-Policy", "same-origin-allow-popups");
        if (file == site / "sw.js") {
            // The service worker must never be kept, or a browser would miss a new build.
            setOnly(res, "Cache-Control", "no-cache, no-store, must-revalidate");
        } else if (hasContentHash(name)) {
            setOnly(res, "Cache-Control", "public, max-age=31536000, immutable");
        }
        const std::string accepted = req.get_header_value("Accept-Encoding");
        std::filesystem::path chosen = file;
        std::string coding;
        bool hasCopy = false;
        for (const auto& [suffix, token] : {std::pair{".br", "br"}, std::pair{".gz", "gzip"}}) {
            const auto copy = regularFileBelow(site, file.string() + suffix);
            if (!copy) continue;
            hasCopy = true;
            if (coding.empty() && acceptsEncoding(accepted, token)) {
                chosen = *copy;
                coding = token;
            }
        }
        const auto content = readWhole(chosen, false);
        if (!content) return notFound(res);
        res.status = 200;
        if (hasCopy) res.set_header("Vary", "Accept-Encoding");
        if (!coding.empty()) res.set_header("Content-Encoding", coding);
        // Always through a provider of known length, which httplib sends as it is: for a body it
        // holds whole, it would compress a text type on the fly by its own reading of
        // Accept-Encoding (a second time for a copy already compressed, and against "gzip;q=0").
        // (An empty body, which httplib leaves alone, it would wait on from a provider.)
        if (content->empty()) {
            res.set_content("", contentTypeFor(file));
            return;
        }
        auto body = std::make_shared<const std::string>(*content);
        res.set_content_provider(body->size(), contentTypeFor(file),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                                 });
    }

    static void setOnly(httplib::Response& res, const char* name, const char* value) {
        res.headers.erase(name);
        res.set_header(name, value);
    }

    void notFound(httplib::Response& res) const {
        res.status = 404;
        res.set_content(std::string(kNotFoundPage), "text/html; charset=utf-8");
    }

    // Serves a file, with the fault of `opt` applied to how its body goes out when
    // `withFault` is set.
    void serveFile(const std::string& urlPath, const FeedServerOptions& opt, httplib::Response& res,
                   bool withFault) const {
        const auto file = resolve(urlPath);
        const auto content = file ? readWhole(*file, opt.servedAddresses) : std::nullopt;
        if (!content) return notFound(res);
        auto body = std::make_shared<const std::string>(*content);
        const FeedFault fault = withFault ? opt.fault : FeedFault::None;
        res.status = 200;
        switch (fault) {
            case FeedFault::WrongType: res.set_content(*body, "image/png"); return;
            case FeedFault::Unavailable:
                res.status = 503;
                res.set_content(*body, contentTypeFor(*file));
                return;
            case FeedFault::CutShort:
                // Announce twice the length, send half, then close the connection.
                res.set_content_provider(body->size() * 2 + 16, contentTypeFor(*file),
                                         [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                             sink.write(body->data(), body->size() / 2);
                                             return false;
                                         });
                return;
            case FeedFault::Slow: {
                const auto interval = opt.dripInterval;
                res.set_content_provider(
                    body->size(), contentTypeFor(*file),
                    [this, body, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (!pause(interval)) return false;
                        return sink.write(body->data() + offset, 1);
                    });
                return;
            }
            case FeedFault::Stall:
                res.set_content_provider(
                    body->size(), contentTypeFor(*file), [this](std::size_t, std::size_t, httplib::DataSink&) {
                        pause(std::chrono::duration_cast<std::chrono::milliseconds>(kLongestStall));
                        return false;
                    });
                return;
            case FeedFault::Huge: {
                const std::size_t total = std::max(opt.hugeBytes, body->size());
                res.set_content_provider(total, contentTypeFor(*file),
                                         [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                             if (stopping.load()) return false;
                                             // The file first, then blanks: a whole feed followed by white space,
                                             // so only the size tells it from a good one.
                                             if (offset < body->size()) {
                                                 return sink.write(body->data() + offset, body->size() - offset);
                                             }
                                             static const std::string filler(64 * 1024, ' ');
                                             return sink.write(filler.data(), std::min(length, filler.size()));
                                         });
                return;
            }
            default: res.set_content(*body, contentTypeFor(*file)); return;
        }
    }
};

FeedServer::FeedServer() = default;

FeedServer::~FeedServer() { stop(); }

int FeedServer::start(const std::filesystem::path& root, int port, const std::filesystem::path& site) {
    if (m_server) throw std::runtime_error("feed server already running");
    std::error_code ec;
    const std::filesystem::path canonicalRoot = std::filesystem::canonical(root, ec);
    if (ec || !std::filesystem::is_directory(canonicalRoot)) {
        throw std::runtime_error("feed server root is not a directory: " + root.string());
    }
    std::filesystem::path canonicalSite;
    if (!site.empty()) {
        canonicalSite = std::filesystem::canonical(site, ec);
        if (ec || !std::filesystem::is_directory(canonicalSite)) {
            throw std::runtime_error("feed server site is not a directory: " + site.string());
        }
    }
    auto handler = std::make_shared<Handler>();
    handler->root = canonicalRoot;
    handler->site = canonicalSite;
    handler->requests = &m_requests;
    if (m_handler) handler->options = m_handler->currentOptions();

    auto server = std::make_unique<httplib::Server>();
    // httplib's default sets SO_REUSEPORT, which would let a second server share the port
    // unnoticed; SO_REUSEADDR alone allows a quick restart and still refuses a busy port.
    server->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_keep_alive_timeout(1);
    server->set_read_timeout(std::chrono::seconds(5));
    server->set_write_timeout(std::chrono::seconds(5));
    server->Get(".*", [handler](const httplib::Request& req, httplib::Response& res) { handler->handle(req, res); });

    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port("127.0.0.1");
        if (bound <= 0) throw std::runtime_error("feed server: cannot bind a port on 127.0.0.1");
    } else if (!server->bind_to_port("127.0.0.1", port)) {
        throw std::runtime_error("feed server: cannot bind 127.0.0.1:" + std::to_string(port));
    }
    // Beside the web app, the demo's pages are given as the maker's site, localhost: an origin
    // other than the app's, which is the only kind the app's overlay frames.
    handler->servedBase = (canonicalSite.empty() ? "http://127.0.0.1:" : "http://localhost:") + std::to_string(bound);
    m_handler = handler;
    m_server = std::move(server);
    m_port = bound;
    httplib::Server* raw = m_server.get();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([raw, finished] {
        raw->listen_after_bind();
        *finished = true;
    });
    // httplib's stop() does nothing until the listening loop has begun; wait for it, so a
    // stop right after start cannot be lost (the socket already queues connections).
    while (!raw->is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finished->load()) {
        m_thread.join();
        m_server.reset();
        m_port = 0;
        throw std::runtime_error("feed server: listening on 127.0.0.1 failed");
    }
    return bound;
}

void FeedServer::stop() {
    if (!m_server) return;
    m_handler->stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
    m_handler->stopping = false;
    m_port = 0;
}

void FeedServer::setOptions(const FeedServerOptions& options) {
    if (!m_handler) m_handler = std::make_shared<Handler>();
    std::lock_guard<std::mutex> lock(m_handler->mutex);
    m_handler->options = options;
}

void FeedServer::setFault(FeedFault fault) {
    FeedServerOptions o = options();
    o.fault = fault;
    setOptions(o);
}

FeedServerOptions FeedServer::options() const { return m_handler ? m_handler->currentOptions() : FeedServerOptions{}; }

std::string FeedServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

}  // namespace vl
