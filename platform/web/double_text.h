#pragma once
// Doubles to and from text with snprintf and strtod, giving what std::to_chars and
// std::from_chars give: the browser build's libc++ has neither for floating point
// (libcxx_compat.h puts these behind the std names there; the native tests compare them
// with the real ones).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vl::double_text {

// The shortest text that reads back as `value`, in plain or exponent notation, whichever is
// shorter (plain on a tie), as std::to_chars(first, last, value) writes it.
inline std::string shortest(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[400];  // room for all the digits of the largest double
    // The fewest significant digits that round-trip.
    int precision = 0;
    for (; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    // buf is [-]d[.ddd]e(+|-)XX
    std::string text(buf);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : "");
    const int exponent = std::atoi(text.c_str() + e + 1);
    const std::string sign = negative ? "-" : "";

    std::string scientific = sign + text;  // snprintf already writes at least two exponent digits
    std::string plain = sign;
    const int n = static_cast<int>(digits.size());
    if (exponent >= n - 1) {
        // A whole number is written exactly, as %.0f does (not the shortest digits padded).
        std::snprintf(buf, sizeof buf, "%.0f", negative ? -value : value);
        plain += buf;
    } else if (exponent >= 0) {
        plain += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                 digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        plain += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return plain.size() <= scientific.size() ? plain : scientific;
}

// %.*g, as std::to_chars(first, last, value, std::chars_format::general, precision) writes.
inline std::string general(double value, int precision) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    return buf;
}

// The length of the longest prefix of [first, last) that std::from_chars in the general
// format reads: -?(digits[.digits]|.digits)[(e|E)[+-]digits], or "inf"/"infinity"/"nan" in any
// case; 0 when there is none.
inline std::size_t numberPrefix(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto word = [&](const char* w) {
        const std::size_t len = std::strlen(w);
        if (static_cast<std::size_t>(last - p) < len) return false;
        for (std::size_t i = 0; i < len; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    if (word("infinity")) return static_cast<std::size_t>(p + 8 - first);
    if (word("inf") || word("nan")) return static_cast<std::size_t>(p + 3 - first);
    const char* digits = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* frac = ++p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        any = any || p != frac;
    }
    if (!any) return 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* expDigits = q;
        while (q != last && *q >= '0' && *q <= '9') ++q;
        if (q != expDigits) p = q;
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace vl::double_text
