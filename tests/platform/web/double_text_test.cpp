// The browser build's stand-ins for std::to_chars and std::from_chars on doubles (the shortest
// digits from double-conversion, %.*g, the number prefix read by strtod) give the text and
// values the real ones give here, so settings, scripts and dumps read and write numbers the
// same in both builds.

#include "platform/web/double_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vl {
namespace {

std::string stdShortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::vector<double> sampleValues() {
    // Coordinates, scales, times and settings values as the app writes them, the edges of
    // plain against exponent notation, and random bit patterns over the whole range.
    std::vector<double> values = {0.5,
                                  -0.5,
                                  1,
                                  -1,
                                  240,
                                  1e-4,
                                  1e-5,
                                  0.0001234,
                                  123456,
                                  1e15,
                                  1e16,
                                  1e17,
                                  1e21,
                                  1e22,
                                  1e-7,
                                  2.5e-8,
                                  1.0 / 3,
                                  2.0 / 3,
                                  0.1,
                                  0.2,
                                  0.3,
                                  100000,
                                  1000000,
                                  1e100,
                                  5e-324,
                                  1.7976931348623157e308,
                                  12.125,
                                  480.75,
                                  1234.5,
                                  3.14159,
                                  9007199254740993.0,
                                  0.000001,
                                  123e-20};
    for (int i = -300; i <= 300; i += 7) values.push_back(std::pow(10.0, i) * 1.5);
    for (int i = 0; i < 2000; ++i) values.push_back(i / 64.0 - 15.0);
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    return values;
}

TEST(DoubleText, WritesWhatToCharsWrites) {
    for (double v : sampleValues()) {
        ASSERT_EQ(double_text::shortest(v), stdShortest(v)) << v;
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 14);
        ASSERT_EQ(double_text::general(v, 14), std::string(buf, r.ptr)) << v;
    }
}

TEST(DoubleText, ReadsWhatFromCharsReads) {
    // Whole numbers, prefixes with trailing text, and texts from_chars refuses.
    const char* const cases[] = {"12",    "-3.5", "0.25e2", "1e",  "1e+",     "7.",   ".5",    "-.5x",
                                 "12px",  "+1",   " 1",     "",    "-",       ".",    "e5",    "0x1A",
                                 "1e400", "inf",  "NaN",    "abc", "3.14.15", "1E-3", "00012", "9.999999999999999999"};
    for (const char* text : cases) {
        const char* end = text + std::strlen(text);
        double expected = -99;
        const auto want = std::from_chars(text, end, expected);
        const std::size_t n = double_text::numberPrefix(text, end);
        const bool wantOk = want.ec == std::errc{};
        const bool wantRange = want.ec == std::errc::result_out_of_range;
        if (wantOk || wantRange) {
            EXPECT_EQ(n, static_cast<std::size_t>(want.ptr - text)) << text;
            if (wantOk) {
                const double got = std::strtod(std::string(text, n).c_str(), nullptr);
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(got)) << text;
                else
                    EXPECT_EQ(got, expected) << text;
            }
        } else {
            EXPECT_EQ(n, 0u) << text;
        }
    }
    for (double v : sampleValues()) {
        const std::string text = stdShortest(v);
        ASSERT_EQ(double_text::numberPrefix(text.data(), text.data() + text.size()), text.size()) << text;
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

}  // namespace
}  // namespace vl
