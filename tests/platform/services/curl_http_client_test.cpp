// The HTTP client against the demo feed server on loopback, in every way the server can
// misbehave. Each case checks what the client reports, what the file holds afterwards and
// what the feed reader makes of it, and that it ended within its limits.

#include "platform/services/http_client.h"

#include "clinics/feed_reader.h"
#include "platform/services/feed_file.h"
#include "support/scratch_dir.h"
#include "tools/feedserver/feed_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vl::FeedFault;

const fs::path kDemo = fs::path(VL_SOURCE_DIR) / "demo";
constexpr const char* kFeedPath = "/RSS_App/FindChiroList_KY.xml";
constexpr const char* kFileName = "FindChiroList_KY.rss";

// Limits shrunk so that every failure shows within a second or two.
vl::HttpLimits testLimits() {
    vl::HttpLimits limits;
    limits.connectTimeout = 2000ms;
    limits.totalTimeout = 3000ms;
    limits.lowSpeedTime = 1s;
    limits.maxBodyBytes = 64 * 1024;
    return limits;
}

std::uintmax_t demoFeedSize() { return fs::file_size(kDemo / "RSS_App/FindChiroList_KY.xml"); }

struct Outcome {
    vl::HttpResult result;
    std::optional<vl::ClinicRecordList> records;
    std::uintmax_t fileSize = 0;
    std::chrono::milliseconds elapsed{};
};

class HttpClientAgainstFeedServer : public ::testing::Test {
protected:
    void SetUp() override { m_server.start(kDemo); }

    Outcome fetch(const std::string& url, const vl::HttpLimits& limits = testLimits()) {
        Outcome o;
        auto file = vl::openFeedFile(m_dir.path(), kFileName);
        EXPECT_TRUE(file.fd.valid()) << file.error;
        const auto began = std::chrono::steady_clock::now();
        o.result = vl::fetchNow(*vl::makeHttpClient(limits), url, file.fd.get());
        o.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        EXPECT_TRUE(file.fd.reset());
        o.fileSize = fs::file_size(m_dir / kFileName);
        o.records = vl::rss::feed(kFileName, m_dir.path());
        return o;
    }
    Outcome fetchFeed(const vl::HttpLimits& limits = testLimits()) {
        return fetch(m_server.baseUrl() + kFeedPath, limits);
    }

    vl::FeedServer m_server;
    vl::test::ScratchDir m_dir{"vl-http-test"};
};

TEST_F(HttpClientAgainstFeedServer, DownloadsTheFeedIntoTheFile) {
    const Outcome o = fetchFeed();
    EXPECT_TRUE(o.result.ok()) << o.result.error;
    EXPECT_TRUE(o.result.completed);
    EXPECT_EQ(o.result.status, 200);
    EXPECT_EQ(o.result.bytes, demoFeedSize());
    EXPECT_EQ(o.fileSize, demoFeedSize());
    EXPECT_TRUE(o.result.error.empty());
    ASSERT_TRUE(o.records);
    EXPECT_EQ(o.records->size(), 5u);
}

struct FaultCase {
    const char* name;
    vl::FeedServerOptions server;
    bool completed;
    long status;
    std::optional<std::size_t> items;  // what the feed reader makes of the file; none: no list
    std::string_view error;            // the policy's own words (http_client.h)
};

vl::FeedServerOptions withFault(FeedFault f, int hops = 3) {
    vl::FeedServerOptions o;
    o.fault = f;
    o.redirectHops = hops;
    o.hugeBytes = 1024 * 1024;
    o.dripInterval = 2000ms;
    return o;
}

