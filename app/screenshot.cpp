#include "app/screenshot.h"

#include <algorithm>
#include <utility>

#include "platform/sdl/renderer/software_shot.h"

namespace vl {

std::string writeScreenshot(HeadlessRun& run, const std::filesystem::path& file) {
    int w = run.options().screenWidth, h = run.options().screenHeight;
    if (w < h) std::swap(w, h);  // the app is laid out in landscape
    const auto& alert = run.device().alert();
    DeviceLayerState device{run.device().activityIndicator(), run.runtime().now(),
                            run.device().webOverlay(),        "",
                            alert ? &*alert : nullptr,        run.host().keyboard().ringBox()};
    RecordingConsole& console = run.console();
    auto report = [&console](const std::string& line) {
        // Each shot draws afresh; a file already reported is not reported again.
        const auto& lines = console.lines();
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) console.log(line);
    };
    return writeSoftwareFrame(
        {run.runtime().stage(), run.host().metrics(), run.runtime().measurer(), device, w, h, report}, file);
}

}  // namespace vl
