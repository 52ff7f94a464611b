#pragma once
// The HTTP client service: a GET whose response body is written, as it arrives, into a file
// the caller has already opened (see feed_file.h). The call is synchronous: it returns when
// the transfer has ended, whatever ended it, and never takes longer than the limits allow.
//
// Typical use (the clinic list's download):
//     auto file = openFeedFile(tempDir, "FindChiroList_KY.rss");
//     HttpResult r = file.fd.valid() ? client.get(url, file.fd.get()) : HttpResult{};
//     file.fd.reset();                       // closed before the feed reader reads it
//     auto records = rss::feed("FindChiroList_KY.rss", tempDir);
// The file holds exactly the body bytes that arrived, also when the transfer failed half way
// (cut off, timed out); the caller decides what to make of them. The one exception is a body
// over maxBodyBytes: it is taken back out of the file (truncated to where it began), because
// its first part could still read as a whole feed and an over-long body is never to be read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vl {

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
    virtual ~HttpClient() = default;

    // GETs `url` and writes the body into `fd` (not closed here). Only http and https
    // addresses are fetched; redirects are followed up to the limit, and only to http or
    // https.
    virtual HttpResult get(std::string_view url, int fd) = 0;
};

// The client the app uses (libcurl underneath, see curl_http_client.cpp): certificates are
// verified, no signals are used, compressed bodies are not asked for. `userAgent` is the
// User-Agent header the app sends ("Name/version"); empty sends none.
std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits = {}, std::string userAgent = {});

}  // namespace vl