// What the client reports of each fault, the file it leaves and the reason it gives. The same
// faults through the whole app, natively, in the Node runner and in the page, are the table in
// tests/transfer/faults.json.
TEST_F(HttpClientAgainstFeedServer, EveryFaultEndsInAListOrNoneWithinItsLimits) {
    namespace why = vl::httpFailure;
    const std::string status500 = why::status(500), status404 = why::status(404), status503 = why::status(503);
    const FaultCase cases[] = {
        {"empty body", withFault(FeedFault::EmptyBody), true, 200, std::nullopt, ""},
        {"HTML error page", withFault(FeedFault::ServerError), true, 500, std::nullopt, status500},
        {"XHTML 404 page", withFault(FeedFault::NotFound), true, 404, 0, status404},
        {"503 with the whole feed", withFault(FeedFault::Unavailable), true, 503, 5, status503},
        {"wrong content type", withFault(FeedFault::WrongType), true, 200, 5, ""},
        {"random bytes", withFault(FeedFault::RandomBytes), true, 200, std::nullopt, ""},
        {"cut short", withFault(FeedFault::CutShort), false, 200, std::nullopt, why::kCutShort},
        {"three redirects", withFault(FeedFault::Redirect, 3), true, 200, 5, ""},
        {"five redirects", withFault(FeedFault::Redirect, 5), true, 200, 5, ""},
        {"six redirects", withFault(FeedFault::Redirect, 6), false, 302, std::nullopt, why::kRedirectRefused},
        {"redirect loop", withFault(FeedFault::RedirectLoop), false, 302, std::nullopt, why::kRedirectRefused},
        {"redirect to file:", withFault(FeedFault::RedirectForeign), false, 302, std::nullopt, why::kRedirectRefused},
        {"declared length over the cap", withFault(FeedFault::Huge), false, 200, std::nullopt, why::kTooLarge},
        {"endless body", withFault(FeedFault::Endless), false, 200, std::nullopt, why::kTooLarge},
        {"slow drip", withFault(FeedFault::Slow), false, 200, std::nullopt, why::kStalled},
        {"stall", withFault(FeedFault::Stall), false, 200, std::nullopt, why::kStalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setOptions(c.server);
        const Outcome o = fetchFeed();
        EXPECT_EQ(o.result.completed, c.completed) << o.result.error;
        EXPECT_EQ(o.result.status, c.status);
        EXPECT_EQ(o.result.ok(), c.completed && c.status == 200);
        EXPECT_EQ(o.result.error, c.error);
        EXPECT_EQ(o.result.bytes, o.fileSize);  // the file holds exactly what was reported
        if (c.items) {
            ASSERT_TRUE(o.records);
            EXPECT_EQ(o.records->size(), *c.items);
        } else {
            EXPECT_FALSE(o.records);
        }
        // Nothing waits for the 30 s default: the shrunk limits end every case.
        EXPECT_LT(o.elapsed, 4500ms);
    }
}

TEST_F(HttpClientAgainstFeedServer, BodiesOverTheCapAreTakenBackOut) {
    // The endless body begins with the whole feed: what fits under the cap would parse, so
    // the client must leave nothing of it behind.
    m_server.setOptions(withFault(FeedFault::Endless));
    const Outcome endless = fetchFeed();
    EXPECT_FALSE(endless.result.completed);
    EXPECT_EQ(endless.result.error, vl::httpFailure::kTooLarge);
    EXPECT_EQ(endless.fileSize, 0u);

    // A body exactly at the cap is whole.
    vl::HttpLimits exact = testLimits();
    exact.maxBodyBytes = static_cast<std::size_t>(demoFeedSize());
    m_server.setFault(FeedFault::None);
    EXPECT_TRUE(fetchFeed(exact).result.ok());
    exact.maxBodyBytes -= 1;
    const Outcome over = fetchFeed(exact);
    EXPECT_FALSE(over.result.completed);
    EXPECT_EQ(over.fileSize, 0u);
}

TEST_F(HttpClientAgainstFeedServer, SlowAndStalledServersAreAbandonedOnTime) {
    // Stalled after the headers: the low-speed limit (1 byte/s for 1 s) ends it long before
    // the whole-transfer limit.
    m_server.setOptions(withFault(FeedFault::Stall));
    vl::HttpLimits lowSpeed = testLimits();
    lowSpeed.totalTimeout = 20s;
    const Outcome stalled = fetchFeed(lowSpeed);
    EXPECT_FALSE(stalled.result.completed);
    EXPECT_EQ(stalled.result.error, vl::httpFailure::kStalled);
    EXPECT_GE(stalled.elapsed, 900ms);
    EXPECT_LT(stalled.elapsed, 4000ms);

    // The same server with a generous low-speed window: the whole-transfer limit ends it.
    vl::HttpLimits total = testLimits();
    total.lowSpeedTime = 60s;
    total.totalTimeout = 1500ms;
    const Outcome timedOut = fetchFeed(total);
    EXPECT_FALSE(timedOut.result.completed);
    EXPECT_EQ(timedOut.result.error, vl::httpFailure::kTimedOut);
    EXPECT_GE(timedOut.elapsed, 1400ms);
    EXPECT_LT(timedOut.elapsed, 3500ms);
}

// The asynchronous contract: get() returns at once, the completion runs once, on the thread
// that polls, only from poll(); busy() holds from get() until then. A cancelled transfer's
// completion never runs but is destroyed (letting go of what it holds) by cancelAll, which
// returns without waiting out a stalled server.
TEST_F(HttpClientAgainstFeedServer, CompletionsRunFromPollAndCancelledOnesNever) {
    auto client = vl::makeHttpClient(testLimits());
    auto file = vl::openFeedFile(m_dir.path(), kFileName);
    ASSERT_TRUE(file.fd.valid());
    int ran = 0;
    std::thread::id ranOn;
    client->get(m_server.baseUrl() + kFeedPath, file.fd.get(), [&](vl::HttpResult r) {
        ++ran;
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.bytes, demoFeedSize());
    });
    EXPECT_TRUE(client->busy());
    // However long the transfer takes, nothing runs until the event thread polls.
    client->waitForTransfer();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(client->busy());
    EXPECT_EQ(client->poll(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(client->busy());
    EXPECT_EQ(client->poll(), 0);
    EXPECT_EQ(ran, 1);

    // Stalled after the headers, cancelled while it waits: the completion is dropped unrun.
    m_server.setOptions(withFault(FeedFault::Stall));
    vl::HttpLimits patient = testLimits();
    patient.lowSpeedTime = 30s;
    patient.totalTimeout = 30s;
    client = vl::makeHttpClient(patient);
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    client->get(m_server.baseUrl() + kFeedPath, file.fd.get(), [&ran, held](vl::HttpResult) { ++ran; });
    held.reset();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(client->poll(), 0);
    EXPECT_TRUE(client->busy());
    const auto began = std::chrono::steady_clock::now();
    client->cancelAll();
    // Far inside the 30 s limits: the cancel did not wait for the server.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_FALSE(client->busy());
    EXPECT_TRUE(watch.expired()) << "the cancelled completion was kept";
    EXPECT_EQ(client->poll(), 0);
    EXPECT_EQ(ran, 1);

    // A refused request (no file) still completes later, from poll(), with a reason.
    vl::HttpResult refused;
    client->get(m_server.baseUrl() + kFeedPath, -1, [&](vl::HttpResult r) { refused = r; });
    EXPECT_TRUE(client->busy());
    EXPECT_EQ(client->poll(), 1);
    EXPECT_FALSE(refused.completed);
    EXPECT_FALSE(refused.error.empty());
}

TEST_F(HttpClientAgainstFeedServer, OnlyHttpAndHttpsAreFetched) {
    const Outcome file = fetch("file:///etc/passwd");
    EXPECT_FALSE(file.result.completed);
    EXPECT_EQ(file.result.error, vl::httpFailure::kNotHttp);
    EXPECT_EQ(file.fileSize, 0u);
    EXPECT_FALSE(fetch("ftp://127.0.0.1:" + std::to_string(m_server.port()) + "/x").result.completed);
    EXPECT_FALSE(fetch("not a url").result.completed);
    // A redirect to file: reads nothing of the target.
    m_server.setOptions(withFault(FeedFault::RedirectForeign));
    const Outcome redirected = fetchFeed();
    EXPECT_FALSE(redirected.result.completed);
    EXPECT_EQ(redirected.fileSize, 0u);
}

TEST(HttpClient, NothingListeningFailsAtOnceAndLeavesTheFileEmpty) {
    // A port that was just free: bind, note it, close.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(s);

    vl::test::ScratchDir dir("vl-http-test");
    auto file = vl::openFeedFile(dir.path(), kFileName);
    ASSERT_TRUE(file.fd.valid());
    const auto result =
        vl::fetchNow(*vl::makeHttpClient(testLimits()),
                     "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + kFeedPath, file.fd.get());
    file.fd.reset();
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_EQ(result.error, vl::httpFailure::kNoResponse);
    EXPECT_EQ(fs::file_size(dir / kFileName), 0u);
    EXPECT_FALSE(vl::rss::feed(kFileName, dir.path()));

    EXPECT_FALSE(vl::fetchNow(*vl::makeHttpClient(), "http://127.0.0.1/", -1).completed);
}

}  // namespace
