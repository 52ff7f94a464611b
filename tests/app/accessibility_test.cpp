// The app as a screen reader and a keyboard meet it: what every screen names, that activating
// by name is the finger's tap, and whole journeys done with the keyboard alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include <SDL_image.h>

#include "app/screenshot.h"
#include "app/script.h"
#include "platform/core/hit_test.h"
#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

const std::vector<TestClinic> kClinics = {
    {"Brindlewood Clinic", "12 Main St\nSpringfield, IL", "217-555-0101", "http://127.0.0.1:1/book",
     "http://127.0.0.1:1/site", "geo:39.8,-89.6"},
    {"Cedar Hollow", "4 Oak Ave\nPeoria, IL", "309-555-0144", std::nullopt, std::nullopt, std::nullopt},
    {"Lakeside", "9 Shore Rd\nChicago, IL", "312-555-0199", std::nullopt, std::nullopt, std::nullopt},
    {"Prairie View", "77 Elm St\nUrbana, IL", "217-555-0123", std::nullopt, std::nullopt, std::nullopt},
    {"Riverbend", "1 River Ln\nAlton, IL", "618-555-0177", std::nullopt, std::nullopt, std::nullopt},
};

std::vector<std::string> vertebraNames() {
    return {"C1, head, brain, ears",
            "C2, eyes, sinuses, hearing",
            "C3, face, skin",
            "C4, nose, mouth, ear tubes",
            "C5, vocal cords, throat",
            "C6, neck muscles",
            "C7, thyroid, shoulders",
            "T1, lower arms, hands",
            "T2, heart",
            "T3, lungs, chest",
            "T4, gallbladder",
            "T5, liver, circulation",
            "T6, stomach",
            "T7, pancreas, duodenum",
            "T8, spleen",
            "T9, adrenal glands",
            "T10, kidneys, arteries",
            "T11, kidneys, ureters",
            "T12, small intestines, lymph",
            "L1, large intestines",
            "L2, appendix, abdomen, upper legs",
            "L3, bladder, sex organs, knees",
            "L4, prostate, sciatic nerve, lower back",
            "L5, lower legs, ankles, feet",
            "Sacrum, hip bones, buttocks",
            "Coccyx, rectum, anus"};
}

class AccessibleApp : public ClinicFinderTest {
protected:
    void SetUp() override {
        writeFeed("IL", feedOf(kClinics));
        start();
    }

    std::vector<AccessibleObject> reachable() { return run->host().accessibleObjects(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& a : reachable()) out.push_back(a.name);
        return out;
    }
    bool reaches(const std::string& name) {
        const auto n = names();
        return std::find(n.begin(), n.end(), name) != n.end();
    }
    std::string focusedName() {
        const auto f = run->host().keyboard().focused();
        return f ? f->name : "";
    }
    void press(const std::string& key) {
        run->runtime().key(key, "down");
        run->runtime().key(key, "up");
    }
    // Tabs until `name` has the focus; false when a whole round of the controls passes without it.
    bool tabTo(const std::string& name) {
        const std::size_t round = reachable().size() + 1;
        for (std::size_t i = 0; i < round; ++i) {
            press("tab");
            if (focusedName() == name) return true;
        }
        return false;
    }
    void finishTour() {
        for (int i = 0; i < 8; ++i) run->tap(240, 160);
        advance(1000);
    }
    // Activates as a user would, then lets the fades and moves that follow run.
    void activate(const std::string& name) {
        ASSERT_TRUE(run->activate(name)) << name;
        advance(400);
    }
    void openClinicList() {
        open("RuduZUzodo");
        advance(500);
        ASSERT_EQ(scene(), "RuduZUzodo");
    }
};

