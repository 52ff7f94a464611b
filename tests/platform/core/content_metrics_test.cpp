/*
 * Checks how a screen size in pixels becomes a scale and a visible area around 480 x 320 content,
 * and how that scale then picks an image file name. The sizes go in as a table of worked screens,
 * followed by sizes that must be refused. The image choice gets a lambda in place of a file
 * lookup, so no image files are needed.
 */
#include "platform/core/content_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace {

TEST(ContentMetrics, WorkedScreens) {
    struct Case {
        double width, height;
        double scale, edgeLeft, edgeTop, edgeRight, edgeBottom, visibleWidth, visibleHeight;
    };
    // The scale is the smaller of long side / 480 and short side / 320, and the spare room is
    // split evenly. For 852 x 480 that is min(1.775, 1.5) = 1.5, so 852 / 1.5 = 568 units are
    // visible and the 88 spare ones put the edges at -44 and 524.
    const Case cases[] = {
        {480, 320, 1, 0, 0, 480, 320, 480, 320},
        {960, 640, 2, 0, 0, 480, 320, 480, 320},
        {852, 480, 1.5, -44, 0, 524, 320, 568, 320},
        {640, 480, 4.0 / 3, 0, -20, 480, 340, 480, 360},
        {1920, 1080, 3.375, -400.0 / 9, 0, 4720.0 / 9, 320, 5120.0 / 9, 320},
        // Portrait sizes are the same screens turned.
        {480, 852, 1.5, -44, 0, 524, 320, 568, 320},
        {480, 640, 4.0 / 3, 0, -20, 480, 340, 480, 360},
    };
    for (const Case& c : cases) {
        const vl::ContentMetrics m = vl::computeContentMetrics(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(m.scale, c.scale);
        EXPECT_DOUBLE_EQ(m.midX, 240);
        EXPECT_DOUBLE_EQ(m.midY, 160);
        // Thirds and ninths have no exact double, and subtracting them leaves residue that a
        // comparison against 0 in units of last place would reject, hence the absolute tolerance.
        EXPECT_NEAR(m.visibleWidth, c.visibleWidth, 1e-9);
        EXPECT_NEAR(m.visibleHeight, c.visibleHeight, 1e-9);
        EXPECT_NEAR(m.edgeLeft, c.edgeLeft, 1e-9);
        EXPECT_NEAR(m.edgeTop, c.edgeTop, 1e-9);
        EXPECT_NEAR(m.edgeRight, c.edgeRight, 1e-9);
        EXPECT_NEAR(m.edgeBottom, c.edgeBottom, 1e-9);
        // One visible side always equals the content side, and on that axis the edges are exact.
        EXPECT_TRUE(m.visibleWidth == 480 || m.visibleHeight == 320);
    }
    // The table's figures for the two odd shapes, spelt out.
    const vl::ContentMetrics wide = vl::computeContentMetrics(852, 480);
    EXPECT_DOUBLE_EQ(wide.edgeLeft, -44);
    EXPECT_DOUBLE_EQ(wide.edgeRight, 524);
    const vl::ContentMetrics square = vl::computeContentMetrics(640, 480);
    EXPECT_DOUBLE_EQ(square.edgeTop, -20);
    EXPECT_DOUBLE_EQ(square.edgeBottom, 340);
    EXPECT_DOUBLE_EQ(square.edgeLeft, 0);
    EXPECT_DOUBLE_EQ(square.edgeRight, 480);
}

TEST(ContentMetrics, RejectsScreensWithoutArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs its own row because it compares false with everything, so a plain "w <= 0" test
    // would let it through.
    for (auto [w, h] : {std::pair{0.0, 320.0}, {480.0, -1.0}, {nan, 320.0}, {480.0, inf}}) {
        EXPECT_THROW(vl::computeContentMetrics(w, h), std::invalid_argument);
    }
}

TEST(ContentMetrics, ImageVariantFollowsScaleAndWhatIsShipped) {
    const std::set<std::string> shipped = {
        "BG-@2.png",    "BG-@4.png",      "Spine-@2.png", "SpineGlow/C1_glow-@2.png", "SpineGlow/C1_glow-@4.png",
        "Only4-@4.png", "dir.v2/noext-@2"};
    // Plain names such as "BG.png" are not in the set, yet they are expected back: the unsuffixed
    // name is the last resort even when the predicate denies it.
    auto isShipped = [&](const std::string& name) { return shipped.count(name) > 0; };
    struct Case {
        const char* name;
        double scale;
        const char* expected;
    };
    // The rows at 1.79 and 1.8, and at 2.99 and 3, pin both thresholds as inclusive.
    const Case cases[] = {
        {"BG.png", 1, "BG.png"},
        {"BG.png", 1.79, "BG.png"},
        {"BG.png", 1.8, "BG-@2.png"},
        {"BG.png", 2.99, "BG-@2.png"},
        {"BG.png", 3, "BG-@4.png"},
        {"Spine.png", 4, "Spine-@2.png"},  // no 4x file: falls back to 2x
        {"Only4.png", 2, "Only4.png"},     // 4x only counts from scale 3
        {"Only4.png", 3, "Only4-@4.png"},
        {"Missing.png", 4, "Missing.png"},
        {"SpineGlow/C1_glow.png", 2, "SpineGlow/C1_glow-@2.png"},
        {"SpineGlow/C1_glow.png", 3.375, "SpineGlow/C1_glow-@4.png"},
        {"dir.v2/noext", 2, "dir.v2/noext-@2"},  // the dot of a folder is no extension
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl::chooseImageVariant(c.name, c.scale, isShipped), c.expected) << c.name << " at " << c.scale;
    }
    // The suffix goes before the last dot only, so earlier dots stay part of the name.
    EXPECT_EQ(vl::imageVariantName("a.b.png", "-@2"), "a.b-@2.png");
}

}  // namespace
