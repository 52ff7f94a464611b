/*
 * Works out how the fixed content area sits on a screen of a given pixel size, and which file an
 * image is read from at a given scale. The functions keep no state, and the check for a shipped
 * file is passed in by the caller.
 */
#include "platform/core/content_metrics.h"

#include "platform/core/fatal_error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vl {

ContentMetrics computeContentMetrics(double screenWidthPx, double screenHeightPx) {
    if (!std::isfinite(screenWidthPx) || !std::isfinite(screenHeightPx) || screenWidthPx <= 0 || screenHeightPx <= 0) {
        fail<std::invalid_argument>("screen size must be positive, got " + std::to_string(screenWidthPx) + " by " +
                                    std::to_string(screenHeightPx));
    }
    // The app is landscape only; a portrait size is the same screen turned.
    if (screenHeightPx > screenWidthPx) std::swap(screenWidthPx, screenHeightPx);

    ContentMetrics m;
    // The smaller ratio wins, so the whole content area fits. For 1000 by 500 the ratios are 2.083
    // and 1.5625; at 1.5625 the visible width is 640, which gives a left edge of -80 and a right
    // edge of 560.
    m.scale = std::min(screenWidthPx / kContentWidth, screenHeightPx / kContentHeight);
    m.visibleWidth = screenWidthPx / m.scale;
    m.visibleHeight = screenHeightPx / m.scale;
    // On the axis that limits the scale the visible side equals the content side exactly;
    // keep it exact so the edges on that axis are exactly 0 and 480/320.
    if (m.scale == screenWidthPx / kContentWidth) m.visibleWidth = kContentWidth;
    if (m.scale == screenHeightPx / kContentHeight) m.visibleHeight = kContentHeight;
    m.edgeLeft = (kContentWidth - m.visibleWidth) / 2;
    m.edgeTop = (kContentHeight - m.visibleHeight) / 2;
    m.edgeRight = m.edgeLeft + m.visibleWidth;
    m.edgeBottom = m.edgeTop + m.visibleHeight;
    return m;
}

double coverScale(const ContentMetrics& m, double width, double height) {
    // Written as a negated test so that NaN sizes also end here, along with zero and negative
    // ones. With a visible screen of 640 by 320, a 500 by 400 image gets max(1, 1.28, 0.8) = 1.28.
    if (!(width > 0) || !(height > 0)) return 1.0;
    return std::max({1.0, m.visibleWidth / width, m.visibleHeight / height});
}

std::string imageVariantName(std::string_view fileName, std::string_view suffix) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension and the
    // suffix goes at its end.
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    const std::size_t cut = hasExtension ? dot : fileName.size();
    std::string name;
    name.reserve(fileName.size() + suffix.size());
    name.append(fileName.substr(0, cut));
    name.append(suffix);
    name.append(fileName.substr(cut));
    return name;
}

std::string chooseImageVariant(std::string_view fileName, double scale,
                               const std::function<bool(const std::string&)>& isShipped) {
    // When the larger file is not shipped, control falls through to the next test, so scale 3 can
    // still get "-@2".
    if (scale >= 3) {
        std::string candidate = imageVariantName(fileName, "-@4");
        if (isShipped(candidate)) return candidate;
    }
    if (scale >= 1.8) {
        std::string candidate = imageVariantName(fileName, "-@2");
        if (isShipped(candidate)) return candidate;
    }
    return std::string(fileName);
}

}  // namespace vl
