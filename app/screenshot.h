#pragma once
// The headless `shot`: the screen of a headless run drawn by the desktop's renderer on SDL's
// software renderer, written as a PNG at the screen size. No display is needed.
//
// Above the scene it shows what the recording device holds: the activity indicator, the web
// overlay as a framed panel with its address, and an alert as a panel with its title, message
// and buttons (on the desktop the alert is a native message box instead).

#include <filesystem>
#include <string>

#include "app/headless_run.h"

namespace vl {

// Returns "" or why the file could not be written. A missing image is logged to the run's
// console once.
std::string writeScreenshot(HeadlessRun& run, const std::filesystem::path& file);

}  // namespace vl
