/*
 * Drives a running FeedServer over raw loopback sockets and checks the exact bytes it sends back.
 * The tests build small folders on disk, start a server on them and send hand-written requests
 * through get or getWith. Both end in rawExchange, which reads until the connection closes, and
 * statusLine, header and body then cut the reply apart. SiteFixture supplies the demo folder, the
 * web app and a folder outside both for the tests that serve the app; the remaining tests make
 * their own roots. Options are set before start, while faults can also be changed on a running
 * server.
 */
#include "tools/feedserver/feed_server.h"

#include "support/scratch_dir.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends `request` as written (no client in between to tidy the path) and returns the whole
// reply, or what arrived before the connection closed.
std::string rawExchange(int port, const std::string& request) {
    // A failure in here is not reported directly. The caller gets an empty or partial reply, and
    // its own expectation on the status line or body then fails.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return {};
    // The five seconds limit each recv, not the whole exchange. A connection left open and silent
    // therefore ends the read loop with an error instead of hanging the test run, but a server
    // that keeps sending can hold the loop for longer.
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // The request has to go out in one send, and a short write counts as failure and leaves the
    // reply empty. MSG_NOSIGNAL makes a connection closed by the server an error return; without
    // it SIGPIPE would kill the whole test process.
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        // Zero means the server closed the connection, and a negative value means an error or the
        // timeout. Both end the loop and keep what has arrived, so a cut-off transfer can still be
        // examined.
        ssize_t n;
        while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(s);
    return reply;
}

std::string get(int port, const std::string& path) {
    return rawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Without a line break find gives npos and the whole text is returned, so an empty reply gives an
// empty status line that matches no expected one.
std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

std::string getWith(int port, const std::string& path, const std::string& acceptEncoding) {
    return rawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: " + acceptEncoding +
                                 "\r\nConnection: close\r\n\r\n");
}

// The value of header `name` in a raw reply ("" when absent), matched without regard to case.
std::string header(const std::string& reply, std::string name) {
    // Cutting at the blank line keeps body text that looks like a header from matching.
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Starting at the first line break skips the status line. From here on, `at` points to the
    // break just before the line being examined.
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos) {
        const std::size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The colon is part of the prefix, so a longer header name that merely begins with `name`
        // does not match. The first match wins. For "Content-Length: 5" the name has 14
        // characters, the search for the value starts at index 15, skips the space and returns
        // "5".
        if (lower.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(' ', name.size() + 1));
        at = next;
    }
    return {};
}

