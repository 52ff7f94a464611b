// The desktop device's opener: an address no program here takes (xdg-open finds no handler)
// ends in a console line and a message box with the number or the address; one it takes ends
// quietly.

#include "platform/sdl/sdl_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_dir.h"

namespace vl {
namespace {

using namespace std::chrono_literals;

TEST(NoOpenerMessage, GivesTheNumberOrTheClinicsAddress) {
    struct Case {
        std::string url, titleHas, messageHas;
    };
    const Case cases[] = {
        {"tel:(502) 555-0100", "phone", "Call the clinic on (502) 555-0100."},
        {"TEL:555", "phone", "on 555."},
        // A map names the street address it searches for, not the map's address.
        {"geo:0,0?q=2+Depot+Square,+Millbrook+Junction,+IL", "map", "address:\n2 Depot Square, Millbrook Junction, IL"},
        {"https://maps.example.com/?api=1&query=1%20Main%20St%2C%20Laurelton", "map", "address:\n1 Main St, Laurelton"},
        {"maps:?daddr=31+Mission+Arch+St", "map", "address:\n31 Mission Arch St"},
        {"geo:38.2,-85.7;u=35", "map", "latitude 38.2, longitude -85.7"},
        // Nothing to read a place from: the address itself.
        {"https://maps.example.com/place/abc", "map", "https://maps.example.com/place/abc"},
        {"geo:0,0", "map", "geo:0,0"},
    };
    for (const Case& c : cases) {
        const auto [title, message] = noOpenerMessage(c.url);
        EXPECT_NE(title.find(c.titleHas), std::string::npos) << c.url << ": " << title;
        EXPECT_NE(message.find(c.messageHas), std::string::npos) << c.url << ": " << message;
    }
    // A control character spelled in the address is not shown as one.
    EXPECT_EQ(noOpenerMessage("geo:0,0?q=1%0AMain").second.find("1\nMain"), std::string::npos);
}

// A stand-in xdg-open on PATH that exits with `status` (3: no program for the address).
class SdlDeviceOpener : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("PATH", bin.path().c_str(), 1);
        // No message box may show here: without a display SDL refuses it at once.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { setenv("PATH", m_path.c_str(), 1); }
    // The stand-in opener also leaves a mark, so a test sees whether it was run.
    void opener(int status) {
        const auto file = bin.path() / "xdg-open";
        std::ofstream(file) << "#!/bin/sh\necho \"$1\" >> '" << (bin.path() / "opened").string() << "'\nexit " << status
                            << "\n";
        chmod(file.c_str(), 0755);
    }
    // A stand-in xdg-mime that names `handler` as the program for every scheme ("" for none).
    void registered(const std::string& handler) {
        const auto file = bin.path() / "xdg-mime";
        std::ofstream(file) << "#!/bin/sh\n[ \"$1 $2\" = \"query default\" ] || exit 1\necho '" << handler << "'\n";
        chmod(file.c_str(), 0755);
    }
    std::string opened() const {
        std::ifstream in(bin.path() / "opened");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Polls the device until the console has `lines` lines, for at most `limit`.
    void settle(SdlDevice& device, const RecordingConsole& console, std::size_t lines,
                std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (console.lines().size() < lines && std::chrono::steady_clock::now() < end) {
            device.poll();
            std::this_thread::sleep_for(20ms);
        }
    }
    test::ScratchDir bin;
    std::string m_path;
};

TEST_F(SdlDeviceOpener, AnAddressNothingOpensIsReportedAndOneThatOpensIsNot) {
    RecordingConsole console;
    SdlDevice device(console);
    opener(3);
    EXPECT_TRUE(device.openURL("tel:5025550100"));
    EXPECT_TRUE(console.lines().empty()) << "reported before the opener ended";
    settle(device, console, 1);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find("nothing here opens tel:5025550100"), std::string::npos) << console.lines()[0];
    EXPECT_NE(console.lines()[0].find("status 3"), std::string::npos) << console.lines()[0];

    opener(0);
    EXPECT_TRUE(device.openURL("https://maps.example.com/?q=1"));
    settle(device, console, 2, 1000ms);  // the opener ends at once; nothing is to come
    EXPECT_EQ(console.lines().size(), 1u);

    // No opener at all.
    std::filesystem::remove(bin.path() / "xdg-open");
    EXPECT_TRUE(device.openURL("tel:5025550100"));
    settle(device, console, 2);
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_NE(console.lines()[1].find("cannot run xdg-open"), std::string::npos) << console.lines()[1];

    // Refused by the policy: never handed to the opener.
    EXPECT_FALSE(device.openURL("javascript:alert(1)"));
}

// A telephone or map address whose scheme no program is registered for never reaches
// xdg-open (which would give it to the web browser); a registered one does, and web pages are
// opened without asking.
TEST_F(SdlDeviceOpener, AnAddressOfASchemeWithNoProgramIsNotHandedToTheOpener) {
    RecordingConsole console;
    SdlDevice device(console);
    opener(0);
    registered("");
    EXPECT_TRUE(device.openURL("tel:5025550100"));
    settle(device, console, 1);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(
        console.lines()[0].find("nothing here opens tel:5025550100 (no program is registered for tel: addresses)"),
        std::string::npos)
        << console.lines()[0];
    EXPECT_TRUE(device.openURL("geo:0,0?q=1+Main+St"));
    settle(device, console, 2);
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_NE(console.lines()[1].find("registered for geo:"), std::string::npos) << console.lines()[1];
    EXPECT_EQ(opened(), "");

    EXPECT_TRUE(device.openURL("https://maps.example.com/?q=1"));
    registered("org.example.Dialer.desktop");
    EXPECT_TRUE(device.openURL("tel:5025550100"));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (opened().find("tel:") == std::string::npos && std::chrono::steady_clock::now() < end) {
        device.poll();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(opened(), "https://maps.example.com/?q=1\ntel:5025550100\n");
    settle(device, console, 3, 500ms);
    EXPECT_EQ(console.lines().size(), 2u);
}

}  // namespace
}  // namespace vl
