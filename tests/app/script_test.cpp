#include "app/script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/dump_json.h"
#include "tests/support/scratch_dir.h"

namespace vl {
namespace {

TEST(ScriptParse, BadLinesAreNamedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;  // prefix
    } cases[] = {
        {"wait 10\nwiat 10\n", "2: unknown command"},
        {"wait -5", "1: \"-5\" is not a time"},
        {"wait ten", "1: \"ten\" is not a time"},
        {"tap 10", "1: \"tap\" takes X Y"},
        {"tap 10 y", "1: \"tap\" needs two numbers"},
        {"key back sideways", "1: key phase must be"},
        {"app sleep", "1: app event must be"},
        {"alert 0", "1: \"0\" is not a button number"},
        {"alert 1.5", "1: \"1.5\" is not a button number"},
        {"dump now", "1: \"dump\" takes nothing"},
        {"activate", "1: \"activate\" takes an accessible name"},
        {"# fine\n\napp exit\ndump", "4: nothing can follow"},
    };
    for (const auto& c : cases) {
        auto parsed = parseScript(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        EXPECT_EQ(std::get<std::string>(parsed).rfind(c.error, 0), 0u) << std::get<std::string>(parsed);
    }
    auto ok = parseScript(
        "# comment\nwait 100 # trailing\n  tap 1.5 2\nkey back up\ndump\n  activate   Clinic  Finder  # the bar\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(ok));
    EXPECT_EQ(std::get<0>(ok).size(), 5u);
    EXPECT_EQ(std::get<0>(ok)[1].line, 3);
    // The name is the rest of the line as written, inner blanks and all.
    EXPECT_EQ(std::get<0>(ok)[4].s1, "Clinic  Finder");
}

std::pair<int, std::string> runText(const std::string& script, const std::filesystem::path& docs,
                                    std::string* err = nullptr) {
    AppOptions o;
    o.headless = true;
    o.documents = docs;
    o.os = "Android";
    auto parsed = parseScript(script);
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
    std::string out, errs;
    const int rc = runScript(o, std::get<0>(parsed), appendTo(out), appendTo(errs), nullptr);
    if (err) *err = errs;
    return {rc, out};
}

TEST(ScriptRun, SameScriptGivesTheSameDumps) {
    const std::string script = "wait 150\ndump\ntap 100 100\nkey back up\nwait 2200\ndump\n";
    test::ScratchDir a, b;
    const auto first = runText(script, a.path());
    const auto second = runText(script, b.path());
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(first.second, second.second);
    // Two dumps, one line each: the splash at 150 ms, the chart after it with the back key
    // the platform was handed.
    std::istringstream lines(first.second);
    std::vector<nlohmann::json> dumps;
    for (std::string line; std::getline(lines, line);) dumps.push_back(test::parseDump(line));
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["t"], 150);
    EXPECT_EQ(dumps[0]["scene"], "SplashScreen");
    EXPECT_EQ(dumps[1]["scene"], "Spine");
    EXPECT_EQ(dumps[1]["systemKeys"], nlohmann::json::parse(R"([{"key":"back","phase":"up"}])"));
}

TEST(ScriptRun, CommandThatCannotBeCarriedOutStopsTheRunWithItsLine) {
    test::ScratchDir docs;
    std::string err;
    const auto result = runText("wait 10\nalert 1\ndump\n", docs.path(), &err);
    EXPECT_EQ(result.first, 1);
    EXPECT_EQ(err, "script:2: no alert shows\n");
    EXPECT_TRUE(result.second.empty()) << "nothing after the failing line ran";

    // Nothing of that name is reachable while the splash shows.
    const auto unnamed = runText("wait 10\nactivate Menu\ndump\n", docs.path(), &err);
    EXPECT_EQ(unnamed.first, 1);
    EXPECT_EQ(err, "script:2: nothing reachable is named \"Menu\"\n");
}

}  // namespace
}  // namespace vl
