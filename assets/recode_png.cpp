// recode_png IN OUT: writes the image of the PNG file IN to OUT in the form that is quickest
// for the app to read (png_encoder.h): the same pixels, 8-bit, RGBA, or RGB when IN is an RGB
// file, rows filtered with None, Sub or Up only. The artwork build runs it on every file
// rsvg-convert rasterises. OUT is read back before it replaces anything: a file whose pixels
// differ from IN's in any way fails the build instead of being shipped.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "assets/png_encoder.h"
#include "platform/sdl/renderer/png_decoder.h"

namespace {

namespace fs = std::filesystem;

// Every pixel of a PNG file as ARGB, or empty (with `why`) when it cannot be read; its colour
// type in `colourType` when asked.
std::vector<std::uint32_t> readPixels(const fs::path& file, int* width, int* height, std::string* why,
                                      int* colourType = nullptr) {
    vl::PngDecoder png(file);
    if (!png.ok()) {
        *why = png.error();
        return {};
    }
    *width = png.width();
    *height = png.height();
    if (colourType) *colourType = png.colourType();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(png.width()) * png.height());
    if (!png.readRows(pixels.data(), png.width() * 4, png.height())) {
        *why = png.error();
        return {};
    }
    return pixels;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "recode_png: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: recode_png IN OUT");
    const fs::path in = argv[1], out = argv[2];
    int width = 0, height = 0, colourType = 0;
    std::string why;
    const std::vector<std::uint32_t> pixels = readPixels(in, &width, &height, &why, &colourType);
    if (pixels.empty()) return fail("cannot read " + in.string() + ": " + why);

    vl::PngEncoding how;
    how.withAlpha = colourType != 2;
    std::vector<std::uint8_t> bytes;
    why = vl::encodePng(pixels.data(), width, height, how, &bytes);
    if (!why.empty()) return fail("cannot write " + out.string() + ": " + why);

    // Written beside OUT and renamed over it once read back, so that OUT is either the old file
    // or the whole new one.
    const fs::path temporary = out.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) return fail("cannot write " + temporary.string());
    }
    int checkWidth = 0, checkHeight = 0;
    const std::vector<std::uint32_t> check = readPixels(temporary, &checkWidth, &checkHeight, &why);
    std::error_code ec;
    if (check != pixels || checkWidth != width || checkHeight != height) {
        fs::remove(temporary, ec);
        return fail(out.string() + " does not read back as the pixels of " + in.string() +
                    (why.empty() ? std::string() : ": " + why));
    }
    fs::rename(temporary, out, ec);
    if (ec) return fail("cannot rename " + temporary.string() + " to " + out.string() + ": " + ec.message());
    return 0;
}
