// The HTTP client of the page: the browser's fetch, streamed into the file the caller opened,
// under the app's transfer policy (http_client.h; library_network.js applies it): the body
// counted as it arrives (over maxBodyBytes: abandoned and taken back out of the file), the whole
// transfer bounded by totalTimeout, a stalled one given up by the low-speed rule, the browser
// following redirects (only to http and https; its own limit of 20, which a page cannot lower).
// A body cut short or a failed request ends without `completed`; a status outside 2xx is
// reported in the policy's words. The completion runs from the next poll() on the page's
// event loop.

#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/web/browser_http_client.h"
#include "platform/web/http_result_block.h"
#include "platform/web/web_js.h"

namespace {

struct Transfer {
    int fd = -1;
    off_t start = 0;  // where the body begins in the file
    vl::HttpResult result;
    vl::HttpClient::Completion done;
    bool ended = false;
};

class PageHttpClient;
PageHttpClient* g_client = nullptr;

class PageHttpClient final : public vl::HttpClient {
public:
    explicit PageHttpClient(const vl::HttpLimits& limits) : m_limits(limits) { g_client = this; }
    ~PageHttpClient() override {
        cancelAll();
        if (g_client == this) g_client = nullptr;
    }

    void get(std::string_view url, int fd, Completion done) override {
        const int id = ++m_next;
        Transfer& t = m_transfers[id];
        t.fd = fd;
        t.start = ::lseek(fd, 0, SEEK_CUR);
        t.done = std::move(done);
        const std::string address(url);
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
            t.result.error = vl::httpFailure::kNotHttp;
            t.ended = true;
            return;
        }
        vl_js_fetch_start(id, address.c_str(), static_cast<int>(m_limits.totalTimeout.count()),
                          static_cast<int>(m_limits.maxBodyBytes), static_cast<int>(m_limits.lowSpeedBytesPerSecond),
                          static_cast<int>(std::chrono::milliseconds(m_limits.lowSpeedTime).count()));
    }
    int poll() override {
        int ran = 0;
        for (auto it = m_transfers.begin(); it != m_transfers.end();) {
            if (!it->second.ended) {
                ++it;
                continue;
            }
            Transfer t = std::move(it->second);
            it = m_transfers.erase(it);
            if (t.done) t.done(std::move(t.result));
            ++ran;
        }
        return ran;
    }
    bool busy() const override { return !m_transfers.empty(); }
    void waitForTransfer() override {}  // never called in the page: its event loop cannot wait
    void cancelAll() override {
        for (auto& [id, t] : m_transfers)
            if (!t.ended) vl_js_fetch_cancel(id);
        m_transfers.clear();
    }

    void chunk(int id, const unsigned char* data, int length) {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end() || it->second.ended) return;
        Transfer& t = it->second;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(length)) {
            const ssize_t n = ::write(t.fd, data + written, static_cast<std::size_t>(length) - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        t.result.bytes += written;
    }
    void end(int id, int completed, int status, int overLimit, const char* error) {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end()) return;
        Transfer& t = it->second;
        t.result.completed = completed != 0;
        t.result.status = status;
        if (!t.result.completed) t.result.error = error;
        if (t.result.completed && !t.result.ok()) t.result.error = vl::httpFailure::status(status);
        // An over-long body is never to be read: its first part is taken back out.
        if (overLimit) {
            if (::ftruncate(t.fd, t.start) == 0) ::lseek(t.fd, t.start, SEEK_SET);
            t.result.bytes = 0;
        }
        t.ended = true;
    }

private:
    vl::HttpLimits m_limits;
    std::map<int, Transfer> m_transfers;
    int m_next = 0;
};

// The scripted runs' client: a synchronous request (the page's script run is headless, its
// clock stands still, and each step must see the transfer ended; vl_js_fetch_now in
// js/library_network.js), its result taken with takeHttpResult (http_result_block.h).
class ScriptedHttpClient final : public vl::HttpClient {
public:
    void get(std::string_view url, int fd, Completion done) override {
        vl::HttpResult r;
        const std::string address(url);
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
            r.error = vl::httpFailure::kNotHttp;
        } else {
            vl_js_fetch_now(address.c_str(), static_cast<int>(vl::HttpLimits{}.maxBodyBytes));
            vl::web::TakenHttpResult taken = vl::web::takeHttpResult(fd);
            r.status = taken.status;
            r.completed = taken.completed;
            r.error = std::move(taken.error);
            r.bytes = static_cast<std::uint64_t>(taken.written);
            if (r.completed && !r.ok()) r.error = vl::httpFailure::status(r.status);
        }
        m_ended.push_back({std::move(r), std::move(done)});
    }
    int poll() override {
        int ran = 0;
        while (!m_ended.empty()) {
            auto e = std::move(m_ended.front());
            m_ended.erase(m_ended.begin());
            if (e.second) e.second(std::move(e.first));
            ++ran;
        }
        return ran;
    }
    bool busy() const override { return !m_ended.empty(); }
    void waitForTransfer() override {}
    void cancelAll() override { m_ended.clear(); }

private:
    std::vector<std::pair<vl::HttpResult, Completion>> m_ended;
};

}  // namespace

std::unique_ptr<vl::HttpClient> makeScriptedHttpClient() { return std::make_unique<ScriptedHttpClient>(); }

extern "C" {
EMSCRIPTEN_KEEPALIVE void vl_http_chunk(int id, const unsigned char* data, int length) {
    if (g_client) g_client->chunk(id, data, length);
}
EMSCRIPTEN_KEEPALIVE void vl_http_end(int id, int completed, int status, int overLimit, const char* error) {
    if (g_client) g_client->end(id, completed, status, overLimit, error);
}
}

namespace vl {
std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits, std::string) {
    return std::make_unique<PageHttpClient>(limits);
}
}  // namespace vl
