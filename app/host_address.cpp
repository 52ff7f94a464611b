#include "app/host_address.h"

#include <cctype>

namespace vl {

std::optional<std::string> hostBaseAddress(std::string_view setting) {
    std::string scheme = "http";
    if (auto pos = setting.find("://"); pos != std::string_view::npos) {
        std::string given;
        for (char c : setting.substr(0, pos)) given += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (given != "http" && given != "https") return std::nullopt;
        scheme = given;
        setting.remove_prefix(pos + 3);
    }
    // One trailing slash is harmless ("https://a.example/"); anything after it is a path.
    if (!setting.empty() && setting.back() == '/') setting.remove_suffix(1);
    if (setting.empty()) return std::nullopt;
    for (char c : setting) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = std::isalnum(u) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
        if (!ok) return std::nullopt;
    }
    // A port, when given, is a number from 1 to 65535 after the last colon (IPv6 literals sit
    // in [...]).
    const auto close = setting.rfind(']');
    const auto colon = setting.rfind(':');
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
        std::string_view port = setting.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        long number = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (colon == 0 || number < 1 || number > 65535) return std::nullopt;
    }
    return scheme + "://" + std::string(setting);
}

}  // namespace vl
