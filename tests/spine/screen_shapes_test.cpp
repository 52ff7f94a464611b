// The spine chart on the screen shapes phones have: 3:2 (960x640), 16:9 (1334x750), 20:9
// (2400x1080) and 19.5:9 (2532x1170). Full-screen layers and backgrounds cover the visible
// screen, whatever lies under a modal layer stays out of reach, the panel's texts stay in its
// box, and the menu bar's controls answer wherever they are tapped.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "app/headless_run.h"
#include "menus/menu_bar.h"
#include "menus/menus_state.h"
#include "platform/core/hit_test.h"
#include "platform/headless/state_dump.h"
#include "spine/effect_panel.h"
#include "spine/spine_scene.h"
#include "spine/spine_state.h"
#include "spine/zoom.h"
#include "tests/support/scratch_dir.h"

namespace vl::test {
namespace {

struct ScreenSize {
    int w, h;
};
// 3:2 at both scales, the phones' 16:9, 20:9 and 19.5:9, and a tablet's 1.44:1.
constexpr ScreenSize kScreens[] = {{480, 320}, {960, 640}, {1334, 750}, {2400, 1080}, {2532, 1170}, {1180, 820}};
constexpr double kEps = 1e-6;

std::string sizeName(const ScreenSize& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

class ScreenShapes : public ::testing::Test {
protected:
    std::unique_ptr<ScratchDir> docs;
    std::unique_ptr<HeadlessRun> run;
    std::shared_ptr<SpineState> s;

    // The app on a screen of `size`, run to the spine chart; a later run (C1 selected) unless
    // `firstRun`, which brings the tour.
    void open(const ScreenSize& size, bool firstRun = false) {
        s.reset();
        run.reset();
        docs = std::make_unique<ScratchDir>("vl-shapes");
        if (!firstRun) docs->write("data.txt", "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step8~");
        AppOptions o;
        o.headless = true;
        o.documents = docs->path();
        o.os = "Android";
        o.screenWidth = size.w;
        o.screenHeight = size.h;
        o.website = "http://127.0.0.1:1";
        run = std::make_unique<HeadlessRun>(o);
        run->launch();
        rt().advanceTo(2200);
        ASSERT_EQ(run->host().scenes().currentName(), "Spine");
        s = liveSpineState(run->host().context()).lock();
        ASSERT_TRUE(s);
    }

    Runtime& rt() { return run->runtime(); }
    const ContentMetrics& m() { return run->host().context().metrics; }
    MenusState& menus() { return *s->menus; }
    void tap(Point p) { run->tap(p.x, p.y); }
    void wait(double ms) { rt().advance(ms); }
    static Point centre(const DisplayObject& o) {
        const Box b = o.contentBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    void closeWebsite() {
        tap(centre(*menus().overlayCloseButton));
        wait(300);
        ASSERT_FALSE(run->device().webOverlay().has_value());
    }
    Point zoomButton() { return centre(*s->zoomInButton); }
    Point helpButton() { return {m().edgeRight - 8, m().edgeBottom - 20}; }
    Point panelTab() { return {m().edgeLeft + 40, m().midY}; }
    std::string directionStep() {
        const std::string file = run->host().settings().fileContent().value_or("");
        const auto at = file.find("DirectionStep=");
        return at == std::string::npos ? "" : file.substr(at + 14, 5);
    }

    void expectCoversScreen(const DisplayObject& o) {
        const Box b = o.contentBounds();
        EXPECT_LE(b.x, m().edgeLeft + kEps);
        EXPECT_LE(b.y, m().edgeTop + kEps);
        EXPECT_GE(b.x + b.w, m().edgeRight - kEps);
        EXPECT_GE(b.y + b.h, m().edgeBottom - kEps);
    }
    void expectExactlyTheScreen(const DisplayObject& o) {
        const Box b = o.contentBounds();
        EXPECT_NEAR(b.x, m().edgeLeft, kEps);
        EXPECT_NEAR(b.y, m().edgeTop, kEps);
        EXPECT_NEAR(b.w, m().visibleWidth, kEps);
        EXPECT_NEAR(b.h, m().visibleHeight, kEps);
    }
    static bool inside(const Box& inner, const Box& outer) {
        return inner.x >= outer.x - kEps && inner.y >= outer.y - kEps &&
               inner.x + inner.w <= outer.x + outer.w + kEps && inner.y + inner.h <= outer.y + outer.h + kEps;
    }
    const ImageObject* imageNamed(const std::string& asset) {
        for (const DisplayObject* o : objectsInDrawingOrder(rt().stage()))
            if (o->kind() == ObjectKind::Image && static_cast<const ImageObject*>(o)->asset() == asset)
                return static_cast<const ImageObject*>(o);
        return nullptr;
    }
};

TEST_F(ScreenShapes, FullScreenLayersAndBackgroundsCoverTheVisibleScreen) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        open(size);
        // The chart's background: mirrored, scaled the same both ways, centred, covering.
        const ImageObject* bg = imageNamed("BG.png");
        ASSERT_NE(bg, nullptr);
        expectCoversScreen(*bg);
        EXPECT_LT(bg->xScale, 0);
        EXPECT_DOUBLE_EQ(-bg->xScale, bg->yScale);
        EXPECT_GE(bg->yScale, 1);
        EXPECT_EQ(bg->x, m().midX);
        EXPECT_EQ(bg->y, m().midY);

        expectExactlyTheScreen(*s->dimLayer);
        tap(centre(*menus().logoButton));
        ASSERT_TRUE(menus().websiteBackdrop);
        expectExactlyTheScreen(*menus().websiteBackdrop);
        EXPECT_EQ(menus().websiteBackdrop->alpha, 0.6);
        closeWebsite();
        tap(helpButton());
        ASSERT_TRUE(menus().tour.layer);
        expectExactlyTheScreen(*menus().tour.layer);
        EXPECT_EQ(menus().tour.layer->alpha, 0.5);

        // The state picker's background, and the splash once grown in.
        run->host().scenes().openScene("RuduZUzodo_PickLocation");
        ASSERT_NE(imageNamed("BG.png"), nullptr);
        expectCoversScreen(*imageNamed("BG.png"));
        run->host().scenes().openScene("SplashScreen");
        wait(450);
        ASSERT_NE(imageNamed("SplashScreen.png"), nullptr);
        expectCoversScreen(*imageNamed("SplashScreen.png"));
    }
}

// Under every full-screen modal layer a tap on the zoom button or the help button changes
// nothing; with nothing modal shown, and beside the extended panel (which leaves the dim layer
// transparent and the right-hand corners free), the same taps zoom and start the tour above
// the panel.
TEST_F(ScreenShapes, UnderModalLayersTheZoomAndHelpButtonsChangeNothing) {
    enum class Modal { None, Menu, Website, Tour, BigSymptom, ExtendedPanel };
    struct Case {
        const char* name;
        Modal modal;
    };
    const Case cases[] = {{"nothing modal", Modal::None},          {"open menu", Modal::Menu},
                          {"website overlay", Modal::Website},     {"first-run tour", Modal::Tour},
                          {"enlarged symptom", Modal::BigSymptom}, {"extended panel", Modal::ExtendedPanel}};
    for (const ScreenSize& size : kScreens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(sizeName(size) + ", " + c.name);
            open(size, c.modal == Modal::Tour);
            switch (c.modal) {
                case Modal::None:
                case Modal::Tour: break;
                case Modal::Menu: tap(centre(*menus().menuButton)); break;
                case Modal::Website: tap(centre(*menus().logoButton)); break;
                case Modal::BigSymptom: tap(centre(*s->symptomImage)); break;
                case Modal::ExtendedPanel: tap(panelTab()); break;
            }
            wait(700);
            const int toursBefore = menus().toursBuilt;
            const std::string stepBefore = directionStep();
            const bool webBefore = run->device().webOverlay().has_value();
            tap(zoomButton());
            wait(700);
            tap(helpButton());
            wait(700);
            if (c.modal == Modal::None || c.modal == Modal::ExtendedPanel) {
                EXPECT_TRUE(s->ZoomIN);
                EXPECT_EQ(menus().toursBuilt, toursBefore + 1);
                EXPECT_EQ(directionStep(), "Step2");
                if (c.modal == Modal::ExtendedPanel) {
                    EXPECT_EQ(s->panelState, "step3");
                    // The tour lies above the panel: its layer takes the next tap anywhere.
                    const auto& kids = s->localGroup->children();
                    const auto at = [&](const DisplayObject* o) {
                        return std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == o; });
                    };
                    EXPECT_GT(at(menus().tourGroup.get()), at(s->effectPanel.get()));
                    tap(panelTab());
                    EXPECT_EQ(directionStep(), "Step3");
                    EXPECT_EQ(s->panelState, "step3");
                }
                continue;
            }
            EXPECT_FALSE(s->ZoomIN);
            EXPECT_EQ(s->zoomOutButton->alpha, 0);
            EXPECT_EQ(menus().toursBuilt, toursBefore) << "the help tour restarted";
            if (c.modal != Modal::Tour) {
                EXPECT_EQ(directionStep(), stepBefore);
            }
            EXPECT_EQ(run->device().webOverlay().has_value(), webBefore);
            if (c.modal == Modal::Menu) {
                EXPECT_TRUE(menus().menuOpen);
            }
            if (c.modal == Modal::BigSymptom) {
                EXPECT_TRUE(s->symptomBig);
            }
        }
    }
}

