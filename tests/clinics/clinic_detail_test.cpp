// The clinic detail on its own: the four actions with present, absent and refused values,
// the web overlay with its dimmer and close button, and a second clinic replacing the first.

#include "clinics/clinic_detail.h"
#include "clinics/feed_reader.h"

#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

// Drives a ClinicDetail built into a group of its own, with no clinic list scene around it, and
// checks it through the recording device and the console. SetUp starts the app without the
// fixture's feed server, so the records come from ClinicRecord::make or from a feed text parsed in
// place. A test calls show() with a record, taps the fixed centre of an area and looks at what was
// opened, vibrated, overlaid or dimmed. Refusals compare a Visible snapshot taken before the tap
// with one taken after it, and expect a single console line.
class ClinicDetailTest : public ClinicFinderTest {
protected:
    std::shared_ptr<Group> group;
    std::shared_ptr<ClinicDetail> detail;

    void SetUp() override {
        // Passing any address keeps start() from bringing up the fixture's server. run is null
        // until this call, so the context can be taken only after it.
        start("");
        AppContext& ctx = run->host().context();
        group = ctx.runtime.newGroup(nullptr);
        detail = std::make_shared<ClinicDetail>(ctx);
        detail->buildPicture(*group);
        detail->buildHitAreas(*group);
        detail->buildName(*group);
        detail->buildOverlayItems(*group);
    }
    void TearDown() override {
        // The group was made without a parent scene, so the test takes it down itself; listeners
        // go first, while the children are still in place.
        group->removeListenersDeep();
        group->removeSelf();
    }

    // The centres of the four areas (100 x 45 from their top-left corners).
    static constexpr Point kCall{240 + 24 + 50, 160 - 45 + 22.5};
    // The areas form a grid with columns centred at x 314 and 416 and rows at y 137.5 and 183.5.
    // Call and Book cover y 115 to 160, Website and Map 161 to 206, so moving an area means moving
    // its centre here too.
    static constexpr Point kBook{240 + 126 + 50, 160 - 45 + 22.5};
    static constexpr Point kWebsite{240 + 24 + 50, 160 + 1 + 22.5};
    static constexpr Point kMap{240 + 126 + 50, 160 + 1 + 22.5};
    void tapAt(Point p) { run->tap(p.x, p.y); }

    // What a user could notice: the system's opened addresses, vibrations, overlay, dimmer.
    struct Visible {
        std::vector<std::string> opened;
        int vibrations;
        std::optional<std::string> web;
        double dimmerAlpha;
        bool closeVisible;
        // Compares member by member, so a field added later takes part by itself. Console lines
        // are no member, because a refused tap must leave Visible equal and still write a line.
        bool operator==(const Visible&) const = default;
    };
    Visible visible() {
        const auto web = device().webOverlay();
        return {device().opened(), device().vibrations(), web ? std::optional(web->url) : std::nullopt,
                detail->dimmer()->alpha, detail->closeButton()->isVisible};
    }

    // The plain list is separate from the record so that a test can append an overriding value
    // before make(). The field names do not tell their use: link holds the phone number, guid the
    // booking page and enclosure the website.
    static std::vector<ClinicRecord::FieldValue> clinicFields() {
        return {
            {ClinicField::title, "Harlow Springs Wellness Center of Greater Illinois"},
            {ClinicField::description, "12 Main St"},
            {ClinicField::link, "+1 (217) 555-0134 ext. 2"},
            {ClinicField::guid, "https://book.example.org/harlow?slot=1&who=new"},
            {ClinicField::enclosure, "http://clinics.example.org/harlow.html"},
            {ClinicField::googlemap, "geo:39.78,-89.65?q=12+Main+St"},
        };
    }
    static ClinicRecord clinic() { return ClinicRecord::make(clinicFields()); }
};

TEST_F(ClinicDetailTest, StartsEmptyAndInert) {
    EXPECT_EQ(detail->picture()->alpha, 0);
    EXPECT_EQ(detail->name()->text(), "");
    EXPECT_EQ(detail->dimmer()->alpha, 0);
    EXPECT_FALSE(detail->closeButton()->isVisible);
    run->console().clear();
    const Visible before = visible();
    for (Point p : {kCall, kBook, kWebsite, kMap}) tapAt(p);
    EXPECT_EQ(visible(), before);
    EXPECT_EQ(consoleLines().size(), 4u) << "one line per inert action";
}

