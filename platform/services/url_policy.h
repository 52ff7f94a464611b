#pragma once
// Which addresses taken from outside data (the clinic feeds) the app may open, by action.
// Each action opens only the schemes it needs:
//   call          tel:
//   web overlay   http:, https:
//   map           http:, https:, geo:, maps:
// Schemes are compared without regard to case. Everything else is refused, and so is any
// address that
//   - is empty or longer than kMaxUrlBytes;
//   - carries a control character or a byte outside printable ASCII (a line break, a NUL
//     that would cut the address short, a terminal escape), or a blank outside a telephone
//     number;
//   - does not begin with its scheme (no leading blank or "-" that a program handed the
//     address could read as an option);
//   - for http and https: has no host after "//", names credentials ("user@host", a
//     classic way to dress one site up as another), or carries a character that has no place
//     in a URL (" < > \ ^ ` { | }) or a '%' not followed by two hex digits;
//   - for tel: has no digit, or anything but digits, letters, blanks and + - . ( ) / ; = , * #.
// The refusal reason is a short text for the console line the caller writes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

enum class UrlAction {
    Call,        // handed to the system as a telephone link
    WebOverlay,  // shown in the app's web overlay
    Map,         // handed to the system as a map address
};

inline constexpr std::size_t kMaxUrlBytes = 2048;

struct UrlVerdict {
    bool allowed = false;
    std::string_view reason;  // why not; empty when allowed (static text)
};

UrlVerdict checkUrl(UrlAction action, std::string_view url);

// An address as a browser would send what a user typed: each blank, '"' and '|', and each
// whole UTF-8 character outside ASCII, percent-encoded byte by byte (upper-case hex).
// Everything else is left as it is, so what the policy refuses (control characters, broken
// UTF-8, other schemes, credentials, over-long addresses) is still refused when the result
// is checked. Used for web pages and map addresses; telephone links are dialled as given.
std::string encodeUrlForOpening(std::string_view url);

inline bool isUrlAllowed(UrlAction action, std::string_view url) { return checkUrl(action, url).allowed; }

}  // namespace vl
