#include "app/options.h"

#include <charconv>
#include <cstdlib>

#include "app/host_address.h"

namespace vl {

const char* usageText() {
    return "usage: vertaline [--headless] [--screen WxH] [--documents DIR] [--os NAME]\n"
           "                 [--feed-server HOST] [--website HOST] [--script FILE]\n"
           "  --headless        run without a window (needs --script)\n"
           "  --screen WxH      screen size in pixels, landscape (default 960x640)\n"
           "  --documents DIR   where data.txt is kept (default $XDG_DATA_HOME/vertaline)\n"
           "  --os NAME         the operating system's name the app reports\n"
           "  --feed-server H   the maker's feed server (default 127.0.0.1:8642)\n"
           "  --website H       the maker's web site (default 127.0.0.1:8642)\n"
           "  --script FILE     run the commands of FILE (headless)\n";
}

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto num = [](std::string_view s, int& out) {
        if (s.empty()) return false;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size() && out >= 1 && out <= 16384;
    };
    return num(std::string_view(text).substr(0, x), w) && num(std::string_view(text).substr(x + 1), h);
}

}  // namespace

std::variant<AppOptions, std::string> parseOptions(const std::vector<std::string>& args,
                                                   const std::function<const char*(const char*)>& getenv) {
    AppOptions o;
    std::optional<std::string> feed, site;
    if (const char* v = getenv("VERTALINE_FEED_SERVER"); v && *v) feed = v;
    if (const char* v = getenv("VERTALINE_WEBSITE"); v && *v) site = v;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--screen") {
            if (!value(v)) return "--screen needs a size such as 960x640";
            if (!parseSize(v, o.screenWidth, o.screenHeight))
                return "--screen: \"" + v + "\" is not a size such as 960x640";
        } else if (a == "--documents") {
            if (!value(v) || v.empty()) return "--documents needs a directory";
            o.documents = v;
        } else if (a == "--os") {
            if (!value(v) || v.empty()) return "--os needs a name";
            // The name is saved in data.txt, whose format cannot hold these characters.
            if (v.find_first_of("~:=") != std::string::npos) return "--os: the name may not contain ~ : or =";
            o.os = v;
        } else if (a == "--feed-server") {
            if (!value(v)) return "--feed-server needs a host";
            feed = v;
        } else if (a == "--website") {
            if (!value(v)) return "--website needs a host";
            site = v;
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return "--script needs a file";
            o.script = v;
        } else {
            return "unknown argument \"" + a + "\"";
        }
    }
    auto base = [](const std::optional<std::string>& given,
                   const char* what) -> std::variant<std::string, std::string> {
        const std::string setting = given.value_or(std::string(kDefaultHost));
        if (auto b = hostBaseAddress(setting))
            return std::variant<std::string, std::string>(std::in_place_index<0>, *b);
        return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                      std::string(what) + ": \"" + setting + "\" is not a host name");
    };
    auto f = base(feed, "--feed-server");
    if (f.index() == 1) return std::get<1>(f);
    auto s = base(site, "--website");
    if (s.index() == 1) return std::get<1>(s);
    o.feedServer = std::get<0>(f);
    o.website = std::get<0>(s);
    if (o.headless && !o.script && !o.help) return "--headless needs --script FILE";
    return o;
}

std::variant<AppOptions, int> readCommandLine(int argc, char** argv, const std::function<void(std::string_view)>& out,
                                              const std::function<void(std::string_view)>& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseOptions(args, [](const char* name) { return std::getenv(name); });
    if (auto* error = std::get_if<std::string>(&parsed)) {
        err("vertaline: " + *error + "\n" + usageText());
        return 2;
    }
    if (std::get<AppOptions>(parsed).help) {
        out(usageText());
        return 0;
    }
    return std::get<AppOptions>(parsed);
}

}  // namespace vl
