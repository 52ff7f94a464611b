/*
 * Turns a block of ARGB pixels into the bytes of a complete PNG file. Each row is packed into PNG
 * byte order and filtered into one buffer that holds the whole image; that buffer is deflated as a
 * single zlib stream and framed as the one IDAT chunk between IHDR and IEND. The checks and the
 * compression come before the output is touched, so a returned reason leaves the caller's vector
 * as it was.
 */
#include "assets/png_encoder.h"

#include <libdeflate.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

namespace vl {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends the highest byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, while the checksum covers type and data. That is why
// `start` is taken after the length is written. The type's closing zero byte is not copied.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// A filtered byte's distance from zero, counted as a signed difference.
unsigned distance(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// One row in PNG's byte order (R, G, B[, A]).
void packRow(const std::uint32_t* argb, int width, bool withAlpha, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        // The shifts take the channels by value, so the result does not depend on the machine's
        // byte order: 0xFF102030 gives 10 20 30, then FF with alpha.
        const std::uint32_t p = argb[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        if (withAlpha) *out++ = static_cast<std::uint8_t>(p >> 24);
    }
}

// Filter byte and filtered row for `cur` (`prev` is the row above, zeros for the first),
// the one of None (0), Sub (1) and Up (2) with the smallest sum of distances; ties go to the
// lower number.
void filterRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp, std::uint8_t* out) {
    // A byte adds up to 128 to a sum, so 32 bits could overflow on a row of some 33 million bytes.
    std::uint64_t none = 0, sub = 0, up = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The left neighbour is the same channel one pixel back, hence `bpp` bytes away; the first
        // pixel has none and counts it as 0.
        const std::uint8_t left = i >= bpp ? cur[i - bpp] : 0;
        none += distance(cur[i]);
        // The cast wraps modulo 256: 3 after 5 gives 254, which counts as a distance of 2.
        sub += distance(static_cast<std::uint8_t>(cur[i] - left));
        up += distance(static_cast<std::uint8_t>(cur[i] - prev[i]));
    }
    // With sums of 10, 7 and 7, None loses and Sub wins its tie with Up, so the filter is 1.
    const int filter = none <= sub && none <= up ? 0 : sub <= up ? 1 : 2;
    out[0] = static_cast<std::uint8_t>(filter);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t left = i >= bpp ? cur[i - bpp] : 0;
        // Predictions come from the unfiltered bytes, which a decoder has already restored when it
        // adds them back.
        const std::uint8_t predicted = filter == 1 ? left : filter == 2 ? prev[i] : 0;
        out[1 + i] = static_cast<std::uint8_t>(cur[i] - predicted);
    }
}

}  // namespace

std::string encodePng(const std::uint32_t* pixels, int width, int height, const PngEncoding& how,
                      std::vector<std::uint8_t>* out) {
    if (width <= 0 || height <= 0 || !pixels) return "an image without pixels";
    const std::size_t bpp = how.withAlpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    // Dividing the limit tests whether the filtered size fits without doing the multiplication
    // that could overflow.
    if (rowBytes + 1 > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height))
        return "an image too large to write";
    const std::size_t stride = rowBytes + 1;
    // RGB has nowhere to keep alpha, so a translucent pixel is refused rather than flattened.
    if (!how.withAlpha) {
        const std::size_t count = static_cast<std::size_t>(width) * height;
        for (std::size_t i = 0; i < count; ++i)
            if ((pixels[i] >> 24) != 0xFF) return "an RGB file asked for an image with translucent pixels";
    }

    std::vector<std::uint8_t> filtered(stride * height);
    // Two buffers take turns as current and previous row. Row 0 is packed into rows[1] and sees
    // the zeros of rows[0] above it; row 1 then overwrites rows[0] and looks back at rows[1].
    std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(rowBytes, 0), std::vector<std::uint8_t>(rowBytes)};
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t>& cur = rows[(y + 1) & 1];
        const std::vector<std::uint8_t>& prev = rows[y & 1];
        packRow(pixels + static_cast<std::size_t>(y) * width, width, how.withAlpha, cur.data());
        filterRow(cur.data(), prev.data(), rowBytes, bpp, filtered.data() + static_cast<std::size_t>(y) * stride);
    }

    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(how.level), libdeflate_free_compressor);
    if (!compressor) return "cannot compress at level " + std::to_string(how.level);
    // The bound is the worst-case size. The compressor returns 0 when it cannot fit its output,
    // which leaves `idat` empty for the check below.
    std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    idat.resize(libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), idat.data(), idat.size()));
    if (idat.empty() || idat.size() > 0x7FFFFFFFu) return "the image data does not fit one chunk";

    out->clear();
    out->insert(out->end(), kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // Depth 8; colour type 6 (RGBA) or 2 (RGB); deflate; adaptive filtering; not interlaced.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(how.withAlpha ? 6 : 2), 0, 0, 0});
    putChunk(*out, "IHDR", header.data(), header.size());
    putChunk(*out, "IDAT", idat.data(), idat.size());
    putChunk(*out, "IEND", nullptr, 0);
    return "";
}

}  // namespace vl
