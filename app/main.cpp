// The vertaline binary: the app in a window, or headless running a script.

#include <exception>

#include "app/desktop_app.h"
#include "app/options.h"
#include "app/screenshot.h"
#include "app/script.h"
#include "platform/sdl/renderer/pixel_memory.h"

int main(int argc, char** argv) {
    // Before anything allocates through SDL: its allocator may be replaced only then.
    vl::usePixelMemory();
    const auto read = vl::readCommandLine(argc, argv, vl::toStdout, vl::toStderr);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const auto& options = std::get<vl::AppOptions>(read);
    try {
        if (options.headless) return vl::runScriptFile(options, vl::toStdout, vl::toStderr, vl::writeScreenshot);
        return vl::runDesktopApp(options);
    } catch (const std::exception& e) {
        vl::toStderr(std::string("vertaline: ") + e.what() + "\n");
        return 1;
    }
}
