#pragma once
// A headless app wired to an in-process feed server on 127.0.0.1 (ephemeral port), for the
// clinic-finder scenes. The server's root is a scratch directory the test fills with feeds;
// the app is launched and taken past the splash to the spine chart, and each test opens the
// scene it looks at directly.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/headless/state_dump.h"
#include "platform/services/http_client.h"
#include "tests/support/scratch_dir.h"
#include "tools/feedserver/feed_server.h"

namespace vl::test {

class ClinicFinderTest : public ::testing::Test {
protected:
    ScratchDir docs;
    ScratchDir site;
    FeedServer server;
    std::unique_ptr<HeadlessRun> run;
    int screenWidth = 960, screenHeight = 640;

    // Writes a feed document under the server's root ("IL", "KY", "TX").
    void writeFeed(const std::string& state, const std::string& document) {
        std::filesystem::create_directories(site.path() / "RSS_App");
        site.write("RSS_App/FindChiroList_" + state + ".xml", document);
    }

    // Starts the server (unless `feedServer` names another address) and the app, and runs
    // to the spine chart.
    void start(std::optional<std::string> feedServer = std::nullopt, std::unique_ptr<HttpClient> http = nullptr) {
        if (!feedServer) {
            server.start(site.path());
            feedServer = server.baseUrl();
        }
        AppOptions o;
        o.headless = true;
        o.documents = docs.path();
        o.os = "Android";
        o.screenWidth = screenWidth;
        o.screenHeight = screenHeight;
        o.feedServer = *feedServer;
        o.website = "http://127.0.0.1:1";
        run = std::make_unique<HeadlessRun>(o, std::move(http));
        run->launch();
        advance(2300);
        ASSERT_EQ(scene(), "Spine");
    }

    // Opens a scene; a clinic list's download has ended and the list is up when this returns.
    void open(const std::string& name) {
        run->host().scenes().openScene(name);
        run->settle();
    }
    const std::string& scene() { return run->host().scenes().currentName(); }
    void advance(double ms) { run->runtime().advance(ms); }
    double now() { return run->runtime().now(); }
    RecordingDevice& device() { return run->device(); }
    const std::vector<std::string>& consoleLines() { return run->console().lines(); }
    std::optional<std::string> savedResume() {
        const auto file = run->host().settings().fileContent();
        if (!file) return std::nullopt;
        const auto at = file->find("AppResumes=");
        if (at == std::string::npos) return std::nullopt;
        const auto end = file->find('~', at);
        return file->substr(at + 11, end - at - 11);
    }

    std::vector<const DisplayObject*> objects() { return objectsInDrawingOrder(run->runtime().stage()); }

    const ImageObject* image(const std::string& asset) {
        for (const DisplayObject* o : objects())
            if (o->kind() == ObjectKind::Image && static_cast<const ImageObject*>(o)->asset() == asset)
                return static_cast<const ImageObject*>(o);
        return nullptr;
    }
    const DisplayObject* named(const std::string& name) {
        for (const DisplayObject* o : objects())
            if (o->name == name) return o;
        return nullptr;
    }
    std::vector<const TextObject*> texts() {
        std::vector<const TextObject*> out;
        for (const DisplayObject* o : objects())
            if (o->kind() == ObjectKind::Text) out.push_back(static_cast<const TextObject*>(o));
        return out;
    }
    const TextObject* textShowing(const std::string& text) {
        for (const TextObject* t : texts())
            if (t->text() == text) return t;
        return nullptr;
    }

    // Taps the centre of what an object covers on screen.
    void tapOn(const DisplayObject* object) {
        ASSERT_NE(object, nullptr);
        const Box b = object->contentBounds();
        run->tap(b.x + b.w / 2, b.y + b.h / 2);
    }
    void tapImage(const std::string& asset) { tapOn(image(asset)); }

    void key(const std::string& name, const std::string& phase) { run->runtime().key(name, phase); }
};

// A feed item written tight against its tags, as the maker's server writes them.
struct TestClinic {
    std::string title, description, link;
    std::optional<std::string> guid, enclosure, googlemap;
};

inline std::string feedOf(const std::vector<TestClinic>& clinics) {
    std::string doc = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Clinics</title>\n";
    for (const TestClinic& c : clinics) {
        doc += "<item><title>" + c.title + "</title><description>" + c.description + "</description><link>" + c.link +
               "</link>";
        if (c.guid) doc += "<guid>" + *c.guid + "</guid>";
        if (c.enclosure) doc += "<enclosure>" + *c.enclosure + "</enclosure>";
        if (c.googlemap) doc += "<googlemap>" + *c.googlemap + "</googlemap>";
        doc += "</item>\n";
    }
    return doc + "</channel></rss>\n";
}

}  // namespace vl::test