// The tour's callouts that point at the zoom button, the panel's tab and the menu button keep
// the offset from their control that they have on a 3:2 screen, on every shape; the ones that
// point at the spine and the symptom image stay where the content's centre puts them.
TEST_F(ScreenShapes, TheToursCalloutsPointAtTheirControls) {
    std::map<int, Point> offsetAt32;
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        open(size, true);
        ASSERT_EQ(directionStep(), "Step1");
        for (int step = 1; step <= 6; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            tap({m().midX, m().midY});
            ASSERT_EQ(directionStep(), "Step" + std::to_string(step + 1));
            Point control{m().midX, m().midY};
            if (step == 2) control = centre(*s->zoomInButton);
            if (step == 5) control = centre(*s->panel->arrow);
            if (step == 6) control = centre(*menus().menuButton);
            const Point offset{menus().calloutGroup->x - control.x, menus().calloutGroup->y - control.y};
            if (size.w * 2 == size.h * 3) {
                if (!offsetAt32.count(step)) offsetAt32[step] = offset;
            }
            ASSERT_TRUE(offsetAt32.count(step));
            EXPECT_NEAR(offset.x, offsetAt32[step].x, kEps);
            EXPECT_NEAR(offset.y, offsetAt32[step].y, kEps);
        }
    }
    // The 3:2 placements themselves: the zoom button's callout left of it, the tab's to its
    // right, the menu button's below and right of it.
    EXPECT_NEAR(offsetAt32[2].x, 375 - 461, kEps);
    EXPECT_NEAR(offsetAt32[5].x, 127 - 45, 1);
    EXPECT_NEAR(offsetAt32[6].x, 130 - 46.5, kEps);
}

