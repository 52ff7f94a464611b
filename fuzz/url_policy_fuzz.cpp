// Any bytes as an address from a feed. Whatever the policy lets through must hold its
// promises: printable ASCII only, within the length limit, starting with its scheme.

#include "platform/services/url_policy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    for (const auto action : {vl::UrlAction::Call, vl::UrlAction::WebOverlay, vl::UrlAction::Map}) {
        const vl::UrlVerdict v = vl::checkUrl(action, url);
        if (v.allowed != v.reason.empty()) std::abort();
        if (!v.allowed) continue;
        if (url.empty() || url.size() > vl::kMaxUrlBytes) std::abort();
        const char first = url[0];
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) std::abort();
        for (const char c : url) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
        }
    }
    return 0;
}
