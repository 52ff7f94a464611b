// The headless runner of the browser build, under Node: the same options, scripts and dumps
// as `vertaline --headless`. It has no window; screenshots are drawn by the native build only.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/options.h"
#include "app/script.h"

namespace {

std::string noScreenshot(vl::HeadlessRun&, const std::filesystem::path&) {
    return "screenshots are drawn by the native build only";
}

int runHeadless(const vl::AppOptions& options) {
    return vl::runScriptFile(options, std::cout, std::cerr, noScreenshot);
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!options.headless || !options.script) {
        std::cerr << "vertaline: this runner runs scripts only (--headless --script FILE)\n";
        return 2;
    }
    try {
        return runHeadless(options);
    } catch (const std::exception& e) {
        std::cerr << "vertaline: " << e.what() << "\n";
        return 1;
    }
}