TEST_F(ClinicDetailTest, ShowsTheWholeNameCentredAboveThePicture) {
    detail->show(clinic());
    EXPECT_EQ(detail->picture()->alpha, 1);
    EXPECT_EQ(detail->name()->text(), "Harlow Springs Wellness Center of Greater Illinois");
    const Box b = detail->name()->contentBounds();
    EXPECT_NEAR(b.x + b.w / 2, 240 + 121, 1e-9);
    EXPECT_NEAR(b.y, 160 - 80, 1e-9);
    EXPECT_EQ(detail->name()->color, (Color{247, 174, 41, 255}));
}

TEST_F(ClinicDetailTest, CallVibratesAndDialsTheLinkTextUnchanged) {
    detail->show(clinic());
    tapAt(kCall);
    EXPECT_EQ(device().vibrations(), 1);
    EXPECT_EQ(device().opened(), std::vector<std::string>{"tel:+1 (217) 555-0134 ext. 2"});
    EXPECT_FALSE(device().webOverlay());
}

TEST_F(ClinicDetailTest, BookingAndWebsiteOpenInTheOverlayAboveTheDimmer) {
    detail->show(clinic());
    struct Case {
        Point area;
        const char* url;
    };
    for (const Case& c : {Case{kBook, "https://book.example.org/harlow?slot=1&who=new"},
                          Case{kWebsite, "http://clinics.example.org/harlow.html"}}) {
        SCOPED_TRACE(c.url);
        tapAt(c.area);
        const auto web = device().webOverlay();
        ASSERT_TRUE(web);
        EXPECT_EQ(web->url, c.url);
        EXPECT_EQ(web->rect.x, 25);
        EXPECT_EQ(web->rect.y, 37);  // below the close button's hit area
        EXPECT_EQ(web->rect.w, 430);
        EXPECT_EQ(web->rect.h, 258);
        EXPECT_DOUBLE_EQ(detail->dimmer()->alpha, 0.8);
        EXPECT_TRUE(detail->closeButton()->isVisible);
        // Both raised to the top, the close button above the dimmer.
        const auto& kids = group->children();
        EXPECT_EQ(kids[kids.size() - 2].get(), detail->dimmer().get());
        EXPECT_EQ(kids.back().get(), detail->closeButton().get());
        // The close button lies outside the overlay, so a tap reaches it.
        const Box cb = detail->closeButton()->contentBounds();
        // Closing with a real tap also restores what the next pass of the loop starts from: no
        // overlay, no dimming and a hidden button.
        tapAt({cb.x + cb.w / 2, cb.y + cb.h / 2});
        EXPECT_FALSE(device().webOverlay());
        EXPECT_EQ(detail->dimmer()->alpha, 0);
        EXPECT_FALSE(detail->closeButton()->isVisible);
    }
    EXPECT_TRUE(device().opened().empty());
    EXPECT_EQ(device().vibrations(), 0);
}

TEST_F(ClinicDetailTest, MapHandsTheAddressToTheSystem) {
    detail->show(clinic());
    tapAt(kMap);
    EXPECT_EQ(device().opened(), std::vector<std::string>{"geo:39.78,-89.65?q=12+Main+St"});
    EXPECT_FALSE(device().webOverlay());
    EXPECT_EQ(detail->dimmer()->alpha, 0);
}

TEST_F(ClinicDetailTest, TheDimmerLetsTouchesThrough) {
    detail->show(clinic());
    tapAt(kBook);
    device().cancelWebOverlay();  // as if the page went away by itself; the dimmer stays at 80 %
    tapAt(kMap);
    // The booking went to the overlay and adds nothing to this list, so the one address is the
    // map's, tapped through the dimmer that was left up.
    EXPECT_EQ(device().opened().size(), 1u);
}

