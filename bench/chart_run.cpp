/*
 * Starts the app headless in a temporary documents folder of its own, moves its clock on to the
 * splash or to the open chart, and then works the chart by taps. Each tap is followed by an
 * advance of the runtime's clock, so that what it set off can play out before the state is read.
 * `reach` expects to start from the overview.
 */
#include "bench/chart_run.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "menus/menus_state.h"
#include "spine/effect_panel.h"
#include "spine/spine_scene.h"

namespace vl::bench {

const char* poseName(ChartPose pose) {
    switch (pose) {
        case ChartPose::overview: return "overview";
        case ChartPose::zoomed: return "zoomed";
        case ChartPose::panel: return "panel";
        case ChartPose::menu: return "menu";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

ChartRun::ChartRun(int width, int height, Options options) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so `pattern` must be writable and holds the real path
    // afterwards. An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vl-bench.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a documents folder under " + pattern);
    m_documents = pattern;
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the app launches.
    std::ofstream(m_documents / "data.txt") << "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step0~";

    AppOptions o;
    o.headless = true;
    o.documents = m_documents;
    o.screenWidth = width;
    o.screenHeight = height;
    m_run = std::make_unique<HeadlessRun>(o);
    m_run->launch();
    if (!options.openChart) {
        runtime().advanceTo(150);  // the splash opens at 100 ms
        return;
    }
    runtime().advanceTo(2500);  // the splash asks for the chart at 2200 ms
    if (m_run->host().scenes().currentName() != "Spine" || !state())
        throw std::runtime_error("the spine chart did not open");
}

ChartRun::~ChartRun() {
    // The app goes first, so its folder is not removed from under it. The error-code overload
    // reports a failed removal without throwing, as a destructor needs.
    m_run.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_documents, ec);
}

// Null once the chart's state is gone, so callers test the result before using it.
std::shared_ptr<SpineState> ChartRun::state() const { return liveSpineState(m_run->host().context()).lock(); }

Point ChartRun::centreOf(const DisplayObject& o) {
    const Box b = o.contentBounds();
    return {b.x + b.w / 2, b.y + b.h / 2};
}

std::string ChartRun::reach(ChartPose pose) {
    auto s = state();
    if (!s) return "no chart";
    // Tapping the object's present centre keeps this independent of screen size and layout.
    auto tapOn = [&](const DisplayObject& o, double settleMs) {
        const Point p = centreOf(o);
        m_run->tap(p.x, p.y);
        runtime().advance(settleMs);
    };
    switch (pose) {
        case ChartPose::overview: return "";
        case ChartPose::zoomed: tapOn(*s->zoomInButton, 1500); return s->ZoomIN ? "" : "the zoom button did not zoom";
        case ChartPose::panel: {
            // The panel's tab lies at the left edge, half way down.
            const ContentMetrics& m = m_run->host().metrics();
            // 40 units in from the visible left edge, which moves with the screen's shape.
            m_run->tap(m.edgeLeft + 40, m.midY);
            runtime().advance(1500);
            return s->panelState == "step3" ? "" : "the panel did not come out (" + s->panelState + ")";
        }
        case ChartPose::menu: {
            MenusState& menus = *s->menus;
            // The button's left end: the panel's turned header can reach over its middle.
            const Box b = menus.menuButton->contentBounds();
            m_run->tap(b.x + 8, b.y + b.h / 2);
            runtime().advance(600);
            // The body-part entry is tapped only once the menu is known to be open.
            if (!menus.menuOpen) return "the menu did not open";
            tapOn(*menus.bodyPartEntry, 800);  // and its body-part list, 74 rows
            return "";
        }
    }
    return "unknown pose";
}

}  // namespace vl::bench