// A reply whose headers never ended counts as having no body. The 4 skips the two line breaks of
// the blank line.
std::string body(const std::string& reply) {
    const std::size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// A packaged web app as `make web` leaves it, in miniature: the compressed copies hold marker
// text instead of real compressed bytes, so a reply shows which of the three files was sent.
struct SiteFixture {
    vl::test::ScratchDir demo{"vl-feedserver-demo"};
    vl::test::ScratchDir site{"vl-feedserver-site"};
    vl::test::ScratchDir outside{"vl-feedserver-outside"};

    SiteFixture() {
        fs::create_directories(demo / "RSS_App");
        fs::create_directories(demo / "book");
        demo.write("RSS_App/FindChiroList_IL.xml", "<rss><channel/></rss>");
        demo.write("book/a.html", "<html>booking</html>");
        demo.write("index.html", "<html>demo home</html>");
        for (const char* dir : {"assets", "icons", "fonts"}) fs::create_directories(site / dir);
        site.write("index.html", "<html>app</html>");
        // The files differ in which copies they have: the index has both codings, the script only
        // gzip, and the wasm file none. The negotiation cases depend on these gaps, so adding a
        // copy here changes what they expect.
        site.write("index.html.gz", "GZ index");
        site.write("index.html.br", "BR index");
        site.write("vertaline.0123456789.js", "createVertaline()");
        site.write("vertaline.0123456789.js.gz", "GZ module");
        // The explicit length is needed because the text starts with a zero byte; built from the
        // bare literal, the string would be empty.
        site.write("vertaline.abcdef0123.wasm", std::string("\0asm", 4));
        site.write("sw.js", "self.addEventListener()");
        site.write("manifest.webmanifest", "{}");
        site.write("build.json", "{}");
        site.write("assets/Chart.svg", "<svg/>");
        site.write("icons/icon-192.png", "PNG");
        site.write("fonts/LiberationSans-Regular.ttf", "TTF");
        site.write("fonts/Subset.woff2", "WOFF2");
        site.write("page.html", "<html>plain page</html>");
        site.write("empty.txt", "");
        outside.write("secret.txt", "not yours");
        // The target exists and is readable, so a 404 for the link shows that the server refused
        // it and not that the link was broken.
        fs::create_symlink(outside / "secret.txt", site / "link.txt");
        // A compressed copy that leads outside the site is never sent in place of its file.
        fs::create_symlink(outside / "secret.txt", site / "page.html.gz");
    }
};

TEST(FeedServer, ServesTheWebAppWithTheTypesAndCacheRulesOfItsHost) {
    // The fixture is declared before the server, so the server is destroyed first and its folders
    // outlive it. The other tests keep the same order.
    SiteFixture f;
    vl::FeedServer server;
    const int port = server.start(f.demo.path(), 0, f.site.path());

    struct Case {
        const char* path;
        const char* type;
        const char* cache;
        const char* allowOrigin;
    };
    // File names carrying a hash may be cached for a year (365 days of 86400 seconds is 31536000),
    // since changed content would get a new name. Names that stay the same must be revalidated. An
    // empty last column means the header must be absent, because header() returns "" for a missing
    // one.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "no-cache", ""},
        {"/vertaline.0123456789.js", "application/javascript", "public, max-age=31536000, immutable", ""},
        {"/vertaline.abcdef0123.wasm", "application/wasm", "public, max-age=31536000, immutable", ""},
        {"/sw.js", "application/javascript", "no-cache, no-store, must-revalidate", ""},
        {"/manifest.webmanifest", "application/manifest+json", "no-cache", ""},
        {"/build.json", "application/json", "no-cache", ""},
        {"/assets/Chart.svg", "image/svg+xml", "no-cache", ""},
        {"/icons/icon-192.png", "image/png", "no-cache", ""},
        {"/fonts/LiberationSans-Regular.ttf", "font/ttf", "no-cache", ""},
        {"/fonts/Subset.woff2", "font/woff2", "no-cache", ""},
        {"/empty.txt", "text/plain; charset=utf-8", "no-cache", ""},
        // The demo's feeds and pages beside the app, as before.
        {"/RSS_App/FindChiroList_IL.xml", "application/rss+xml", "no-store", "*"},
        {"/book/a.html", "text/html; charset=utf-8", "no-cache", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string reply = get(port, c.path);
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
        EXPECT_EQ(header(reply, "Content-Type"), c.type);
        EXPECT_EQ(header(reply, "Cache-Control"), c.cache);
        EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), c.allowOrigin);
        EXPECT_EQ(header(reply, "X-Content-Type-Options"), "nosniff");
        // A feed opened as a page is sandboxed; the app's files may not be framed elsewhere.
        const bool feed = std::string_view(c.path).starts_with("/RSS_App/");
        const bool demoPage = std::string_view(c.path).starts_with("/book/");
        // Three policies apply, chosen by path: feeds are sandboxed, demo pages carry no policy,
        // and everything else, the root included, gets the app's.
        EXPECT_EQ(header(reply, "Content-Security-Policy"),
                  feed       ? "sandbox; default-src 'none'; frame-ancestors 'none'"
                  : demoPage ? ""
                             : "frame-ancestors 'none'; object-src 'none'; base-uri 'none'; form-action 'none'");
        // A whole reply of announced length (an empty file too), not one left open.
        EXPECT_EQ(header(reply, "Content-Length"), std::to_string(body(reply).size()));
    }
    // The app's page takes the root; the demo's home page is no longer the one served there.
    EXPECT_EQ(body(get(port, "/")), "<html>app</html>");
    // Asked for as localhost, the server is the maker's web site alone: its home page at the
    // root (what the app's website overlay opens), none of the app's files.
    const auto asLocalhost = [port](const std::string& path, const std::string& host) {
        // The connection still goes to the same loopback address and port; the Host header alone
        // makes the difference.
        return rawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    };
    // One host carries the port and the other is bare with mixed case, so the comparison has to
    // ignore both the port and the case.
    for (const std::string& host : {"localhost:" + std::to_string(port), std::string("LocalHost")}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(body(asLocalhost("/", host)), "<html>demo home</html>");
        EXPECT_EQ(body(asLocalhost("/book/a.html", host)), "<html>booking</html>");
        EXPECT_EQ(statusLine(asLocalhost("/vertaline.0123456789.js", host)), "HTTP/1.1 404 Not Found");
    }
    // A host that only begins with "localhost" must not be taken for it, so the app's page comes
    // back.
    EXPECT_EQ(body(asLocalhost("/", "localhost.example:" + std::to_string(port))), "<html>app</html>");

    // A feed that fails still lets a page of another origin read the failure, and the app
    // itself is served whatever fault the feeds are given.
    server.setFault(vl::FeedFault::ServerError);
    const std::string failed = get(port, "/RSS_App/FindChiroList_IL.xml");
    EXPECT_EQ(statusLine(failed), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(header(failed, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(failed, "Cache-Control"), "no-store");
    EXPECT_EQ(header(failed, "Content-Security-Policy"), "sandbox; default-src 'none'; frame-ancestors 'none'");
    EXPECT_EQ(body(get(port, "/vertaline.0123456789.js")), "createVertaline()");
    server.setFault(vl::FeedFault::Redirect);
    // The redirect itself must carry the origin header, because a browser checks it on each step
    // of a cross-origin fetch and not just on the last reply.
    const std::string hop = get(port, "/RSS_App/FindChiroList_IL.xml");
    EXPECT_EQ(statusLine(hop), "HTTP/1.1 302 Found");
    EXPECT_EQ(header(hop, "Access-Control-Allow-Origin"), "*");
}

TEST(FeedServer, SendsTheCompressedCopyTheRequestAccepts) {
    SiteFixture f;
    vl::FeedServer server;
    const int port = server.start(f.demo.path(), 0, f.site.path());

    struct Case {
        const char* path;
        const char* acceptEncoding;
        const char* body;
        const char* encoding;
    };
    // When both codings are acceptable brotli wins, even when listed last. A q of 0 rules a coding
    // out, and a named entry outweighs the wildcard: in "*, br;q=0" the star would admit br, but
    // its own entry refuses it, which leaves gzip.
    const Case cases[] = {
        {"/", "gzip, deflate, br", "BR index", "br"},
        {"/index.html", "gzip", "GZ index", "gzip"},
        {"/", "br;q=0, gzip;q=0.5", "GZ index", "gzip"},
        {"/", "*", "BR index", "br"},
        {"/", "*, br;q=0", "GZ index", "gzip"},
        {"/", "identity", "<html>app</html>", ""},
        {"/", "gzip;q=0", "<html>app</html>", ""},
        {"/vertaline.0123456789.js", "br, gzip", "GZ module", "gzip"},  // no .br copy
        {"/page.html", "identity", "<html>plain page</html>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + c.acceptEncoding);
        const std::string reply = getWith(port, c.path, c.acceptEncoding);
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
        EXPECT_EQ(body(reply), c.body);
        EXPECT_EQ(header(reply, "Content-Encoding"), c.encoding);
        // The length is that of the copy sent: "BR index" is 8 bytes, while the page it stands for
        // has 16.
        EXPECT_EQ(header(reply, "Content-Length"), std::to_string(std::string_view(c.body).size()));
        // The type is the original file's, and caches keep one copy per coding.
        EXPECT_EQ(header(reply, "Content-Type"), std::string(c.path).find(".js") != std::string::npos
                                                     ? "application/javascript"
                                                     : "text/html; charset=utf-8");
        // Vary depends on whether a usable copy exists, not on whether one was sent, so the
        // identity replies for "/" carry it too. The only copy of page.html leads outside the site
        // and does not count.
        EXPECT_EQ(header(reply, "Vary"), std::string(c.path) == "/page.html" ? "" : "Accept-Encoding");
    }
    // Without the header, the file itself.
    EXPECT_EQ(body(get(port, "/")), "<html>app</html>");
}

TEST(FeedServer, KeepsTheWebAppsPathsInsideItsFolder) {
    SiteFixture f;
    vl::FeedServer server;
    const int port = server.start(f.demo.path(), 0, f.site.path());
    const std::string outsideName = f.outside.path().filename().string();
    // The paths climb out with plain dots, encoded dots and encoded slashes. In the third, the
    // first ".." leaves assets and the second leaves the site. The rest ask for links that lead
    // outside, for folders with and without a final slash, and for a dot name.
    const std::vector<std::string> refused = {"/../" + outsideName + "/secret.txt",
                                              "/%2e%2e/" + outsideName + "/secret.txt",
                                              "/assets/..%2f..%2f" + outsideName + "%2fsecret.txt",
                                              "/link.txt",
                                              "/page.html.gz",
                                              "/assets/",
                                              "/fonts",
                                              "/.hidden"};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // Accepting both codings sends these paths through the lookup of compressed copies as
        // well.
        const std::string reply = getWith(port, path, "gzip, br");
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(reply.find("not yours"), std::string::npos);
    }
    EXPECT_THROW(vl::FeedServer().start(f.demo.path(), 0, f.site / "missing"), std::runtime_error);
}

TEST(FeedServer, ServesTheDemoSiteAndOnlyWhatIsBelowItsRoot) {
    vl::test::ScratchDir root("vl-feedserver-root");
    vl::test::ScratchDir outside("vl-feedserver-outside");
    fs::create_directories(root / "RSS_App");
    root.write("RSS_App/FindChiroList_IL.xml", "<rss><channel/></rss>");
    root.write("index.html", "<html>home</html>");
    // This file really exists below the root, so its 404 below comes from the leading dot.
    root.write(".secret", "hidden");
    outside.write("private.txt", "not yours");
    fs::create_symlink(outside / "private.txt", root / "link.txt");

    vl::FeedServer server;
    const int port = server.start(root.path());
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port));

    const std::string feed = get(port, "/RSS_App/FindChiroList_IL.xml");
    EXPECT_EQ(statusLine(feed), "HTTP/1.1 200 OK");
    EXPECT_NE(feed.find("Content-Type: application/rss+xml"), std::string::npos);
    EXPECT_NE(feed.find("\r\n\r\n<rss><channel/></rss>"), std::string::npos);
    EXPECT_NE(get(port, "/").find("<html>home</html>"), std::string::npos);

    for (const char* path : {"/missing.xml", "/../", "/RSS_App/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
                             "/.secret", "/link.txt", "/RSS_App/..%2f..%2fetc%2fpasswd"}) {
        const std::string reply = get(port, path);
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 404 Not Found") << path;
        EXPECT_EQ(reply.find("not yours"), std::string::npos) << path;
        // The system's password file normally has an entry starting with "root:", so this text
        // would show that a climbing path had reached it.
        EXPECT_EQ(reply.find("root:"), std::string::npos) << path;
    }
    // Two successful requests and seven refused ones make nine, so refusals must be counted as
    // well.
    EXPECT_GE(server.requestCount(), 9u);
}

