/*
 * Checks the vertebra table from three sides: whole rows written out for selected records, rules
 * that tie fields to a record's position or identifier, and the form and wrapping of the
 * explanation texts. The tests reach the same table through vertebrae() or findVertebra() and
 * change nothing, so they can run in any order. Expected figures are literals here, not values
 * computed from the table, so an edit to a text, a width or a hit area can need a matching edit in
 * this file.
 */
#include "spine/vertebra_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "platform/ui/paragraph_wrap.h"

namespace {

using vl::Region;
using vl::Vertebra;

// Throws on an unknown identifier, so a missing record fails the test by name instead of being
// dereferenced as null. The reference points into the table itself.
const vl::Vertebra& record(std::string_view id) {
    const Vertebra* v = vl::findVertebra(id);
    if (v == nullptr) throw std::runtime_error("no record " + std::string(id));
    return *v;
}

// Comparing whole ordered lists catches a missing, repeated or swapped record at once. The region
// test below picks its expectation by index and so relies on this order.
TEST(VertebraCatalogue, HoldsTheTwentySixInOrder) {
    const std::vector<std::string> expected = {"C1",  "C2", "C3", "C4", "C5", "C6", "C7",     "T1",    "T2",
                                               "T3",  "T4", "T5", "T6", "T7", "T8", "T9",     "T10",   "T11",
                                               "T12", "L1", "L2", "L3", "L4", "L5", "Sacrum", "Coccyx"};
    std::vector<std::string> ids;
    for (const Vertebra& v : vl::vertebrae()) ids.push_back(v.identifier);
    EXPECT_EQ(ids, expected);
}

TEST(VertebraCatalogue, FindsByExactIdentifierOnly) {
    // Compares addresses, not contents: the lookup must return the table's own element, and an
    // equal copy would fail.
    for (const Vertebra& v : vl::vertebrae()) EXPECT_EQ(vl::findVertebra(v.identifier), &v);
    for (std::string_view bad : {"", "c1", "sacrum", "COCCYX", "T13", "C0", "L", " C1", "C1 "})
        EXPECT_EQ(vl::findVertebra(bad), nullptr) << '"' << bad << '"';
}

// Whole rows for the records whose values stand out, as tabled.
TEST(VertebraCatalogue, RecordsMatchTheirTableRows) {
    // The rows below fill this by position. The last three fields are all int, and both offsets
    // share a type, so swapped values would still compile; keep the field order and the rows in
    // step.
    struct Case {
        const char* id;
        const char* label;
        const char* header;
        vl::Dimensions glowSize;
        vl::SpineOffset glowCentre;
        vl::SpineOffset hitTopLeft;
        vl::Dimensions hitSize;
        int rotation;
        int wrapWidth;
        int paragraphOffset;
    };
    const Case cases[] = {
        {"C1", "C1", "CERVICAL SPINE", {104, 51}, {-27, -271}, {-40, -284}, {60, 20}, 0, 30, 0},
        {"C6", "C6", "CERVICAL SPINE", {104, 51}, {-6, -180}, {-32, -190}, {60, 22}, 6, 34, 20},
        {"T1", "T1", "THORACIC SPINE", {104, 51}, {-3, -137}, {-45, -151}, {60, 19}, 10, 34, 42},
        {"T8", "T8", "THORACIC SPINE", {104, 51}, {-28, -8}, {-66, -18}, {60, 17}, 3, 34, 80},
        {"T9", "T9", "THORACIC SPINE", {104, 51}, {-28, 12}, {-66, 2}, {60, 19}, 0, 34, 30},
        {"T10", "T10", "THORACIC SPINE", {104, 51}, {-20, 36}, {-70, 24}, {60, 23}, -5, 34, 30},
        {"L2", "L2", "LUMBAR SPINE", {104, 51}, {-6, 122}, {-55, 114}, {60, 23}, -4, 32, -10},
        {"L5", "L5", "LUMBAR SPINE", {104, 51}, {-30, 200}, {-58, 185}, {60, 24}, 10, 30, 20},
        {"Sacrum", "", "SACRUM", {104, 81}, {-30, 232}, {-72, 210}, {72, 36}, 10, 34, 30},
        {"Coccyx", "", "COCCYX", {118, 81}, {-47, 267}, {-82, 246}, {72, 46}, 10, 34, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Vertebra& v = record(c.id);
        EXPECT_EQ(v.vertebraLabel, c.label);
        EXPECT_EQ(v.regionHeader, c.header);
        EXPECT_EQ(v.glow.size, c.glowSize);
        EXPECT_EQ(v.glow.centre, c.glowCentre);
        EXPECT_EQ(v.hitArea.topLeft, c.hitTopLeft);
        EXPECT_EQ(v.hitArea.size, c.hitSize);
        EXPECT_EQ(v.hitArea.rotation, c.rotation);
        EXPECT_EQ(v.wrapWidth, c.wrapWidth);
        EXPECT_EQ(v.paragraphOffset, c.paragraphOffset);
    }
}

// Region, colour, header offset, labels and asset names follow from the identifier.
TEST(VertebraCatalogue, RegionDerivedFieldsAgreeForEveryRecord) {
    const auto& all = vl::vertebrae();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Vertebra& v = all[i];
        SCOPED_TRACE(v.identifier);
        // Indices 0 to 6 are C1..C7, 7 to 18 T1..T12, 19 to 23 L1..L5, and 24 and 25 Sacrum and
        // Coccyx. Adding or moving a record shifts these limits.
        const Region expected = i < 7    ? Region::cervical
                                : i < 19 ? Region::thoracic
                                : i < 24 ? Region::lumbar
                                         : Region::sacral;
        EXPECT_EQ(v.region, expected);
        EXPECT_EQ(v.regionColour, vl::regionColour(v.region));
        EXPECT_EQ(v.headerOffset, v.region == Region::thoracic ? 18 : 19);
        EXPECT_EQ(v.vertebraLabel, v.region == Region::sacral ? "" : v.identifier);
        EXPECT_EQ(v.glow.image, "SpineGlow/" + v.identifier + "_glow.png");
        EXPECT_EQ(v.symptomImage.image, "Symptom_" + v.identifier + ".png");
        // The extra parentheses are needed: braces do not stop the preprocessor from splitting
        // macro arguments at the comma.
        EXPECT_EQ(v.symptomImage.size, (vl::Dimensions{280, 306}));
        EXPECT_EQ(v.glow.size, v.identifier == "Sacrum"   ? (vl::Dimensions{104, 81})
                               : v.identifier == "Coccyx" ? (vl::Dimensions{118, 81})
                                                          : (vl::Dimensions{104, 51}));
        // Level hit areas only at C1..C5 and T9.
        const bool level = i < 5 || v.identifier == "T9";
        // Comparing two booleans tests both directions: a listed record must have rotation 0, and
        // an unlisted one must not.
        EXPECT_EQ(v.hitArea.rotation == 0, level);
        // Every area lies inside the spine image.
        EXPECT_GE(v.hitArea.topLeft.dx, -185);
        // Offsets count from the spine's centre, so the limits are symmetric. For Coccyx the right
        // edge is -82 + 72 = -10 and the bottom edge 246 + 46 = 292. Rotation does not enter these
        // checks.
        EXPECT_LE(v.hitArea.topLeft.dx + v.hitArea.size.width, 185);
        EXPECT_GE(v.hitArea.topLeft.dy, -420);
        EXPECT_LE(v.hitArea.topLeft.dy + v.hitArea.size.height, 420);
    }
    // The loop only proves that records agree with regionColour(); these literals pin the colours
    // themselves.
    EXPECT_EQ(vl::regionColour(Region::cervical), (vl::Rgb{74, 9, 115}));
    EXPECT_EQ(vl::regionColour(Region::thoracic), (vl::Rgb{56, 138, 168}));
    EXPECT_EQ(vl::regionColour(Region::lumbar), (vl::Rgb{243, 199, 25}));
    EXPECT_EQ(vl::regionColour(Region::sacral), (vl::Rgb{223, 98, 23}));
}

TEST(VertebraCatalogue, WrapWidthsAndTheHighestParagraph) {
    for (const Vertebra& v : vl::vertebrae()) {
        const std::string& id = v.identifier;
        const bool narrow = id == "C1" || id == "C3" || id == "T7" || id == "L5";
        const int width = narrow ? 30 : id == "L2" ? 32 : 34;
        EXPECT_EQ(v.wrapWidth, width) << id;
        // L2 is left out because the comparison is strict and would fail against itself. A record
        // that merely equals L2's -10 fails too.
        if (id != "L2") {
            EXPECT_GT(v.paragraphOffset, record("L2").paragraphOffset) << id;
        }
    }
}

TEST(VertebraCatalogue, SpineOffsetsMapAroundTheContentCentre) {
    // C1's corner (-40, -284) is shifted by the centre (240, 160): 240 - 40 = 200 and 160 - 284 =
    // -124. A negative y is a valid result.
    const vl::SpineGroupPoint top = vl::spineToGroup(record("C1").hitArea.topLeft);
    EXPECT_DOUBLE_EQ(top.x, 200);
    EXPECT_DOUBLE_EQ(top.y, -124);
    const vl::SpineGroupPoint centre = vl::spineToGroup({0, 0});
    EXPECT_DOUBLE_EQ(centre.x, 240);
    EXPECT_DOUBLE_EQ(centre.y, 160);
}

// --- The explanations ---------------------------------------------------------------------

constexpr std::string_view kBreak = " \n \n ";
constexpr std::string_view kApostrophe = "\xE2\x80\x99";  // U+2019

// Counts characters where size() would count bytes: the apostrophe E2 80 99 adds one, not three.
// Expects valid UTF-8.
std::size_t codePoints(std::string_view s) {
    // Continuation bytes of UTF-8 are 10xxxxxx; every other byte starts a code point.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Extraction skips any run of whitespace, so the paragraph break adds no words. Punctuation stays
// attached to its word.
std::size_t wordCount(const std::string& s) {
    std::istringstream in(s);
    std::size_t n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

bool namesItself(const Vertebra& v) {
    // The identifier as a whole word, case aside ("Sacrum" appears as "sacrum"); "T1" inside
    // "T10" does not count.
    std::string text = v.explanation, id = v.identifier;
    // The cast matters because tolower() is undefined for negative values, which the apostrophe's
    // bytes can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A rejected hit moves the search on by one character, so "T10" early in a text does not hide
    // a proper "T1" later.
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at + 1)) {
        // The position test comes first so that text[at - 1] is never read before the start; the
        // end check is guarded likewise.
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + id.size();
        const bool endOk = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

TEST(VertebraExplanations, HaveTheTwoParagraphForm) {
    for (const Vertebra& v : vl::vertebrae()) {
        SCOPED_TRACE(v.identifier);
        const std::string& text = v.explanation;
        const std::size_t at = text.find(kBreak);
        // Must be an ASSERT: the substr() calls below need a real position. A failure ends the
        // test, leaving later records unchecked.
        ASSERT_NE(at, std::string::npos);
        // Starting at at + 1 also finds an overlapping second break, as three line feeds separated
        // by blanks would give.
        EXPECT_EQ(text.find(kBreak, at + 1), std::string::npos) << "more than two paragraphs";
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "stray line feed";
        EXPECT_GT(at, 0u);
        EXPECT_LT(at + kBreak.size(), text.size());
        // Besides the break, blanks come singly and the text starts with a word.
        std::string outside = text.substr(0, at) + " " + text.substr(at + kBreak.size());
        // The break was replaced by one blank, so an extra blank on either side of it shows up
        // here as a double one.
        EXPECT_EQ(outside.find("  "), std::string::npos);
        EXPECT_NE(text.front(), ' ');

        EXPECT_GE(codePoints(text), 221u);
        EXPECT_LE(codePoints(text), 486u);
        EXPECT_GE(wordCount(text), 37u);
        EXPECT_LE(wordCount(text), 83u);
        EXPECT_TRUE(namesItself(v));

        // Plain text: printable ASCII, except the typographic apostrophe in T3 and T9 only.
        std::string rest = text;
        // Each pass erases one apostrophe, so the loop ends, and a shorter rest then tells that
        // the text had at least one.
        for (std::size_t p; (p = rest.find(kApostrophe)) != std::string::npos;) {
            rest.erase(p, kApostrophe.size());
        }
        const bool hasApostrophe = rest.size() != text.size();
        EXPECT_EQ(hasApostrophe, v.identifier == "T3" || v.identifier == "T9");
        for (char c : rest) {
            // Bytes above 0x7F fail whether char is signed or not: they are either negative or too
            // large.
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(static_cast<unsigned char>(c));
            EXPECT_NE(c, '<');
        }
    }
}

TEST(VertebraExplanations, WrapAtTheirWidthsIntoNineToEighteenLines) {
    // The starting values lie beyond any expected count, so the first record sets both extremes.
    std::size_t fewest = 1000, most = 0;
    std::string fewestId, mostId;
    int fewestTies = 0, mostTies = 0;
    for (const Vertebra& v : vl::vertebrae()) {
        SCOPED_TRACE(v.identifier);
        const auto lines = vl::wrapParagraph(v.explanation, static_cast<std::size_t>(v.wrapWidth));
        // Exactly one empty line, the paragraph break, never first or last.
        const auto empty = std::count(lines.begin(), lines.end(), std::string());
        EXPECT_EQ(empty, 1);
        EXPECT_FALSE(lines.front().empty());
        EXPECT_FALSE(lines.back().empty());
        // No word overruns the width: every line fits, its trailing blank aside.
        for (const std::string& line : lines) {
            // At width 34 a line may hold 35 bytes. size() counts bytes, so an apostrophe takes
            // three of them.
            EXPECT_LE(line.size(), std::size_t(v.wrapWidth) + 1) << line;
        }
        if (lines.size() < fewest) {
            // A new extreme clears the tie count, since earlier ties were with a value that no
            // longer leads.
            fewest = lines.size(), fewestId = v.identifier, fewestTies = 0;
        } else if (lines.size() == fewest) {
            ++fewestTies;
        }
        // Separate from the test above, not an else branch, because one record can set both
        // extremes, as the first does.
        if (lines.size() > most) {
            most = lines.size(), mostId = v.identifier, mostTies = 0;
        } else if (lines.size() == most) {
            ++mostTies;
        }
    }
    EXPECT_EQ(fewest, 9u);
    EXPECT_EQ(fewestId, "T8");
    // Zero ties makes the named record the sole holder; otherwise the identifier would just be the
    // first in table order.
    EXPECT_EQ(fewestTies, 0);
    EXPECT_EQ(most, 18u);
    EXPECT_EQ(mostId, "L2");
    EXPECT_EQ(mostTies, 0);
}

}  // namespace
