// Where a page in the desktop browser view may go: the page itself to web pages only, its
// frames also to the addresses pages build their own pieces from.

#include "webview/navigation_rule.h"

#include <gtest/gtest.h>

namespace vl::webview {
namespace {

TEST(BrowserViewNavigation, ThePageGoesOnlyToWebPagesItsFramesAlsoToBuiltPieces) {
    struct Case {
        const char* uri;
        bool page, frame;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8642/clinics/a.html", true, true},
        {"HTTPS://www.example.org/", true, true},
        {"about:blank", true, true},  // the empty page the view rests on
        {"about:srcdoc", false, true},
        {"data:text/html,<h1>Your bank</h1>", false, true},
        {"DATA:text/html;base64,PGgxPg==", false, true},
        {"blob:https://www.example.org/1b0e-4f", false, true},
        {"file:///etc/passwd", false, false},
        {"tel:5551234", false, false},
        {"mailto:a@example.org", false, false},
        {"javascript:alert(1)", false, false},
        {"no scheme at all", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigationAllowed(c.uri, /*topLevel=*/true), c.page) << c.uri;
        EXPECT_EQ(navigationAllowed(c.uri, /*topLevel=*/false), c.frame) << c.uri;
    }
}

}  // namespace
}  // namespace vl::webview
