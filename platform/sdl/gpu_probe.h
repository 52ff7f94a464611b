#pragma once
// Whether this machine has a GPU that OpenGL could drive. On Linux that is whether a DRM render
// node (/dev/dri/renderD*) exists: without one, Mesa's OpenGL is a software rasteriser that
// costs start-up time and draws no faster than a plain software renderer. Elsewhere a GPU is
// assumed.

namespace vl {

bool machineHasGpu();

}  // namespace vl
