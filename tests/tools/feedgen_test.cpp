// The feed generator (tools/feedgen/feedgen.py) against the app's own feed reader: what the
// maker writes in the clinic table is what the app shows, byte for byte.

#include "clinics/feed_reader.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;

// VL_SOURCE_DIR comes from the build and lets the tests find the script and demo data from any
// working directory.
const fs::path kSource = fs::path(VL_SOURCE_DIR);

// Returns the script's exit status, or -1 when it did not exit normally. Its output is discarded,
// so the status is all a failing test has to go by.
int runFeedgen(const std::string& args) {
    const std::string command =
        "python3 '" + (kSource / "tools/feedgen/feedgen.py").string() + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The quotes keep a path with spaces together as one shell argument.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Feedgen, CommittedDemoFeedsAndPagesMatchTheTable) {
    EXPECT_EQ(runFeedgen(quoted(kSource / "demo/clinics.csv") + " --out " + quoted(kSource / "demo/RSS_App") +
                         " --pages " + quoted(kSource / "demo") + " --states IL,KY,TX --check"),
              0)
        << "regenerate with: ninja vl_demo_feeds";

    // And every demo feed reads as the state's clinics, each with a name, place and number.
    for (const auto& [state, count] : {std::pair{"IL", 6u}, {"KY", 5u}, {"TX", 7u}}) {
        // Reads the committed files themselves, so the counts also catch a clinic added to or
        // dropped from the demo table.
        auto records = vl::rss::feed(std::string("FindChiroList_") + state + ".xml", kSource / "demo/RSS_App");
        ASSERT_TRUE(records) << state;
        EXPECT_EQ(records->size(), count) << state;
        for (const auto& r : *records) {
            EXPECT_TRUE(r.title() && r.description() && r.link()) << state;
            EXPECT_NE(r.link()->find("555-01"), std::string::npos) << *r.link();
        }
    }
}

TEST(Feedgen, ValuesSurviveTheRoundTripExactly) {
    vl::test::ScratchDir dir("vl-feedgen-test");
    // The cells hold what XML or CSV handling could alter: markup characters, quotes, a line break
    // with indentation, outer spaces, UTF-8 bytes and text that already looks like entities.
    dir.write("clinics.csv",
              "state,id,title,description,link,guid,enclosure,googlemap,dc_creator,thumbnail_url\n"
              "KY,a,Oak & Elm <North> \"Main\",\"Suite 2\n    1 Main St\",  (859) 555-0101 ,/book/a.html,"
              "https://www.example.org/a?x=1&y=2,\"geo:0,0?q=1+Main\",Caf\xC3\xA9 &amp; &#8217; &quot;,"
              "https://www.example.org/t.jpg?a=\"b\"&c\n"
              "KY,b,Tabs\there,Line,555-0102,,,,,\n");
    ASSERT_EQ(
        runFeedgen(quoted(dir / "clinics.csv") + " --out " + quoted(dir.path()) + " --site http://127.0.0.1:9999/"), 0);
    auto records = vl::rss::feed("FindChiroList_KY.xml", dir.path());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    const auto& a = (*records)[0];
    EXPECT_EQ(a.title(), "Oak & Elm <North> \"Main\"");
    EXPECT_EQ(a.description(), "Suite 2\n    1 Main St");
    EXPECT_EQ(a.link(), "  (859) 555-0101 ");
    // The relative address is joined to the --site value, whose trailing slash must not be
    // doubled.
    EXPECT_EQ(a.guid(), "http://127.0.0.1:9999/book/a.html");
    // An address that is already absolute stays as written.
    EXPECT_EQ(a.enclosure(), "https://www.example.org/a?x=1&y=2");
    EXPECT_EQ(a.googlemap(), "geo:0,0?q=1+Main");
    EXPECT_EQ(a.dc_creator(), "Caf\xC3\xA9 &amp; &#8217; &quot;");  // literal text stays literal
    // The thumbnail address travels as an attribute, so its quotes need escaping too.
    EXPECT_EQ(a.thumbnail().find("url"), "https://www.example.org/t.jpg?a=\"b\"&c");
    const auto& b = (*records)[1];
    EXPECT_EQ(b.title(), "Tabs\there");
    // Empty cells must read back as absent, not as empty strings.
    EXPECT_FALSE(b.guid() || b.enclosure() || b.googlemap());
}

TEST(Feedgen, RefusesRowsTheAppCouldNotReadAsWritten) {
    vl::test::ScratchDir dir("vl-feedgen-test");
    // Each table has one flaw, so a refusal can be put down to that flaw alone.
    const char* bad[] = {
        "state,title,description,link\nKY,   ,Somewhere,555-0101\n",       // reads as absent
        "state,title,description,link\nKY,Name,Somewhere,555\x01-0101\n",  // control character
        "state,title,description,link\nKY,Name,,555-0101\n",               // required field missing
        "state,title,link\nKY,Name,555-0101\n",                            // required column missing
        "state,title,description,link\nky; rm,Name,Somewhere,555-0101\n",  // not a state code
    };
    for (const char* table : bad) {
        dir.write("bad.csv", table);
        // An uncaught Python exception would exit with 1, so 2 sets a deliberate refusal apart
        // from a crash.
        EXPECT_EQ(runFeedgen(quoted(dir / "bad.csv") + " --out " + quoted(dir / "out")), 2) << table;
    }
    // No output folder may remain, so the table has to be checked before anything is written.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
