#include "platform/sdl/png_decoder.h"

#include <SDL_endian.h>
#include <png.h>

#include <array>

namespace vl {

namespace {

// libpng reports errors by longjmp back to the setjmp of the call that failed; the message is
// kept here first. The functions that setjmp hold no objects with destructors.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message ? message : "damaged PNG";
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

}  // namespace

PngDecoder::PngDecoder(const std::filesystem::path& file) {
    m_file = std::fopen(file.string().c_str(), "rb");
    if (!m_file) {
        m_error = "cannot open " + file.string();
        return;
    }
    m_ok = open();
}

PngDecoder::~PngDecoder() {
    if (m_png) {
        auto png = static_cast<png_structp>(m_png);
        auto info = static_cast<png_infop>(m_info);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    if (m_file) std::fclose(m_file);
}

bool PngDecoder::open() {
    std::array<unsigned char, 8> signature{};
    if (std::fread(signature.data(), 1, signature.size(), m_file) != signature.size() ||
        png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
        m_error = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_error, onError, onWarning);
    if (!png) {
        m_error = "out of memory";
        return false;
    }
    m_png = png;
    png_infop info = png_create_info_struct(png);
    m_info = info;
    if (!info) {
        m_error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, m_file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        m_error = "interlaced PNG";
        return false;
    }
    // Every colour type and depth to 8-bit RGBA, laid out as ARGB8888 is in memory.
    png_set_expand(png);  // palette and low-depth grey to 8 bits, transparency chunk to alpha
    png_set_strip_16(png);
    const png_byte type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    png_set_bgr(png);                            // B G R A in memory
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where the file has none
#else
    png_set_swap_alpha(png);                      // A R G B in memory
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    png_read_update_info(png, info);
    m_width = static_cast<int>(png_get_image_width(png, info));
    m_height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(m_width) * 4 || m_width <= 0 || m_height <= 0) {
        m_error = "unexpected PNG layout";
        return false;
    }
    return true;
}

bool PngDecoder::readRows(void* pixels, int pitch, int rows) {
    if (!m_ok) return false;
    auto png = static_cast<png_structp>(m_png);
    if (setjmp(png_jmpbuf(png))) {
        m_ok = false;
        return false;
    }
    for (int y = 0; y < rows; ++y) png_read_row(png, static_cast<png_bytep>(pixels) + y * pitch, nullptr);
    return true;
}

bool PngDecoder::peekSize(const std::filesystem::path& file, int* width, int* height) {
    // Signature (8), IHDR length and type (8), width and height (4 + 4, big-endian).
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return false;
    std::array<unsigned char, 24> head{};
    const bool read = std::fread(head.data(), 1, head.size(), f) == head.size();
    std::fclose(f);
    if (!read || png_sig_cmp(head.data(), 0, 8) != 0) return false;
    auto be32 = [&](int at) {
        return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return *width > 0 && *height > 0;
}

}  // namespace vl
