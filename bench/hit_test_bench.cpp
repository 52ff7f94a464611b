// A tap on the spine through the platform core, on a display tree shaped like the spine chart:
// background, menu bar, the mirrored and scaled spine group with its images, zoom regions,
// 26 glows and the 26 rotated hit areas in their invisible hit-testable group, the zoom
// buttons, dim layer, effect panel, symptom image, the drop-down, both search lists (173 rows,
// each a group with its background and label, slid off screen but still in the tree, so the
// walk visits every one of them) and the tour layer. Every handler reports "not handled", so
// each event is offered to every candidate under the finger: the most work a tap can cause.

#include <benchmark/benchmark.h>

#include <memory>

#include "menus/search_tables.h"
#include "platform/core/hit_test.h"
#include "platform/core/runtime.h"
#include "platform/services/shaped_text_measurer.h"
#include "spine/vertebra_catalogue.h"

namespace {

struct ChartTree {
    vl::ShapedTextMeasurer measurer;
    vl::Runtime runtime{measurer};
    vl::Point tapPoint;
    std::size_t objects = 0;
    int taps = 0;

    ChartTree() {
        auto passTap = [this](const vl::TapEvent&) {
            ++taps;
            return false;
        };
        auto passTouch = [](const vl::TouchEvent&) { return false; };
        vl::Runtime& r = runtime;
        auto local = r.newGroup(nullptr);
        auto bg = r.newImage(local.get(), "BG.png", 610, 420);
        bg->x = 240, bg->y = 160, bg->xScale = -1;

        r.newImage(local.get(), "MenuBar.png", 480, 30)->x = 240;
        for (int i = 0; i < 5; ++i) r.newRect(local.get(), 20 + 90 * i, 0, 80, 28)->addTapListener(passTap);
        r.newImage(local.get(), "Logo.png", 90, 24);
        r.newImage(local.get(), "HelpButton.png", 30, 30)->addTapListener(passTap);
        r.newText(local.get(), "(c) Meridell Wellness Centers", 300, 305, "Helvetica", 8);

        auto spine = r.newGroup(local.get());
        spine->x = 240 + 265, spine->y = 160 - 50, spine->xScale = -0.4, spine->yScale = 0.4;
        spine->addTouchListener(passTouch);
        for (const char* name : {"Spine.png", "Spine_Head.png"}) {
            auto img = r.newImage(spine.get(), name, vl::kSpineImageWidth, vl::kSpineImageHeight);
            img->x = vl::kSpineCentreX, img->y = vl::kSpineCentreY;
        }
        for (int i = 0; i < 3; ++i) {
            auto zone = r.newRect(spine.get(), 55, -260 + 280 * i, 371, 280);
            zone->alpha = 0, zone->isHitTestable = true;
            zone->addTapListener(passTap);
        }
        for (const vl::Vertebra& v : vl::vertebrae()) {
            auto glow = r.newImage(spine.get(), v.glow.image, v.glow.size.width, v.glow.size.height);
            const vl::SpineGroupPoint c = vl::spineToGroup(v.glow.centre);
            glow->x = c.x, glow->y = c.y, glow->alpha = 0;
        }
        auto touchGroup = r.newGroup(spine.get());
        touchGroup->alpha = 0, touchGroup->isHitTestable = true;
        std::shared_ptr<vl::RectObject> target;
        for (const vl::Vertebra& v : vl::vertebrae()) {
            const vl::SpineGroupPoint p = vl::spineToGroup(v.hitArea.topLeft);
            auto area = r.newRect(touchGroup.get(), p.x, p.y, v.hitArea.size.width, v.hitArea.size.height);
            area->rotation = v.hitArea.rotation;
            area->addTapListener(passTap);
            if (v.identifier == "T6") target = area;
        }

        auto zoomIn = r.newImage(local.get(), "ZoomINButton.png", 59, 57);
        zoomIn->x = 461, zoomIn->y = 19, zoomIn->xScale = zoomIn->yScale = 0.6;
        zoomIn->addTapListener(passTap);
        auto zoomOut = r.newImage(local.get(), "ZoomOUTButton.png", 59, 57);
        zoomOut->isVisible = false;
        auto dim = r.newRect(local.get(), -40, 0, 560, 320);
        dim->fill = {0, 0, 0, 255}, dim->alpha = 0;

        auto panel = r.newGroup(local.get());
        panel->x = -150;
        r.newImage(panel.get(), "EffectPanel.png", 230, 300)->y = 160;
        auto surface = r.newRect(panel.get(), -115, 10, 230, 300);
        surface->alpha = 0, surface->isHitTestable = true;
        surface->addTouchListener(passTouch);
        r.newText(panel.get(), "CERVICAL SPINE", -60, 120, "Helvetica-Bold", 14);
        r.newText(panel.get(), "C1", -20, 140, "Helvetica-Bold", 24);

        auto symptom = r.newImage(local.get(), "Symptom_C1.png", 280, 306);
        symptom->x = 230, symptom->y = 174, symptom->xScale = symptom->yScale = 0.9;
        symptom->addTapListener(passTap);

        auto dropDown = r.newGroup(local.get());
        dropDown->alpha = 0;
        for (int i = 0; i < 6; ++i) r.newImage(dropDown.get(), "MenuItem.png", 150, 30)->y = 45 + 32 * i;
        for (const auto* table : {&vl::bodyPartTable(), &vl::symptomTable()}) {
            // A list view: the view with its one touch listener, the content, a group a row.
            auto view = r.newGroup(local.get());
            view->x = -500;
            view->addTouchListener(passTouch);
            auto content = r.newGroup(view.get());
            double y = 0;
            for (const vl::SearchRow& row : *table) {
                auto rowGroup = r.newGroup(content.get());
                rowGroup->y = y;
                r.newRect(rowGroup.get(), 0, 0, 200, 30);
                r.newText(rowGroup.get(), std::string(row.text), 10, 8, "Helvetica", 16);
                y += 30;
            }
        }
        auto tour = r.newGroup(local.get());
        tour->isVisible = false;
        r.newRect(tour.get(), 0, 0, 480, 320)->addTapListener(passTap);

        spine->insert(touchGroup);  // the hit areas lie above everything else in the spine group
        const vl::Box g = target->localGeometry();
        tapPoint = target->contentTransform().apply({g.x + g.w / 2, g.y + g.h / 2});
        objects = countObjects(*local) + 1;
    }

