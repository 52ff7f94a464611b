#include "platform/sdl/renderer/png_decoder.h"

#include "platform/sdl/renderer/pixel_memory.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The largest image read: 64 Mi pixels (256 MiB as ARGB). Larger headers are refused before
// anything is allocated for them.
constexpr std::uint64_t kMaxPixels = 64ull << 20;
constexpr long kMaxFileBytes = 1l << 30;
// Deflate cannot expand its input by more than about 1032 times, so image data far shorter
// than the image needs is refused before the output buffer is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1040;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

bool readFile(const std::filesystem::path& file, std::vector<std::uint8_t>* bytes, std::string* error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.string().c_str(), "rb"), std::fclose);
    if (!f) {
        *error = "cannot open " + file.string();
        return false;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        *error = "cannot read " + file.string();
        return false;
    }
    const long size = std::ftell(f.get());
    if (size < 0 || size > kMaxFileBytes || std::fseek(f.get(), 0, SEEK_SET) != 0) {
        *error = size > kMaxFileBytes ? "PNG file too large" : "cannot read " + file.string();
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size));
    if (std::fread(bytes->data(), 1, bytes->size(), f.get()) != bytes->size()) {
        *error = "cannot read " + file.string();
        return false;
    }
    return true;
}

// The row filters, each undoing itself in place over `cur` given the already restored row
// above (`prev`). The step between a byte and its left neighbour is a template argument so
// that every loop is branch-free and the compiler can unroll it.
template <std::size_t Bpp>
void unSub(std::uint8_t* cur, std::size_t n) {
    for (std::size_t i = Bpp; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - Bpp]);
}

// The row above is a separate row of the same buffer: never the same bytes.
void unUp(std::uint8_t* __restrict cur, const std::uint8_t* __restrict prev, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
}

template <std::size_t Bpp>
void unAverage(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    const std::size_t first = std::min(Bpp, n);
    for (std::size_t i = 0; i < first; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + (prev[i] >> 1));
    for (std::size_t i = Bpp; i < n; ++i)
        cur[i] = static_cast<std::uint8_t>(cur[i] + ((unsigned(cur[i - Bpp]) + prev[i]) >> 1));
}

// Paeth's predictor picks whichever of left (a), above (b) and above-left (c) is nearest to
// a + b - c, preferring a, then b. Written with selects, not branches: the choice is
// data-dependent and mispredicts constantly when branched.
inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    const int pbc = pb <= pc ? pb : pc;
    return pa <= pbc ? a : bc;
}

template <std::size_t Bpp>
void unPaeth(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    const std::size_t first = std::min(Bpp, n);
    for (std::size_t i = 0; i < first; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
    for (std::size_t i = Bpp; i < n; ++i)
        cur[i] = static_cast<std::uint8_t>(cur[i] + paeth(cur[i - Bpp], prev[i], prev[i - Bpp]));
}

#if defined(__SSE2__)
// Three- and four-byte pixels (RGB, RGBA: every image the app ships) restore a pixel at a time
// with all its channels in one register: each pixel still waits for its left neighbour, but
// that chain is a quarter as long as byte by byte.
template <std::size_t Bpp>
__m128i loadPixel(const std::uint8_t* p) {
    std::uint32_t v;
    if constexpr (Bpp == 4) {
        std::memcpy(&v, p, 4);
    } else {
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    }
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
template <std::size_t Bpp>
void storePixel(std::uint8_t* p, __m128i v) {
    const std::uint32_t x = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    if constexpr (Bpp == 4) {
        std::memcpy(p, &x, 4);
    } else {
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(x >> 8);
        p[2] = static_cast<std::uint8_t>(x >> 16);
    }
}

template <std::size_t Bpp>
void unSubWide(std::uint8_t* cur, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + Bpp <= n; i += Bpp) {
        a = _mm_add_epi8(loadPixel<Bpp>(cur + i), a);
        storePixel<Bpp>(cur + i, a);
    }
}

template <std::size_t Bpp>
void unAverageWide(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    // floor((a + b) / 2): the rounding-up average less the bit it rounded up by.
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = loadPixel<Bpp>(prev + i);
        const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(loadPixel<Bpp>(cur + i), avg);
        storePixel<Bpp>(cur + i, a);
    }
}

