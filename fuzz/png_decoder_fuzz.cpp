// Fuzzes PngDecoder on a real file, as the image cache reads it: open, then bands of rows.
//
// What must hold for any file content:
//   - nothing crashes, reads out of bounds or trips a sanitizer;
//   - a file that opens has a size within the decoder's limits, and peekSize agrees with it;
//   - once a read fails, every later read fails too, and the error says why;
//   - the data inflated whole and inflated as the rows are read give the same outcome: both
//     read every row, with the same pixels, or both fail.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/renderer/png_decoder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& inputFile() {
    static const fs::path file = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "vl-fuzz-png-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] {
            std::error_code ignored;
            fs::remove(inputFile(), ignored);
        });
        return fs::path(pattern);
    }();
    return file;
}

// Opens `file` and reads it in bands of three rows, the last one short, as the cache's bands
// are, keeping every pixel read; true when every row was read.
bool readAll(const fs::path& file, std::size_t wholeInflate, std::vector<std::uint32_t>* pixels) {
    vl::PngDecoder png(file, wholeInflate);
    if (!png.ok()) {
        if (png.error().empty()) std::abort();
        return false;
    }
    const int w = png.width(), h = png.height();
    if (w <= 0 || h <= 0 || std::uint64_t(w) * h > (64ull << 20)) std::abort();
    int pw = 0, ph = 0;
    if (!vl::PngDecoder::peekSize(file, &pw, &ph) || pw != w || ph != h) std::abort();
    std::vector<std::uint32_t> band(std::size_t(w) * 3);
    bool failed = false;
    for (int y = 0; y < h; y += 3) {
        const int rows = std::min(3, h - y);
        const bool read = png.readRows(band.data(), w * 4, rows);
        if (failed && read) std::abort();
        if (!read) {
            if (png.error().empty()) std::abort();
            failed = true;
        } else {
            pixels->insert(pixels->end(), band.begin(), band.begin() + std::ptrdiff_t(w) * rows);
        }
    }
    return !failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& file = inputFile();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        if (size && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    std::vector<std::uint32_t> whole, streamed;
    const bool wholeRead = readAll(file, vl::PngDecoder::kWholeInflateBytes, &whole);
    const bool streamedRead = readAll(file, 0, &streamed);
    if (wholeRead != streamedRead || (wholeRead && whole != streamed)) std::abort();
    return 0;
}
