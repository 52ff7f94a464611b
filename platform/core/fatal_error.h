#pragma once
// Errors the app cannot carry on from: a documents directory that cannot be made, a font that
// cannot be opened, a caller's impossible argument. `fail<E>(message)` throws E(message) where
// the build has exceptions (the desktop and native headless binaries catch it at the top of
// main and print "vertaline: message", status 1).
//
// The browser build is compiled without exceptions: with them, emscripten routes every call
// that may throw through a JavaScript trampoline, which cost about a quarter of the Node
// runner's time and a fifth of the module's size. There `fail` hands the message to the
// handler the program's main installed (the Node runner prints the same "vertaline: message"
// line and ends with status 1), or prints it and aborts when none is installed. Nothing is
// unwound then: every caller fails before it has made anything that outlives the process (a
// directory, a file), so ending there leaves what the native build's unwinding leaves.

#include <stdexcept>
#include <string>

namespace vl {

using FatalHandler = void (*)(const std::string& message);
// The handler of builds without exceptions; it must not return.
void setFatalHandler(FatalHandler handler);
[[noreturn]] void failWithoutExceptions(const std::string& message);

template <class Error = std::runtime_error>
[[noreturn]] void fail(const std::string& message) {
#if defined(__cpp_exceptions)
    throw Error(message);
#else
    failWithoutExceptions(message);
#endif
}

}  // namespace vl
