// The HTTP client of the page. The app's client interface returns only when a transfer has
// ended, which the page cannot wait for (fetch answers later, and the module does not block);
// until the asynchronous client interface is in, every download in the page fails with this
// reason, and the app shows its download alert.

#include "platform/services/http_client.h"

namespace vl {

namespace {
class PageHttpClient final : public HttpClient {
public:
    HttpResult get(std::string_view, int) override {
        HttpResult r;
        r.error = "downloads in the page need the asynchronous client";
        return r;
    }
};
}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpLimits&) { return std::make_unique<PageHttpClient>(); }

}  // namespace vl
