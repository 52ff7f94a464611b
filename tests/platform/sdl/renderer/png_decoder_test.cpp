// PNG reading: every shipped image decodes to exactly the pixels SDL_image gives; each row
// filter and colour type the decoder handles is checked on small files written here, with the
// data inflated whole and inflated as the rows are read; and a damaged file is refused with an
// error, never read past its end, either way.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/renderer/png_decoder.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// SDL_image's reading of a file as ARGB8888, rows packed: the reference pixels.
std::vector<std::uint32_t> referencePixels(const std::filesystem::path& file, int* w, int* h) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return {};
    *w = argb->w;
    *h = argb->h;
    std::vector<std::uint32_t> pixels(std::size_t(argb->w) * argb->h);
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&pixels[std::size_t(y) * argb->w], static_cast<std::uint8_t*>(argb->pixels) + y * argb->pitch,
                    std::size_t(argb->w) * 4);
    SDL_FreeSurface(argb);
    return pixels;
}

// Decodes in bands of `band` rows, as the image cache does; empty on failure. `wholeInflate`:
// the decoder's limit for inflating the data whole (0: every file is inflated as it is read);
// `lent`: memory lent to the decoder for the rows.
std::vector<std::uint32_t> decode(const std::filesystem::path& file, int band, std::string* error = nullptr,
                                  std::size_t wholeInflate = PngDecoder::kWholeInflateBytes,
                                  std::unique_ptr<PngDecoder::RowMemory>* lent = nullptr) {
    PngDecoder png(file, wholeInflate, lent);
    if (!png.ok()) {
        if (error) *error = png.error();
        return {};
    }
    std::vector<std::uint32_t> pixels(std::size_t(png.width()) * png.height());
    for (int y = 0; y < png.height(); y += band) {
        const int n = std::min(band, png.height() - y);
        if (!png.readRows(&pixels[std::size_t(y) * png.width()], png.width() * 4, n)) {
            if (error) *error = png.error();
            return {};
        }
    }
    return pixels;
}

TEST(PngDecoder, EveryBuiltImageMatchesSdlImage) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VL_BINARY_DIR "/assets")) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        int w = 0, h = 0, pw = 0, ph = 0;
        const auto expected = referencePixels(entry.path(), &w, &h);
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(PngDecoder::peekSize(entry.path(), &pw, &ph));
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, h);
        std::string error;
        const auto got = decode(entry.path(), 7, &error);
        ASSERT_EQ(got.size(), expected.size()) << error;
        EXPECT_TRUE(got == expected);
    }
    EXPECT_GT(files, 10);
}

// A minimal PNG writer: rows given unfiltered, filtered here with a plain reading of each
// filter's definition (one filter for every row, or -1 to take 0..4 in turn), compressed
// with libdeflate, CRCs filled in so that libpng accepts the file too.
struct PngCase {
    int width, height, depth, colourType;
    Bytes palette;  // PLTE contents
    Bytes trns;     // tRNS contents
    int filter = -1;
    int interlace = 0;
};

void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, libdeflate_crc32(0, &out[start], out.size() - start));
}

Bytes zlibCompress(const Bytes& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(9);
    Bytes out(libdeflate_zlib_compress_bound(c, raw.size()));
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

int channels(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

Bytes filtered(const PngCase& s, const Bytes& raw) {
    const std::size_t bits = std::size_t(channels(s.colourType)) * s.depth;
    const std::size_t rowBytes = (std::size_t(s.width) * bits + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, bits / 8);
    Bytes out;
    for (int y = 0; y < s.height; ++y) {
        const int f = s.filter >= 0 ? s.filter : y % 5;
        out.push_back(static_cast<std::uint8_t>(f));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int x = raw[y * rowBytes + i];
            const int a = i >= bpp ? raw[y * rowBytes + i - bpp] : 0;
            const int b = y > 0 ? raw[(y - 1) * rowBytes + i] : 0;
            const int c = y > 0 && i >= bpp ? raw[(y - 1) * rowBytes + i - bpp] : 0;
            int pred = 0;
            if (f == 1) pred = a;
            if (f == 2) pred = b;
            if (f == 3) pred = (a + b) / 2;
            if (f == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            }
            out.push_back(static_cast<std::uint8_t>(x - pred));
        }
    }
    return out;
}

Bytes encode(const PngCase& s, const Bytes& raw, const Bytes* idatOverride = nullptr) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, s.width);
    put32(ihdr, s.height);
    ihdr.insert(ihdr.end(), {std::uint8_t(s.depth), std::uint8_t(s.colourType), 0, 0, std::uint8_t(s.interlace)});
    chunk(out, "IHDR", ihdr);
    if (!s.palette.empty()) chunk(out, "PLTE", s.palette);
    if (!s.trns.empty()) chunk(out, "tRNS", s.trns);
    const Bytes idat = idatOverride ? *idatOverride : zlibCompress(filtered(s, raw));
    // Split across two IDAT chunks: the decoder must join them.
    const std::size_t half = idat.size() / 2;
    chunk(out, "IDAT", Bytes(idat.begin(), idat.begin() + half));
    chunk(out, "IDAT", Bytes(idat.begin() + half, idat.end()));
    chunk(out, "IEND", {});
    return out;
}

