#pragma once
// Included before every translation unit of the browser build: the doubles to and from text of
// platform/core/double_chars.h, which the libc++ of Debian's emscripten cannot give (it has no
// std::to_chars or std::from_chars for floating point), made with double-conversion and strtod
// (platform/web/double_text.h). Its other gaps (no <format>, no ranges algorithms) are kept out
// of the shared code instead.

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

#define VL_DOUBLE_CHARS_SUPPLIED 1
namespace vl {
inline std::to_chars_result doubleToChars(char* first, char* last, double value) {
    return double_text::put(first, last, double_text::shortest(value));
}
inline std::to_chars_result doubleToChars(char* first, char* last, double value, int precision) {
    return double_text::put(first, last, double_text::general(value, precision));
}
inline std::from_chars_result doubleFromChars(const char* first, const char* last, double& value) {
    const std::size_t n = double_text::numberPrefix(first, last);
    if (n == 0) return {first, std::errc::invalid_argument};
    const std::string text(first, n);
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {first + n, std::errc::result_out_of_range};
    value = v;
    return {first + n, std::errc{}};
}
}  // namespace vl
#endif