// Served beside the app on some other port, the demo's own addresses name the port served, so
// the booking and web pages of a feed open; by default the files go out byte for byte.
TEST(FeedServer, GivesTheDemoAddressesThePortServedWhenAsked) {
    vl::test::ScratchDir root("vl-feedserver-root");
    // The three addresses cover a port followed by a path, a port followed by a bare slash, and a
    // longer port number with the same leading digits.
    const std::string feed =
        "<guid>http://127.0.0.1:8642/book/a.html</guid><enclosure>http://127.0.0.1:8642/</enclosure>"
        "<link>http://127.0.0.1:86420/x</link>";
    root.write("feed.xml", feed);
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served);
        vl::FeedServer server;
        vl::FeedServerOptions options;
        options.servedAddresses = served;
        server.setOptions(options);
        const int port = server.start(root.path());
        // On port 8642 the rewritten and the original text would be equal and the comparison would
        // prove nothing.
        ASSERT_NE(port, 8642);
        const std::string reply = get(port, "/feed.xml");
        const std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        // Another port that merely begins with 8642 stays as it is.
        EXPECT_EQ(body, served ? "<guid>" + base + "/book/a.html</guid><enclosure>" + base +
                                     "/</enclosure><link>http://127.0.0.1:86420/x</link>"
                               : feed);
    }
    // Beside the web app, the pages are the maker's site's, on an origin other than the app's.
    vl::test::ScratchDir site("vl-feedserver-site");
    site.write("index.html", "<html>app</html>");
    vl::FeedServer server;
    vl::FeedServerOptions options;
    options.servedAddresses = true;
    server.setOptions(options);
    const int port = server.start(root.path(), 0, site.path());
    const std::string reply = get(port, "/feed.xml");
    EXPECT_NE(reply.find("<guid>http://localhost:" + std::to_string(port) + "/book/a.html</guid>"), std::string::npos);
}

