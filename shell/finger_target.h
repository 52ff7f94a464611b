#pragma once
// How large a control's hit area is at least, in content units: 44 CSS px, the platforms' own
// guide for a fingertip, on the smallest phone the app is made for (844 x 390 CSS px, where a
// content unit is 390 / 320 CSS px). Where a control is drawn smaller, its hit area grows
// around the drawing into space no other control takes.

namespace vl {

inline constexpr double kFingerTarget = 37;

}  // namespace vl
