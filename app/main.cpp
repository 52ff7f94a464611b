// The vertaline binary: the app in a window, or headless running a script.

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/desktop_app.h"
#include "app/options.h"
#include "app/screenshot.h"
#include "app/script.h"
#include "platform/sdl/renderer/pixel_memory.h"

namespace {

// Standard output and error; each dump reaches stdout as soon as it is written.
void toStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
void toStderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int runHeadless(const vl::AppOptions& options) {
    return vl::runScriptFile(options, toStdout, toStderr, vl::writeScreenshot);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything allocates through SDL: its allocator may be replaced only then.
    vl::usePixelMemory();
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = vl::parseOptions(args, [](const char* name) { return std::getenv(name); });
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "vertaline: " << *error << "\n" << vl::usageText();
        return 2;
    }
    const auto& options = std::get<vl::AppOptions>(parsed);
    if (options.help) {
        std::cout << vl::usageText();
        return 0;
    }
    try {
        if (options.headless) return runHeadless(options);
        return vl::runDesktopApp(options);
    } catch (const std::exception& e) {
        std::cerr << "vertaline: " << e.what() << "\n";
        return 1;
    }
}
