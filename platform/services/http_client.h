#pragma once
// The HTTP client service: a GET whose response body is written, as it arrives, into a file
// the caller has already opened (see feed_file.h). The transfer runs while the event thread
// goes on drawing; its completion runs later on the event thread, from poll().
//
// Typical use (the clinic list's download):
//     auto file = openFeedFile(tempDir, "FindChiroList_KY.rss");
//     client.get(url, file.fd.get(), [&](HttpResult r) {
//         file.fd.reset();                   // closed before the feed reader reads it
//         auto records = rss::feed("FindChiroList_KY.rss", tempDir);
//     });
// The file holds exactly the body bytes that arrived, also when the transfer failed half way
// (cut off, timed out); the caller decides what to make of them. The one exception is a body
// over maxBodyBytes: it is taken back out of the file (truncated to where it began), because
// its first part could still read as a whole feed and an over-long body is never to be read.
//
// While a transfer is under way (busy()) a backend keeps the app waiting for it: the runtime's
// clock is held (Runtime::held), input is dropped, frames and the activity indicator go on,
// and closing the window cancels the transfer and ends the app. A completion that is cancelled
// is destroyed without running, on the thread that cancelled it, so what it holds (an open
// file to remove) is let go there.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The one transfer policy of every client (libcurl natively, the Node runner's child process,
// the page's fetch), so a download that goes wrong ends the same way everywhere:
//   schemes       http and https only, also for every redirect
//   redirects     at most maxRedirects (5); one more is a failure. The page alone cannot
//                 lower the browser's own limit (20): its fetch shows no hop of the chain
//   connect       connectTimeout (10 s) where the client can tell connecting apart
//   whole         totalTimeout (30 s)
//   stalled       fewer than lowSpeedBytesPerSecond x lowSpeedTime bytes (1 byte/s, 15 s)
//                 arrived over the last lowSpeedTime, checked about every second
//   body          at most maxBodyBytes (4 MiB), counted as it arrives
//   status        a whole body with a status outside 2xx is a failed download
// and the reason of a failure is one of these short texts, never a library's own words.
namespace httpFailure {
inline constexpr std::string_view kNotHttp = "not an http or https address";
inline constexpr std::string_view kNoResponse = "no response";  // nothing arrived: no connection, refused, reset
inline constexpr std::string_view kCutShort = "cut short";      // the connection ended inside the body
inline constexpr std::string_view kTimedOut = "timed out";      // the whole-transfer limit
inline constexpr std::string_view kStalled = "stalled";         // the low-speed limit
// More than maxRedirects, or one to anything but http or https. (One reason for both: a page's
// fetch cannot tell them apart.)
inline constexpr std::string_view kRedirectRefused = "redirect refused";
inline constexpr std::string_view kTooLarge = "body over the size limit";
inline constexpr std::string_view kCannotWrite = "cannot write the file";
// "HTTP status 503"
std::string status(long status);
}  // namespace httpFailure

// The low-speed rule above, fed with the body's running byte count and the time in ms since
// the transfer began; stalled() once the rule is broken.
class StallWatch {
public:
    StallWatch(long bytesPerSecond, std::chrono::milliseconds window)
        : m_need(static_cast<std::uint64_t>(bytesPerSecond) * static_cast<std::uint64_t>(window.count() / 1000)),
          m_windowMs(window.count()) {}
    bool stalled(long long nowMs, std::uint64_t bytes);

private:
    std::uint64_t m_need;
    long long m_windowMs;
    struct Sample {
        long long ms;
        std::uint64_t bytes;
    };
    std::vector<Sample> m_samples;  // at most one a second, the oldest just past the window
};

// The bounds of one GET. The defaults are the app's; tests shrink them.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    // The transfer is abandoned when it stays below lowSpeedBytesPerSecond for lowSpeedTime.
    long lowSpeedBytesPerSecond = 1;
    std::chrono::seconds lowSpeedTime{15};
    std::size_t maxBodyBytes = 4u * 1024u * 1024u;
    int maxRedirects = 5;
};

struct HttpResult {
    // True when the whole body arrived (whatever the status); false when the transfer was
    // refused, failed or broke off, or the body went over the limit.
    bool completed = false;
    long status = 0;          // the final response's status; 0 when none arrived
    std::uint64_t bytes = 0;  // body bytes written into the file
    std::string error;        // a short reason when !ok(); empty otherwise

    // A whole body with a success status (2xx).
    bool ok() const { return completed && status >= 200 && status < 300; }
};

class HttpClient {
public:
    using Completion = std::function<void(HttpResult)>;
    virtual ~HttpClient() = default;

    // Starts a GET of `url` whose body goes into `fd` (the caller keeps fd open until the
    // completion has run). Returns at once. `done` runs exactly once, later, on the event
    // thread, from poll(), unless the transfer is cancelled first. Only http and https
    // addresses are fetched; redirects are followed up to the limit, and only to http or
    // https.
    virtual void get(std::string_view url, int fd, Completion done) = 0;
    // Event thread: runs the completions of transfers that have ended; returns how many ran.
    virtual int poll() = 0;
    // True from get() until its completion has run (or it was cancelled).
    virtual bool busy() const = 0;
    // Blocks the calling thread until a transfer under way has ended (headless runs, where
    // the virtual clock stands still meanwhile). Not available in the browser (never called
    // there).
    virtual void waitForTransfer() = 0;
    // Cancels every transfer under way; their completions never run.
    virtual void cancelAll() = 0;
};

// Waits for every transfer under way and runs the completions, until the client is idle (a
// headless run between two steps of its script; tools and tests that want a result at once).
void settleTransfers(HttpClient& client);

// One GET that returns its result: get(), then settleTransfers.
HttpResult fetchNow(HttpClient& client, std::string_view url, int fd);

// The client the app uses (libcurl underneath, see curl_http_client.cpp): certificates are
// verified, no signals are used, compressed bodies are not asked for. `userAgent` is the
// User-Agent header the app sends ("Name/version"); empty sends none.
std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits = {}, std::string userAgent = {});

}  // namespace vl
