#pragma once
// A headless run of the app that has reached the spine chart, for the benchmarks: a fresh
// documents folder whose settings say the tour was seen (so the chart opens with C1 selected
// and no tour over it), a screen of the given size, and the chart's live state at hand. The
// poses the frame benchmarks draw are reached the way a patient reaches them, by taps on the
// controls found in the live tree.

#include <filesystem>
#include <memory>
#include <string>

#include "app/headless_run.h"
#include "spine/spine_state.h"

namespace vl::bench {

enum class ChartPose { overview, zoomed, panel, menu };
const char* poseName(ChartPose pose);

class ChartRun {
public:
    struct Options {
        bool openChart = true;  // false: stop while the splash shows, before the chart is built
    };
    ChartRun(int width, int height) : ChartRun(width, height, Options{}) {}
    ChartRun(int width, int height, Options options);
    ~ChartRun();
    ChartRun(const ChartRun&) = delete;
    ChartRun& operator=(const ChartRun&) = delete;

    HeadlessRun& run() { return *m_run; }
    Runtime& runtime() { return m_run->runtime(); }
    std::shared_ptr<SpineState> state() const;

    // Taps the controls that lead from the overview to `pose` and lets the motion finish.
    // Returns "" or what went wrong (the pose did not take).
    std::string reach(ChartPose pose);
    // The centre of an object on screen, in content units.
    static Point centreOf(const DisplayObject& o);

private:
    std::filesystem::path m_documents;
    std::unique_ptr<HeadlessRun> m_run;
};

}  // namespace vl::bench
