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

TEST(NoOpenerMessage, GivesTheNumberOrTheAddress) {
    struct Case {
        std::string url, titleHas, messageHas;
    };
    const Case cases[] = {
        {"tel:(502) 555-0100", "phone", "Call the clinic on (502) 555-0100."},
        {"TEL:555", "phone", "on 555."},
        {"https://maps.example.com/?q=1%20Main%20St", "map", "https://maps.example.com/?q=1%20Main%20St"},
        {"geo:38.2,-85.7", "map", "geo:38.2,-85.7"},
    };
    for (const Case& c : cases) {
        const auto [title, message] = noOpenerMessage(c.url);
        EXPECT_NE(title.find(c.titleHas), std::string::npos) << c.url << ": " << title;
        EXPECT_NE(message.find(c.messageHas), std::string::npos) << c.url << ": " << message;
    }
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
    void opener(int status) {
        const auto file = bin.path() / "xdg-open";
        std::ofstream(file) << "#!/bin/sh\nexit " << status << "\n";
        chmod(file.c_str(), 0755);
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

}  // namespace
}  // namespace vl
