#include "platform/services/http_client.h"

// What every client shares, whichever transfers the bytes (libcurl on the desktop, fetch in
// the browser, a child process in the headless runner under Node).

namespace vl {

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
