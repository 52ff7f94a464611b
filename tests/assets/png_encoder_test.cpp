// PNG writing: what encodePng writes reads back as the same pixels through libpng (SDL_image)
// and through our own decoder; every row uses None, Sub or Up, the one that leaves the
// smallest differences; an RGB file is refused for an image with translucent pixels.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/png_encoder.h"
#include "platform/sdl/renderer/png_decoder.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

using Pixels = std::vector<std::uint32_t>;

std::filesystem::path writeFile(test::ScratchDir& dir, const std::string& name,
                                const std::vector<std::uint8_t>& bytes) {
    dir.write(name, std::string(bytes.begin(), bytes.end()));
    return dir / name;
}

Pixels viaSdlImage(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return {};
    Pixels out(std::size_t(argb->w) * argb->h);
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&out[std::size_t(y) * argb->w], static_cast<std::uint8_t*>(argb->pixels) + y * argb->pitch,
                    std::size_t(argb->w) * 4);
    SDL_FreeSurface(argb);
    return out;
}

Pixels viaOurDecoder(const std::filesystem::path& file) {
    PngDecoder png(file);
    if (!png.ok()) return {};
    Pixels out(std::size_t(png.width()) * png.height());
    if (!png.readRows(out.data(), png.width() * 4, png.height())) return {};
    return out;
}

// The filter byte of every row, from the file's one IDAT chunk.
std::vector<int> rowFilters(const std::vector<std::uint8_t>& file, int width, int height, int bpp) {
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::uint32_t length =
            std::uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            const std::size_t stride = 1 + std::size_t(width) * bpp;
            std::vector<std::uint8_t> raw(stride * height);
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            const auto result = libdeflate_zlib_decompress(d, &file[at + 8], length, raw.data(), raw.size(), nullptr);
            libdeflate_free_decompressor(d);
            if (result != LIBDEFLATE_SUCCESS) return {};
            std::vector<int> filters;
            for (int y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
            return filters;
        }
        at += 12 + length;
    }
    return {};
}

TEST(PngEncoder, WhatItWritesReadsBackAsTheSamePixels) {
    test::ScratchDir dir{"vl-png-encoder"};
    struct Case {
        const char* what;
        int width, height;
        bool withAlpha;
    };
    const Case cases[] = {
        {"RGBA with every opacity", 37, 23, true},
        {"RGB", 41, 19, false},
        {"a single pixel", 1, 1, true},
        {"one wide row", 300, 1, false},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels pixels(std::size_t(c.width) * c.height);
        // Gradients, flat runs and noise, so that each filter wins some rows.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint32_t p = y % 3 == 0 ? rng() : y % 3 == 1 ? 0x00102030u * (x + 1) : 0x00A0B0C0u + y;
                p = (p & 0xFFFFFFu) | (c.withAlpha ? (rng() & 0xFFu) << 24 : 0xFF000000u);
                pixels[std::size_t(y) * c.width + x] = p;
            }
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(encodePng(pixels.data(), c.width, c.height, {.withAlpha = c.withAlpha}, &bytes), "");
        EXPECT_EQ(bytes[25], c.withAlpha ? 6 : 2);  // the colour type asked for
        const auto file = writeFile(dir, std::string(c.what) + ".png", bytes);
        EXPECT_EQ(viaSdlImage(file), pixels) << IMG_GetError();
        EXPECT_EQ(viaOurDecoder(file), pixels);
        for (const int f : rowFilters(bytes, c.width, c.height, c.withAlpha ? 4 : 3)) EXPECT_LE(f, 2);
    }
}

TEST(PngEncoder, EachRowTakesTheFilterThatLeavesTheLeastToCompress) {
    // Row 0: one colour throughout (Sub leaves zeros). Row 1: bytes of 0 and 2 by turns (None
    // leaves them as small as they are; Sub makes steps of 2). Row 2: row 1 again (Up leaves
    // zeros). Row 3: a ramp across (Sub leaves one step of 3).
    const int w = 64;
    Pixels pixels(std::size_t(w) * 4);
    for (int x = 0; x < w; ++x) {
        pixels[x] = 0xFF8090A0u;
        pixels[w + x] = x % 2 ? 0x02020202u : 0u;
        pixels[2 * w + x] = pixels[w + x];
        pixels[3 * w + x] = 0xFF000000u | 0x030303u * x;
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(encodePng(pixels.data(), w, 4, {.withAlpha = true}, &bytes), "");
    EXPECT_EQ(rowFilters(bytes, w, 4, 4), (std::vector<int>{1, 0, 2, 1}));
}

TEST(PngEncoder, RefusesWhatItCannotWrite) {
    const Pixels translucent = {0xFF000000u, 0x80FFFFFFu};
    std::vector<std::uint8_t> bytes;
    EXPECT_NE(encodePng(translucent.data(), 2, 1, {.withAlpha = false}, &bytes), "");
    EXPECT_NE(encodePng(translucent.data(), 0, 1, {}, &bytes), "");
    EXPECT_NE(encodePng(translucent.data(), 2, 1, {.level = 99}, &bytes), "");
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vl
