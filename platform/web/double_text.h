#pragma once
// Doubles to and from text, giving what std::to_chars and std::from_chars give: the browser
// build's libc++ has neither for floating point (libcxx_compat.h puts these behind the std
// names there; the native tests compare them with the real ones).
//
// The shortest digits come from Google's double-conversion (built for the browser by
// scripts/build-web-deps): finding them with snprintf and strtod, trying one precision after
// another, took half of the Node runner's time writing the dumps' numbers.

#include <double-conversion/double-to-string.h>

#include <charconv>
#include <cmath>
#include <cstdint>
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
    // value = 0.DIGITS x 10^point
    char digits[32];
    bool negative = false;
    int n = 0, point = 0;
    double_conversion::DoubleToStringConverter::DoubleToAscii(
        value, double_conversion::DoubleToStringConverter::SHORTEST, 0, digits, sizeof digits, &negative, &n, &point);
    negative = std::signbit(value);  // -0 too
    const int exponent = point - 1;  // of the first digit
    const int absExponent = exponent < 0 ? -exponent : exponent;

    // Exponent notation: d[.ddd]e(+|-)XX, at least two exponent digits.
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (absExponent >= 100 ? 3 : 2);
    // Plain notation.
    const bool whole = exponent >= n - 1;
    const int plainLength = whole ? exponent + 1 : exponent >= 0 ? n + 1 : n + 1 - exponent;

    std::string text;
    if (negative) text += '-';
    if (plainLength > scientificLength) {
        text += digits[0];
        if (n > 1) {
            text += '.';
            text.append(digits + 1, static_cast<std::size_t>(n - 1));
        }
        text += 'e';
        text += exponent < 0 ? '-' : '+';
        if (absExponent >= 100) text += static_cast<char>('0' + absExponent / 100);
        text += static_cast<char>('0' + absExponent / 10 % 10);
        text += static_cast<char>('0' + absExponent % 10);
    } else if (whole) {
        // A whole number is written exactly, as %.0f does (not the shortest digits padded).
        const double magnitude = std::fabs(value);
        if (magnitude < 9007199254740992.0) {  // 2^53: the shortest digits are the number itself
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(magnitude));
            text.append(buf, r.ptr);
        } else {
            char buf[400];  // room for all the digits of the largest double
            std::snprintf(buf, sizeof buf, "%.0f", magnitude);
            text += buf;
        }
    } else if (exponent >= 0) {
        text.append(digits, static_cast<std::size_t>(exponent + 1));
        text += '.';
        text.append(digits + exponent + 1, static_cast<std::size_t>(n - exponent - 1));
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text.append(digits, static_cast<std::size_t>(n));
    }
    return text;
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
