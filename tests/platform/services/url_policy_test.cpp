/*
 * Pins down which addresses the call, web overlay and map actions may open, and how an address is
 * encoded beforehand. Each table pairs an address with the verdicts expected for the actions it
 * covers, and a loop runs the rows through the policy. The first table passes raw text straight to
 * the check, while the last test encodes first and checks the result, so a blank inside a web
 * address is refused in one and accepted in the other.
 */
#include "platform/services/url_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::UrlAction;

struct Case {
    // A std::string can hold an embedded NUL. The row built with length 29 has 24 bytes up to the
    // last slash, the NUL and the four of "evil"; a plain literal would stop at the slash and
    // leave the NUL untested.
    std::string url;
    bool call;
    bool web;
    bool map;
};

TEST(UrlPolicy, EachActionOpensOnlyItsSchemes) {
    // Several refused rows sit close to an accepted one. A semicolon passes in ";ext=12" but not
    // in ";rm -rf ~", "%20" passes but "%zz" and "%4" lack two hex digits, and "[::1]" passes but
    // not without its closing bracket.
    const Case cases[] = {
        // url                                               call   web    map
        {"tel:(859) 555-0156", true, false, false},
        {"TEL:+1-859-555-0156", true, false, false},
        {"tel:555-0156;ext=12", true, false, false},
        {"tel:1-800-FLOWERS", true, false, false},
        {"http://127.0.0.1:8642/book/ky-bluegate.html", false, true, true},
        {"HTTPS://www.example.org/book?c=1&d=2#top", false, true, true},
        {"https://[::1]:8642/x", false, true, true},
        {"https://www.example.org/a%20b", false, true, true},
        {"geo:0,0?q=19+Paddock+Lane,+Bluegate,+KY", false, false, true},
        {"Maps:?q=19+Paddock+Lane", false, false, true},
        // Schemes no action may open.
        {"javascript:alert(1)", false, false, false},
        {"JavaScript:alert(1)", false, false, false},
        {"file:///etc/passwd", false, false, false},
        {"data:text/html,<b>hi</b>", false, false, false},
        {"ftp://www.example.org/x", false, false, false},
        {"sms:5550156", false, false, false},
        {"intent://x#Intent;end", false, false, false},
        // No scheme, or something in front of it.
        {"www.example.org", false, false, false},
        {"(859) 555-0156", false, false, false},
        {"-tel:5550156", false, false, false},
        {"--help", false, false, false},
        {" https://www.example.org", false, false, false},
        {"", false, false, false},
        {"tel:", false, false, false},
        {"geo:", false, false, false},
        // Control characters and bytes outside printable ASCII, anywhere.
        {"tel:555\n0156", false, false, false},
        {"https://www.example.org/\r\nx", false, false, false},
        {std::string("https://www.example.org/\0evil", 29), false, false, false},
        {"tel:555\x1b[2J", false, false, false},
        {"https://www.example.org/caf\xC3\xA9", false, false, false},
        // Shapes of web addresses that are refused.
        {"https:www.example.org", false, false, false},
        {"https://", false, false, false},
        {"https:///path", false, false, false},
        {"https://:80/", false, false, false},
        {"https://user:pw@www.example.org/", false, false, false},
        {"https://www.example.org@evil.example/", false, false, false},
        {"https://www.example.org/a b", false, false, false},
        {"https://www.example.org/`id`", false, false, false},
        {"https://www.example.org/x|y", false, false, false},
        {"https://www.example.org/<script>", false, false, false},
        {"https://www.example.org/%zz", false, false, false},
        {"https://www.example.org/%4", false, false, false},
        {"https://[::1/x", false, false, false},
        // Telephone numbers with shell characters.
        {"tel:5550156;rm -rf ~", false, false, false},
        {"tel:555$(reboot)", false, false, false},
        {"tel:555`id`", false, false, false},
        {"tel:555|cat", false, false, false},
        {"tel:555&0156", false, false, false},
        {"tel:--", false, false, false},
    };
    // Each address goes to all three actions, so a scheme meant for one shows up if another
    // accepts it: tel is for calls alone and geo for maps alone, while http and https serve both
    // web and map.
    for (const auto& c : cases) {
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::Call, c.url), c.call) << "call " << c.url;
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::WebOverlay, c.url), c.web) << "web " << c.url;
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::Map, c.url), c.map) << "map " << c.url;
    }
}