template <std::size_t Bpp>
void unPaethWide(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    // The same selects as paeth(), on 16-bit lanes so the differences cannot wrap.
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i a = zero, c = zero;
    for (std::size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(loadPixel<Bpp>(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
        const __m128i cNearer = _mm_cmpgt_epi16(pb, pc);
        const __m128i nearBc = select(cNearer, c, b);
        const __m128i distBc = _mm_min_epi16(pb, pc);
        const __m128i pred = select(_mm_cmpgt_epi16(pa, distBc), nearBc, a);
        const __m128i x = _mm_add_epi8(loadPixel<Bpp>(cur + i), _mm_packus_epi16(pred, zero));
        storePixel<Bpp>(cur + i, x);
        a = _mm_unpacklo_epi8(x, zero);
        c = b;
    }
}

template <std::size_t Bpp>
bool unfilterWide(int filter, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    switch (filter) {
        case 0: return true;
        case 1: unSubWide<Bpp>(cur, n); return true;
        case 2: unUp(cur, prev, n); return true;
        case 3: unAverageWide<Bpp>(cur, prev, n); return true;
        case 4: unPaethWide<Bpp>(cur, prev, n); return true;
        default: return false;
    }
}
#endif

template <std::size_t Bpp>
bool unfilterWith(int filter, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    switch (filter) {
        case 0: return true;
        case 1: unSub<Bpp>(cur, n); return true;
        case 2: unUp(cur, prev, n); return true;
        case 3: unAverage<Bpp>(cur, prev, n); return true;
        case 4: unPaeth<Bpp>(cur, prev, n); return true;
        default: return false;
    }
}

bool unfilter(int filter, std::size_t bpp, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    switch (bpp) {
        case 1: return unfilterWith<1>(filter, cur, prev, n);
        case 2: return unfilterWith<2>(filter, cur, prev, n);
#if defined(__SSE2__)
        case 3: return unfilterWide<3>(filter, cur, prev, n);
        case 4: return unfilterWide<4>(filter, cur, prev, n);
#else
        case 3: return unfilterWith<3>(filter, cur, prev, n);
        case 4: return unfilterWith<4>(filter, cur, prev, n);
#endif
        case 6: return unfilterWith<6>(filter, cur, prev, n);
        default: return unfilterWith<8>(filter, cur, prev, n);
    }
}

int channelsOf(int colourType) {
    switch (colourType) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette index
        case 4: return 2;  // grey, alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

bool depthAllowed(int colourType, int depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

// zlib's inflate state over the whole compressed data, and the row being read with the one
// above it.
struct PngDecoder::Stream {
    z_stream z{};
    bool started = false;  // inflateInit succeeded: inflateEnd is owed
    bool ended = false;    // the stream's end has been read
    std::vector<std::uint8_t> idat;
    std::vector<std::uint8_t> rows[2];
    int current = 0;
    ~Stream() {
        if (started) inflateEnd(&z);
    }
};

PngDecoder::RowMemory::RowMemory(std::size_t n) : size(n) {
    if (n >= kPixelBlockBytes)
        bytes = static_cast<std::uint8_t*>(allocatePixelBlock(n));
    else
        bytes = new (std::nothrow) std::uint8_t[n];
}

PngDecoder::RowMemory::~RowMemory() {
    if (size >= kPixelBlockBytes)
        freePixelBlock(bytes, size);
    else
        delete[] bytes;
}

PngDecoder::PngDecoder(const std::filesystem::path& file, std::size_t wholeInflateBytes,
                       std::unique_ptr<RowMemory>* lent)
    : m_lent(lent) {
    m_ok = open(file, wholeInflateBytes);
}

PngDecoder::~PngDecoder() = default;

bool PngDecoder::fail(const std::string& why) {
    m_error = why;
    m_ok = false;
    return false;
}

// Walks the chunks (every length checked against what is left of the file), keeps the
// header, palette and transparency, joins the image data and either inflates it whole into
// exactly the bytes the header says the rows take or makes ready to inflate it row by row.
bool PngDecoder::open(const std::filesystem::path& file, std::size_t wholeInflateBytes) {
    std::vector<std::uint8_t> bytes;
    if (!readFile(file, &bytes, &m_error)) return false;
    if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        return fail("not a PNG file");

    std::vector<std::uint8_t> idat;
    bool haveHeader = false, havePalette = false, haveEnd = false, seenData = false;
    int paletteSize = 0;
    std::size_t pos = kSignature.size();
    while (!haveEnd) {
        // length, type, data, CRC: the CRC is not checked, but it must be there.
        if (bytes.size() - pos < 12) return fail("damaged PNG: truncated");
        const std::uint32_t length = be32(&bytes[pos]);
        if (length > 0x7FFFFFFFu || length > bytes.size() - pos - 12)
            return fail("damaged PNG: chunk longer than the file");
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = &bytes[pos + 8];
        pos += 12 + std::size_t(length);
        auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };

        if (!haveHeader) {
            if (!is("IHDR") || length != 13) return fail("damaged PNG: no header");
            haveHeader = true;
            const std::uint32_t w = be32(data), h = be32(data + 4);
            m_depth = data[8];
            m_colourType = data[9];
            if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return fail("damaged PNG: bad size");
            if (std::uint64_t(w) * h > kMaxPixels) return fail("PNG image too large");
            if (!depthAllowed(m_colourType, m_depth) || data[10] != 0 || data[11] != 0)
                return fail("damaged PNG: bad header");
            if (data[12] != 0) return fail(data[12] == 1 ? "interlaced PNG" : "damaged PNG: bad header");
            m_width = static_cast<int>(w);
            m_height = static_cast<int>(h);
            const std::size_t bits = std::size_t(channelsOf(m_colourType)) * m_depth;
            m_rowBytes = (std::size_t(w) * bits + 7) / 8;
            m_pixelBytes = std::max<std::size_t>(1, bits / 8);
        } else if (is("IDAT")) {
            idat.insert(idat.end(), data, data + length);
            seenData = true;
        } else if (is("PLTE")) {
            if (seenData || havePalette || length % 3 != 0 || length == 0 || length > 3 * 256)
                return fail("damaged PNG: bad palette");
            havePalette = true;
            paletteSize = static_cast<int>(length / 3);
            for (int i = 0; i < paletteSize; ++i)
                m_palette[i] = argb(0xFF, data[3 * i], data[3 * i + 1], data[3 * i + 2]);
        } else if (is("tRNS")) {
            if (seenData) return fail("damaged PNG: transparency after image data");
            if (m_colourType == 3) {
                if (!havePalette) return fail("damaged PNG: transparency before palette");
                const int n = std::min<int>(static_cast<int>(length), paletteSize);
                for (int i = 0; i < n; ++i) m_palette[i] = (m_palette[i] & 0xFFFFFF) | std::uint32_t(data[i]) << 24;
            } else if (m_colourType == 0 && length == 2) {
                m_hasKey = true;
                m_keyR = be16(data);
            } else if (m_colourType == 2 && length == 6) {
                m_hasKey = true;
                m_keyR = be16(data);
                m_keyG = be16(data + 2);
                m_keyB = be16(data + 4);
            }
            // Transparency in a file that has alpha already is meaningless; it is ignored.
        } else if (is("IEND")) {
            haveEnd = true;
        } else if (!(type[0] & 0x20)) {
            return fail("unsupported PNG chunk " + std::string(reinterpret_cast<const char*>(type), 4));
        }
        // Any other chunk is ancillary: skipped.
    }
    if (m_colourType == 3 && !havePalette) return fail("damaged PNG: no palette");
    if (idat.empty()) return fail("damaged PNG: no image data");
    bytes = {};

    const std::uint64_t expected = std::uint64_t(m_height) * (1 + m_rowBytes);
    if (expected / kMaxInflateRatio > idat.size()) return fail("damaged PNG: image data too short");
    m_zeroRow.assign(m_rowBytes, 0);
    if (expected <= wholeInflateBytes) return inflateWhole(idat, static_cast<std::size_t>(expected));

    m_stream = std::make_unique<Stream>();
    Stream& s = *m_stream;
    s.idat = std::move(idat);
    s.rows[0].resize(1 + m_rowBytes);
    s.rows[1].resize(1 + m_rowBytes);
    if (inflateInit(&s.z) != Z_OK) return fail("out of memory");
    s.started = true;
    s.z.next_in = s.idat.data();
    s.z.avail_in = static_cast<uInt>(s.idat.size());  // at most the file's size: fits
    return true;
}

bool PngDecoder::inflateWhole(const std::vector<std::uint8_t>& idat, std::size_t bytes) {
    std::unique_ptr<RowMemory>& memory = m_lent ? *m_lent : m_data;
    if (!memory || memory->size < bytes) {
        memory.reset();  // the old block goes before the new one is mapped
        memory = std::make_unique<RowMemory>(bytes);
    }
    if (!memory->bytes) {
        memory.reset();
        return fail("out of memory");
    }
    m_rows = memory->bytes;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return fail("out of memory");
    // With no "actual size" out-parameter, libdeflate succeeds only when the stream fills the
    // buffer exactly: a stream that is short or runs on is refused.
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater.get(), idat.data(), idat.size(), m_rows, bytes, nullptr);
    if (result == LIBDEFLATE_SUCCESS) return true;
    m_rows = nullptr;
    m_data.reset();
    switch (result) {
        case LIBDEFLATE_SHORT_OUTPUT: return fail("damaged PNG: image data too short");
        case LIBDEFLATE_INSUFFICIENT_SPACE: return fail("damaged PNG: image data too long");
        default: return fail("damaged PNG: bad image data");
    }
}

// Inflated whole, the rows lie one after the other; streamed, the next one is inflated into
// whichever of the two rows does not hold the one above. Streamed, the data must end exactly
// after the last row (its check value read and matched), as it must when inflated whole.
bool PngDecoder::nextRow(std::uint8_t** line, const std::uint8_t** prev) {
    const std::size_t stride = 1 + m_rowBytes;
    if (m_rows) {
        *line = m_rows + std::size_t(m_nextRow) * stride;
        *prev = m_nextRow == 0 ? m_zeroRow.data() : *line - stride + 1;
        return true;
    }
    Stream& s = *m_stream;
    auto inflateInto = [&](std::uint8_t* out, std::size_t n) {
        s.z.next_out = out;
        s.z.avail_out = static_cast<uInt>(n);
        while (s.z.avail_out > 0 && !s.ended) {
            const int r = inflate(&s.z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                s.ended = true;
            } else if (r == Z_BUF_ERROR) {
                return fail("damaged PNG: image data too short");  // no input left, no end
            } else if (r != Z_OK) {
                return fail(r == Z_MEM_ERROR ? "out of memory" : "damaged PNG: bad image data");
            }
        }
        return true;
    };
    *prev = m_nextRow == 0 ? m_zeroRow.data() : s.rows[s.current].data() + 1;
    s.current ^= 1;
    *line = s.rows[s.current].data();
    if (!inflateInto(*line, stride)) return false;
    if (s.z.avail_out > 0) return fail("damaged PNG: image data too short");
    if (m_nextRow + 1 == m_height) {
        std::uint8_t extra = 0;
        if (!inflateInto(&extra, 1)) return false;
        if (s.z.avail_out == 0) return fail("damaged PNG: image data too long");
    }
    return true;
}

// One restored row to ARGB. Eight-bit files (every image the app ships) have a loop each;
// other depths go through the general sample reader.
void PngDecoder::convertRow(const std::uint8_t* row, std::uint32_t* out) const {
    const int w = m_width;
    if (m_depth == 8) {
        switch (m_colourType) {
            case 6:
                // R, G, B, A in memory read as one little-endian word is A B G R: red and blue
                // swap places. Whole words, so that the loop runs four pixels at a time.
                for (int x = 0; x < w; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, row + 4 * std::size_t(x), 4);
                    out[x] = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
                }
                return;
            case 2:
                if (!m_hasKey) {
                    for (int x = 0; x < w; ++x, row += 3) out[x] = argb(0xFF, row[0], row[1], row[2]);
                } else {
                    for (int x = 0; x < w; ++x, row += 3) {
                        const bool key = row[0] == m_keyR && row[1] == m_keyG && row[2] == m_keyB;
                        out[x] = argb(key ? 0 : 0xFF, row[0], row[1], row[2]);
                    }
                }
                return;
            case 4:
                for (int x = 0; x < w; ++x, row += 2) out[x] = argb(row[1], row[0], row[0], row[0]);
                return;
            case 3:
                for (int x = 0; x < w; ++x) out[x] = m_palette[row[x]];
                return;
            default:
                for (int x = 0; x < w; ++x)
                    out[x] = argb(m_hasKey && row[x] == m_keyR ? 0 : 0xFF, row[x], row[x], row[x]);
                return;
        }
    }
    if (m_depth == 16) {
        // Each sample's high byte, as libpng's strip-16 gives; a transparency key compares all 16 bits.
        const int channels = channelsOf(m_colourType);
        for (int x = 0; x < w; ++x, row += 2 * channels) {
            switch (m_colourType) {
                case 6: out[x] = argb(row[6], row[0], row[2], row[4]); break;
                case 4: out[x] = argb(row[2], row[0], row[0], row[0]); break;
                case 2: {
                    const bool key =
                        m_hasKey && be16(row) == m_keyR && be16(row + 2) == m_keyG && be16(row + 4) == m_keyB;
                    out[x] = argb(key ? 0 : 0xFF, row[0], row[2], row[4]);
                    break;
                }
                default: out[x] = argb(m_hasKey && be16(row) == m_keyR ? 0 : 0xFF, row[0], row[0], row[0]); break;
            }
        }
        return;
    }
    // 1, 2 or 4 bits: grey (scaled to 0..255) or palette, packed from the high bits down.
    const int depth = m_depth;
    const unsigned mask = (1u << depth) - 1;
    const unsigned scale = 255 / mask;
    for (int x = 0; x < w; ++x) {
        const std::size_t bit = std::size_t(x) * depth;
        const unsigned v = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
        if (m_colourType == 3) {
            out[x] = m_palette[v];
        } else {
            const unsigned g = v * scale;
            out[x] = argb(m_hasKey && v == m_keyR ? 0 : 0xFF, g, g, g);
        }
    }
}

bool PngDecoder::readRows(void* pixels, int pitch, int rows) {
    if (!m_ok) return false;
    if (rows < 0 || rows > m_height - m_nextRow) return fail("read past the last row of the PNG");
    if (rows > 0 && pitch < m_width * 4) return fail("row pitch narrower than the PNG");
    for (int y = 0; y < rows; ++y, ++m_nextRow) {
        std::uint8_t* line = nullptr;
        const std::uint8_t* prev = nullptr;
        if (!nextRow(&line, &prev)) return false;
        if (!unfilter(line[0], m_pixelBytes, line + 1, prev, m_rowBytes)) return fail("damaged PNG: bad row filter");
        convertRow(line + 1,
                   reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch));
    }
    if (m_nextRow == m_height) {
        m_rows = nullptr;
        m_data.reset();
        m_stream.reset();
    }
    return true;
}

bool PngDecoder::peekSize(const std::filesystem::path& file, int* width, int* height) {
    // Signature (8), IHDR length and type (8), width and height (4 + 4, big-endian).
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return false;
    std::array<std::uint8_t, 24> head{};
    const bool read = std::fread(head.data(), 1, head.size(), f) == head.size();
    std::fclose(f);
    if (!read || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
        std::memcmp(&head[12], "IHDR", 4) != 0)
        return false;
    const std::uint32_t w = be32(&head[16]), h = be32(&head[20]);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace vl
