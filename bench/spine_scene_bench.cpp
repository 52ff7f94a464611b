// The spine chart as a patient meets it: building the scene, one frame of it drawn by the
// software renderer in four poses at two screen sizes (as the window draws and presents it, as
// a screenshot draws it, and with every pixel blended by SDL for reference), and a tap on the
// spine.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "bench/chart_run.h"
#include "platform/sdl/desktop_host.h"
#include "platform/sdl/renderer/scene_renderer.h"
#include "platform/sdl/sdl_device.h"
#include "platform/services/console.h"
#include "spine/spine_scene.h"
#include "spine/vertebra_catalogue.h"

namespace {

using vl::bench::ChartPose;
using vl::bench::ChartRun;

// Building the chart scene again in a run whose chart already showed once: the scene's
// initialisation code and create(), as the scene manager runs them. The headless runtime
// decodes no images, so what is measured is the scene's own work (objects, texts, handlers,
// the settings it records). Each build is discarded as the scene manager discards a scene,
// outside the timing.
void BM_SpineSceneBuild(benchmark::State& state) {
    ChartRun chart(960, 640);
    vl::AppContext& ctx = chart.run().host().context();
    const vl::SceneFactory factory = vl::spineSceneFactory(ctx);
    const std::size_t stageChildren = chart.runtime().stage().numChildren();
    std::size_t objects = 0;
    for (auto _ : state) {
        std::shared_ptr<vl::SceneModule> module = factory();
        std::shared_ptr<vl::Group> group = module->create();
        benchmark::DoNotOptimize(group.get());

        state.PauseTiming();
        objects = chart.runtime().liveObjects();
        group->removeSelf();
        group->removeListenersDeep();
        group.reset();
        module.reset();
        chart.runtime().advance(300);  // the build's own timers run and find the scene gone
        chart.runtime().collectGarbage();
        state.ResumeTiming();
    }
    if (chart.runtime().stage().numChildren() != stageChildren)
        state.SkipWithError("a build left objects on the stage outside its group");
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_SpineSceneBuild)->Unit(benchmark::kMillisecond);

// One frame: a software renderer on a surface of the screen's size, kept from frame to frame
// as the window keeps its renderer (so images are decoded once, before the timing). The frame
// is drawn as the screenshots draw it, straight onto the surface with the renderer's own
// blending (`blendOnto`), or, as the reference, with every pixel blended by SDL.
struct FrameRig {
    ChartRun chart;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<vl::SceneRenderer> scene;
    std::string error;

    FrameRig(int w, int h, ChartPose pose, bool blendOnto) : chart(w, h) {
        error = chart.reach(pose);
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) {
            error = std::string("no software renderer: ") + SDL_GetError();
            return;
        }
        scene = std::make_unique<vl::SceneRenderer>(renderer, chart.run().host().metrics(), chart.runtime().measurer(),
                                                    [this](const std::string& line) {
                                                        if (error.empty()) error = line;
                                                    });
        if (blendOnto) scene->blendOnto(surface);
        draw();  // decodes what the pose shows
    }
    ~FrameRig() {
        scene.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void draw() {
        scene->draw(chart.runtime().stage());
        SDL_RenderPresent(renderer);  // flushes the queued drawing into the surface
    }
};

void BM_SpineFrame(benchmark::State& state, int w, int h, ChartPose pose, bool blendOnto) {
    static std::map<std::tuple<int, int, int, bool>, std::unique_ptr<FrameRig>> rigs;
    auto& rig = rigs[{w, h, static_cast<int>(pose), blendOnto}];
    if (!rig) rig = std::make_unique<FrameRig>(w, h, pose, blendOnto);
    if (!rig->error.empty()) {
        state.SkipWithError(rig->error.c_str());
        return;
    }
    const std::size_t decodesBefore = rig->scene->images()->decodes();
    const vl::ScaledCopies* copies = rig->scene->scaledCopies();
    const std::size_t copiesBefore = copies ? copies->made() : 0;
    for (auto _ : state) rig->draw();
    state.counters["textures"] = static_cast<double>(rig->scene->images()->loadedTextures());
    // Images decoded again while the pose stood still: each one is a decode on the frame.
    state.counters["decodes"] = benchmark::Counter(static_cast<double>(rig->scene->images()->decodes() - decodesBefore),
                                                   benchmark::Counter::kAvgIterations);
    // Scaled copies made again while the pose stood still: scaling on the frame.
    if (copies)
        state.counters["copies"] =
            benchmark::Counter(static_cast<double>(copies->made() - copiesBefore), benchmark::Counter::kAvgIterations);
}

// One frame of the desktop window: the window's own host (platform/sdl/desktop_host.h) with the
// renderer the app gives it, drawing and presenting as its loop does when the picture may have
// changed (DesktopHost::drawAndPresent). The window is SDL's dummy video driver's: the same
// software renderer over a window surface of the same XRGB format as an X11 window's, whose
// present hands the pixels to no display. What the X server then does with them is measured in
// a real window (scripts/measure-drag).
struct WindowRig {
    ChartRun chart;
    vl::RecordingConsole console;
    vl::SdlDevice device{console};
    std::unique_ptr<vl::DesktopHost> host;
    std::string error;

