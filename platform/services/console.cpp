#include "platform/services/console.h"

#include <cstdio>

namespace vl {

void StderrConsole::log(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace vl
