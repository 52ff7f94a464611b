#pragma once
// Reads a PNG file a band of rows at a time straight into 32-bit ARGB pixels (the layout of
// SDL_PIXELFORMAT_ARGB8888), whatever its colour type and depth: a caller can put each band
// into a texture, and no format conversion pass follows.
//
// The file's compressed image data is inflated in one of two ways. Up to kWholeInflateBytes of
// rows (every image of the 1x and 2x sets) it is inflated in one go when the file is opened:
// one call into libdeflate is several times faster than a streaming inflate. Larger images
// would hold that much beside the pixels they become, so their data is inflated by zlib as the
// rows are read, one row at a time into two reused rows. Each band is unfiltered and converted
// as it is read either way.
// Interlaced files are not read this way (their rows come in several passes); ok() is false for
// them and the caller reads them whole by other means.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vl {

class PngDecoder {
public:
    // Rows (filter bytes included) past which the data is inflated as it is read.
    static constexpr std::size_t kWholeInflateBytes = 8u << 20;

    // Memory for rows: a pixel block (pixel_memory.h) when large, else the heap; not zeroed.
    // A caller that decodes one file after another may keep one and lend it to each decoder
    // in turn (it grows when a file needs more): only the pages of the first files are then
    // fresh ones, which the system has to find and clear.
    struct RowMemory {
        explicit RowMemory(std::size_t size);
        ~RowMemory();
        RowMemory(const RowMemory&) = delete;
        RowMemory& operator=(const RowMemory&) = delete;
        std::uint8_t* bytes = nullptr;  // null when none could be had
        std::size_t size = 0;
    };

    // `wholeInflateBytes`: rows up to this size are inflated when the file is opened, larger
    // ones as they are read. `lent`: memory to inflate them into, kept by the caller (the
    // decoder replaces it by a larger one when it is too small); without it the decoder has
    // its own.
    explicit PngDecoder(const std::filesystem::path& file, std::size_t wholeInflateBytes = kWholeInflateBytes,
                        std::unique_ptr<RowMemory>* lent = nullptr);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The file's colour type as its header gives it (2 RGB, 6 RGBA, ...).
    int colourType() const { return m_colourType; }
    // Reads the next `rows` rows into `pixels`, `pitch` bytes apart. False (with error() set)
    // when the file is damaged or fewer rows are left; nothing more can be read then.
    bool readRows(void* pixels, int pitch, int rows);

    // A PNG's size from its header alone; false when the file is not a readable PNG.
    static bool peekSize(const std::filesystem::path& file, int* width, int* height);
    // Whether this file's rows are inflated as they are read.
    bool streamed() const { return m_stream != nullptr; }

private:
    bool open(const std::filesystem::path& file, std::size_t wholeInflateBytes);
    bool fail(const std::string& why);
    bool inflateWhole(const std::vector<std::uint8_t>& idat, std::size_t bytes);
    // The next row, filter byte first, and the restored row above it.
    bool nextRow(std::uint8_t** line, const std::uint8_t** prev);
    void convertRow(const std::uint8_t* row, std::uint32_t* out) const;

    struct Stream;  // zlib's state, the compressed data and the two rows

    bool m_ok = false;
    std::string m_error;
    int m_width = 0, m_height = 0;
    int m_depth = 0;  // bits a sample
    int m_colourType = 0;
    std::size_t m_rowBytes = 0;    // a row's bytes after its filter byte
    std::size_t m_pixelBytes = 0;  // the filters' step: bytes a pixel, at least 1
    // Inflated whole: every row, filter byte then the row, in memory of the decoder's own or lent.
    std::uint8_t* m_rows = nullptr;
    std::unique_ptr<RowMemory> m_data;
    std::unique_ptr<RowMemory>* m_lent = nullptr;
    std::unique_ptr<Stream> m_stream;     // or inflated as read
    std::vector<std::uint8_t> m_zeroRow;  // the row "above" the first one
    int m_nextRow = 0;
    // Palette, or the one colour tRNS marks transparent in grey and RGB images.
    std::array<std::uint32_t, 256> m_palette{};
    bool m_hasKey = false;
    std::uint16_t m_keyR = 0, m_keyG = 0, m_keyB = 0;  // grey keeps its key in m_keyR
};

}  // namespace vl