    WindowRig(int w, int h, ChartPose pose) : chart(w, h) {
        error = chart.reach(pose);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto& run = chart.run();
        try {
            host = std::make_unique<vl::DesktopHost>(
                w, h, "bench", chart.runtime(), device, console, run.host().metrics(),
                [this, &run](SDL_Renderer* renderer) -> std::unique_ptr<vl::FrameRenderer> {
                    return vl::makeWindowSceneRenderer(renderer, run.host().metrics(), chart.runtime().measurer(),
                                                       [this](const std::string& line) {
                                                           if (error.empty()) error = line;
                                                       });
                });
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        host->drawAndPresent({});  // decodes what the pose shows
        settle();
    }
    // Images the stage holds but does not show are read in the background and made textures
    // between frames, as in the window: done before the timing.
    void settle() {
        for (int i = 0; i < 400; ++i) {
            const bool pending = scene().images()->backgroundPending();
            if (scene().betweenFrames() == 0 && !pending) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        host->drawAndPresent({});
    }
    vl::SceneRenderer& scene() { return static_cast<vl::SceneRenderer&>(host->frameRenderer()); }
};

void BM_SpineFrameInWindow(benchmark::State& state, int w, int h, ChartPose pose) {
    // Kept to the process's end, never destroyed: each host holds SDL's video subsystem, which
    // the first one to go would shut down under the others.
    static auto& rigs = *new std::map<std::tuple<int, int, int>, std::unique_ptr<WindowRig>>;
    auto& rig = rigs[{w, h, static_cast<int>(pose)}];
    if (!rig) rig = std::make_unique<WindowRig>(w, h, pose);
    if (!rig->error.empty()) {
        state.SkipWithError(rig->error.c_str());
        return;
    }
    vl::SceneRenderer& scene = rig->scene();
    const std::size_t decodesBefore = scene.images()->decodes();
    const vl::ScaledCopies* copies = scene.scaledCopies();
    const std::size_t copiesBefore = copies ? copies->made() : 0;
    for (auto _ : state) rig->host->drawAndPresent({});
    state.counters["decodes"] = benchmark::Counter(static_cast<double>(scene.images()->decodes() - decodesBefore),
                                                   benchmark::Counter::kAvgIterations);
    if (copies)
        state.counters["copies"] =
            benchmark::Counter(static_cast<double>(copies->made() - copiesBefore), benchmark::Counter::kAvgIterations);
}

const bool kFramesRegistered = [] {
    for (auto [w, h] : {std::pair{960, 640}, std::pair{2048, 1536}}) {
        for (ChartPose pose : {ChartPose::overview, ChartPose::zoomed, ChartPose::panel, ChartPose::menu}) {
            const std::string name = std::to_string(w) + "x" + std::to_string(h) + "/" + vl::bench::poseName(pose);
            benchmark::RegisterBenchmark(("BM_SpineFrameInWindow/" + name).c_str(), BM_SpineFrameInWindow, w, h, pose)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_SpineFrame/" + name).c_str(), BM_SpineFrame, w, h, pose, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_SpineFrameBlendedBySdl/" + name).c_str(), BM_SpineFrame, w, h, pose,
                                         false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

// A finger down and up on the spine in its overview pose, alternately on T6 and T7, so that
// every tap changes the selection: the touch phases and the tap each hit-test the whole chart
// (its 173 list rows included), and the tap reaches the vertebra's hit area, which selects it
// (glow, panel texts, a new symptom image). Pending timers are run off now and then, outside
// the timing, so that they do not pile up.
void BM_TapOnSpineScene(benchmark::State& state) {
    ChartRun chart(960, 640);
    auto s = chart.state();
    auto centreOfArea = [&](const char* id) {
        for (const auto& area : s->hitAreas)
            if (area->name == id) return ChartRun::centreOf(*area);
        return vl::Point{};
    };
    const vl::Point points[2] = {centreOfArea("T6"), centreOfArea("T7")};
    int i = 0, missed = 0;
    for (auto _ : state) {
        const vl::Point p = points[i & 1];
        chart.run().tap(p.x, p.y);
        if (s->currentSelection != (i & 1 ? "T7" : "T6")) ++missed;
        if (++i % 512 == 0) {
            state.PauseTiming();
            chart.runtime().advance(250);
            chart.runtime().collectGarbage();
            state.ResumeTiming();
        }
    }
    if (missed) state.SkipWithError("a tap did not select its vertebra");
    state.counters["objects"] = static_cast<double>(chart.runtime().liveObjects());
}
BENCHMARK(BM_TapOnSpineScene)->Unit(benchmark::kMicrosecond);

}  // namespace
