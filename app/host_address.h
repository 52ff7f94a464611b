#pragma once
// The maker's host names (feed server, web site) are settings of the app. A user gives
// them as "HOST", "HOST:PORT" or with a scheme ("https://feeds.example.org"); without a
// scheme, http is meant. This turns such a setting into the base address that paths are
// appended to, or reports why it is not one.

#include <optional>
#include <string>
#include <string_view>

namespace vl {

// The demo server's address on loopback, used when no host is configured.
inline constexpr std::string_view kDefaultHost = "127.0.0.1:8642";

// "127.0.0.1:8642" -> "http://127.0.0.1:8642"; "https://a.example/" -> "https://a.example".
// Empty, a scheme other than http/https, or characters that do not belong in a host
// (blanks, control characters, a path, a query, credentials) give no value: a setting
// must never be able to smuggle a different address into the requests built from it.
std::optional<std::string> hostBaseAddress(std::string_view setting);

}  // namespace vl
