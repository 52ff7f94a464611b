#include "platform/headless/state_dump.h"

#include "platform/core/hit_test.h"
#include "platform/headless/json_writer.h"

namespace vl {

namespace {

void collect(const Group& g, std::vector<const DisplayObject*>& out) {
    for (const auto& child : g.children()) {
        out.push_back(child.get());
        if (child->kind() == ObjectKind::Group) collect(static_cast<const Group&>(*child), out);
    }
}

void writeColor(JsonWriter& w, const Color& c) { w.beginArray().value(c.r).value(c.g).value(c.b).endArray(); }

void writeBox(JsonWriter& w, const Box& b) {
    w.beginObject().key("x").value(b.x).key("y").value(b.y).key("w").value(b.w).key("h").value(b.h).endObject();
}

void writeObject(JsonWriter& w, const DisplayObject& o) {
    w.beginObject();
    w.key("id").value(static_cast<double>(o.id()));
    w.key("parent");
    if (o.parent() && !o.parent()->isStage())
        w.value(static_cast<double>(o.parent()->id()));
    else
        w.null();
    w.key("kind").value(objectKindName(o.kind()));
    w.key("name").value(o.name);
    w.key("role");
    if (o.role == Role::None)
        w.null();
    else
        w.value(roleName(o.role));
    w.key("label");
    if (o.role == Role::None)
        w.null();
    else
        w.value(o.accessibleName);
    w.key("asset");
    if (o.kind() == ObjectKind::Image)
        w.value(static_cast<const ImageObject&>(o).asset());
    else
        w.null();
    w.key("text");
    if (o.kind() == ObjectKind::Text)
        w.value(static_cast<const TextObject&>(o).text());
    else
        w.null();
    w.key("x").value(o.x).key("y").value(o.y);
    w.key("xScale").value(o.xScale).key("yScale").value(o.yScale);
    w.key("rotation").value(o.rotation).key("alpha").value(o.alpha);
    w.key("visible").value(o.isVisible);
    w.key("hit").value(passesHitRule(o));
    w.key("listeners").beginArray();
    if (o.hasTapListener()) w.value("tap");
    if (o.hasTouchListener()) w.value("touch");
    w.endArray();
    w.key("bounds");
    writeBox(w, o.contentBounds());
    if (o.kind() == ObjectKind::Rect) {
        w.key("color");
        writeColor(w, static_cast<const RectObject&>(o).fill);
    } else if (o.kind() == ObjectKind::Text) {
        const auto& t = static_cast<const TextObject&>(o);
        w.key("color");
        writeColor(w, t.color);
        w.key("font").value(t.font());
        w.key("size").value(t.size());
    }
    w.endObject();
}

}  // namespace

std::vector<const DisplayObject*> objectsInDrawingOrder(const Group& stage) {
    std::vector<const DisplayObject*> out;
    collect(stage, out);
    return out;
}

std::string dumpState(const DumpInput& in) {
    JsonWriter w;
    w.beginObject();
    w.key("t").value(in.runtime.now());
    w.key("scene").value(in.scene);
    w.key("indicator").value(in.device.activityIndicator());
    w.key("alert");
    if (const auto& a = in.device.alert()) {
        w.beginObject().key("title").value(a->title).key("message").value(a->message).key("buttons").beginArray();
        for (const auto& b : a->buttons) w.value(b);
        w.endArray().endObject();
    } else {
        w.null();
    }
    w.key("web");
    if (const auto web = in.device.webOverlay()) {
        w.beginObject().key("url").value(web->url).key("rect").beginObject();
        w.key("x")
            .value(web->rect.x)
            .key("y")
            .value(web->rect.y)
            .key("w")
            .value(web->rect.w)
            .key("h")
            .value(web->rect.h);
        w.endObject().endObject();
    } else {
        w.null();
    }
    w.key("opened").beginArray();
    for (const auto& u : in.device.opened()) w.value(u);
    w.endArray();
    w.key("vibrations").value(in.device.vibrations());
    w.key("systemKeys").beginArray();
    for (const auto& k : in.systemKeys)
        w.beginObject().key("key").value(k.keyName).key("phase").value(k.phase).endObject();
    w.endArray();
    w.key("console").beginArray();
    for (const auto& line : in.console.lines()) w.value(line);
    w.endArray();
    w.key("announcements").beginArray();
    for (const auto& a : in.device.announcements()) w.value(a);
    w.endArray();
    w.key("focus");
    if (in.focus) {
        w.beginObject().key("id").value(static_cast<double>(in.focus->first)).key("box");
        writeBox(w, in.focus->second);
        w.endObject();
    } else {
        w.null();
    }
    w.key("settings");
    if (in.settings)
        w.value(*in.settings);
    else
        w.null();
    w.key("objects").beginArray();
    for (const DisplayObject* o : objectsInDrawingOrder(in.runtime.stage())) writeObject(w, *o);
    w.endArray();
    w.endObject();
    return w.str();
}

}  // namespace vl
