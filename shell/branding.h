#pragma once

#include <string_view>

// The app's name and the maker's notice, kept in one place: scenes show them as text, and the
// artwork generator (assets/generate_artwork.py) reads this file so the splash says the same.
namespace vl {

inline constexpr std::string_view kAppName = "Vertaline";
// The name where the system wants a file name: the data and cache folders, the temporary one.
inline constexpr std::string_view kAppFileName = "vertaline";
// Sent as the HTTP user agent, after the name.
inline constexpr std::string_view kAppVersion = "1.0";
inline constexpr std::string_view kMakerName = "Meridell Wellness";
// One short line; shown in small type along the bottom of several screens.
inline constexpr std::string_view kCopyrightNotice = "\u00A9 2026 Meridell Wellness. All rights reserved.";

}  // namespace vl
