#pragma once
// A headless run of the app that has reached the spine chart, with the chart's live state at
// hand and helpers that turn spine coordinates into the content points a finger would touch.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/headless_run.h"
#include "spine/effect_panel.h"
#include "spine/spine_scene.h"
#include "spine/symptom_image.h"
#include "spine/vertebra_catalogue.h"
#include "spine/zoom.h"
#include "tests/support/scratch_dir.h"

namespace vl::test {

// The splash opens at 100 ms, asks for the chart 2000 + 100 ms later.
inline constexpr double kChartOpensAt = 2200;

class SpineChart : public ::testing::Test {
protected:
    ScratchDir docs;
    std::unique_ptr<HeadlessRun> run;
    std::shared_ptr<SpineState> s;

    // firstPlay false: a first run, no vertebra selected; true: C1 is selected at start-up.
    void open(bool tourSeen = true) {
        if (tourSeen) docs.write("data.txt", "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step0~");
        AppOptions o;
        o.headless = true;
        o.documents = docs.path();
        o.os = "Android";
        run = std::make_unique<HeadlessRun>(o);
        run->launch();
        rt().advanceTo(kChartOpensAt);
        ASSERT_EQ(run->host().scenes().currentName(), "Spine");
        s = liveSpineState(run->host().context()).lock();
        ASSERT_TRUE(s);
    }

    Runtime& rt() { return run->runtime(); }
    double now() { return rt().now(); }
    void wait(double ms) { rt().advance(ms); }
    void tap(Point p) { run->tap(p.x, p.y); }
    void touch(TouchPhase phase, Point p) { run->touch(phase, p.x, p.y); }
    EffectPanelParts& panel() { return *s->panel; }

    // Where a point of the spine group's own space lies on screen now.
    Point onScreen(Point inGroup) { return s->SpineGroup->contentTransform().apply(inGroup); }

    // The centre of a vertebra's hit area, worked out from the catalogue by hand (turned
    // about its top-left corner, clockwise positive), for the spine group's current pose.
    Point hitAreaCentre(const std::string& id) {
        const Vertebra* v = findVertebra(id);
        const double a = v->hitArea.rotation * M_PI / 180.0;
        const double hw = v->hitArea.size.width / 2.0, hh = v->hitArea.size.height / 2.0;
        const double dx = v->hitArea.topLeft.dx + hw * std::cos(a) - hh * std::sin(a);
        const double dy = v->hitArea.topLeft.dy + hw * std::sin(a) + hh * std::cos(a);
        return spinePoint(dx, dy);
    }

    // A point in spine coordinates (offsets from the spine image's centre) on screen, through
    // the spine group's current pose (its origin, scale and mirroring; no rotation).
    Point spinePoint(double dx, double dy) {
        const DisplayObject& g = *s->SpineGroup;
        return {g.x + g.xScale * (kSpineCentreX + dx), g.y + g.yScale * (kSpineCentreY + dy)};
    }

    // Empty parts of the three zoom regions (inside a region, away from every hit area),
    // on screen both in the overview and in the region's own zoomed pose, and clear of the
    // menu bar and of the symptom image.
    Point topRegion() { return spinePoint(0, -300); }
    Point middleRegion() { return spinePoint(10, 0); }
    Point bottomRegion() { return spinePoint(12, 100); }
    Point regionPoint(ZoomRegion r) {
        return r == ZoomRegion::top ? topRegion() : r == ZoomRegion::middle ? middleRegion() : bottomRegion();
    }
    Point panelTab() { return {40, 160}; }
    Point symptomCentre() { return {s->symptomImage->x, s->symptomImage->y}; }

    int litGlows() {
        int n = 0;
        for (auto& g : s->glows) n += g->alpha > 0;
        return n;
    }
    double glowAlpha(const std::string& id) {
        return s->glows[static_cast<std::size_t>(findVertebra(id) - vertebrae().data())]->alpha;
    }
    std::size_t indexIn(const Group& group, const DisplayObject* child) {
        for (std::size_t i = 0; i < group.numChildren(); ++i)
            if (group.children()[i].get() == child) return i;
        return SIZE_MAX;
    }
};

}  // namespace vl::test
