/*
 * Opens scenes by name through a SceneManager and checks the order of their life cycle, the
 * refusal of repeated or unknown names, the release of discarded scenes and their place on the
 * stage. SetUp registers two factories, which build a TestScene each time they are called. The
 * scenes write their steps into a shared Journal, and the tests compare it with the expected
 * sequence.
 */
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

struct Journal {
    std::vector<std::string> events;
};

class TestScene final : public SceneModule {
public:
    TestScene(Runtime& rt, std::shared_ptr<Journal> j, std::string name, bool withClean)
        : m_rt(rt), m_j(std::move(j)), m_name(std::move(name)), m_withClean(withClean) {
        // Uses the members, since the parameters j and name have been moved from by now.
        m_j->events.push_back("init " + m_name);
    }
    ~TestScene() override { m_j->events.push_back("drop " + m_name); }
    std::shared_ptr<Group> create() override {
        m_j->events.push_back("create " + m_name);
        auto g = m_rt.newGroup(nullptr);
        auto r = m_rt.newRect(g.get(), 0, 0, 10, 10);
        // A cycle object -> handler -> object, which the discard must break.
        r->addTapListener([r](const TapEvent&) { return r->alpha > 0; });
        return g;
    }
    // Beta answers false, so the expected events below hold "drop Beta" with no "clean Beta"
    // before it.
    bool hasClean() const override { return m_withClean; }
    void clean() override { m_j->events.push_back("clean " + m_name); }

private:
    Runtime& m_rt;
    // Shared ownership matters at teardown: the fixture's j is destroyed before scenes, and a
    // scene still open then writes its "drop" event through this pointer.
    std::shared_ptr<Journal> m_j;
    std::string m_name;
    bool m_withClean;
};

class SceneManagerTest : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    RecordingConsole console;
    SceneManager scenes{rt, console};
    std::shared_ptr<Journal> j = std::make_shared<Journal>();

    void SetUp() override {
        for (auto [name, clean] : {std::pair{"Alpha", true}, std::pair{"Beta", false}})
            scenes.registerScene(name, [this, name = std::string(name), clean = clean] {
                return std::make_shared<TestScene>(rt, j, name, clean);
            });
    }
};

TEST_F(SceneManagerTest, ReplacesInTheDocumentedOrder) {
    scenes.openScene("Alpha");
    scenes.openScene("Beta");
    scenes.openScene("Alpha");
    // The new scene is initialised and created before the old one is cleaned and dropped, so both
    // exist for a moment.
    EXPECT_EQ(j->events,
              (std::vector<std::string>{"init Alpha", "create Alpha", "init Beta", "create Beta", "clean Alpha",
                                        "drop Alpha", "init Alpha", "create Alpha", "drop Beta"}));
    EXPECT_EQ(scenes.currentName(), "Alpha");
    EXPECT_EQ(rt.stage().numChildren(), 1u);
}

TEST_F(SceneManagerTest, SameNameIgnoringCaseDoesNothingAndUnknownNamesAreRefused) {
    scenes.openScene("Alpha");
    const auto group = scenes.currentGroup();
    scenes.openScene("ALPHA");
    scenes.openScene("alpha");
    EXPECT_EQ(scenes.currentGroup(), group);
    EXPECT_EQ(scenes.scenesOpened(), 1);
    scenes.openScene("Gamma");
    EXPECT_EQ(scenes.currentName(), "Alpha");
    // One line in all: Gamma's refusal is reported, while reopening Alpha in another case logs
    // nothing.
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find("Gamma"), std::string::npos);
}

TEST_F(SceneManagerTest, DiscardDropsListenersSoTheOldSceneIsFreed) {
    scenes.openScene("Alpha");
    // Weak pointers let the test watch the group and its rectangle without keeping them alive.
    std::weak_ptr<Group> old = scenes.currentGroup();
    std::weak_ptr<DisplayObject> rect = old.lock()->children()[0];
    scenes.openScene("Beta");
    rt.advance(2);
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(rect.expired()) << "the handler's cycle was broken";
}

TEST_F(SceneManagerTest, SceneGroupGoesBeneathObjectsPlacedOutsideIt) {
    // Placed on the stage before any scene, yet it must end up after the group of a scene opened
    // later.
    auto overlay = rt.newRect(nullptr, 0, 0, 5, 5);
    scenes.openScene("Alpha");
    scenes.openScene("Beta");
    ASSERT_EQ(rt.stage().numChildren(), 2u);
    EXPECT_EQ(rt.stage().children()[0], scenes.currentGroup());
    EXPECT_EQ(rt.stage().children()[1], overlay);
}

}  // namespace
}  // namespace vl
