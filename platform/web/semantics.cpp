#include "platform/web/semantics.h"

#include <emscripten.h>

#include <cmath>
#include <unordered_map>

#include "platform/headless/json_writer.h"
#include "platform/web/web_js.h"

namespace {

vl::web::Semantics* g_semantics = nullptr;

// Tenths of a pixel: enough for placing an element, and a box that did not move sends nothing.
double tenth(double v) { return std::round(v * 10) / 10; }

}  // namespace

namespace vl::web {

Semantics::Semantics(Runtime& runtime, KeyboardFocus& keyboard, std::function<Box()> visibleScreen,
                     std::function<void()> wake)
    : m_runtime(runtime), m_keyboard(keyboard), m_visibleScreen(std::move(visibleScreen)), m_wake(std::move(wake)) {
    g_semantics = this;
}

Semantics::~Semantics() {
    if (g_semantics == this) g_semantics = nullptr;
}

std::string Semantics::describe(const ViewMapping& mapping) {
    const auto items = reachableAccessibleObjects(m_runtime, m_visibleScreen());
    // Rows go inside their list and what a dialog shows inside the dialog; anything else
    // lies at the top level (a control inside a control is not allowed in the page).
    std::unordered_map<const DisplayObject*, std::uint64_t> containers;
    for (const auto& item : items)
        if (item.role == Role::List || item.role == Role::Dialog) containers.emplace(item.object, item.object->id());
    std::uint64_t focusedId = 0;
    if (const auto f = m_keyboard.focused()) focusedId = f->object->id();

    const Affine toPixels = mapping.contentToPixels();
    JsonWriter w;
    w.beginObject().key("focus").value(static_cast<double>(focusedId)).key("items").beginArray();
    for (const auto& item : items) {
        std::uint64_t parent = 0;
        for (const DisplayObject* up = item.object->parent(); up && !parent; up = up->parent()) {
            const auto it = containers.find(up);
            if (it != containers.end()) parent = it->second;
        }
        const Box b = toPixels.mapBox(item.box);
        w.beginObject()
            .key("id")
            .value(static_cast<double>(item.object->id()))
            .key("role")
            .value(roleName(item.role))
            .key("name")
            .value(item.name)
            .key("parent")
            .value(static_cast<double>(parent))
            .key("box")
            .beginArray()
            .value(tenth(b.x))
            .value(tenth(b.y))
            .value(tenth(b.w))
            .value(tenth(b.h))
            .endArray()
            .endObject();
    }
    w.endArray().endObject();
    return w.str();
}

void Semantics::sync(const ViewMapping& mapping) {
    std::string now = describe(mapping);
    if (now == m_sent) return;
    m_sent = std::move(now);
    vl_js_semantics_update(m_sent.c_str());
}

bool Semantics::activate(std::uint64_t id) {
    for (const auto& item : reachableAccessibleObjects(m_runtime, m_visibleScreen())) {
        if (item.object->id() != id) continue;
        // The object stays held while the tap runs: it may remove itself.
        const auto hold = item.object->shared_from_this();
        activateAccessibleObject(m_runtime, item, kTouchId);
        if (m_wake) m_wake();
        return true;
    }
    return false;
}

void Semantics::announce(const std::string& text) { vl_js_semantics_announce(text.c_str()); }

void Semantics::alertShown(const std::string& title, const std::string& message) {
    vl_js_semantics_alert((message.empty() ? title : title + ": " + message).c_str());
}

}  // namespace vl::web

extern "C" {

// An element of the layer was activated (a screen reader's click); returns whether its object
// was reachable and took the tap.
EMSCRIPTEN_KEEPALIVE int vl_semantics_activate(double id) {
    if (!g_semantics || !(id > 0)) return 0;
    return g_semantics->activate(static_cast<std::uint64_t>(id)) ? 1 : 0;
}

}  // extern "C"
