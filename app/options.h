#pragma once
// Command-line options of the vertaline binary (the same for the window and headless runs):
//
//   vertaline [--headless] [--screen WxH] [--documents DIR] [--os NAME]
//             [--feed-server HOST] [--website HOST] [--script FILE]
//
// HOST is "host", "host:port" or with a scheme ("https://feeds.example.org"); without a
// scheme http is meant. VERTALINE_FEED_SERVER and VERTALINE_WEBSITE give the same settings
// from the environment; an option wins over its variable. Without either, the demo server on
// loopback is used.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl {

struct AppOptions {
    bool headless = false;
    int screenWidth = 960;
    int screenHeight = 640;
    std::optional<std::filesystem::path> documents;
    std::optional<std::string> os;  // none: the platform's own name
    std::string feedServer;         // base address, e.g. "http://127.0.0.1:8642"
    std::string website;
    std::optional<std::filesystem::path> script;
    bool help = false;
};

// Parses the arguments after the program name. `getenv` looks up environment variables
// (injectable for tests). Returns the options or an error message naming the bad argument.
std::variant<AppOptions, std::string> parseOptions(const std::vector<std::string>& args,
                                                   const std::function<const char*(const char*)>& getenv);

// The usage text printed for --help and after an argument error.
const char* usageText();

// The start of every runner's main(): the options of the command line (and of the
// environment), or the exit status when there is nothing to run: 0 after the usage went to
// `out` (--help), 2 after "vertaline: <error>" and the usage went to `err`.
std::variant<AppOptions, int> readCommandLine(int argc, char** argv, const std::function<void(std::string_view)>& out,
                                              const std::function<void(std::string_view)>& err);

}  // namespace vl
