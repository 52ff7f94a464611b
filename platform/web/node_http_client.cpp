// The HTTP client of the headless runner under Node. The app's client interface is
// synchronous and wasm cannot wait for a promise without Asyncify, so each GET runs in a child
// Node process (its fetch, with the limits applied while the body streams) and the parent
// waits for it with execFileSync (node_fetch_child.js, copied beside the runner).

#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "platform/services/http_client.h"

namespace {

// Runs the GET; returns a malloc'd block: 4-byte status, 4-byte completed flag, 4-byte error
// length, error bytes, 4-byte body length, body bytes (little endian, as wasm is).
EM_JS(unsigned char*, vl_node_get, (const char* url, int totalMs, int maxBytes, int maxRedirects), {
    const child = require('child_process');
    const script = require('path').join(__dirname, 'node_fetch_child.js');
    let output;
    try {
        output = child.execFileSync(
            process.execPath, [script, UTF8ToString(url), String(totalMs), String(maxBytes), String(maxRedirects)], {
                maxBuffer:
                    maxBytes + (1 << 20), stdio : [ 'ignore', 'pipe', 'ignore' ]
            });
    } catch (e) {
        output = Buffer.from(JSON.stringify({status : 0, completed : false, error : 'fetch process failed'}) +
                             String.fromCharCode(10));
    }
    const nl = output.indexOf(10);
    const head = JSON.parse(output.subarray(0, nl).toString());
    const body = output.subarray(nl + 1);
    const error = new TextEncoder().encode(head.error);
    const size = 16 + error.length + body.length;
    const block = _malloc(size);
    const view = new DataView(HEAPU8.buffer, block, size);
    view.setInt32(0, head.status, true);
    view.setInt32(4, head.completed ? 1 : 0, true);
    view.setInt32(8, error.length, true);
    HEAPU8.set(error, block + 12);
    view.setInt32(12 + error.length, body.length, true);
    HEAPU8.set(body, block + 16 + error.length);
    return block;
});

int readInt(const unsigned char* p) {
    int v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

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
            result.error = "not an http or https address";
            return result;
        }
        unsigned char* block = vl_node_get(address.c_str(), static_cast<int>(m_limits.totalTimeout.count()),
                                           static_cast<int>(m_limits.maxBodyBytes), m_limits.maxRedirects);
        result.status = readInt(block);
        const bool completed = readInt(block + 4) != 0;
        const int errorLength = readInt(block + 8);
        result.error.assign(reinterpret_cast<const char*>(block + 12), static_cast<std::size_t>(errorLength));
        const int bodyLength = readInt(block + 12 + errorLength);
        const unsigned char* body = block + 16 + errorLength;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(bodyLength)) {
            const ssize_t n = ::write(fd, body + written, static_cast<std::size_t>(bodyLength) - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        std::free(block);
        result.bytes = written;
        result.completed = completed && written == static_cast<std::size_t>(bodyLength);
        if (!result.completed && result.error.empty()) result.error = "cannot write the body";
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
