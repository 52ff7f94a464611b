#pragma once
// A real browser view over part of the desktop window: the web overlay as the phone shows it.
//
// On X11, where the program's WebKitGTK module (a file the app names, built when WebKitGTK's
// development files are found) sits beside the program, the view is a WebKit web view in a GTK
// window that is made a child window of the app's own window. Being a child, it moves with the
// window and stays over the same part of it; the pointer's presses inside it go to the page
// (the X server hands them to the deepest window under the pointer), so the app sees none of
// them, as the overlay's rule asks.
//
// The module is loaded on first use, not linked: WebKit and GTK are some hundred libraries whose
// loading would otherwise be paid at every start-up. It is loaded only from the program's own
// directory, never from a search path.
//
// What the page may do: it navigates only to http and https addresses (and about:, blob: and
// data: for its frames); any other address a link or a script asks for, a new window and a
// download are refused with a console line. Certificate errors fail the load, as WebKit does by
// default. Cookies, cache and site data are kept in memory for the run only.
//
// Keys typed while the pointer is over the page go to the page, except Escape: it stays the
// app's "back" key (onBackKey), so the overlay can always be left from the keyboard.
//
// GTK runs on the app's own thread: pump() gives it its share of each loop iteration.

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/console.h"

namespace vl {

// A rectangle in window coordinates (the desktop's units).
struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

class BrowserView {
public:
    virtual ~BrowserView() = default;

    // Shows `url` over `rect`. The page is loaded when the address differs from the one shown;
    // a new rectangle only moves the view. The caller has checked the address.
    virtual void show(const std::string& url, const WindowRect& rect) = 0;
    // Takes the view away and unloads its page (a video on it stops).
    virtual void hide() = 0;
    // Runs the browser's pending work (network, layout, drawing, input). Never blocks.
    virtual void pump() = 0;
    // Whether the view is on screen.
    virtual bool shown() const = 0;

    // Called with "down" / "up" for Escape pressed while the page has the keyboard.
    std::function<void(const char* phase)> onBackKey;
};

// What the module is given when it makes a view.
struct BrowserViewContext {
    unsigned long x11Window = 0;  // the app's window
    Console* console = nullptr;
    std::string (*printable)(std::string_view text, std::size_t maxBytes) = nullptr;  // for console lines
    bool withoutGpu = false;   // draw in software, do not try OpenGL compositing
    const char* appName = "";  // the app's name, for the view's window titles
};

// The module's one entry point, by this name: a new view, or null with the reason in `why`.
using OpenBrowserViewFunction = BrowserView* (*)(const BrowserViewContext* context, std::string* why);
inline constexpr const char* kBrowserViewEntry = "vl_open_browser_view";

// Makes the view for `window`, or nothing with the reason in `why`: the window is not an X11
// one, the module (`moduleFile`, a file name in the program's own directory) is not there or
// cannot be loaded (WebKitGTK missing), GTK cannot open the display. The module is loaded once
// for the process: the first call's `moduleFile` is the one used.
std::unique_ptr<BrowserView> openBrowserView(SDL_Window* window, Console& console, const std::string& moduleFile,
                                             const std::string& appName, std::string* why);

}  // namespace vl
