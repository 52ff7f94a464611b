// The built artwork: every image the app names is in the manifest at its content size, and its
// 1x, "-@2" and "-@4" files are PNGs of exactly 1, 2 and 4 times that size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kAssetDir = VL_BINARY_DIR "/assets";

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

std::map<std::string, Size> readManifest() {
    std::map<std::string, Size> images;
    std::ifstream in(kAssetDir + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Size size;
        if (fields >> name >> size.width >> size.height) {
            images[name] = size;
        }
    }
    return images;
}

// Width and height from a PNG's IHDR chunk (big-endian, right after the 8-byte signature and
// the chunk's length and type); nothing when the file is missing or is no PNG.
std::optional<Size> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return std::nullopt;
    }
    constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (std::size_t i = 0; i < kSignature.size(); ++i) {
        if (head[i] != kSignature[i]) {
            return std::nullopt;
        }
    }
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') {
        return std::nullopt;
    }
    auto bigEndian = [&head](std::size_t at) {
        return static_cast<int>(std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
                                std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]});
    };
    return Size{bigEndian(16), bigEndian(20)};
}

// "SpineGlow/C1_glow.png", "-@2" -> "SpineGlow/C1_glow-@2.png"
std::string variantName(const std::string& name, const std::string& suffix) {
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Every image the scenes ask for, with the content size they show it at.
std::vector<std::pair<std::string, Size>> imagesTheAppNames() {
    std::vector<std::pair<std::string, Size>> images = {
        {"BG.png", {610, 420}},
        {"SplashScreen.png", {610, 420}},
        {"Spine.png", {371, 840}},
        {"Spine_Head.png", {371, 840}},
        {"ZoomINButton.png", {59, 57}},
        {"ZoomOUTButton.png", {59, 57}},
        {"TextBox.png", {280, 237}},
        {"Arrow.png", {33, 37}},
        {"newMenu.png", {400, 30}},
        {"newSearch.png", {158, 71}},
        {"menu_LargeList.png", {197, 401}},
        {"menu_LargeBox.png", {145, 107}},
        {"menu_SmallBox.png", {145, 67}},
        {"CloseButton.png", {57, 58}},
        {"logo.png", {150, 67}},
        {"MeridellLogo.png", {87, 49}},
        {"Find_Back.png", {163, 31}},
        {"Find_IL.png", {106, 28}},
        {"Find_KY.png", {106, 28}},
        {"Find_TX.png", {106, 28}},
        {"Find_Book.png", {224, 96}},
        {"Find_ListBox.png", {260, 253}},
        {"Find_ListBox_MASK.png", {220, 200}},
    };
    const std::vector<std::string> vertebrae = {"C1",  "C2", "C3", "C4", "C5", "C6", "C7",     "T1",    "T2",
                                                "T3",  "T4", "T5", "T6", "T7", "T8", "T9",     "T10",   "T11",
                                                "T12", "L1", "L2", "L3", "L4", "L5", "Sacrum", "Coccyx"};
    for (const auto& id : vertebrae) {
        const Size glow = id == "Sacrum" ? Size{104, 81} : id == "Coccyx" ? Size{118, 81} : Size{104, 51};
        images.push_back({"SpineGlow/" + id + "_glow.png", glow});
        images.push_back({"Symptom_" + id + ".png", {280, 306}});
    }
    return images;
}

TEST(Artwork, ManifestListsEveryImageTheAppNamesAtItsContentSize) {
    const auto manifest = readManifest();
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << kAssetDir << " (is vl_assets built?)";
    for (const auto& [name, size] : imagesTheAppNames()) {
        const auto found = manifest.find(name);
        ASSERT_NE(found, manifest.end()) << name << " is missing from the manifest";
        EXPECT_EQ(found->second, size) << name;
    }
    // The search-list row background sets the row height: the row's label sits 15 units below
    // the row's top, centred, so rows are 30 high.
    ASSERT_TRUE(manifest.count("listItemBg.png"));
    EXPECT_EQ(manifest.at("listItemBg.png").height, 30);
}

TEST(Artwork, EveryImageIsShippedAtOneTwoAndFourTimesItsContentSize) {
    const auto manifest = readManifest();
    ASSERT_FALSE(manifest.empty());
    for (const auto& [name, size] : manifest) {
        for (const auto& [suffix, scale] : {std::pair{"", 1}, std::pair{"-@2", 2}, std::pair{"-@4", 4}}) {
            const std::string file = variantName(name, suffix);
            const auto actual = pngSize(kAssetDir + "/" + file);
            ASSERT_TRUE(actual.has_value()) << file << " is missing or not a PNG";
            EXPECT_EQ(*actual, (Size{size.width * scale, size.height * scale})) << file;
        }
    }
}

}  // namespace
