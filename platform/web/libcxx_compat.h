#pragma once
// Included before every translation unit of the browser build: std::to_chars and
// std::from_chars for double, which the libc++ of Debian's emscripten lacks, written with
// snprintf and strtod (platform/web/double_text.h). Its other gaps (no <format>, no ranges
// algorithms) are kept out of the shared code instead.

#if defined(__cplusplus) && defined(__EMSCRIPTEN__)
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "platform/web/double_text.h"

namespace vl::double_text {
inline std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}
}  // namespace vl::double_text

namespace std {
inline to_chars_result to_chars(char* first, char* last, double value) {
    return vl::double_text::put(first, last, vl::double_text::shortest(value));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format, int precision) {
    return vl::double_text::put(first, last, vl::double_text::general(value, precision));
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const std::size_t n = vl::double_text::numberPrefix(first, last);
    if (n == 0) return {first, errc::invalid_argument};
    const std::string text(first, n);
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {first + n, errc::result_out_of_range};
    value = v;
    return {first + n, errc{}};
}
}  // namespace std
#endif