// Random rows for a test image; palette indices stay within the palette.
Bytes randomRows(const PngCase& s, unsigned seed) {
    const std::size_t bits = std::size_t(channels(s.colourType)) * s.depth;
    const std::size_t rowBytes = (std::size_t(s.width) * bits + 7) / 8;
    std::mt19937 rng(seed);
    Bytes raw(rowBytes * s.height);
    // Runs of repeated values and smooth ramps besides noise, so the filters see real neighbours.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(rng() % 3 ? i * 7 : rng());
    if (s.colourType == 3 && s.depth == 8)
        for (auto& v : raw) v = static_cast<std::uint8_t>(v % (s.palette.size() / 3));
    return raw;
}

std::string toString(const Bytes& b) { return std::string(b.begin(), b.end()); }

class PngDecoderFiles : public ::testing::Test {
protected:
    test::ScratchDir dir{"vl-png"};
    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        dir.write(name, toString(bytes));
        return dir / name;
    }
};

Bytes rampPalette(int entries) {
    Bytes p;
    for (int i = 0; i < entries; ++i)
        p.insert(p.end(), {std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 11)});
    return p;
}

TEST_F(PngDecoderFiles, EachColourTypeDepthAndFilterMatchesSdlImage) {
    const Bytes alphas{0, 40, 255, 128, 7};
    const std::vector<PngCase> images = {
        {13, 9, 8, 6, {}, {}},                    // RGBA
        {13, 9, 8, 2, {}, {}},                    // RGB
        {13, 9, 8, 2, {}, {0, 7, 0, 14, 0, 21}},  // RGB with a transparent colour
        {13, 9, 8, 0, {}, {}},                    // grey
        {13, 9, 8, 0, {}, {0, 14}},               // grey with a transparent level
        {13, 9, 8, 4, {}, {}},                    // grey and alpha
        {13, 9, 8, 3, rampPalette(200), {}},      // palette
        {13, 9, 8, 3, rampPalette(200), alphas},  // palette with alpha for its first entries
        {13, 9, 4, 3, rampPalette(16), alphas},   // packed palettes
        {13, 9, 2, 3, rampPalette(4), {}},
        {13, 9, 1, 3, rampPalette(2), {}},
        {13, 9, 4, 0, {}, {}},  // packed grey
        {13, 9, 2, 0, {}, {}},
        {13, 9, 1, 0, {}, {}},
        {13, 9, 16, 6, {}, {}},  // 16 bits a sample
        {13, 9, 16, 2, {}, {}},
        {13, 9, 16, 4, {}, {}},
        {13, 9, 16, 0, {}, {}},
        {1, 1, 8, 6, {}, {}},    // a single pixel
        {300, 4, 8, 6, {}, {}},  // wider than a band
        {301, 5, 8, 2, {}, {}},
    };
    int n = 0;
    // One memory lent to every decode in turn, as the image cache lends it: files larger and
    // smaller than the one before.
    std::unique_ptr<PngDecoder::RowMemory> lent;
    for (const PngCase& base : images) {
        for (int filter = -1; filter <= 4; ++filter) {
            PngCase s = base;
            s.filter = filter;
            SCOPED_TRACE("colour type " + std::to_string(s.colourType) + ", tRNS " + std::to_string(s.trns.size()) +
                         ", depth " + std::to_string(s.depth) + ", width " + std::to_string(s.width) + ", filter " +
                         std::to_string(filter));
            ++n;
            const Bytes raw = randomRows(s, n);
            const auto file = write("f" + std::to_string(n) + ".png", encode(s, raw));
            int w = 0, h = 0;
            auto expected = referencePixels(file, &w, &h);
            if (s.colourType == 0 && s.depth == 8 && !s.trns.empty()) {
                // SDL_image 2.6 gives grey with a transparent level false colours; the pixels are
                // the level as grey, see-through where it is the tRNS one.
                for (std::size_t i = 0; i < raw.size(); ++i)
                    expected[i] = (raw[i] == s.trns[1] ? 0u : 0xFF000000u) | raw[i] * 0x010101u;
            }
            ASSERT_FALSE(expected.empty()) << IMG_GetError();
            for (int way = 0; way < 3; ++way) {
                SCOPED_TRACE(way == 0 ? "inflated whole" : way == 1 ? "inflated as read" : "inflated into lent memory");
                std::string error;
                const auto got =
                    decode(file, 2, &error, way == 1 ? 0 : PngDecoder::kWholeInflateBytes, way == 2 ? &lent : nullptr);
                ASSERT_EQ(got.size(), expected.size()) << error;
                EXPECT_TRUE(got == expected);
            }
        }
    }
}

