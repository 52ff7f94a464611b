#pragma once
// Reads a PNG file a band of rows at a time straight into 32-bit ARGB pixels (the layout of
// SDL_PIXELFORMAT_ARGB8888), whatever its colour type and depth: a caller can put each band
// into a texture, and no format conversion pass follows. The file's compressed image data is
// inflated in one go when it is opened (one call into libdeflate is several times faster than
// a streaming inflate); each band is then unfiltered and converted as it is read.
// Interlaced files are not read this way (their rows come in several passes); ok() is false for
// them and the caller reads them whole by other means.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
    // when the file is damaged or fewer rows are left; nothing more can be read then.
    bool readRows(void* pixels, int pitch, int rows);

    // A PNG's size from its header alone; false when the file is not a readable PNG.
    static bool peekSize(const std::filesystem::path& file, int* width, int* height);

private:
    bool open(const std::filesystem::path& file);
    bool fail(const std::string& why);
    void convertRow(const std::uint8_t* row, std::uint32_t* out) const;

    bool m_ok = false;
    std::string m_error;
    int m_width = 0, m_height = 0;
    int m_depth = 0;      // bits a sample
    int m_colourType = 0;
    std::size_t m_rowBytes = 0;   // a row's bytes after its filter byte
    std::size_t m_pixelBytes = 0; // the filters' step: bytes a pixel, at least 1
    std::vector<std::uint8_t> m_data;  // every row: filter byte then the row, unfiltered as read
    std::vector<std::uint8_t> m_zeroRow;  // the row "above" the first one
    int m_nextRow = 0;
    // Palette, or the one colour tRNS marks transparent in grey and RGB images.
    std::array<std::uint32_t, 256> m_palette{};
    bool m_hasKey = false;
    std::uint16_t m_keyR = 0, m_keyG = 0, m_keyB = 0;  // grey keeps its key in m_keyR
};

}  // namespace vl