// What each screen offers, in reading order where order matters to a user.
TEST_F(AccessibleApp, EveryScreenNamesItsControlsAndHidesWhatAModalLayerCovers) {
    const std::string row1 = "Brindlewood Clinic, 12 Main St Springfield, IL, 217-555-0101";
    const struct {
        const char* screen;
        std::function<void()> reach;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"tour welcome", [] {}, {"Guided tour", "Welcome to the Vertaline App."}, {"Menu", "C1, head, brain, ears"}},
        {"tour callout",
         [&] { run->tap(240, 160); },
         {"Guided tour", "Tap any of the vertebrae to see how it affects your body."},
         {"Menu"}},
        {"chart", [&] { finishTour(); }, {}, {"Guided tour", "Search by body part", "Zoom out"}},
        {"menu open",
         [&] { activate("Menu"); },
         {"Search by body part", "Search by symptom"},
         {"Clinic Finder", "C1, head, brain, ears", "Abdomen"}},
        {"body-part list", [&] { activate("Search by body part"); }, {"Body parts", "Abdomen"}, {"Wrists", "Menu"}},
        {"row chosen", [&] { activate("Abdomen"); }, {"Menu", "T6, stomach"}, {"Abdomen"}},
        {"zoomed", [&] { activate("Zoom in"); }, {"Zoom out"}, {"Zoom in"}},
        {"panel out",
         [&] {
             activate("Show the explanation");
             advance(1000);
         },
         {"Hide the explanation"},
         {"Show the explanation"}},
        {"web site",
         [&] {
             activate("Hide the explanation");
             advance(1000);
             activate("Meridell Wellness web site");
         },
         {"Close the web site"},
         {"Menu", "Help"}},
        {"state picker",
         [&] {
             activate("Close the web site");
             activate("Clinic Finder");
             advance(500);
         },
         {"Back to Spine", "Pick your state to find a location near you.", "Illinois", "Kentucky", "Texas"},
         {"Menu"}},
        {"clinic list",
         [&] { openClinicList(); },
         {"Back to Spine", "Clinics", row1, "Cedar Hollow, 4 Oak Ave Peoria, IL, 309-555-0144", "Call the clinic",
          "Book online", "Website", "Map"},
         {"Riverbend, 1 River Ln Alton, IL, 618-555-0177"}},  // below the list's window
        {"clinic detail",
         [&] {
             activate(row1);
             advance(200);
         },
         {"Brindlewood Clinic", "Call the clinic"},
         {}},
        {"clinic page",
         [&] { activate("Book online"); },
         // The list's dimmer only darkens: the back control, above the page, stays a finger's.
         {"Close the web site", "Back to Spine"},
         {"Call the clinic", row1}},
    };
    for (const auto& c : cases) {
        c.reach();
        const auto n = names();
        for (const auto& want : c.present)
            EXPECT_NE(std::find(n.begin(), n.end(), want), n.end()) << c.screen << ": " << want;
        for (const auto& not_ : c.absent)
            EXPECT_EQ(std::find(n.begin(), n.end(), not_), n.end()) << c.screen << ": " << not_;
        if (std::string(c.screen) == "chart") {
            // The bar, then the vertebrae top to bottom, then the zoom button and the panel.
            std::vector<std::string> want = {"Menu", "Clinic Finder", "Meridell Wellness web site", "Help"};
            for (const auto& v : vertebraNames()) want.push_back(v);
            want.push_back("Zoom in");
            want.push_back("Show the explanation");
            std::vector<std::string> controls;
            for (const auto& a : reachable())
                if (takesKeyboardFocus(a.role) && a.name.rfind("Symptom picture", 0) != 0) controls.push_back(a.name);
            EXPECT_EQ(controls, want);
        }
    }
}

