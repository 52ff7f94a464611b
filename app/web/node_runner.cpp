// The headless runner of the browser build, under Node: the same options, scripts and dumps
// as `vertaline --headless`. It has no window; screenshots are drawn by the native build only.
//
// Built, like the whole browser build, without exceptions and without iostreams: an error the
// native binary catches at the top of main ("vertaline: message", status 1) ends the run here
// through the fatal handler below with the same line and status.

#include <cstdio>
#include <cstdlib>

#include "app/options.h"
#include "app/script.h"
#include "platform/core/fatal_error.h"

namespace {

std::string noScreenshot(vl::HeadlessRun&, const std::filesystem::path&) {
    return "screenshots are drawn by the native build only";
}

[[noreturn]] void fatal(const std::string& message) {
    vl::toStderr("vertaline: " + message + "\n");
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    vl::setFatalHandler(fatal);
    const auto read = vl::readCommandLine(argc, argv, vl::toStdout, vl::toStderr);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const auto& options = std::get<vl::AppOptions>(read);
    if (!options.headless || !options.script) {
        vl::toStderr("vertaline: this runner runs scripts only (--headless --script FILE)\n");
        return 2;
    }
    return vl::runScriptFile(options, vl::toStdout, vl::toStderr, noScreenshot);
}