TEST(FeedServer, StopEndsTransfersInProgress) {
    vl::test::ScratchDir root("vl-feedserver-root");
    root.write("feed.xml", "<rss><channel/></rss>");
    for (const auto fault : {vl::FeedFault::Stall, vl::FeedFault::Slow, vl::FeedFault::Endless}) {
        SCOPED_TRACE(std::string(vl::feedFaultName(fault)));
        vl::FeedServer server;
        vl::FeedServerOptions options;
        options.fault = fault;
        // The pause between pieces is far longer than the two seconds allowed below, so a stop
        // that waited for the next piece would fail.
        options.dripInterval = 10s;
        server.setOptions(options);
        const int port = server.start(root.path());
        std::thread client([port] { get(port, "/feed.xml"); });
        // This gives the client time to connect and have its transfer under way before the stop.
        std::this_thread::sleep_for(200ms);
        const auto began = std::chrono::steady_clock::now();
        server.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
        // The join comes after stop because ending the transfer is what releases the client from
        // its read. The time check above is an EXPECT, so a failure still reaches this line;
        // destroying a thread that was not joined would end the process.
        client.join();
        server.stop();  // a second stop is harmless
    }
}

TEST(FeedServer, FaultNamesRoundTripAndBadStartsThrow) {
    for (const char* name : {"none", "empty", "server-error", "not-found", "wrong-type", "random-bytes", "cut-short",
                             "slow", "stall", "huge", "endless", "redirect", "redirect-loop", "redirect-foreign"}) {
        const auto fault = vl::feedFaultFromName(name);
        // ASSERT is used because the next line dereferences the result, which is empty for an
        // unknown name.
        ASSERT_TRUE(fault) << name;
        EXPECT_EQ(vl::feedFaultName(*fault), name);
    }
    EXPECT_FALSE(vl::feedFaultFromName("teapot"));

    vl::test::ScratchDir root("vl-feedserver-root");
    vl::FeedServer server;
    // A failed start must leave the object usable, as the same server is started successfully on
    // the next line.
    EXPECT_THROW(server.start(root / "missing"), std::runtime_error);
    const int port = server.start(root.path());
    EXPECT_THROW(server.start(root.path()), std::runtime_error);  // already running
    vl::FeedServer second;
    EXPECT_THROW(second.start(root.path(), port), std::runtime_error);  // port taken
}

}  // namespace
