#include "app/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/headless_run.h"
#include "platform/core/double_chars.h"

namespace vl {

void toStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void toStderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

namespace {

// The blanks that separate words, as isspace in the C locale counts them.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words of `line` into `words` (views into the line).
void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

bool readNumber(std::string_view s, double& out) {
    auto [p, ec] = doubleFromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::variant<std::vector<ScriptCommand>, std::string> parseScript(const std::string& text) {
    using K = ScriptCommand::Kind;
    std::vector<ScriptCommand> out;
    std::vector<std::string_view> w;
    int lineNo = 0;
    bool exited = false;
    // Lines end at '\n' (a last line without one counts too).
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view raw = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        splitWords(raw, w);
        if (w.empty()) continue;
        auto fail = [&](const std::string& msg) { return std::to_string(lineNo) + ": " + msg; };
        if (exited) return fail("nothing can follow \"app exit\"");
        ScriptCommand c{K::Dump, lineNo};
        const std::string cmd(w[0]);
        auto want = [&](std::size_t n, const char* shape) -> std::optional<std::string> {
            if (w.size() != n + 1) return fail("\"" + cmd + "\" takes " + shape);
            return std::nullopt;
        };
        if (cmd == "wait") {
            if (auto e = want(1, "a time in ms")) return *e;
            if (!readNumber(w[1], c.a) || c.a < 0) return fail("\"" + std::string(w[1]) + "\" is not a time in ms");
            c.kind = K::Wait;
        } else if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel") {
            if (auto e = want(2, "X Y")) return *e;
            if (!readNumber(w[1], c.a) || !readNumber(w[2], c.b)) return fail("\"" + cmd + "\" needs two numbers X Y");
            c.kind = cmd == "tap"    ? K::Tap
                     : cmd == "down" ? K::Down
                     : cmd == "move" ? K::Move
                     : cmd == "up"   ? K::Up
                                     : K::Cancel;
        } else if (cmd == "key") {
            if (auto e = want(2, "NAME PHASE")) return *e;
            if (w[2] != "down" && w[2] != "up")
                return fail("key phase must be \"down\" or \"up\", not \"" + std::string(w[2]) + "\"");
            c.kind = K::Key;
            c.s1 = w[1];
            c.s2 = w[2];
        } else if (cmd == "activate") {
            if (w.size() < 2) return fail("\"activate\" takes an accessible name");
            c.kind = K::Activate;
            // The name as written, inner blanks kept, outer ones dropped.
            const auto start = raw.find(cmd) + cmd.size();
            const auto first = raw.find_first_not_of(" \t", start);
            const auto last = raw.find_last_not_of(" \t\r");
            c.s1 = raw.substr(first, last - first + 1);
        } else if (cmd == "app") {
            if (auto e = want(1, "resume, suspend or exit")) return *e;
            if (w[1] != "resume" && w[1] != "suspend" && w[1] != "exit")
                return fail("app event must be resume, suspend or exit, not \"" + std::string(w[1]) + "\"");
            c.kind = K::App;
            c.s1 = w[1];
            exited = w[1] == "exit";
        } else if (cmd == "alert") {
            if (auto e = want(1, "a button number")) return *e;
            if (!readNumber(w[1], c.a) || c.a < 1 || c.a != std::floor(c.a))
                return fail("\"" + std::string(w[1]) + "\" is not a button number");
            c.kind = K::Alert;
        } else if (cmd == "shot") {
            if (auto e = want(1, "a file name")) return *e;
            c.kind = K::Shot;
            c.s1 = w[1];
        } else if (cmd == "dump") {
            if (auto e = want(0, "nothing")) return *e;
            c.kind = K::Dump;
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
        out.push_back(std::move(c));
    }
    return out;
}

int runScript(const AppOptions& options, const std::vector<ScriptCommand>& commands, const TextSink& out,
              const TextSink& err, const ShotWriter& shot, std::unique_ptr<HttpClient> http) {
    using K = ScriptCommand::Kind;
    HeadlessRun run(options, std::move(http));
    run.launch();
    for (const auto& c : commands) {
        run.settle();
        auto fail = [&](const std::string& msg) {
            err("script:" + std::to_string(c.line) + ": " + msg + "\n");
            return 1;
        };
        switch (c.kind) {
            case K::Wait: run.runtime().advance(c.a); break;
            case K::Tap: run.tap(c.a, c.b); break;
            case K::Down: run.touch(TouchPhase::Began, c.a, c.b); break;
            case K::Move: run.touch(TouchPhase::Moved, c.a, c.b); break;
            case K::Up: run.touch(TouchPhase::Ended, c.a, c.b); break;
            case K::Cancel: run.touch(TouchPhase::Cancelled, c.a, c.b); break;
            case K::Key: run.runtime().key(c.s1, c.s2); break;
            case K::Activate:
                if (!run.activate(c.s1)) return fail("nothing reachable is named \"" + c.s1 + "\"");
                break;
            case K::App:
                run.host().app().systemEvent(c.s1 == "resume"    ? SystemEvent::Resume
                                             : c.s1 == "suspend" ? SystemEvent::Suspend
                                                                 : SystemEvent::Exit);
                break;
            case K::Alert:
                if (!run.device().alertShowing()) return fail("no alert shows");
                if (!run.device().pressAlertButton(static_cast<int>(c.a)))
                    return fail("the alert has no button " + std::to_string(static_cast<int>(c.a)));
                break;
            case K::Shot: {
                if (!shot) return fail("this build cannot write screenshots");
                if (auto e = shot(run, c.s1); !e.empty()) return fail("shot " + c.s1 + ": " + e);
                break;
            }
            case K::Dump: out(run.dump() + "\n"); break;
        }
    }
    return 0;
}

int runScriptFile(const AppOptions& options, const TextSink& out, const TextSink& err, const ShotWriter& shot) {
    const std::string name = options.script->string();
    std::string text;
    bool readable = false;
    if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        readable = !std::ferror(file);
        std::fclose(file);
    }
    if (!readable) {
        err("vertaline: cannot read script " + name + "\n");
        return 2;
    }
    auto parsed = parseScript(text);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        err("vertaline: " + name + ":" + *error + "\n");
        return 2;
    }
    return runScript(options, std::get<0>(parsed), out, err, shot);
}

}  // namespace vl
