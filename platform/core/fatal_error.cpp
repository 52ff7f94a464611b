/*
 * Holds one process-wide handler that gets a fatal message first; if it is unset or returns,
 * stderr and abort follow.
 */
#include "platform/core/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace vl {

namespace {
FatalHandler g_handler = nullptr;
}

void setFatalHandler(FatalHandler handler) { g_handler = handler; }

void failWithoutExceptions(const std::string& message) {
    if (g_handler) g_handler(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace vl
