// The walkthrough that `make run` plays without a display stays a valid script that runs to
// its end, and every step writes its screenshot at the screen's size.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/screenshot.h"
#include "app/script.h"
#include "support/scratch_dir.h"

namespace vl {
namespace {

TEST(WalkthroughScript, RunsToTheEndWritingEveryShot) {
    std::ifstream file(std::string(VL_SOURCE_DIR) + "/tests/scenarios/walkthrough.txt");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = parseScript(text.str());
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed)) << std::get<std::string>(parsed);
    auto commands = std::get<0>(parsed);

    test::ScratchDir dir;
    std::vector<std::filesystem::path> shots;
    for (auto& c : commands)
        if (c.kind == ScriptCommand::Kind::Shot) {
            c.s1 = (dir.path() / c.s1).string();
            shots.emplace_back(c.s1);
        }
    ASSERT_GE(shots.size(), 9u);  // splash, tour, chart, selection, zoom, panel, menu, picker, list

    AppOptions options;
    options.documents = dir.path() / "documents";
    std::filesystem::create_directories(*options.documents);
    std::string out, err;
    EXPECT_EQ(runScript(options, commands, appendTo(out), appendTo(err), writeScreenshot), 0) << err;
    for (const auto& shot : shots) {
        SDL_Surface* image = IMG_Load(shot.c_str());
        ASSERT_TRUE(image) << shot << " was not written";
        EXPECT_EQ(image->w, 960);
        EXPECT_EQ(image->h, 640);
        SDL_FreeSurface(image);
    }
}

}  // namespace
}  // namespace vl
