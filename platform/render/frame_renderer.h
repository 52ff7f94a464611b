#pragma once
// What a backend's frame loop asks of a renderer, whatever draws the pixels: SDL's renderer on
// the desktop (platform/sdl/renderer/), Canvas 2D in the browser (platform/web/
// canvas_renderer.h). The loop owns the window or canvas, the input and the presenting; the
// renderer owns the pixels of one output of a given size and draws the stage with the device
// layer (device_layer.h) above it.
//
// One frame of a loop:
//     renderer.draw(runtime.stage(), deviceLayerState);   // into the output, not yet shown
//     ...present the output (the backend's own call)...
//     renderer.betweenFrames();                          // the time left in the frame
// and when the output changes size (a window resized, a canvas given another size):
//     renderer.resize(pixelWidth, pixelHeight);
// Input is mapped from the output's pixels to content units with mapping().

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/core/content_metrics.h"
#include "platform/core/display_object.h"
#include "platform/render/device_layer.h"
#include "platform/render/view_mapping.h"

namespace vl {

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;

    // Draws the stage and the device layer above it into the whole output (the visible screen
    // fills it, see view_mapping.h). The caller presents.
    virtual void draw(const Group& stage, const DeviceLayerState& device) = 0;

    // The output now has this size in pixels; the next frame fills it, and mapping() follows
    // at once. A renderer that can read its output's size itself takes that as the truth.
    virtual void resize(int pixelWidth, int pixelHeight) = 0;

    // The visible screen the stage is laid out for (the shown scene was built for the output's
    // shape then; a window since resized shows it letterboxed until the next scene is built for
    // the new shape). Takes effect from the next frame; mapping() follows at once.
    virtual void setContentMetrics(const ContentMetrics& metrics) { (void)metrics; }

    // How content units land on the output's pixels for the frame drawn last (or for the
    // output's size before any).
    virtual ViewMapping mapping() const = 0;

    // Work that can wait for the time left in a frame after it was presented (images read in
    // the background made ready to draw). Returns how many pieces of work were done.
    virtual std::size_t betweenFrames() { return 0; }

    // Writes the frame drawn last, before it is presented, as a PNG file: a test hook.
    // Returns "" or why not.
    virtual std::string saveFrame(const std::filesystem::path& file) {
        return "this renderer cannot write " + file.string();
    }
};

}  // namespace vl
