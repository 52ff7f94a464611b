#pragma once
// Writes PNG files that are quick to read: 8-bit, not interlaced, RGBA (or RGB for an image
// without a translucent pixel), from 32-bit ARGB pixels (the layout PngDecoder reads into).
//
// What a file costs to read is mostly inflating it and undoing its row filters. Of the five
// filters, None, Sub and Up are undone in one pass of additions (Up sixteen bytes at a time,
// Sub one pixel at a time); Average and Paeth make each pixel wait for a chain of several
// operations on its left neighbour, and undoing Paeth took most of the time of reading the
// app's large pictures. Each row here takes whichever of None, Sub and Up leaves the smallest
// sum of absolute differences (the usual measure of what compresses well), and the rows are
// compressed harder than a renderer's writer does, so the files come out no larger than
// before for the app's artwork (flat colours and smooth gradients).

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

struct PngEncoding {
    bool withAlpha = true;  // false: RGB; every pixel must be opaque
    int level = 9;          // libdeflate's compression level, 1..12
};

// The PNG file of `width` x `height` ARGB pixels, rows `width` pixels apart, in `out`.
// Returns "" or why nothing was written (a size of zero, an RGB file asked for with a
// translucent pixel, no memory).
std::string encodePng(const std::uint32_t* pixels, int width, int height, const PngEncoding& how,
                      std::vector<std::uint8_t>* out);

}  // namespace vl