TEST_F(PngDecoderFiles, PaletteTransparencyGivesStraightAlpha) {
    // Index 0 is see-through red, 1 half-transparent green, 2 (past tRNS) opaque blue.
    const PngCase s{3, 1, 8, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 128}, 0};
    const auto got = decode(write("p.png", encode(s, {0, 1, 2})), 1);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x00FF0000, 0x8000FF00, 0xFF0000FF}));
}

TEST_F(PngDecoderFiles, DamagedFilesAreRefusedWithAnError) {
    const PngCase s{20, 10, 8, 6, {}, {}};
    const Bytes raw = randomRows(s, 1);
    const Bytes good = encode(s, raw);
    ASSERT_EQ(decode(write("good.png", good), 3).size(), 200u);

    const std::size_t firstIdat = 8 + 25;  // signature, then IHDR's 12 + 13 bytes
    ASSERT_EQ(std::memcmp(&good[firstIdat + 4], "IDAT", 4), 0);
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    Bytes fewerRows = raw;
    fewerRows.resize(raw.size() / 2);
    const PngCase half{20, 5, 8, 6, {}, {}};
    const Bytes shortStream = zlibCompress(filtered(half, fewerRows));
    Bytes longStream = filtered(s, raw);
    longStream.insert(longStream.end(), 81, 0);
    PngCase interlaced = s;
    interlaced.interlace = 1;
    Bytes corrupt = zlibCompress(filtered(s, raw));
    for (std::size_t i = 6; i < corrupt.size(); i += 5) corrupt[i] ^= 0x5A;

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"cut before the end chunk", Bytes(good.begin(), good.end() - 12)},
        {"chunk length beyond the file", with([&](Bytes& b) { b[firstIdat] = 0x7F; })},
        {"chunk length over 2^31", with([&](Bytes& b) { b[firstIdat] = 0xFF; })},
        {"header not first", with([&](Bytes& b) { std::memcpy(&b[12], "IHDx", 4); })},
        {"zero width", with([&](Bytes& b) { std::memset(&b[16], 0, 4); })},
        {"too many pixels", with([&](Bytes& b) {
             b[16] = 0x7F;
             b[20] = 0x7F;
         })},
        {"bad depth", with([&](Bytes& b) { b[24] = 3; })},
        {"palette type without a palette", with([&](Bytes& b) { b[25] = 3; })},
        {"unknown critical chunk", with([&](Bytes& b) { std::memcpy(&b[firstIdat + 4], "IDAX", 4); })},
        {"interlaced", encode(interlaced, raw)},
        {"corrupt image data", encode(s, raw, &corrupt)},
        {"image data for fewer rows", encode(s, raw, &shortStream)},
        {"image data for more rows",
         [&] {
             Bytes z = zlibCompress(longStream);
             return encode(s, raw, &z);
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto file = write("bad.png", bytes);
        PngDecoder png(file);
        EXPECT_FALSE(png.ok());
        EXPECT_FALSE(png.error().empty());
        std::vector<std::uint32_t> pixels(20 * 10);
        EXPECT_FALSE(png.readRows(pixels.data(), 80, 1));
        // Inflated as read, damaged image data shows only on the way through the rows: some
        // read fails, with an error, and none after it succeeds.
        PngDecoder streamed(file, 0);
        bool failed = !streamed.ok();
        for (int y = 0; y < 10 && !failed; ++y) failed = !streamed.readRows(&pixels[std::size_t(y) * 20], 80, 1);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(streamed.error().empty());
        EXPECT_FALSE(streamed.readRows(pixels.data(), 80, 1));
    }
    EXPECT_FALSE(PngDecoder(dir / "missing.png").ok());
    EXPECT_FALSE(PngDecoder(dir / "missing.png", 0).ok());
}

TEST_F(PngDecoderFiles, BadRowFilterOrReadingPastTheEndFailsTheRead) {
    const PngCase s{4, 3, 8, 6, {}, {}, 0};
    const Bytes raw(4 * 4 * 3, 9);
    Bytes rows = filtered(s, raw);
    rows[2 * 17] = 5;  // the third row's filter byte: no such filter
    const Bytes z = zlibCompress(rows);
    std::vector<std::uint32_t> pixels(4 * 3);

    PngDecoder bad(write("filter.png", encode(s, raw, &z)));
    ASSERT_TRUE(bad.ok());
    EXPECT_TRUE(bad.readRows(pixels.data(), 16, 2));
    EXPECT_FALSE(bad.readRows(pixels.data(), 16, 1));
    EXPECT_FALSE(bad.error().empty());

    PngDecoder good(write("good.png", encode(s, raw)));
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(good.readRows(pixels.data(), 16, 3));
    EXPECT_EQ(pixels[11], 0x09090909u);
    EXPECT_FALSE(good.readRows(pixels.data(), 16, 1));
    EXPECT_FALSE(good.error().empty());
}

}  // namespace
}  // namespace vl
