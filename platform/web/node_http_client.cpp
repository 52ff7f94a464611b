// The HTTP client of the headless runner under Node. The app's client interface is
// synchronous and wasm cannot wait for a promise without Asyncify, so each GET runs in a child
// Node process (its fetch, with the limits applied while the body streams) and the parent
// waits for it with execFileSync (vl_js_node_get in js/library_node_http.js; the child is
// node_fetch_child.js, copied beside the runner).

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "platform/services/http_client.h"
#include "platform/web/http_result_block.h"
#include "platform/web/web_js.h"

namespace {

// Each GET is carried out when it is asked for (the runner is headless: its clock stands still
// meanwhile) and its completion runs from the next poll().
class NodeHttpClient final : public vl::HttpClient {
public:
    explicit NodeHttpClient(const vl::HttpLimits& limits) : m_limits(limits) {}

    void get(std::string_view url, int fd, Completion done) override {
        m_ended.push_back({transfer(url, fd), std::move(done)});
    }
    int poll() override {
        int ran = 0;
        while (!m_ended.empty()) {
            auto ended = std::move(m_ended.front());
            m_ended.pop_front();
            if (ended.done) ended.done(std::move(ended.result));
            ++ran;
        }
        return ran;
    }
    bool busy() const override { return !m_ended.empty(); }
    void waitForTransfer() override {}  // every transfer has ended by the time get() returns
    void cancelAll() override { m_ended.clear(); }

private:
    vl::HttpResult transfer(std::string_view url, int fd) {
        vl::HttpResult result;
        const std::string address(url);
        if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
            result.error = vl::httpFailure::kNotHttp;
            return result;
        }
        // Under the app's transfer policy (http_client.h; the child applies it).
        vl_js_node_get(address.c_str(), static_cast<int>(m_limits.totalTimeout.count()),
                       static_cast<int>(m_limits.maxBodyBytes), m_limits.maxRedirects,
                       static_cast<int>(m_limits.lowSpeedBytesPerSecond),
                       static_cast<int>(std::chrono::milliseconds(m_limits.lowSpeedTime).count()));
        vl::web::TakenHttpResult taken = vl::web::takeHttpResult(fd);
        result.status = taken.status;
        const bool completed = taken.completed;
        result.error = std::move(taken.error);
        const std::size_t written = taken.written;
        result.bytes = written;
        result.completed = completed && written == taken.bodyBytes;
        if (!result.completed && result.error.empty()) result.error = vl::httpFailure::kCannotWrite;
        if (result.completed && !result.ok()) result.error = vl::httpFailure::status(result.status);
        return result;
    }

    struct Ended {
        vl::HttpResult result;
        Completion done;
    };
    vl::HttpLimits m_limits;
    std::deque<Ended> m_ended;
};

}  // namespace

namespace vl {
std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits& limits, std::string) {
    return std::make_unique<NodeHttpClient>(limits);
}
}  // namespace vl
