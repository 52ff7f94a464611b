// Links to places in the app ("#T6", "#clinics/KY"): how their text is read, what the chart
// opens for them on a later start and after the first start's tour, and the link of what shows.

#include "shell/app_link.h"

#include <gtest/gtest.h>

#include "app/shown_place.h"
#include "spine/spine_scene.h"
#include "spine/spine_state.h"
#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

TEST(AppLinkText, IsReadIntoAPlaceOrNothing) {
    using K = AppLink::Kind;
    const struct {
        const char* text;
        std::optional<K> kind;
        const char* value;
    } cases[] = {
        {"T6", K::Vertebra, "T6"},           {"sacrum", K::Vertebra, "sacrum"},   {"clinics", K::StatePicker, ""},
        {"clinics/KY", K::ClinicList, "KY"}, {"clinics/tx", K::ClinicList, "TX"}, {"clinics/XX", std::nullopt, ""},
        {"clinics/", std::nullopt, ""},      {"clinics/KYX", std::nullopt, ""},   {"", std::nullopt, ""},
        {"T6/1", std::nullopt, ""},          {"<b>T6", std::nullopt, ""},         {"T6 ", std::nullopt, ""},
        {"Coccyx12345", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto link = parseAppLink(c.text);
        ASSERT_EQ(link.has_value(), c.kind.has_value());
        if (!link) continue;
        EXPECT_EQ(link->kind, *c.kind);
        EXPECT_EQ(link->value, c.value);
        // Written back, it reads the same.
        const auto again = parseAppLink(formatAppLink(*link));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->value, link->value);
    }
}

class AppLinks : public ClinicFinderTest {
protected:
    void SetUp() override {
        writeFeed("KY", feedOf({{"Oakhaven", "1 Elm St, Oakhaven, KY", "(502) 555-0100"}}));
        server.start(site.path());
    }
    // The app started by a link; `settings` empty for a first start.
    void launchWith(const std::string& link, const std::string& settings) {
        std::filesystem::remove(docs.path() / "data.txt");
        if (!settings.empty()) docs.write("data.txt", settings);
        AppOptions o;
        o.headless = true;
        o.documents = docs.path();
        o.os = "Android";
        o.feedServer = server.baseUrl();
        o.website = "http://127.0.0.1:1";
        run = std::make_unique<HeadlessRun>(o);
        run->host().context().openingLink = link;
        run->launch();
        advance(2250);
    }
    std::optional<std::string> selection() {
        auto chart = liveSpineState(run->host().context()).lock();
        return chart ? chart->currentSelection : std::nullopt;
    }
    std::optional<std::string> shown() { return linkOfWhatShows(run->host()); }
    bool consoleSays(const std::string& part) {
        for (const std::string& line : consoleLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

constexpr const char* kLaterStart = "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~";

TEST_F(AppLinks, AVertebraIsSelectedOnALaterStartAndAnUnknownPlaceOpensTheChartAsUsual) {
    launchWith("t6", kLaterStart);
    ASSERT_EQ(scene(), "Spine");
    EXPECT_EQ(selection(), "T6");
    EXPECT_EQ(shown(), "T6");
    EXPECT_TRUE(run->host().context().openingLink.empty());

    for (const char* unknown : {"T13", "clinics/XX", "javascript:alert(1)"}) {
        SCOPED_TRACE(unknown);
        launchWith(unknown, kLaterStart);
        ASSERT_EQ(scene(), "Spine");
        EXPECT_EQ(selection(), "C1");
        advance(500);
        EXPECT_EQ(scene(), "Spine");
        EXPECT_TRUE(consoleSays("names no place in the app"));
    }
}

// On a first start the tour comes first; its end selects the linked vertebra in place of C1.
TEST_F(AppLinks, OnAFirstStartTheLinkOpensWhenTheTourEnds) {
    launchWith("L4", "");
    ASSERT_EQ(scene(), "Spine");
    EXPECT_EQ(selection(), std::nullopt);
    EXPECT_EQ(shown(), std::nullopt);  // the page's address keeps the link meanwhile
    for (int tap = 0; tap < 7; ++tap) {
        run->tap(240, 160);
        advance(100);
    }
    EXPECT_EQ(selection(), "L4");
    EXPECT_EQ(shown(), "L4");
    // A later help tour ends with C1, as always.
    run->tap(run->host().metrics().edgeRight - 8, run->host().metrics().edgeBottom - 20);
    for (int tap = 0; tap < 6; ++tap) {
        run->tap(240, 160);
        advance(100);
    }
    EXPECT_EQ(selection(), "C1");
}

TEST_F(AppLinks, AClinicListOpensFromTheChartAndTheAddressFollowsTheScenes) {
    launchWith("clinics/ky", kLaterStart);
    EXPECT_EQ(selection(), "C1");
    advance(150);
    run->settle();
    ASSERT_EQ(scene(), "RuduZUzodo-KY");
    EXPECT_EQ(shown(), "clinics/KY");
    EXPECT_NE(textShowing("Oakhaven"), nullptr);
    // Back to the chart: built afresh with C1, the link spent.
    key("back", "up");
    advance(300);
    ASSERT_EQ(scene(), "Spine");
    EXPECT_EQ(shown(), "C1");
    open("RuduZUzodo_PickLocation");
    EXPECT_EQ(shown(), "clinics");
    launchWith("clinics", kLaterStart);
    advance(150);
    EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");
}

// A link followed while the app runs: opened at once on the chart at rest, after the tour on a
// first start, and from the clinic finder by way of a fresh chart.
TEST_F(AppLinks, ALinkFollowedWhileTheAppRunsOpensWhenTheChartIsAtRest) {
    launchWith("", kLaterStart);
    ASSERT_EQ(selection(), "C1");
    openLinkNow(run->host(), "T6");
    EXPECT_EQ(selection(), "T6");
    openLinkNow(run->host(), "clinics/KY");
    advance(150);
    run->settle();
    ASSERT_EQ(scene(), "RuduZUzodo-KY");
    openLinkNow(run->host(), "L4");
    advance(200);
    ASSERT_EQ(scene(), "Spine");
    EXPECT_EQ(selection(), "L4");

    launchWith("", "");
    ASSERT_EQ(selection(), std::nullopt);
    openLinkNow(run->host(), "T6");
    EXPECT_EQ(selection(), std::nullopt);  // the tour first
    for (int tap = 0; tap < 7; ++tap) {
        run->tap(240, 160);
        advance(100);
    }
    EXPECT_EQ(selection(), "T6");
}

}  // namespace
}  // namespace vl::test