// The turned header and label lie wholly inside the tab's box, clear of the arrow, for every
// region; so a tap on the word "Menu" opens the menu and leaves the panel in.
TEST_F(ScreenShapes, ThePanelsTextsStayInItsBoxAndMenuOpensTheMenu) {
    for (const ScreenSize& size : kScreens) {
        open(size);
        for (const char* id : {"C1", "C4", "T1", "T7", "L1", "L5", "Sacrum", "Coccyx"}) {
            SCOPED_TRACE(sizeName(size) + ", " + id);
            s->selectVertebra(id);
            wait(700);
            const EffectPanelParts& p = *s->panel;
            const Box box = p.box->contentBounds();
            const Box header = p.header->contentBounds();
            const Box arrow = p.arrow->contentBounds();
            EXPECT_TRUE(inside(header, box)) << p.header->text();
            EXPECT_TRUE(inside(p.label->contentBounds(), box)) << p.label->text();
            EXPECT_LE(header.y + header.h, arrow.y);
            // Read whole: on screen from top to bottom, in both poses.
            EXPECT_GE(header.y, m().edgeTop);
            EXPECT_GE(p.header->yScale * p.header->size(), 14) << "shrunk too far to read";
            tap(panelTab());
            wait(700);
            ASSERT_EQ(s->panelState, "step3");
            const Box extendedHeader = p.header->contentBounds();
            EXPECT_GE(extendedHeader.y, m().edgeTop) << p.header->text();
            EXPECT_LE(extendedHeader.y + extendedHeader.h, m().edgeBottom);
            EXPECT_GE(extendedHeader.x, m().edgeLeft);
            EXPECT_LE(extendedHeader.x + extendedHeader.w, m().edgeRight);
            EXPECT_LE(extendedHeader.y + extendedHeader.h, p.arrow->contentBounds().y);
            tap(panelTab());
            wait(700);
            ASSERT_EQ(s->panelState, "step1");

            const Point menuWord{m().edgeLeft + 46, m().edgeTop + 19};
            tap(menuWord);
            EXPECT_TRUE(menus().menuOpen);
            EXPECT_EQ(s->panelState, "step1");
            MenusGoAway(menus());
            wait(300);
        }
    }
}

