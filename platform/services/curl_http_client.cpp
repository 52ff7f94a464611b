// The HTTP client on libcurl. Every bound of a transfer is set here, for each request:
//   protocols          http and https only, for the request and for every redirect
//   redirects          followed, at most HttpLimits::maxRedirects
//   connect timeout    HttpLimits::connectTimeout (10 s)
//   whole transfer     HttpLimits::totalTimeout (30 s)
//   stalled transfer   below lowSpeedBytesPerSecond (1 byte/s) over lowSpeedTime (15 s), by
//                      the StallWatch every client shares (in our progress callback), so the
//                      rule is the Node runner's and the page's to the byte
//   body size          HttpLimits::maxBodyBytes (4 MiB), enforced in our write callback:
//                      libcurl's own size limit cannot stop a body of unknown length.
//                      A body over the cap is taken back out of the file: the first 4 MiB
//                      of a larger body could still parse (a whole feed, then padding),
//                      and a body over the cap must never be read as a feed.
//   certificates       peer and host verified
//   signals            none (CURLOPT_NOSIGNAL), so a timeout never raises SIGALRM
// No Accept-Encoding is sent, so the body that arrives is the body that is counted. A failure
// is reported in the policy's own words (http_client.h), never libcurl's.
//
// Each transfer runs on a worker thread of its own, driven through a multi handle so that a
// cancellation wakes it at once (curl_multi_wakeup) instead of at libcurl's next progress call,
// which comes only about once a second while a server stalls. The worker writes into a
// duplicate of the caller's descriptor: after a cancellation the caller may close its own
// (and remove the file) while the worker is still finishing.
//
// libcurl is loaded (dlopen) by the first request, not linked: with the TLS, Kerberos and LDAP
// libraries it brings it was a quarter of the libraries the program loads, and loading them
// cost about 14 ms of every start before the first line of the app ran. A machine without
// libcurl then starts all the same, and each request fails with an error that says why.

#include "platform/services/feed_file.h"
#include "platform/services/http_client.h"

#include <fcntl.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace vl {

namespace {

// The functions of libcurl used here, looked up in the library once loaded.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    std::string error;  // why it could not be loaded; empty when it was
};

// libcurl's soname: 4 since 2006, for the OpenSSL and GnuTLS builds alike.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// Loads libcurl and sets it up for the process, once; the library stays loaded to the end.
const Curl& curl() {
    static const Curl loaded = [] {
        Curl c;
        void* lib = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            c.error = std::string("cannot load ") + kCurlLibrary + (why ? std::string(": ") + why : std::string());
            return c;
        }
        bool found = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn) found = false;
        };
        find(c.globalInit, "curl_global_init");
        find(c.easyInit, "curl_easy_init");
        find(c.setopt, "curl_easy_setopt");
        find(c.perform, "curl_easy_perform");
        find(c.getinfo, "curl_easy_getinfo");
        find(c.cleanup, "curl_easy_cleanup");
        find(c.multiInit, "curl_multi_init");
        find(c.multiAdd, "curl_multi_add_handle");
        find(c.multiRemove, "curl_multi_remove_handle");
        find(c.multiPerform, "curl_multi_perform");
        find(c.multiPoll, "curl_multi_poll");
        find(c.multiWakeup, "curl_multi_wakeup");
        find(c.multiInfoRead, "curl_multi_info_read");
        find(c.multiCleanup, "curl_multi_cleanup");
        if (!found) {
            c = Curl{};
            c.error = std::string(kCurlLibrary) + " lacks a function this client uses";
        } else if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            c = Curl{};
            c.error = "cannot set up libcurl";
        }
        return c;
    }();
    return loaded;
}

struct Transfer {
    int fd = -1;
    std::size_t maxBytes = 0;
    std::uint64_t written = 0;
    bool overCap = false;
    bool writeFailed = false;
    bool stalled = false;
    std::chrono::steady_clock::time_point began;
    std::optional<StallWatch> stall;
};

// libcurl calls this at least once a second while a transfer runs; a nonzero return aborts it.
int progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(userData);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t.began).count();
    if (t.stall->stalled(ms, t.written)) t.stalled = true;
    return t.stalled ? 1 : 0;
}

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

// One GET: the event thread makes it and reads its result; its worker runs the transfer.
struct Job {
    HttpLimits limits;
    std::string userAgent;
    std::string url;
    UniqueFd fd;
    CURLM* multi = nullptr;  // made before the worker starts, freed after it has ended
    std::atomic<bool> cancelled{false};
    bool ended = false;  // under the client's mutex
    HttpResult result;
    HttpClient::Completion done;
    std::thread worker;
};

HttpResult runTransfer(Job& job);

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient(const HttpLimits& limits, std::string userAgent)
        : m_limits(limits), m_userAgent(std::move(userAgent)) {}
    ~CurlHttpClient() override { cancelAll(); }

    void get(std::string_view url, int fd, Completion done) override;
    int poll() override;
    bool busy() const override { return !m_jobs.empty(); }
    void waitForTransfer() override;
    void cancelAll() override;

private:
    HttpLimits m_limits;
    std::string m_userAgent;
    std::vector<std::unique_ptr<Job>> m_jobs;  // event thread only
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

