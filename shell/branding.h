#pragma once

#include <string_view>

// The app's name and the maker's notice, kept in one place: scenes show them as text, and the
// artwork generator (assets/generate_artwork.py) reads this file so the splash says the same.
namespace vl {

inline constexpr std::string_view kAppName = "Vertaline";
inline constexpr std::string_view kMakerName = "Meridell Wellness";
// One short line; shown in small type along the bottom of several screens.
inline constexpr std::string_view kCopyrightNotice = "\u00A9 2026 Meridell Wellness. All rights reserved.";

}  // namespace vl
