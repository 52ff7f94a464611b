// Controls a finger can reach at the same moment never share a point of their hit areas
// (other than where the upper one is drawn over the lower), in every scene and on every
// screen shape; the small marks (help, the overlays' close buttons)
// are hit in at least 44 x 44 CSS px on the smallest phone, 844 x 390 CSS px.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/accessibility.h"
#include "platform/core/hit_test.h"
#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

struct ScreenSize {
    int w, h;
};
// 3:2, the smallest phone at two pixel ratios, 20:9, 19.5:9, a tablet.
constexpr ScreenSize kScreens[] = {{480, 320},   {960, 640},   {844, 390}, {1688, 780},
                                   {2400, 1080}, {2532, 1170}, {1180, 820}};

bool isVertebra(const std::string& name) {
    return name.size() >= 2 && ((name[0] == 'C' || name[0] == 'T' || name[0] == 'L') && std::isdigit(name[1]) != 0);
}
bool isVertebraName(const std::string& name) {
    return isVertebra(name) || name.rfind("Sacrum", 0) == 0 || name.rfind("Coccyx", 0) == 0;
}

class TouchTargets : public ClinicFinderTest {
protected:
    void SetUp() override {
        writeFeed("KY", feedOf({{"Oakhaven", "1 Elm St, Oakhaven, KY", "(502) 555-0100", "https://book.example.org/oak",
                                 std::nullopt, "https://maps.example.org/?q=1"},
                                {"Ashford Bend", "740 River Landing Rd, Ashford Bend, KY", "(502) 555-0121"}}));
        docs.write("data.txt", "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step8~");
    }
    Box screen() { return visibleScreen(run->host().context().metrics); }
    std::vector<AccessibleObject> controls() {
        std::vector<AccessibleObject> out;
        for (AccessibleObject& a : reachableAccessibleObjects(run->runtime(), screen()))
            if (takesKeyboardFocus(a.role)) out.push_back(a);
        return out;
    }
    // A tap as a finger gives it, on the reachable control of that name.
    void activate(const std::string& name) {
        for (const AccessibleObject& a : controls())
            if (a.name == name) {
                run->tap(a.probe.x, a.probe.y);
                advance(700);
                return;
            }
        ADD_FAILURE() << "nothing reachable is named " << name;
    }

    // Whether the object is drawn at content point `p`: seen (opaque enough, with every
    // ancestor) and its own shape, not a larger hit area, covers the point.
    static bool drawnAt(const DisplayObject& o, Point p) {
        for (const DisplayObject* a = &o; a; a = a->parent())
            if (a->alpha <= 0) return false;
        const auto toOwn = o.contentTransform().inverse();
        return toOwn && o.localGeometry().contains(toOwn->apply(p));
    }

    // Over the area where two controls' boxes meet, looks for a point that both hit where the
    // upper of the two is not drawn: there a finger aimed at the lower one would be taken by
    // an invisible area or a hit area grown past its drawing. (Where the upper one is drawn,
    // as the extended panel over the symptom picture, the finger sees what it touches.) The
    // grid is finer than any control is thin. Two vertebrae may meet: the chart's own hit
    // areas, turned with their bones, are left as they are.
    void expectNoSharedPoint(const std::string& where) {
        SCOPED_TRACE(where);
        const auto all = controls();
        ASSERT_FALSE(all.empty());
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const AccessibleObject &a = all[i], &b = all[j];
                if (isVertebraName(a.name) && isVertebraName(b.name)) continue;
                const double left = std::max(a.box.x, b.box.x), right = std::min(a.box.x + a.box.w, b.box.x + b.box.w);
                const double top = std::max(a.box.y, b.box.y), bottom = std::min(a.box.y + a.box.h, b.box.y + b.box.h);
                if (right - left < 0.02 || bottom - top < 0.02) continue;
                bool shared = false;
                for (double x = left + 0.01; x < right && !shared; x += 0.25)
                    for (double y = top + 0.01; y < bottom && !shared; y += 0.25) {
                        const DisplayObject* upper = nullptr;
                        bool hitsBoth = false;
                        for (const DisplayObject* o :
                             hitCandidates(run->runtime().stage(), {x, y}, [](const DisplayObject&) { return true; })) {
                            if (o != a.object && o != b.object) continue;
                            if (upper && o != upper) hitsBoth = true;
                            if (!upper) upper = o;
                        }
                        shared = hitsBoth && !drawnAt(*upper, {x, y});
                    }
                EXPECT_FALSE(shared) << "\"" << a.name << "\" and \"" << b.name << "\"";
            }
    }
    // The control's reachable box, in CSS px of the 844 x 390 phone (390 / 320 per unit).
    void expectFingerSized(const std::string& name) {
        for (const AccessibleObject& a : controls())
            if (a.name == name) {
                EXPECT_GE(a.box.w * 390 / 320, 44) << name;
                EXPECT_GE(a.box.h * 390 / 320, 44) << name;
                return;
            }
        ADD_FAILURE() << "nothing reachable is named " << name;
    }
};

TEST_F(TouchTargets, NoTwoReachableControlsShareAPointAndTheSmallMarksAreFingerSized) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        screenWidth = size.w;
        screenHeight = size.h;
        if (server.port() == 0)
            start();
        else
            start(server.baseUrl());
        const bool smallestPhone = size.w * 390 == size.h * 844;

        expectNoSharedPoint("the chart at rest");
        if (smallestPhone) expectFingerSized("Help");
        activate("Show the explanation");
        expectNoSharedPoint("the panel out");
        activate("Hide the explanation");
        activate("Menu");
        activate("Search by body part");
        expectNoSharedPoint("the body-part list");
        activate("Search by symptom");
        expectNoSharedPoint("the symptom list");
        open("RuduZUzodo_PickLocation");
        expectNoSharedPoint("the state picker");
        open("Spine");
        advance(300);
        activate("Meridell Wellness web site");
        ASSERT_TRUE(device().webOverlay());
        expectNoSharedPoint("the web site");
        if (smallestPhone) expectFingerSized("Close the web site");
        activate("Close the web site");
        ASSERT_FALSE(device().webOverlay());

        open("RuduZUzodo-KY");
        ASSERT_EQ(scene(), "RuduZUzodo-KY");
        tapOn(textShowing("Oakhaven"));
        advance(200);
        expectNoSharedPoint("a clinic chosen");
        activate("Book online");
        ASSERT_TRUE(device().webOverlay());
        expectNoSharedPoint("the booking page");
        if (smallestPhone) expectFingerSized("Close the web site");
        activate("Close the web site");
        EXPECT_FALSE(device().webOverlay());
    }
}

}  // namespace
}  // namespace vl::test
