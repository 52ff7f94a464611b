#pragma once
// The content coordinate system every scene lays out in. The content area is 480 by 320
// units (landscape), scaled uniformly by the largest factor that lets all of it fit on the
// screen and centred both ways. The visible screen, in content units, may reach beyond the
// content area on one axis: its edges are then negative on the left/top and beyond 480/320 on
// the right/bottom.
//
// Worked values: 480x320 -> s 1, edges 0 0 480 320; 852x480 -> s 1.5, edgeLeft -44,
// edgeRight 524; 640x480 -> s 1.333, edgeTop -20, edgeBottom 340.

#include <functional>
#include <string>
#include <string_view>

namespace vl {

inline constexpr double kContentWidth = 480.0;
inline constexpr double kContentHeight = 320.0;

struct ContentMetrics {
    double scale = 1.0;   // s: screen pixels per content unit
    double midX = 240.0;  // content centre, independent of the screen
    double midY = 160.0;
    double edgeLeft = 0.0;  // visible screen edges in content units
    double edgeTop = 0.0;
    double edgeRight = kContentWidth;
    double edgeBottom = kContentHeight;
    double visibleWidth = kContentWidth;  // visible screen size in content units
    double visibleHeight = kContentHeight;
};

// The uniform scale at which an image of `width` x `height` content units, centred on the
// content centre, covers the whole visible screen: never below 1 (the artwork's own size
// already covers every shape from 4:3 to 16:9), larger on wider or taller screens. The
// visible screen is centred on the content centre, so centring keeps the cover even.
double coverScale(const ContentMetrics& m, double width, double height);

// The metrics for a screen of the given pixel size. The screen is taken in landscape: a
// portrait size is swapped first. Throws std::invalid_argument unless both sides are finite
// and positive.
ContentMetrics computeContentMetrics(double screenWidthPx, double screenHeightPx);

// The file an image is read from at scale factor `scale`: "-@4" inserted before the extension
// when scale >= 3 and that file is shipped, else "-@2" when scale >= 1.8 and that file is
// shipped, else the name as given. The extension is what runs from the last "." of the last
// path component ("SpineGlow/C1_glow.png" -> "SpineGlow/C1_glow-@2.png"); a name without
// one gets the suffix at its end.
std::string chooseImageVariant(std::string_view fileName, double scale,
                               const std::function<bool(const std::string&)>& isShipped);

// The name with `suffix` inserted before the extension, as above.
std::string imageVariantName(std::string_view fileName, std::string_view suffix);

}  // namespace vl
