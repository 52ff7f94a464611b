#pragma once
// The state dump of a headless run: one JSON object on one line (see the README's
// "Scripted runs" for the fields).

#include <optional>
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/runtime.h"
#include "platform/headless/recording_device.h"
#include "platform/services/console.h"

namespace vl {

struct DumpInput {
    const Runtime& runtime;
    const RecordingDevice& device;
    const RecordingConsole& console;
    std::string scene;
    std::optional<std::string> settings;
    const std::vector<KeyEvent>& systemKeys;
    // The keyboard's focused object while it is reachable: its id and ringed box.
    std::optional<std::pair<std::uint64_t, Box>> focus = std::nullopt;
};

std::string dumpState(const DumpInput& in);

// Every object on the stage in drawing order (a group before its children), the stage itself
// left out.
std::vector<const DisplayObject*> objectsInDrawingOrder(const Group& stage);

}  // namespace vl
