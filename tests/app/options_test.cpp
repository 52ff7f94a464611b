#include "app/options.h"

#include <gtest/gtest.h>

#include <map>

namespace vl {
namespace {

std::variant<AppOptions, std::string> parse(std::vector<std::string> args,
                                            std::map<std::string, std::string> env = {}) {
    return parseOptions(args, [env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(Options, DefaultsOptionsAndEnvironment) {
    auto o = std::get<AppOptions>(parse({}));
    EXPECT_EQ(o.screenWidth, 960);
    EXPECT_EQ(o.screenHeight, 640);
    EXPECT_EQ(o.feedServer, "http://127.0.0.1:8642");
    EXPECT_EQ(o.website, "http://127.0.0.1:8642");

    o = std::get<AppOptions>(parse({"--headless", "--script", "s.txt", "--screen", "852x480", "--os", "Android",
                                    "--documents", "/tmp/d", "--website", "https://site.example"},
                                   {{"VERTALINE_FEED_SERVER", "feeds.example:81"}, {"VERTALINE_WEBSITE", "x"}}));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenWidth, 852);
    EXPECT_EQ(o.screenHeight, 480);
    EXPECT_EQ(o.os, "Android");
    EXPECT_EQ(o.feedServer, "http://feeds.example:81") << "from the environment";
    EXPECT_EQ(o.website, "https://site.example") << "the option wins over the variable";
}

TEST(Options, BadArgumentsAreNamed) {
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--screen", "960"}, "960"}, {{"--screen", "0x640"}, "0x640"}, {{"--screen"}, "--screen"},
        {{"--bogus"}, "--bogus"},     {{"--headless"}, "--script"},     {{"--feed-server", "ftp://x"}, "ftp://x"},
        {{"--os", "A=B"}, "--os"},    {{"--website", "a b"}, "a b"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.mentions;
        EXPECT_NE(std::get<std::string>(r).find(c.mentions), std::string::npos) << std::get<std::string>(r);
    }
}

}  // namespace
}  // namespace vl
