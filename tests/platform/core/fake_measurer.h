#pragma once
// Text metrics for core tests that need no font files: every byte is half the font size wide,
// a line is the font size tall.

#include "platform/core/display_object.h"

namespace vl::test {

class FakeMeasurer final : public TextMeasurer {
public:
    double lineWidth(const std::string&, double size, const std::string& text) override {
        return static_cast<double>(text.size()) * size / 2;
    }
    double lineHeight(const std::string&, double size) override { return size; }
};

}  // namespace vl::test
