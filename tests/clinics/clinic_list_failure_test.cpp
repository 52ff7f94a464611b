// The clinic list when no feed can be read: every way a download goes wrong ends in the
// "We're Sorry." alert (never a hang, never a crash), and "OK" leads back to the spine chart;
// so does any answer with a status outside 2xx, whatever its body. Back during a download gives
// it up and returns to the chart at once.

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
                         ::testing::Values(FeedFault::EmptyBody, FeedFault::ServerError, FeedFault::NotFound,
                                           FeedFault::Unavailable, FeedFault::CutShort, FeedFault::Slow,
                                           FeedFault::Stall, FeedFault::Huge, FeedFault::Endless,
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

TEST_F(ClinicListFailure, AnErrorStatusIsAFailedDownloadWhateverItsBody) {
    // A 503 whose body is the whole feed: read, it would list three clinics.
    writeFeed("KY", kThreeClinics);
    start();
    server.setFault(FeedFault::Unavailable);
    open("RuduZUzodo-KY");
    const auto& lines = consoleLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.ends_with("failed: HTTP status 503"); }),
              lines.end());
    expectSorryAlertAndReturn();
}

// Stalled after the headers, the download holds the app; the back control, the back key (the
// browser's back step too) give it up at once: no alert, the file removed, the chart 100 ms
// later, and the transfer cancelled long before its 15 s limit.
TEST_F(ClinicListFailure, BackDuringAStalledDownloadReturnsToTheChartAtOnce) {
    writeFeed("KY", kThreeClinics);
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "back key" : "back control");
        run.reset();
        server.stop();
        server.setFault(FeedFault::Stall);
        start();
        // As in the window and the page: the clock stands still while the download holds it.
        run->runtime().settleHold = nullptr;
        // Touches straight to the runtime, as a window or the page gives them (the headless
        // run's own taps wait for the download).
        const auto tapOnly = [this](const std::string& asset) {
            const Box b = image(asset)->contentBounds();
            run->runtime().touch(1, TouchPhase::Began, b.x + b.w / 2, b.y + b.h / 2);
            run->runtime().touch(1, TouchPhase::Ended, b.x + b.w / 2, b.y + b.h / 2);
        };
        const auto before = std::chrono::steady_clock::now();
        run->host().scenes().openScene("RuduZUzodo-KY");
        ASSERT_TRUE(run->host().http().busy());
        advance(1000);
        EXPECT_TRUE(run->host().http().busy()) << "held: nothing of the app ran";
        // Everything else stays held.
        key("tab", "up");
        tapOnly("Find_ListBox.png");
        EXPECT_TRUE(run->host().http().busy());
        if (byKey) {
            key("back", "down");
            key("back", "up");
        } else {
            tapOnly("Find_Back.png");
        }
        EXPECT_FALSE(run->host().http().busy());
        EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
        EXPECT_FALSE(device().alertShowing());
        EXPECT_TRUE(device().activityIndicator());
        EXPECT_FALSE(std::filesystem::exists(run->host().directories().temporary() / "FindChiroList_KY.rss"));
        advance(99);
        EXPECT_EQ(scene(), "RuduZUzodo-KY");
        advance(1);
        EXPECT_EQ(scene(), "Spine");
        EXPECT_TRUE(run->systemKeys().empty());
    }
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
