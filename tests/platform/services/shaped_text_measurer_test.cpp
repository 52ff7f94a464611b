// The FreeType + HarfBuzz measurer gives the same numbers as SDL_ttf's sizing (TTF_SizeUTF8
// at the reference size, which the desktop measured with before) for every text the app
// shows, so layout and dumps stay what they were and are the same in every build.

#include "platform/services/shaped_text_measurer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <SDL_ttf.h>
#include "app/script.h"

#include <map>

#include "platform/services/font_files.h"
#include "support/scratch_dir.h"
#include "tools/feedserver/feed_server.h"

namespace vl {
namespace {

// SDL_ttf's sizing of a line, scaled as the measurer scales.
class TtfTextMeasurer {
public:
    TtfTextMeasurer() { TTF_Init(); }
    ~TtfTextMeasurer() {
        for (auto& [file, font] : m_open) TTF_CloseFont(font);
        TTF_Quit();
    }
    double lineWidth(const std::string& font, double size, const std::string& text) {
        if (text.empty()) return 0;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(get(font), text.c_str(), &w, &h) != 0) return -1;
        return w * size / ShapedTextMeasurer::kReferencePx;
    }
    double lineHeight(const std::string& font, double size) {
        return TTF_FontHeight(get(font)) * size / ShapedTextMeasurer::kReferencePx;
    }

private:
    TTF_Font* get(const std::string& fontName) {
        const std::string file = fontFileFor(fontName);
        auto& font = m_open[file];
        if (!font) font = TTF_OpenFont((fontDirectory() + "/" + file).c_str(), ShapedTextMeasurer::kReferencePx);
        EXPECT_TRUE(font) << file;
        return font;
    }
    std::map<std::string, TTF_Font*> m_open;
};

const char* const kFonts[] = {"Helvetica", "Helvetica-Bold", "native.systemFont"};

void expectSameMetrics(ShapedTextMeasurer& shaped, TtfTextMeasurer& ttf, const std::string& font,
                       const std::string& text) {
    for (double size : {128.0, 13.0, 7.5}) {
        EXPECT_EQ(shaped.lineWidth(font, size, text), ttf.lineWidth(font, size, text))
            << font << " " << size << " \"" << text << "\"";
    }
}

TEST(ShapedTextMeasurer, AgreesWithSdlTtfOnShapingEdgeCases) {
    ShapedTextMeasurer shaped;
    TtfTextMeasurer ttf;
    // Kerning pairs, ligature candidates, spaces only (the pen's width), marks that combine,
    // characters the fonts lack, wide and narrow glyphs, punctuation the app's texts use.
    const std::string cases[] = {"",
                                 " ",
                                 "    ",
                                 "AV To Wa",
                                 "fi fl ffi",
                                 "e\xCC\x81 \xC3\xA9",
                                 "\xE4\xB8\xAD\xE6\x96\x87",
                                 "\xF0\x9F\x91\x8D",
                                 "C1\xE2\x80\x93"
                                 "C7 \xE2\x80\x9Cquoted\xE2\x80\x9D",
                                 "iiii WWWW",
                                 "Lower back pain, sciatica & numbness (L4/L5)",
                                 "  leading and trailing  "};
    for (const char* font : kFonts) {
        EXPECT_EQ(shaped.lineHeight(font, 128), ttf.lineHeight(font, 128)) << font;
        EXPECT_EQ(shaped.lineHeight(font, 11), ttf.lineHeight(font, 11)) << font;
        for (const auto& text : cases) expectSameMetrics(shaped, ttf, font, text);
    }
}

// Every text object in the dumps of the walkthrough (every scene, the clinic list from the
// demo server), whole and cut at each space as a wrapped paragraph tries it.
TEST(ShapedTextMeasurer, AgreesWithSdlTtfOnEveryTextTheAppShows) {
    std::ifstream file(std::string(VL_SOURCE_DIR) + "/tests/scenarios/walkthrough.txt");
    ASSERT_TRUE(file);
    std::stringstream script;
    script << file.rdbuf();
    auto parsed = parseScript(script.str());
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
    std::vector<ScriptCommand> commands;
    for (const auto& c : std::get<0>(parsed)) {
        if (c.kind == ScriptCommand::Kind::Shot) continue;
        commands.push_back(c);
        commands.push_back({ScriptCommand::Kind::Dump});
    }

    FeedServer server;
    server.start(std::filesystem::path(VL_SOURCE_DIR) / "demo");
    test::ScratchDir dir;
    AppOptions options;
    options.documents = dir.path();
    options.feedServer = server.baseUrl();
    options.website = server.baseUrl();
    std::string out, err;
    ASSERT_EQ(runScript(options, commands, appendTo(out), appendTo(err), nullptr), 0) << err;

    // Each object of a dump starts with "id"; a text object has a string "text" and a "font".
    std::set<std::pair<std::string, std::string>> texts;
    const std::string dumps = out;
    auto stringAt = [&](std::size_t pos) {  // the JSON string starting at dumps[pos] == '"'
        std::string value;
        for (std::size_t i = pos + 1; i < dumps.size() && dumps[i] != '"'; ++i) {
            if (dumps[i] == '\\') {
                const char e = dumps[++i];
                if (e != '"' && e != '\\') return std::string("\\u");  // not one the app's texts use
                value += e;
            } else {
                value += dumps[i];
            }
        }
        return value;
    };
    for (std::size_t at = dumps.find("{\"id\":"); at != std::string::npos;) {
        const std::size_t next = dumps.find("{\"id\":", at + 1);
        const std::string_view object(dumps.data() + at, (next == std::string::npos ? dumps.size() : next) - at);
        const std::size_t text = object.find("\"text\":\"");
        const std::size_t font = object.find("\"font\":\"");
        if (text != std::string_view::npos && font != std::string_view::npos) {
            std::string value = stringAt(at + text + 7);
            if (value != "\\u") texts.emplace(stringAt(at + font + 7), value);
        }
        at = next;
    }
    ASSERT_GT(texts.size(), 50u) << "the walkthrough's dumps hold fewer texts than its scenes show";

    ShapedTextMeasurer shaped;
    TtfTextMeasurer ttf;
    for (const auto& [font, text] : texts) {
        expectSameMetrics(shaped, ttf, font, text);
        for (std::size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', space + 1))
            EXPECT_EQ(shaped.lineWidth(font, 128, text.substr(0, space)),
                      ttf.lineWidth(font, 128, text.substr(0, space)))
                << font << " \"" << text.substr(0, space) << "\"";
    }
}

}  // namespace
}  // namespace vl
