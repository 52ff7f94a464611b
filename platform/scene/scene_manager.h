#pragma once
// The scene manager: exactly one scene shows at a time, and openScene(name) replaces it.
//
// A scene module is made afresh each time its scene opens (its constructor is the scene's
// initialisation code), builds the scene group in create(), and may clean up in clean() when
// it is left. Timers, tweens and handlers that outlive the scene must hold the module's state
// through shared or weak pointers (modules are shared for that reason), never through a raw
// `this`: the manager drops its own reference when the scene is left.
//
// openScene(name), in this order:
//   1. name equals the showing scene's name, ignoring case: nothing happens.
//   2. The current scene group comes off the screen and is discarded: the listeners of every
//      object in it are dropped, so no cycle object -> handler -> state -> object outlives it.
//   3. The module of `name` is made afresh (its initialisation code runs).
//   4. Its create() runs; the returned group goes on the screen, beneath anything placed on
//      the stage outside the scene group. A scene that waits for a download builds through
//      createThen() instead, and steps 4 (placing the group) to 7 follow when it hands over
//      its group; the download holds the runtime meanwhile, so nothing else runs between.
//   5. The previous scene's clean() runs (not for the start-up module, which has none).
//   6. The previous module is released.
//   7. `name` becomes the showing scene's name.
//   8. Nothing else is cancelled: timers, tweens, overlays, the activity indicator and objects
//      placed outside the scene group survive the change.
// One millisecond after each change the manager asks the runtime to collect what the old
// scene left. A name that is no registered scene writes a console line and changes nothing.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/runtime.h"
#include "platform/services/console.h"

namespace vl {

class SceneModule : public std::enable_shared_from_this<SceneModule> {
public:
    virtual ~SceneModule() = default;
    // Builds the scene's objects into one group and returns it. The group may already be on
    // the stage or not; the manager puts it in place.
    virtual std::shared_ptr<Group> create() = 0;
    // Builds the scene and hands its group to `ready`, at once (by default, from create()) or
    // later, once something the scene waits for has ended. `ready` runs at most once; a scene
    // abandoned before (the app closed during its download) never runs it.
    using Ready = std::function<void(std::shared_ptr<Group>)>;
    virtual void createThen(Ready ready) { ready(create()); }
    virtual bool hasClean() const { return false; }
    virtual void clean() {}
};

using SceneFactory = std::function<std::shared_ptr<SceneModule>()>;

class SceneManager {
public:
    // The name of the start-up module, which "shows" before the first scene opens.
    static constexpr const char* kStartupName = "main";

    SceneManager(Runtime& runtime, Console& console) : m_runtime(runtime), m_console(console) {}
    ~SceneManager();

    // Registers a scene under its name (kept as given; lookups ignore case).
    void registerScene(const std::string& name, SceneFactory factory);
    bool hasScene(const std::string& name) const;

    void openScene(const std::string& name);
    // Runs at step 3, before the module of the new scene is made: the app fixes there what a
    // scene is built for (the screen's shape as it is now).
    std::function<void()> beforeBuild;
    // The showing scene's name as registered (or kStartupName before the first scene).
    const std::string& currentName() const { return m_currentName; }
    const std::shared_ptr<Group>& currentGroup() const { return m_group; }
    int scenesOpened() const { return m_opened; }

private:
    Runtime& m_runtime;
    Console& m_console;
    std::map<std::string, std::pair<std::string, SceneFactory>> m_factories;  // by lower-case name
    std::string m_currentName = kStartupName;
    std::shared_ptr<SceneModule> m_module;
    std::shared_ptr<Group> m_group;
    int m_opened = 0;
    bool m_inOpen = false;
    void finishOpen(std::shared_ptr<SceneModule> module, std::shared_ptr<Group> group, const std::string& name);
};

// Lower-case copy (ASCII), for comparing scene names.
std::string lowerAscii(const std::string& s);

}  // namespace vl
