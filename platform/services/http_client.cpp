#include "platform/services/http_client.h"

// What every client shares, whichever transfers the bytes (libcurl on the desktop, fetch in
// the browser, a child process in the headless runner under Node).

namespace vl {

std::string httpFailure::status(long status) { return "HTTP status " + std::to_string(status); }

bool StallWatch::stalled(long long nowMs, std::uint64_t bytes) {
    if (m_samples.empty() || nowMs - m_samples.back().ms >= 1000) m_samples.push_back({nowMs, bytes});
    // Drop samples while the next one is still at least a window old: the first left is the
    // newest at or before the window's start.
    std::size_t old = 0;
    while (old + 1 < m_samples.size() && nowMs - m_samples[old + 1].ms >= m_windowMs) ++old;
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(old));
    const Sample& first = m_samples.front();
    return nowMs - first.ms >= m_windowMs && bytes - first.bytes < m_need;
}

void settleTransfers(HttpClient& client) {
    while (client.busy()) {
        client.waitForTransfer();
        client.poll();
    }
}

HttpResult fetchNow(HttpClient& client, std::string_view url, int fd) {
    HttpResult out;
    client.get(url, fd, [&out](HttpResult r) { out = std::move(r); });
    settleTransfers(client);
    return out;
}

}  // namespace vl