    static std::size_t countObjects(const vl::Group& g) {
        std::size_t n = 0;
        for (const auto& c : g.children()) {
            ++n;
            if (c->kind() == vl::ObjectKind::Group) n += countObjects(static_cast<const vl::Group&>(*c));
        }
        return n;
    }
};

ChartTree& chart() {
    static ChartTree tree;
    return tree;
}

// Finger down and up on the hit area of T6: the touch phases and the tap each walk the tree.
void BM_TapOnSpineChartTree(benchmark::State& state) {
    ChartTree& c = chart();
    const int before = c.taps;
    for (auto _ : state) {
        c.runtime.touch(1, vl::TouchPhase::Began, c.tapPoint.x, c.tapPoint.y);
        c.runtime.touch(1, vl::TouchPhase::Ended, c.tapPoint.x, c.tapPoint.y);
    }
    // T6's hit area, the zoom region beneath it and nothing else with a tap handler.
    if (c.taps - before != 2 * static_cast<int>(state.iterations())) state.SkipWithError("the tap missed the spine");
    state.counters["objects"] = static_cast<double>(c.objects);
    state.SetItemsProcessed(state.iterations());
}

// One walk of the hit test alone.
void BM_HitCandidatesChartTree(benchmark::State& state) {
    ChartTree& c = chart();
    for (auto _ : state) {
        auto hits = vl::hitCandidates(c.runtime.stage(), c.tapPoint,
                                      [](const vl::DisplayObject& o) { return o.hasTapListener(); });
        benchmark::DoNotOptimize(hits.data());
    }
}

}  // namespace

BENCHMARK(BM_TapOnSpineChartTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitCandidatesChartTree)->Unit(benchmark::kMicrosecond);
