// The clinic list when no feed can be read: every way a download goes wrong ends in the
// "We're Sorry." alert (never a hang, never a crash), and "OK" leads back to the spine chart;
// a server page that is well-formed but holds no clinics is an empty list instead.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

using namespace std::chrono_literals;

// A loopback port that nothing listens on: bound once by us, then released.
int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

const std::string kThreeClinics = feedOf({
    {"Alpha Clinic", "1 First St, Alpha, KY", "(502) 555-0101"},
    {"Beta Clinic", "2 Second St, Beta, KY", "(502) 555-0102"},
    {"Gamma Clinic", "3 Third St, Gamma, KY", "(502) 555-0103"},
});

// Limits small enough that a slow or stalled server ends the transfer quickly.
HttpLimits shortLimits() {
    HttpLimits limits;
    limits.connectTimeout = 1000ms;
    limits.totalTimeout = 700ms;
    limits.lowSpeedTime = 1s;
    limits.maxBodyBytes = 64 * 1024;
    return limits;
}

class ClinicListFailure : public ClinicFinderTest {
protected:
    // The alert of a failed read, and the way back after "OK".
    void expectSorryAlertAndReturn() {
        ASSERT_TRUE(device().alertShowing());
        const AlertRequest& alert = *device().alert();
        EXPECT_EQ(alert.title, "We're Sorry.");
        EXPECT_EQ(alert.message,
                  "Looks like there is a problem connecting to the internet. Please make sure you are connected to "
                  "the internet.");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
        // Behind the alert: the scene's furniture, heading and instructions, and no list view.
        EXPECT_EQ(scene(), "RuduZUzodo-KY");
        EXPECT_NE(image("Find_ListBox.png"), nullptr);
        EXPECT_EQ(textShowing("Alpha Clinic"), nullptr);

        device().setActivityIndicator(true);
        ASSERT_TRUE(device().pressAlertButton(1));
        EXPECT_FALSE(device().activityIndicator());
        advance(99);
        EXPECT_EQ(scene(), "RuduZUzodo-KY");
        advance(1);
        EXPECT_EQ(scene(), "Spine");
    }
};

TEST_F(ClinicListFailure, NothingListening) {
    start("http://127.0.0.1:" + std::to_string(closedPort()));
    open("RuduZUzodo-KY");
    expectSorryAlertAndReturn();
}

TEST_F(ClinicListFailure, NoFeedServerConfigured) {
    start("");
    open("RuduZUzodo-KY");
    expectSorryAlertAndReturn();
}

// Server faults that leave nothing readable in the feed file.
class ClinicListServerFault : public ClinicListFailure, public ::testing::WithParamInterface<FeedFault> {};

TEST_P(ClinicListServerFault, EndsInTheAlertAndReturnsToTheChart) {
    writeFeed("KY", kThreeClinics);
    FeedServerOptions options;
    options.fault = GetParam();
    options.dripInterval = 50ms;
    options.hugeBytes = 256 * 1024;
    server.setOptions(options);
    start(std::nullopt, makeHttpClient(shortLimits()));
    const auto before = std::chrono::steady_clock::now();
    open("RuduZUzodo-KY");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the download is bounded by its limits";
    // One download per entry; a redirect loop is followed up to the limit of 5 and no further.
    EXPECT_EQ(server.requestCount(), GetParam() == FeedFault::RedirectLoop ? 6u : 1u);
    expectSorryAlertAndReturn();
}

INSTANTIATE_TEST_SUITE_P(Faults, ClinicListServerFault,
                         ::testing::Values(FeedFault::EmptyBody, FeedFault::ServerError, FeedFault::CutShort,
                                           FeedFault::Slow, FeedFault::Stall, FeedFault::Huge, FeedFault::Endless,
                                           FeedFault::RandomBytes, FeedFault::RedirectLoop, FeedFault::RedirectForeign),
                         [](const auto& info) {
                             std::string name(feedFaultName(info.param));
                             std::erase(name, '-');
                             return name;
                         });

