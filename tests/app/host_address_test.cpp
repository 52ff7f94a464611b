#include "app/host_address.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* setting;
    const char* base;  // nullptr: rejected
};

TEST(HostAddress, SettingsBecomeBaseAddresses) {
    const Case cases[] = {
        {"127.0.0.1:8642", "http://127.0.0.1:8642"},
        {"feeds.example.org", "http://feeds.example.org"},
        {"https://feeds.example.org/", "https://feeds.example.org"},
        {"HTTP://Example.org:80", "http://Example.org:80"},
        {"[::1]:8080", "http://[::1]:8080"},
        {"", nullptr},
        {"ftp://example.org", nullptr},
        {"example.org/evil?x=1", nullptr},
        {"user@example.org", nullptr},
        {"example.org:", nullptr},
        {"example.org:123456", nullptr},
        {"example.org:99999", nullptr},
        {"example.org:0", nullptr},
        {"example.org:65535", "http://example.org:65535"},
        {"exa mple.org", nullptr},
        {"example.org\r\nHost: other", nullptr},
    };
    for (const auto& c : cases) {
        auto got = vl::hostBaseAddress(c.setting);
        if (c.base) {
            ASSERT_TRUE(got) << c.setting;
            EXPECT_EQ(*got, c.base) << c.setting;
        } else {
            EXPECT_FALSE(got) << c.setting << " -> " << got.value_or("");
        }
    }
}

}  // namespace
