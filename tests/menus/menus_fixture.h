#pragma once
// A headless app with a small stand-in chart that hosts the real menus, search lists, tour
// and website overlay controls, so they can be driven without the spine chart itself.
//
//   localGroup
//   ├── BG.png
//   ├── menu bar controls, overlay close button        buildMenuBar
//   ├── SpineGroup: one stand-in vertebra "T5" (20 x 20 at 400, 150) whose tap selects it
//   ├── dim layer (black, transparent, not hit-testable)
//   ├── symptom images made by selections
//   ├── drop-down menu with both lists                 buildDropDown
//   └── tour group                                     buildTour
//
// The stand-in fills in the menus' chart link as the real chart does: selectVertebra and
// forceZoomOut record their calls and keep the stand-in's state as the real ones do (a
// selection of the selected vertebra changes nothing and reports not handled).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "menus/menus_state.h"
#include "menus/spine_menus.h"
#include "tests/support/scratch_dir.h"

namespace vl::test {

// What the stand-in chart keeps of its own.
struct StandInChart {
    std::shared_ptr<Group> localGroup;
    std::shared_ptr<Group> SpineGroup;
    std::shared_ptr<RectObject> dimLayer;
    std::optional<std::string> currentSelection;
    bool ZoomIN = false;
};

class MenusFixture : public ::testing::Test {
protected:
    // Makes the app (start-up steps only, no scene) with a settings file of `savedSettings`
    // when given, on a screen of w x h pixels.
    void startApp(const std::string& savedSettings = "", int w = 960, int h = 640,
                  const std::string& website = "http://127.0.0.1:8642") {
        if (!savedSettings.empty()) dir.write("data.txt", savedSettings);
        AppOptions o;
        o.headless = true;
        o.documents = dir.path();
        o.screenWidth = w;
        o.screenHeight = h;
        o.website = website;
        run = std::make_unique<HeadlessRun>(o);
        run->host().app().startUp();
    }

    // Builds the stand-in chart with the menus, in the chart's build order.
    void buildChart() {
        AppContext& ctx = run->host().context();
        Runtime& rt = ctx.runtime;
        const ContentMetrics& mc = ctx.metrics;
        chart = std::make_shared<StandInChart>();
        chart->localGroup = rt.newGroup(nullptr);
        Group& root = *chart->localGroup;
        menusState = std::make_shared<MenusState>(ctx, chart->localGroup);
        auto bg = rt.newImage(&root, "BG.png", 610, 420);
        bg->x = mc.midX;
        bg->y = mc.midY;

        std::weak_ptr<StandInChart> weak = chart;
        menusState->chart.selectVertebra = [this, weak, &ctx](const std::string& id) {
            auto s = weak.lock();
            selections.push_back(id);
            if (s->currentSelection == id) return false;
            s->currentSelection = id;
            auto image = ctx.runtime.newImage(s->localGroup.get(), "Symptom_" + id + ".png", 280, 306);
            image->x = ctx.metrics.midX - 10;
            image->y = ctx.metrics.midY + 14;
            return true;
        };
        menusState->chart.forceZoomOut = [this, weak] {
            ++zoomOuts;
            if (auto s = weak.lock()) s->ZoomIN = false;
        };

        buildMenuBar(*menusState);
        chart->SpineGroup = rt.newGroup(&root);
        vertebra = rt.newRect(chart->SpineGroup.get(), 400, 150, 20, 20);
        std::weak_ptr<MenusState> weakMenus = menusState;
        vertebra->addTapListener([weakMenus](const TapEvent&) {
            auto m = weakMenus.lock();
            return m && m->chart.selectVertebra("T5");
        });
        chart->dimLayer = rt.newRect(&root, mc.edgeLeft, mc.edgeTop, mc.visibleWidth, mc.visibleHeight);
        chart->dimLayer->fill = Color{0, 0, 0, 255};
        chart->dimLayer->alpha = 0;
        menusState->chart.dimLayer = chart->dimLayer;
        ctx.settings.loadSettings();
        ctx.settings.saveSettings();
        firstRunDecision(*menusState);
        buildDropDown(*menusState);
        buildTour(*menusState);
    }

    void start(const std::string& savedSettings = "") {
        startApp(savedSettings);
        buildChart();
    }

    MenusState& menus() { return *menusState; }
    Runtime& rt() { return run->runtime(); }
    const ContentMetrics& metrics() { return run->host().context().metrics; }
    void tap(double x, double y) { run->tap(x, y); }
    void tap(Point p) { run->tap(p.x, p.y); }
    void advance(double ms) { rt().advance(ms); }
    const std::vector<std::string>& console() { return run->console().lines(); }
    bool consoleHas(const std::string& line) {
        for (const auto& l : console())
            if (l == line) return true;
        return false;
    }
    std::string saved() { return run->host().settings().fileContent().value_or(""); }
    // A key's value in data.txt as its text ("" when absent).
    std::string savedText(const char* key) {
        const SettingsTable table = parseSettingsText(saved());
        const auto it = table.find(std::string(key));
        if (it == table.end()) return "";
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
        if (const auto* number = std::get_if<double>(&it->second)) return formatSettingNumber(*number);
        return "?";
    }
    // The centre of an object on screen.
    static Point centre(const DisplayObject& object) {
        const Box b = object.contentBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    // Index of an object among the root group's children (-1 when not there).
    int layer(const DisplayObject* object) {
        const auto& children = chart->localGroup->children();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].get() == object) return static_cast<int>(i);
        return -1;
    }

    // The menu button, the clinic-finder item and the help button, by their centres.
    Point menuButtonPoint() { return centre(*menus().menuButton); }
    Point helpPoint() { return {metrics().edgeRight - 8, metrics().edgeBottom - 20}; }
    Point logoPoint() { return centre(*menus().logoButton); }
    Point bodyPartEntryPoint() { return centre(*menus().bodyPartEntry); }
    Point symptomEntryPoint() { return centre(*menus().symptomEntry); }

    void openMenu() {
        tap(menuButtonPoint());
        advance(250);
    }

    ScratchDir dir{"vl-menus"};
    std::unique_ptr<HeadlessRun> run;
    std::shared_ptr<StandInChart> chart;
    std::shared_ptr<MenusState> menusState;
    std::shared_ptr<RectObject> vertebra;
    std::vector<std::string> selections;
    int zoomOuts = 0;
};

}  // namespace vl::test
