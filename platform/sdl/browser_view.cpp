/*
 * Gets a browser view for an SDL window from a shared library loaded at run time. openBrowserView
 * first checks that the window is an X11 one, so any other is turned down before a load is tried.
 * loadModule then finds the entry point beside the executable, and that function makes the view
 * from the X11 window id, the console and the drawing choice. A failure before that call returns
 * null with its reason in `why`.
 */
#include "platform/sdl/browser_view.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sdl/gpu_probe.h"

namespace vl {

namespace {

// The module's entry point, loaded once for the process (GTK cannot be unloaded), or null with
// the reason in `why`.
OpenBrowserViewFunction loadModule(const std::string& moduleFile, std::string* why) {
    // Static like `entry`: a failed load is not tried again, and later calls report this same
    // reason.
    static std::string failure;
    static const OpenBrowserViewFunction entry = [&moduleFile]() -> OpenBrowserViewFunction {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            failure = "cannot tell where the program is";
            return nullptr;
        }
        const std::filesystem::path module = self.parent_path() / moduleFile;
        if (access(module.c_str(), R_OK) != 0) {
            failure = "this build has no browser view (no " + moduleFile + " beside the program)";
            return nullptr;
        }
        // RTLD_NOW makes an unresolved function fail here, with a reason to report, rather than
        // when it is first called.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            failure = "cannot load the browser view: " + std::string(error ? error : "?");
            return nullptr;
        }
        auto* open = reinterpret_cast<OpenBrowserViewFunction>(dlsym(handle, kBrowserViewEntry));
        if (!open) failure = "the browser view module has no entry point";
        return open;
    }();
    if (!entry) *why = failure;
    return entry;
}

}  // namespace

std::unique_ptr<BrowserView> openBrowserView(SDL_Window* window, Console& console, const std::string& moduleFile,
                                             const std::string& appName, std::string* why) {
    SDL_SysWMinfo info;
    // SDL checks this version to know the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        *why = std::string("cannot read the window's system data: ") + SDL_GetError();
        return nullptr;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        *why = "the window is not an X11 window";
        return nullptr;
    }
    const OpenBrowserViewFunction open = loadModule(moduleFile, why);
    if (!open) return nullptr;
    const BrowserViewContext context{info.info.x11.window, &console, &printableForLog, !machineHasGpu(),
                                     appName.c_str()};
    return std::unique_ptr<BrowserView>(open(&context, why));
}

}  // namespace vl