// Anything a finger can tap on any screen carries a role and a name, but for the few whose
// tap only repeats a named control or shades the screen.
TEST_F(AccessibleApp, EveryTappableObjectOfEveryScreenIsDescribed) {
    static const char* const kNotControls[] = {
        "dimLayer",       // the shade behind the menu and the picture: absorbs, or does what they do
        "SpineGroup",     // dragging the chart; its vertebrae are the controls
        "effectPanel",    // the panel's tab inside it is the control
        "TopZoomRegion",  // double taps zoom: the zoom button does the same
        "MiddleZoomRegion", "BottomZoomRegion",
    };
    std::size_t seen = 0;
    auto check = [&](const std::string& screen) {
        for (const DisplayObject* o : objects()) {
            if (!(o->hasTapListener() || o->hasTouchListener()) || !passesHitRule(*o)) continue;
            if (std::find(std::begin(kNotControls), std::end(kNotControls), o->name) != std::end(kNotControls))
                continue;
            ++seen;
            EXPECT_NE(o->role, Role::None) << screen << ": object " << o->id() << " " << o->name;
            EXPECT_FALSE(o->accessibleName.empty()) << screen << ": object " << o->id() << " " << o->name;
        }
    };
    check("tour");
    finishTour();
    check("chart");
    activate("Menu");
    activate("Search by symptom");
    check("menu");
    activate("Acne or Pimples");
    activate("Meridell Wellness web site");
    check("web site");
    activate("Close the web site");
    activate("Clinic Finder");
    advance(500);
    check("state picker");
    openClinicList();
    activate("Lakeside, 9 Shore Rd Chicago, IL, 312-555-0199");
    advance(200);
    check("clinic list");
    activate("Website");
    check("clinic page");
    EXPECT_GT(seen, 40u);  // the walk did meet the screens' controls
}

// Nothing listens where the feeds should come from.
class AccessibleAppOffline : public AccessibleApp {
protected:
    void SetUp() override { start("http://127.0.0.1:1"); }
};

TEST_F(AccessibleAppOffline, AnAlertHidesEverythingAndIsAnnouncedAsASelectionIs) {
    finishTour();
    activate("T6, stomach");
    EXPECT_EQ(device().announcements().back(), "T6 selected: stomach");
    open("RuduZUzodo-KY");
    advance(500);
    ASSERT_TRUE(device().alertShowing());
    EXPECT_TRUE(names().empty());
    const auto& a = *device().alert();
    EXPECT_EQ(device().announcements().back(), a.message.empty() ? a.title : a.title + ": " + a.message);
    press("tab");
    EXPECT_EQ(focusedName(), "");
}

// The same script with a tap where a finger would tap and with `activate`: the same dumps.
TEST_F(AccessibleApp, ActivatingByNameGivesTheDumpOfTheFingersTap) {
    const std::string tour = "wait 2300\n" + [] {
        std::string s;
        for (int i = 0; i < 8; ++i) s += "tap 240 160\n";
        return s;
    }() + "wait 1000\n";
    const struct {
        const char* before;
        const char* name;
        const char* tap;
    } cases[] = {
        {"", "Menu", "tap 40 20"},
        {"", "Clinic Finder", "tap 170 20"},
        {"", "Help", "tap 470 300"},
        {"", "Zoom in", "tap 461 19"},
        {"", "T6, stomach", "tap 424 156"},
        {"tap 40 20\nwait 300\n", "Search by symptom", "tap 175 53"},
        {"tap 40 20\nwait 300\ntap 175 53\n", "Acne or Pimples", "tap 330 19"},
        {"tap 170 20\nwait 500\n", "Kentucky", "tap 240 160"},
    };
    for (const auto& c : cases) {
        auto runOf = [&](const std::string& action) {
            const std::string text = tour + c.before + action + "\nwait 400\ndump\n";
            auto parsed = parseScript(text);
            EXPECT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed)) << text;
            std::string out, err;
            ScratchDir fresh;
            AppOptions o = run->options();
            o.documents = fresh.path();
            EXPECT_EQ(runScript(o, std::get<std::vector<ScriptCommand>>(parsed), appendTo(out), appendTo(err), nullptr),
                      0)
                << err;
            return out;
        };
        const std::string byName = runOf(std::string("activate ") + c.name);
        const std::string byTap = runOf(c.tap);
        EXPECT_EQ(byName, byTap) << c.name;
        EXPECT_NE(byName, runOf("")) << c.name << ": the action changed nothing";
        EXPECT_EQ(byName.find("\"scene\":\"SplashScreen\""), std::string::npos);
    }
}