void CurlHttpClient::get(std::string_view url, int fd, Completion done) {
    auto job = std::make_unique<Job>();
    job->limits = m_limits;
    job->userAgent = m_userAgent;
    job->url = std::string(url);
    job->done = std::move(done);
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        job->result.error = httpFailure::kNotHttp;
    } else if (fd < 0) {
        job->result.error = "no file to write into";
    } else if (const Curl& lib = vl::curl(); !lib.error.empty()) {
        job->result.error = lib.error;
    } else if (job->fd = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); job->fd.get() < 0) {
        job->result.error = "cannot share the file with the transfer";
    } else if (job->multi = lib.multiInit(); !job->multi) {
        job->result.error = "cannot start a transfer";
    }
    if (!job->multi) {
        // Refused before it began: the completion still runs later, from poll().
        job->ended = true;
        m_jobs.push_back(std::move(job));
        return;
    }
    Job* raw = job.get();
    m_jobs.push_back(std::move(job));
    raw->worker = std::thread([this, raw] {
        HttpResult result = runTransfer(*raw);
        std::lock_guard lock(m_mutex);
        raw->result = std::move(result);
        raw->ended = true;
        m_ended.notify_all();
    });
}

int CurlHttpClient::poll() {
    std::vector<std::unique_ptr<Job>> ended;
    {
        std::lock_guard lock(m_mutex);
        for (auto& job : m_jobs)
            if (job->ended) ended.push_back(std::move(job));
        std::erase(m_jobs, nullptr);
    }
    for (auto& job : ended) {
        if (job->worker.joinable()) job->worker.join();
        if (job->multi) curl().multiCleanup(job->multi);
        job->fd.reset();
        // A completion may start the next transfer; m_jobs is consistent by now.
        if (job->done) job->done(std::move(job->result));
    }
    return static_cast<int>(ended.size());
}

void CurlHttpClient::waitForTransfer() {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] {
        return m_jobs.empty() || std::any_of(m_jobs.begin(), m_jobs.end(), [](const auto& j) { return j->ended; });
    });
}

void CurlHttpClient::cancelAll() {
    auto jobs = std::move(m_jobs);
    m_jobs.clear();
    for (auto& job : jobs) {
        job->cancelled = true;
        if (job->multi) curl().multiWakeup(job->multi);
    }
    for (auto& job : jobs) {
        if (job->worker.joinable()) job->worker.join();
        if (job->multi) curl().multiCleanup(job->multi);
        job->done = nullptr;  // destroyed here, never run
    }
}

HttpResult runTransfer(Job& job) {
    HttpResult result;
    const Curl& lib = vl::curl();
    CURL* curl = lib.easyInit();
    if (!curl) {
        result.error = "cannot start a transfer";
        return result;
    }
    const int fd = job.fd.get();
    const HttpLimits& limits = job.limits;
    // Where the body starts in the file, to take an over-long one back out (none for a pipe).
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    Transfer transfer;
    transfer.fd = fd;
    transfer.maxBytes = limits.maxBodyBytes;
    transfer.began = std::chrono::steady_clock::now();
    transfer.stall.emplace(limits.lowSpeedBytesPerSecond, limits.lowSpeedTime);

    lib.setopt(curl, CURLOPT_URL, job.url.c_str());
    lib.setopt(curl, CURLOPT_HTTPGET, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocols given by name
    lib.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    lib.setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    lib.setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    lib.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    lib.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    lib.setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    lib.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    lib.setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // A declared length over the cap is refused before any of the body is read.
    lib.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    lib.setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!job.userAgent.empty()) lib.setopt(curl, CURLOPT_USERAGENT, job.userAgent.c_str());
    lib.setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    lib.setopt(curl, CURLOPT_WRITEDATA, &transfer);

    CURLcode code = CURLE_OK;
    lib.multiAdd(job.multi, curl);
    int running = 1;
    while (running > 0 && !job.cancelled) {
        if (lib.multiPerform(job.multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running > 0) lib.multiPoll(job.multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = lib.multiInfoRead(job.multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) code = msg->data.result;
    long status = 0;
    lib.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    long redirects = 0;
    lib.getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    const auto elapsed = std::chrono::steady_clock::now() - transfer.began;
    lib.multiRemove(job.multi, curl);
    lib.cleanup(curl);
    if (job.cancelled) {
        result.error = "cancelled";
        return result;
    }

    result.status = status;
    result.bytes = transfer.written;
    if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        if (start >= 0 && ::ftruncate(fd, start) == 0 && ::lseek(fd, start, SEEK_SET) == start) {
            result.bytes = 0;
        }
        result.error = httpFailure::kTooLarge;
    } else if (transfer.writeFailed) {
        result.error = httpFailure::kCannotWrite;
    } else if (transfer.stalled) {
        result.error = httpFailure::kStalled;
    } else if (code == CURLE_TOO_MANY_REDIRECTS || (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)) {
        result.error = httpFailure::kRedirectRefused;
    } else if (code == CURLE_OPERATION_TIMEDOUT && elapsed + std::chrono::milliseconds(50) >= limits.totalTimeout) {
        result.error = httpFailure::kTimedOut;
    } else if (code != CURLE_OK) {
        // Whatever else broke it: before a response arrived (no connection, refused, reset, the
        // connect limit, a certificate refused) or inside the body.
        result.error = status == 0 ? httpFailure::kNoResponse : httpFailure::kCutShort;
    } else {
        result.completed = true;
        if (!result.ok()) result.error = httpFailure::status(status);
    }
    return result;
}

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits, std::string userAgent) {
    return std::make_unique<CurlHttpClient>(limits, std::move(userAgent));
}

}  // namespace vl
