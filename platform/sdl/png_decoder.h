#pragma once
// Reads a PNG file a band of rows at a time straight into 32-bit ARGB pixels (the layout of
// SDL_PIXELFORMAT_ARGB8888), whatever its colour type and depth: a caller can put each band
// into a texture and never holds the whole image twice, and no format conversion pass follows.
// Interlaced files are not read this way (their rows come in several passes); ok() is false for
// them and the caller reads them whole by other means.

#include <cstdio>
#include <filesystem>
#include <string>

namespace vl {

class PngDecoder {
public:
    explicit PngDecoder(const std::filesystem::path& file);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Reads the next `rows` rows into `pixels`, `pitch` bytes apart. False (with error() set)
    // when the file is damaged; nothing more can be read then.
    bool readRows(void* pixels, int pitch, int rows);

    // A PNG's size from its header alone; false when the file is not a readable PNG.
    static bool peekSize(const std::filesystem::path& file, int* width, int* height);

private:
    bool open();
    std::FILE* m_file = nullptr;
    void* m_png = nullptr;   // png_structp
    void* m_info = nullptr;  // png_infop
    bool m_ok = false;
    std::string m_error;
    int m_width = 0, m_height = 0;
};

}  // namespace vl
