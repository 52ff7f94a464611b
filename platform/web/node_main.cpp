// The headless runner of the browser build, under Node: the same options, scripts and dumps
// as `vertaline --headless`. It has no window; screenshots are drawn by the native build only.
//
// Built, like the whole browser build, without exceptions and without iostreams: an error the
// native binary catches at the top of main ("vertaline: message", status 1) ends the run here
// through the fatal handler below with the same line and status.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/options.h"
#include "app/script.h"
#include "platform/core/fatal_error.h"

namespace {

std::string noScreenshot(vl::HeadlessRun&, const std::filesystem::path&) {
    return "screenshots are drawn by the native build only";
}

void toStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
void toStderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

[[noreturn]] void fatal(const std::string& message) {
    toStderr("vertaline: " + message + "\n");
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    vl::setFatalHandler(fatal);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = vl::parseOptions(args, [](const char* name) { return std::getenv(name); });
    if (auto* error = std::get_if<std::string>(&parsed)) {
        toStderr("vertaline: " + *error + "\n" + vl::usageText());
        return 2;
    }
    const auto& options = std::get<vl::AppOptions>(parsed);
    if (options.help) {
        toStdout(vl::usageText());
        return 0;
    }
    if (!options.headless || !options.script) {
        toStderr("vertaline: this runner runs scripts only (--headless --script FILE)\n");
        return 2;
    }
    return vl::runScriptFile(options, toStdout, toStderr, noScreenshot);
}