TEST(UrlPolicy, LengthLimitAndReasons) {
    const std::string base = "https://www.example.org/";
    // The base is 24 bytes, so the filler brings the address to exactly kMaxUrlBytes and one more
    // 'a' is too many. A limit below 24 would make the unsigned subtraction wrap.
    const std::string atLimit = base + std::string(vl::kMaxUrlBytes - base.size(), 'a');
    EXPECT_TRUE(vl::isUrlAllowed(UrlAction::WebOverlay, atLimit));
    EXPECT_FALSE(vl::isUrlAllowed(UrlAction::WebOverlay, atLimit + "a"));

    // A refusal comes with a reason, and an allowed address leaves it empty.
    const auto verdict = vl::checkUrl(UrlAction::WebOverlay, "javascript:alert(1)");
    EXPECT_FALSE(verdict.allowed);
    EXPECT_FALSE(verdict.reason.empty());
    EXPECT_TRUE(vl::checkUrl(UrlAction::Call, "tel:5550156").reason.empty());
}

// What a browser does with a typed address: blanks, '"', '|' and whole UTF-8 characters are
// percent-encoded and the result opens; what is unsafe stays refused after encoding.
TEST(UrlPolicy, AddressesAreEncodedAsABrowserWouldAndStillChecked) {
    struct EncodeCase {
        std::string given;
        std::string encoded;
        bool web, map;
    };
    // An existing %20 stays as it is, since encoding its percent sign again would give %2520.
    // Broken UTF-8 stays as raw bytes: \xC3 needs a continuation byte but is followed by '(', and
    // \xED\xA0\x80 would spell the surrogate U+D800.
    const EncodeCase cases[] = {
        {"https://maps.example.org/?q=1420 Prairie View Rd", "https://maps.example.org/?q=1420%20Prairie%20View%20Rd",
         true, true},
        {"https://example.org/caf\xC3\xA9/\xE2\x82\xAC?x=\xF0\x9F\x98\x80",
         "https://example.org/caf%C3%A9/%E2%82%AC?x=%F0%9F%98%80", true, true},
        {"https://example.org/a|b?\"q\"", "https://example.org/a%7Cb?%22q%22", true, true},
        {"geo:38.2,-84.5?q=Ashford Bend", "geo:38.2,-84.5?q=Ashford%20Bend", false, true},
        {"https://example.org/already%20encoded", "https://example.org/already%20encoded", true, true},
        // Still refused: other schemes, credentials, control characters, broken UTF-8, a
        // leading blank (no scheme then), angle brackets.
        {"javascript:alert('a b')", "javascript:alert('a%20b')", false, false},
        {"https://user:pw@example.org/a b", "https://user:pw@example.org/a%20b", false, false},
        {"https://example.org/a\nb c", "https://example.org/a\nb%20c", false, false},
        {"https://example.org/\xC3(", "https://example.org/\xC3(", false, false},
        {"https://example.org/\xED\xA0\x80", "https://example.org/\xED\xA0\x80", false, false},
        {" https://example.org/", "%20https://example.org/", false, false},
        {"https://example.org/<script>", "https://example.org/<script>", false, false},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.given);
        // Encoding does not judge: the javascript row comes back with its blank as %20, and the
        // check that follows is what refuses it.
        const std::string encoded = vl::encodeUrlForOpening(c.given);
        EXPECT_EQ(encoded, c.encoded);
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::WebOverlay, encoded), c.web);
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::Map, encoded), c.map);
    }
    // Encoding can push an address past the limit; it is refused then.
    const std::string base = "https://www.example.org/";
    // Each blank grows to three bytes, so after the division rounds down they still give at least
    // kMaxUrlBytes - 2, and the 24 bytes of base put the total at least 22 over.
    EXPECT_FALSE(vl::isUrlAllowed(UrlAction::WebOverlay,
                                  vl::encodeUrlForOpening(base + std::string(vl::kMaxUrlBytes / 3, ' '))));
}

}  // namespace
