// The HTTP client on libcurl. Every bound of a transfer is set here, for each request:
//   protocols          http and https only, for the request and for every redirect
//   redirects          followed, at most HttpLimits::maxRedirects
//   connect timeout    HttpLimits::connectTimeout (10 s)
//   whole transfer     HttpLimits::totalTimeout (30 s)
//   stalled transfer   below lowSpeedBytesPerSecond (1 byte/s) for lowSpeedTime (15 s)
//   body size          HttpLimits::maxBodyBytes (4 MiB), enforced in our write callback:
//                      libcurl's own size limit cannot stop a body of unknown length.
//                      A body over the cap is taken back out of the file: the first 4 MiB
//                      of a larger body could still parse (a whole feed, then padding),
//                      and a body over the cap must never be read as a feed.
//   certificates       peer and host verified
//   signals            none (CURLOPT_NOSIGNAL), so a timeout never raises SIGALRM
// No Accept-Encoding is sent, so the body that arrives is the body that is counted.

#include "platform/services/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace vl {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    int fd = -1;
    std::size_t maxBytes = 0;
    std::uint64_t written = 0;
    bool overCap = false;
    bool writeFailed = false;
};

// libcurl hands over the body in pieces. Returning less than it gave aborts the transfer
// (CURLE_WRITE_ERROR); that is how the cap and a failed write stop it. Of a piece that goes
// over the cap, the bytes that fit is still written: the file keeps what arrived.
size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto& t = *static_cast<Transfer*>(userData);
    const size_t total = size * count;
    size_t allowed = total;
    if (t.written + total > t.maxBytes) {
        allowed = static_cast<size_t>(t.maxBytes - t.written);
        t.overCap = true;
    }
    size_t done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(t.fd, data + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            t.writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
        t.written += static_cast<std::uint64_t>(n);
    }
    return t.overCap ? 0 : total;
}

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(const HttpLimits& limits) : m_limits(limits) { initCurlOnce(); }

    HttpResult get(std::string_view url, int fd) override;

private:
    HttpLimits m_limits;
};

HttpResult CurlHttpClient::get(std::string_view url, int fd) {
    HttpResult result;
    if (fd < 0) {
        result.error = "no file to write into";
        return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    // Where the body starts in the file, to take an over-long one back out (none for a pipe).
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    Transfer transfer;
    transfer.fd = fd;
    transfer.maxBytes = m_limits.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string address(url);

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocols given by name
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(m_limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_limits.lowSpeedTime.count()));
    // A declared length over the cap is refused before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vertaline/1.0");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    result.status = status;
    result.bytes = transfer.written;
    if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        if (start >= 0 && ::ftruncate(fd, start) == 0 && ::lseek(fd, start, SEEK_SET) == start) {
            result.bytes = 0;
        }
        result.error = "body larger than " + std::to_string(m_limits.maxBodyBytes) + " bytes";
    } else if (transfer.writeFailed) {
        result.error = "cannot write the file";
    } else if (code != CURLE_OK) {
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else {
        result.completed = true;
        if (!result.ok()) result.error = "HTTP status " + std::to_string(status);
    }
    return result;
}

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits) {
    return std::make_unique<CurlHttpClient>(limits);
}

}  // namespace vl
