#pragma once
// The app in a desktop window: the SDL device, a console on standard error, FreeType text
// metrics, the app host, and the window's event loop. Returns the process exit code.

#include "app/options.h"

namespace vl {

int runDesktopApp(const AppOptions& options);

}  // namespace vl