// Addresses from a feed that their action may not open: nothing visible, one console line.
TEST_F(ClinicDetailTest, RefusedAddressesDoNothingVisible) {
    struct Case {
        const char* what;
        Point area;
        ClinicField field;
        const char* value;
    };
    // What counts is the pairing of address and action: tel: is refused as a map and geo: as a
    // page, although a call opens the one and the map opens the other elsewhere in these tests.
    const Case cases[] = {
        {"script map", kMap, ClinicField::googlemap, "javascript:alert(1)"},
        {"file map", kMap, ClinicField::googlemap, "file:///etc/passwd"},
        {"option-like map", kMap, ClinicField::googlemap, "--help"},
        {"tel as map", kMap, ClinicField::googlemap, "tel:5550100"},
        {"geo page", kBook, ClinicField::guid, "geo:1,2"},
        {"data page", kWebsite, ClinicField::enclosure, "data:text/html,<b>hi</b>"},
        {"page with credentials", kWebsite, ClinicField::enclosure, "http://bank.example@evil.example/"},
        {"page with a line break", kBook, ClinicField::guid, "http://a.example/\nX: y"},
        {"number with a line break", kCall, ClinicField::link, "555 0100\n"},
        {"number that is a command", kCall, ClinicField::link, "555;rm -rf ~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ClinicRecord::FieldValue> fields = clinicFields();
        fields.push_back({c.field, c.value});  // the last value of a field counts
        detail->show(ClinicRecord::make(fields));
        // Cleared and captured after show(), so that the comparison and the line count cover the
        // tap alone.
        run->console().clear();
        const Visible before = visible();
        tapAt(c.area);
        EXPECT_EQ(visible(), before);
        ASSERT_EQ(consoleLines().size(), 1u);
        // The line never carries the raw control bytes of the address.
        EXPECT_EQ(consoleLines()[0].find('\n'), std::string::npos);
    }
}

// The detail keeps its own copy of the record: the list it came from may go first.
TEST_F(ClinicDetailTest, KeepsTheClinicAfterItsListIsGone) {
    {
        // The inner braces end the list's life before the taps; a detail that held the record by
        // reference would then read freed memory.
        const auto list = rss::feedFromDocument(
            "<rss><channel><item><title>Oak</title><link>555-0100</link><googlemap>geo:1,2</googlemap></item>"
            "</channel></rss>");
        ASSERT_TRUE(list);
        detail->show(list->front());
    }
    tapAt(kCall);
    tapAt(kMap);
    EXPECT_EQ(device().opened(), (std::vector<std::string>{"tel:555-0100", "geo:1,2"}));
}

TEST_F(ClinicDetailTest, ASecondClinicReplacesEveryValueAndClearsWhatItLacks) {
    detail->show(clinic());
    detail->show(ClinicRecord::make({
        {ClinicField::title, "Bluegate"},
        {ClinicField::link, "859-555-0156"},
        {ClinicField::googlemap, "maps:?q=Bluegate"},
    }));
    EXPECT_EQ(detail->name()->text(), "Bluegate");
    // Bluegate has no guid and no enclosure. If show() merged the records instead of replacing
    // them, these taps would open Harlow's pages.
    tapAt(kBook);
    tapAt(kWebsite);
    EXPECT_FALSE(device().webOverlay());
    EXPECT_EQ(detail->dimmer()->alpha, 0);
    tapAt(kCall);
    tapAt(kMap);
    EXPECT_EQ(device().opened(), (std::vector<std::string>{"tel:859-555-0156", "maps:?q=Bluegate"}));

    detail->show(ClinicRecord{});  // no title at all: the name empties
    EXPECT_EQ(detail->name()->text(), "");
    tapAt(kCall);
    EXPECT_EQ(device().opened().size(), 2u);
    // Still the one vibration of Bluegate's call: without a number the action does not vibrate
    // either.
    EXPECT_EQ(device().vibrations(), 1);
}

TEST(PrintableForLog, EscapesWhatATerminalWouldActOnAndCutsLongTexts) {
    EXPECT_EQ(printableForLog("tel:555"), "tel:555");
    // The backslash is escaped as well, so an escape in the output cannot be confused with the
    // same characters standing in the text.
    EXPECT_EQ(printableForLog("a\nb\x1b[2Jc\\"), "a\\x0Ab\\x1B[2Jc\\x5C");
    // The limit counts the characters kept and not the dots: 300 become 10 plus 3.
    EXPECT_EQ(printableForLog(std::string(300, 'x'), 10), "xxxxxxxxxx...");
}

}  // namespace
}  // namespace vl::test