// The state picker opens the KY list from a timer, in the middle of advancing the clock; the
// download against a slow server then takes real time, but the virtual clock stands still
// meanwhile: the list is built at the timer's time, and the frames that follow are only those
// of the time asked for.
TEST_F(ClinicListFailure, VirtualTimeStandsStillWhileTheDownloadLasts) {
    writeFeed("KY", kThreeClinics);
    FeedServerOptions options;
    options.fault = FeedFault::Slow;
    options.dripInterval = 50ms;
    server.setOptions(options);
    start(std::nullopt, makeHttpClient(shortLimits()));
    open("RuduZUzodo_PickLocation");
    const double tapped = now();
    const int framesBefore = run->runtime().frameCount();
    double builtAt = -1;
    tapImage("Find_KY.png");
    run->runtime().after(100, [&] { builtAt = now(); });  // made after the picker's own timer
    const auto before = std::chrono::steady_clock::now();
    advance(200);
    ASSERT_GT(std::chrono::steady_clock::now() - before, 300ms) << "the slow server was not slow";
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
    EXPECT_DOUBLE_EQ(builtAt, tapped + 100);
    EXPECT_DOUBLE_EQ(now(), tapped + 200);
    EXPECT_NEAR(run->runtime().frameCount() - framesBefore, 12, 1);
}

TEST_F(ClinicListFailure, AFeedMissingOnTheServerIsAnEmptyListNotAnAlert) {
    // The server's 404 page is well-formed and has no items: it reads as an empty feed.
    start();
    open("RuduZUzodo-KY");
    EXPECT_FALSE(device().alertShowing());
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
}

TEST_F(ClinicListFailure, AnEarlierDownloadIsNeverReadAgain) {
    writeFeed("KY", kThreeClinics);
    start();
    open("RuduZUzodo-KY");
    ASSERT_FALSE(device().alertShowing());
    const auto file = run->host().directories().temporary() / "FindChiroList_KY.rss";
    EXPECT_TRUE(std::filesystem::exists(file));

    open("Spine");
    server.setFault(FeedFault::EmptyBody);
    open("RuduZUzodo-KY");
    EXPECT_EQ(std::filesystem::file_size(file), 0u) << "the file is emptied before each download";
    expectSorryAlertAndReturn();
}

TEST_F(ClinicListFailure, ALinkPlantedAsTheFeedFileIsNeitherWrittenNorRead) {
    writeFeed("KY", kThreeClinics);
    start();
    // Someone else's file, holding a feed that would list if it were read.
    ScratchDir elsewhere;
    elsewhere.write("theirs.rss", kThreeClinics);
    const auto planted = run->host().directories().temporary() / "FindChiroList_KY.rss";
    std::filesystem::create_symlink(elsewhere.path() / "theirs.rss", planted);
    open("RuduZUzodo-KY");
    EXPECT_EQ(server.requestCount(), 0u) << "nothing is fetched without a file of our own";
    EXPECT_EQ(elsewhere.read("theirs.rss"), kThreeClinics);
    expectSorryAlertAndReturn();
}

TEST_F(ClinicListFailure, BackKeyWhileTheAlertShowsIsTheAlertsAndTheButtonStillLeavesOnce) {
    start("");
    open("RuduZUzodo-KY");
    ASSERT_TRUE(device().alertShowing());
    // The alert is modal and has the keys, as the desktop's message box does.
    key("back", "up");
    advance(Runtime::kFrameMs + 100);
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
    EXPECT_TRUE(device().alertShowing());
    EXPECT_TRUE(run->systemKeys().empty());
    ASSERT_TRUE(device().pressAlertButton(1));
    advance(Runtime::kFrameMs + 100);
    EXPECT_EQ(scene(), "Spine");
    EXPECT_EQ(run->host().scenes().scenesOpened(), 4) << "splash, chart, list, chart: one return";
}

}  // namespace
}  // namespace vl::test
