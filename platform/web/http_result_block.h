#pragma once
// The result of a GET that JavaScript carried out while the wasm side waited (the scripted runs'
// synchronous request in the page, the Node runner's child process), handed over in one block
// of the module's memory. Both sides of that block's layout live here, once:
//
//   offset              size   content (little endian, as wasm is)
//   0                   4      HTTP status (0: no response)
//   4                   4      1 when the body arrived whole, else 0
//   8                   4      length E of the error text
//   12                  E      the error text (UTF-8), empty on success
//   12 + E              4      length B of the body
//   16 + E              B      the body
//
// The JavaScript that carries out the GET leaves {status, completed, error, body} (a number, a
// boolean, a string, a Uint8Array) with vlHttpResult (js/library_http_result.js) and returns;
// takeHttpResult() then has it packed (vl_js_take_http_result) and unpacks it.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/web/web_js.h"

namespace vl::web {

struct TakenHttpResult {
    int status = 0;
    bool completed = false;
    std::string error;
    std::size_t bodyBytes = 0;  // the body's length as it arrived
    std::size_t written = 0;    // how much of it went into the file
};

// Unpacks the result the JavaScript just left, writing its body into `fd`.
inline TakenHttpResult takeHttpResult(int fd) {
    unsigned char* block = vl_js_take_http_result();
    auto readInt = [](const unsigned char* p) {
        std::int32_t v;
        __builtin_memcpy(&v, p, 4);
        return static_cast<int>(v);
    };
    TakenHttpResult r;
    r.status = readInt(block);
    r.completed = readInt(block + 4) != 0;
    const int errorLength = readInt(block + 8);
    r.error.assign(reinterpret_cast<const char*>(block + 12), static_cast<std::size_t>(errorLength));
    r.bodyBytes = static_cast<std::size_t>(readInt(block + 12 + errorLength));
    const unsigned char* body = block + 16 + errorLength;
    while (r.written < r.bodyBytes) {
        const ssize_t n = ::write(fd, body + r.written, r.bodyBytes - r.written);
        if (n <= 0) break;
        r.written += static_cast<std::size_t>(n);
    }
    std::free(block);
    return r;
}

}  // namespace vl::web
