#pragma once
// The console sink: where the app's diagnostic lines go. They carry no behaviour and the
// user never sees them. The desktop writes them to standard error; the headless backend
// records them for the dump and for tests.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

class Console {
public:
    virtual ~Console() = default;
    virtual void log(std::string_view line) = 0;
};

// An outside text (an address, a feed's text) made safe for a console line: bytes outside
// printable ASCII and the backslash are written as \xNN, and the text is cut at `maxBytes`
// (marked with "...").
std::string printableForLog(std::string_view text, std::size_t maxBytes = 200);

// Writes each line to standard error, followed by a line feed.
class StderrConsole final : public Console {
public:
    void log(std::string_view line) override;
};

// Keeps every line in order; what tests and the headless dump read.
class RecordingConsole final : public Console {
public:
    void log(std::string_view line) override { m_lines.emplace_back(line); }
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

}  // namespace vl
