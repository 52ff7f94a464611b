// Any bytes as an address from a feed. Whatever the policy lets through must hold its
// promises: printable ASCII only, within the length limit, starting with its scheme. The
// encoding done before web pages and maps are opened changes nothing in an address the policy
// already allows, and what it lets through after encoding keeps the same promises.

#include "platform/services/url_policy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view given(reinterpret_cast<const char*>(data), size);
    const std::string encoded = vl::encodeUrlForOpening(given);
    for (const auto action : {vl::UrlAction::WebOverlay, vl::UrlAction::Map})
        if (vl::checkUrl(action, given).allowed && encoded != given) std::abort();
    for (const std::string_view url : {given, std::string_view(encoded)})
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
