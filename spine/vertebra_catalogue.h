#pragma once
// The built-in, read-only table of the 26 vertebrae the spine chart shows, from the top of the
// spine to its end: C1..C7, T1..T12, L1..L5, Sacrum, Coccyx. Everything that differs from one
// vertebra to the next lives here: the effect panel's texts, the region colour, the glow image
// and where it sits, the hit rectangle, the symptom image and the explanation with its layout.
//
// Positions are in spine coordinates: offsets (dx, dy) from the centre of the spine image
// (371 x 840 units), in its own unscaled units, x right and y down, before the spine group's
// mirroring and scaling. The spine images are centred on the content centre inside the spine
// group, so spineToGroup() turns an offset into the group's own coordinates.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The spine image's own size; dx spans -185.5..+185.5 and dy -420..+420.
inline constexpr double kSpineImageWidth = 371;
inline constexpr double kSpineImageHeight = 840;
// Where the spine images' centre lies in the spine group: the content centre (midX, midY).
inline constexpr double kSpineCentreX = 240;
inline constexpr double kSpineCentreY = 160;

enum class Region { cervical, thoracic, lumbar, sacral };

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

struct SpineOffset {
    int dx = 0;
    int dy = 0;
    bool operator==(const SpineOffset&) const = default;
};

struct Dimensions {
    int width = 0;
    int height = 0;
    bool operator==(const Dimensions&) const = default;
};

// A point in the spine group's own coordinates.
struct SpineGroupPoint {
    double x = 0;
    double y = 0;
};

inline SpineGroupPoint spineToGroup(SpineOffset offset) {
    return {kSpineCentreX + offset.dx, kSpineCentreY + offset.dy};
}

// The highlight drawn over a selected vertebra, placed by its centre.
struct Glow {
    std::string image;  // "SpineGlow/<identifier>_glow.png"
    Dimensions size;
    SpineOffset centre;
};

// The touch rectangle of a vertebra: top-left corner, size, and a rotation in whole degrees,
// positive clockwise, turning about that top-left corner.
struct HitArea {
    SpineOffset topLeft;
    Dimensions size;
    int rotation = 0;
};

// The image of the body areas a vertebra serves.
struct SymptomImage {
    std::string image;  // "Symptom_<identifier>.png"
    Dimensions size;    // 280 x 306 for every vertebra
};

// The panel's header line starts this far above the panel's centre line.
inline constexpr int kHeaderOffset = 19;
inline constexpr int kThoracicHeaderOffset = 18;
// Horizontal position of every explanation inside the panel's paragraph holder.
inline constexpr int kParagraphX = 85;
// Every symptom image is shown at this size.
inline constexpr Dimensions kSymptomImageSize{280, 306};

// One record per vertebra, fields in their canonical order.
struct Vertebra {
    std::string identifier;  // "C1".."C7", "T1".."T12", "L1".."L5", "Sacrum", "Coccyx"
    Region region;
    std::string vertebraLabel;  // the panel's label line; empty for Sacrum and Coccyx
    std::string regionHeader;   // the panel's header line, e.g. "CERVICAL SPINE"
    Rgb regionColour;           // for label and header, the same for the whole region
    int headerOffset;           // 19, but 18 for the thoracic vertebrae
    Glow glow;
    HitArea hitArea;
    SymptomImage symptomImage;
    // Two paragraphs joined by " \n \n ", which the paragraph wrapper renders as one empty
    // line between them.
    std::string explanation;
    int wrapWidth;        // characters per line: 30, 32 or 34
    int paragraphOffset;  // vertical position inside the paragraph holder
};

// The colour of a region's label and header.
Rgb regionColour(Region region);

// The records in catalogue order, built once.
const std::vector<Vertebra>& vertebrae();

// The record of `id` (exact, case-sensitive), or null when it is no vertebra identifier.
const Vertebra* findVertebra(std::string_view id);

}  // namespace vl