TEST_F(AccessibleApp, TheKeyboardAloneTakesTheTourAndCallsAClinic) {
    // The tour: each control it shows, activated, goes one step on.
    for (int step = 0; step < 8 && reaches("Guided tour"); ++step) {
        press("tab");
        ASSERT_NE(focusedName(), "") << "step " << step;
        press("return");
        advance(300);
    }
    EXPECT_FALSE(reaches("Guided tour"));
    EXPECT_EQ(device().announcements().back(), "C1 selected: head, brain, ears");

    ASSERT_TRUE(tabTo("Clinic Finder"));
    press("space");
    advance(500);
    ASSERT_EQ(scene(), "RuduZUzodo_PickLocation");
    ASSERT_TRUE(tabTo("Illinois"));
    press("return");
    advance(500);
    ASSERT_EQ(scene(), "RuduZUzodo");

    // The arrows scroll the list the focus lies in; a row that scrolls away hands the focus on.
    const std::string first = "Brindlewood Clinic, 12 Main St Springfield, IL, 217-555-0101";
    const std::string last = "Riverbend, 1 River Ln Alton, IL, 618-555-0177";
    ASSERT_TRUE(tabTo(first));
    EXPECT_FALSE(reaches(last));
    for (int i = 0; i < 6; ++i) press("down");
    EXPECT_TRUE(reaches(last));
    EXPECT_FALSE(reaches(first));
    EXPECT_NE(focusedName(), first);
    EXPECT_NE(focusedName(), "");
    for (int i = 0; i < 6; ++i) press("up");
    EXPECT_TRUE(reaches(first));

    ASSERT_TRUE(tabTo(first));
    press("return");
    advance(200);
    ASSERT_TRUE(tabTo("Call the clinic"));
    press("return");
    ASSERT_FALSE(device().opened().empty());
    EXPECT_EQ(device().opened().back(), "tel:217-555-0101");
    EXPECT_TRUE(run->systemKeys().empty());  // none of these keys fell through to the platform

    // Escape is still "back": it leaves the list for the chart.
    press("back");
    advance(500);
    EXPECT_EQ(scene(), "Spine");
}

// The ring is drawn around the focused control, and with nothing focused the picture is what it
// was before the keyboard was touched.
TEST_F(AccessibleApp, TheFocusRingShowsAroundTheFocusedControlAndOnlyThen) {
    finishTour();
    auto shoot = [&](const std::string& name) {
        const auto file = docs.path() / (name + ".png");
        EXPECT_EQ(writeScreenshot(*run, file), "");
        return file;
    };
    const auto before = shoot("before");
    ASSERT_TRUE(tabTo("Clinic Finder"));
    const Box ring = *run->host().keyboard().ringBox();
    const auto focused = shoot("focused");
    run->host().keyboard().clear();
    const auto after = shoot("after");

    const auto bytes = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(before), bytes(after));
    EXPECT_NE(bytes(before), bytes(focused));

    // At 960x640 a content unit is two pixels; the blue line lies within 2 units outside the box.
    SDL_Surface* raw = IMG_Load(focused.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* image = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(image, nullptr);
    auto pixel = [&](double cx, double cy) {
        const int x = int(cx * 2), y = int(cy * 2);
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(image->pixels) + y * image->pitch)[x] & 0xffffff;
    };
    const double midY = ring.y + ring.h / 2, midX = ring.x + ring.w / 2;
    for (const auto& [x, y] : {std::pair{ring.x - 1.5, midY}, {ring.x + ring.w + 1, midY}, {midX, ring.y + ring.h + 1}})
        EXPECT_EQ(pixel(x, y), 0x0066dcu) << x << "," << y;
    SDL_FreeSurface(image);
}

}  // namespace
}  // namespace vl::test
