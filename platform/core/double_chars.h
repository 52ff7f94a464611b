#pragma once
// Doubles to and from text, as std::to_chars and std::from_chars give them: the shortest text
// that reads back the same, a %.*g-style text of a given precision, and the number at the start
// of a text. The shared code calls these, never the standard functions for doubles: the browser
// build's libc++ has neither for floating point, and its own versions of these three
// (platform/web/libcxx_compat.h, included before each of that build's translation units) take
// their place there.

#include <charconv>

#ifndef VL_DOUBLE_CHARS_SUPPLIED
namespace vl {

inline std::to_chars_result doubleToChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
inline std::to_chars_result doubleToChars(char* first, char* last, double value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::general, precision);
}
inline std::from_chars_result doubleFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

}  // namespace vl
#endif
