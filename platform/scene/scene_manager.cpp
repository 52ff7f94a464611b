#include "platform/scene/scene_manager.h"

#include <cctype>

namespace vl {

std::string lowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

SceneManager::~SceneManager() {
    if (m_group) {
        m_group->removeListenersDeep();
        m_group->removeSelf();
    }
}

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
    m_factories[lowerAscii(name)] = {name, std::move(factory)};
}

bool SceneManager::hasScene(const std::string& name) const { return m_factories.count(lowerAscii(name)) > 0; }

void SceneManager::openScene(const std::string& name) {
    const std::string key = lowerAscii(name);
    if (key == lowerAscii(m_currentName)) return;  // step 1
    auto found = m_factories.find(key);
    if (found == m_factories.end()) {
        m_console.log("openScene: there is no scene called \"" + name + "\"");
        return;
    }
    if (m_inOpen) {
        // A scene's initialisation or constructor asked for another scene: finish this change
        // first, then make that one, as a timer of 0 ms would.
        m_runtime.after(0, [this, name] { openScene(name); });
        return;
    }
    m_inOpen = true;

    // Step 2.
    if (auto old = std::move(m_group)) {
        old->removeListenersDeep();
        old->removeSelf();
    }
    // Steps 3 and 4.
    if (beforeBuild) beforeBuild();
    auto module = found->second.second();
    if (!module) {
        finishOpen(nullptr, nullptr, found->second.first);
        return;
    }
    module->createThen([this, module, shownName = found->second.first](std::shared_ptr<Group> group) {
        finishOpen(module, std::move(group), shownName);
    });
}

void SceneManager::finishOpen(std::shared_ptr<SceneModule> module, std::shared_ptr<Group> group,
                              const std::string& name) {
    if (!group) group = m_runtime.newGroup(nullptr);
    m_runtime.stage().insertAt(0, group);
    // Steps 5 and 6.
    auto previous = std::move(m_module);
    m_module = std::move(module);
    m_group = std::move(group);
    if (previous && previous->hasClean()) previous->clean();
    previous.reset();
    // Step 7.
    m_currentName = name;
    ++m_opened;
    m_inOpen = false;
    m_runtime.after(1, [&rt = m_runtime] { rt.collectGarbage(); });
}

}  // namespace vl
