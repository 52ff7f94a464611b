#include "tools/feedserver/feed_server.h"

#include "support/scratch_dir.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends `request` as written (no client in between to tidy the path) and returns the whole
// reply, or what arrived before the connection closed.
std::string rawExchange(int port, const std::string& request) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return {};
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(s);
    return reply;
}

std::string get(int port, const std::string& path) {
    return rawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST(FeedServer, ServesTheDemoSiteAndOnlyWhatIsBelowItsRoot) {
    vl::test::ScratchDir root("vl-feedserver-root");
    vl::test::ScratchDir outside("vl-feedserver-outside");
    fs::create_directories(root / "RSS_App");
    root.write("RSS_App/FindChiroList_IL.xml", "<rss><channel/></rss>");
    root.write("index.html", "<html>home</html>");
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
        EXPECT_EQ(reply.find("root:"), std::string::npos) << path;
    }
    EXPECT_GE(server.requestCount(), 9u);
}

// Served beside the app on some other port, the demo's own addresses name the port served, so
// the booking and web pages of a feed open; by default the files go out byte for byte.
TEST(FeedServer, GivesTheDemoAddressesThePortServedWhenAsked) {
    vl::test::ScratchDir root("vl-feedserver-root");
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
        ASSERT_NE(port, 8642);
        const std::string reply = get(port, "/feed.xml");
        const std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        // Another port that merely begins with 8642 stays as it is.
        EXPECT_EQ(body, served ? "<guid>" + base + "/book/a.html</guid><enclosure>" + base +
                                     "/</enclosure><link>http://127.0.0.1:86420/x</link>"
                               : feed);
    }
}

TEST(FeedServer, StopEndsTransfersInProgress) {
    vl::test::ScratchDir root("vl-feedserver-root");
    root.write("feed.xml", "<rss><channel/></rss>");
    for (const auto fault : {vl::FeedFault::Stall, vl::FeedFault::Slow, vl::FeedFault::Endless}) {
        SCOPED_TRACE(std::string(vl::feedFaultName(fault)));
        vl::FeedServer server;
        vl::FeedServerOptions options;
        options.fault = fault;
        options.dripInterval = 10s;
        server.setOptions(options);
        const int port = server.start(root.path());
        std::thread client([port] { get(port, "/feed.xml"); });
        std::this_thread::sleep_for(200ms);
        const auto began = std::chrono::steady_clock::now();
        server.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
        client.join();
        server.stop();  // a second stop is harmless
    }
}

TEST(FeedServer, FaultNamesRoundTripAndBadStartsThrow) {
    for (const char* name : {"none", "empty", "server-error", "not-found", "wrong-type", "random-bytes", "cut-short",
                             "slow", "stall", "huge", "endless", "redirect", "redirect-loop", "redirect-foreign"}) {
        const auto fault = vl::feedFaultFromName(name);
        ASSERT_TRUE(fault) << name;
        EXPECT_EQ(vl::feedFaultName(*fault), name);
    }
    EXPECT_FALSE(vl::feedFaultFromName("teapot"));

    vl::test::ScratchDir root("vl-feedserver-root");
    vl::FeedServer server;
    EXPECT_THROW(server.start(root / "missing"), std::runtime_error);
    const int port = server.start(root.path());
    EXPECT_THROW(server.start(root.path()), std::runtime_error);  // already running
    vl::FeedServer second;
    EXPECT_THROW(second.start(root.path(), port), std::runtime_error);  // port taken
}

}  // namespace