// Anywhere on the menu button, the clinic-finder item, the logo and the help button, a tap
// reaches that control, not the panel's tab beside them.
TEST_F(ScreenShapes, EveryPartOfTheBarsControlsAnswersATap) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        open(size);
        auto grid = [&](const DisplayObject& control) {
            Box b = control.contentBounds();
            // Only what lies on the visible screen can be tapped.
            const double right = std::min(b.x + b.w, m().edgeRight), bottom = std::min(b.y + b.h, m().edgeBottom);
            b.x = std::max(b.x, m().edgeLeft);
            b.y = std::max(b.y, m().edgeTop);
            std::vector<Point> points;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j)
                    points.push_back(
                        {b.x + 0.5 + (right - b.x - 1) * i / 4.0, b.y + 0.5 + (bottom - b.y - 1) * j / 4.0});
            return points;
        };
        for (const Point& p : grid(*menus().menuButton)) {
            SCOPED_TRACE("menu at " + std::to_string(p.x) + "," + std::to_string(p.y));
            tap(p);
            EXPECT_TRUE(menus().menuOpen);
            EXPECT_EQ(s->panelState, "step1");
            MenusGoAway(menus());
            wait(300);
        }
        for (const Point& p : grid(*menus().logoButton)) {
            SCOPED_TRACE("logo at " + std::to_string(p.x) + "," + std::to_string(p.y));
            tap(p);
            EXPECT_TRUE(run->device().webOverlay().has_value());
            EXPECT_EQ(s->panelState, "step1");
            closeWebsite();
        }
        // These two lead elsewhere (the picker, the tour). Offered the tap before the control
        // may only be the zoom regions, which count taps and always pass them on; nothing that
        // takes touches lies above it.
        auto isZoomRegion = [&](const DisplayObject* o) {
            for (const auto& region : s->zoom->regions)
                if (region.area.get() == o) return true;
            return false;
        };
        for (const DisplayObject* control : {static_cast<const DisplayObject*>(menus().clinicFinderItem.get()),
                                             static_cast<const DisplayObject*>(menus().helpButton.get())}) {
            for (const Point& p : grid(*control)) {
                SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
                auto taps = hitCandidates(rt().stage(), p, HitEvent::Tap);
                while (!taps.empty() && isZoomRegion(taps.front())) taps.erase(taps.begin());
                ASSERT_FALSE(taps.empty());
                EXPECT_EQ(taps.front(), control);
                for (const DisplayObject* o : hitCandidates(rt().stage(), p, HitEvent::Touch))
                    for (const DisplayObject* a = o; a; a = a->parent()) EXPECT_NE(a, s->effectPanel.get());
            }
        }
    }
}

// Extended, the panel leaves nothing of the menu bar or the logo beside it on the left, and
// its explanation starts as far from the visible left edge as on a 3:2 screen.
TEST_F(ScreenShapes, TheExtendedPanelCoversTheLeftOfTheScreen) {
    double textStartAt32 = 0;
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        open(size);
        tap(panelTab());
        wait(700);
        ASSERT_EQ(s->panelState, "step3");
        const Box box = s->panel->box->contentBounds();
        EXPECT_LE(box.x, m().edgeLeft);
        EXPECT_LE(box.y, m().edgeTop);
        EXPECT_GE(box.y + box.h, m().edgeBottom);
        // The menu bar's controls to the left of the box's right edge are all under it.
        for (const DisplayObject* o : {static_cast<const DisplayObject*>(menus().menuButton.get()),
                                       static_cast<const DisplayObject*>(menus().logoButton.get())}) {
            const Box b = o->contentBounds();
            EXPECT_GE(b.x, box.x);
            EXPECT_LE(b.x + b.w, box.x + box.w);
        }
        ASSERT_TRUE(s->panel->explanation);
        const double textStart = s->panel->explanation->contentBounds().x - m().edgeLeft;
        if (&size == &kScreens[0]) textStartAt32 = textStart;  // 3:2
        EXPECT_NEAR(textStart, textStartAt32, 1e-6);
        EXPECT_GT(textStart, 10);
    }
}

// Each search-list label lies inside its list panel, clear of the drop-down's entries on its
// left and of the row's chevron on its right.
TEST_F(ScreenShapes, SearchListLabelsStayInsideTheirPanel) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        open(size);
        tap(centre(*menus().menuButton));
        wait(300);
        const Box entries = menus().dropDownBackground->contentBounds();
        for (const auto& [list, panel] : {std::pair{menus().bodyPartList.get(), menus().bodyPartPanel.get()},
                                          std::pair{menus().symptomList.get(), menus().SymptomsListed.get()}}) {
            const Box panelBox = panel->contentBounds();
            int rows = 0;
            for (int id = 1; id <= 200; ++id) {
                const ListViewRow* row = list->row(id);
                if (!row) continue;
                ++rows;
                const auto& kids = row->group->children();
                const Box rowBox = kids.front()->contentBounds();
                const Box label = kids.back()->contentBounds();
                SCOPED_TRACE(static_cast<const TextObject&>(*kids.back()).text());
                EXPECT_GE(label.x, panelBox.x);
                EXPECT_GE(label.x, entries.x + entries.w);
                EXPECT_LE(label.x + label.w, rowBox.x + rowBox.w - 14 - 4.5);  // the chevron's left end
            }
            EXPECT_GT(rows, 0);
        }
        MenusGoAway(menus());
        wait(300);
    }
}

}  // namespace
}  // namespace vl::test
