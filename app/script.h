#pragma once
// Scripted headless runs. One command a line; '#' starts a comment:
//
//   wait MS              advance time by MS milliseconds
//   tap X Y              one finger down and up at content point X Y at the same instant
//   down|move|up|cancel X Y   one touch phase of one finger
//   key NAME PHASE       a key event, PHASE "down" or "up"
//   activate NAME        a tap at the centre of the first reachable object whose accessible
//                        name is NAME (the rest of the line, blanks included)
//   app EVENT            resume, suspend or exit (exit ends the run; nothing may follow it)
//   alert N              press button N (from 1) of the alert that shows
//   shot FILE            write a PNG of the screen
//   dump                 print the state as one line of JSON
//
// The whole script is read and checked before anything runs, so a bad line stops the run
// before it has done anything. The application start event comes at time 0.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/options.h"
#include "platform/services/http_client.h"

namespace vl {

struct ScriptCommand {
    enum class Kind { Wait, Tap, Down, Move, Up, Cancel, Key, Activate, App, Alert, Shot, Dump } kind;
    int line = 0;
    double a = 0, b = 0;  // numbers: ms, or x and y, or the button
    std::string s1, s2;   // key name and phase, object name, app event, shot file
};

// Parses a script; on a bad line returns "LINE: message".
std::variant<std::vector<ScriptCommand>, std::string> parseScript(const std::string& text);

// Where a run's text goes: each piece as it is written (a dump line, an error line). A plain
// function rather than a std::ostream, so that the browser's module carries no iostreams.
using TextSink = std::function<void(std::string_view)>;
// A sink that appends to `text`.
inline TextSink appendTo(std::string& text) {
    return [&text](std::string_view piece) { text += piece; };
}

// Standard output and error as sinks; each piece reaches stdout as soon as it is written.
void toStdout(std::string_view text);
void toStderr(std::string_view text);

// Writes a PNG of the screen; returns an empty string on success, else the reason.
class HeadlessRun;
using ShotWriter = std::function<std::string(HeadlessRun& run, const std::filesystem::path& file)>;

// Runs a parsed script headless; dumps go to `out`. `http` replaces the app's own client (the
// page's scripted runs, which must finish each transfer before the next step). Returns 0, or 1 after writing
// "script:LINE: message" to `err` when a command cannot be carried out.
int runScript(const AppOptions& options, const std::vector<ScriptCommand>& commands, const TextSink& out,
              const TextSink& err, const ShotWriter& shot, std::unique_ptr<HttpClient> http = nullptr);

// Reads, checks and runs the script file of `options.script` (the `--headless --script FILE`
// command line of the native and the Node runner): 2 after "vertaline: ..." on `err` when the
// file cannot be read or a line is bad, else what runScript returns. The file is read in one
// piece.
int runScriptFile(const AppOptions& options, const TextSink& out, const TextSink& err, const ShotWriter& shot);

}  // namespace vl
