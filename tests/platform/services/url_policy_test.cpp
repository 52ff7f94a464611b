#include "platform/services/url_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::UrlAction;

struct Case {
    std::string url;
    bool call;
    bool web;
    bool map;
};

TEST(UrlPolicy, EachActionOpensOnlyItsSchemes) {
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
    for (const auto& c : cases) {
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::Call, c.url), c.call) << "call " << c.url;
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::WebOverlay, c.url), c.web) << "web " << c.url;
        EXPECT_EQ(vl::isUrlAllowed(UrlAction::Map, c.url), c.map) << "map " << c.url;
    }
}

TEST(UrlPolicy, LengthLimitAndReasons) {
    const std::string base = "https://www.example.org/";
    const std::string atLimit = base + std::string(vl::kMaxUrlBytes - base.size(), 'a');
    EXPECT_TRUE(vl::isUrlAllowed(UrlAction::WebOverlay, atLimit));
    EXPECT_FALSE(vl::isUrlAllowed(UrlAction::WebOverlay, atLimit + "a"));

    const auto verdict = vl::checkUrl(UrlAction::WebOverlay, "javascript:alert(1)");
    EXPECT_FALSE(verdict.allowed);
    EXPECT_FALSE(verdict.reason.empty());
    EXPECT_TRUE(vl::checkUrl(UrlAction::Call, "tel:5550156").reason.empty());
}

}  // namespace
