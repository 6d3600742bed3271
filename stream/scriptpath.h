#pragma once

#include "stream/streamconverter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra::stream {

struct ScriptLinesApi;
struct ScriptLines;

// The window's script on whole lines, as the window runs it, through the
// script-lines module (loaded on first use: beside the program, else the
// installed one). Failures throw Failure (status 4): the module or its
// engine cannot be had, the engine fails on a line, a line is longer than
// 100,000 UTF-16 code units (the engine's memory grows with the line, about
// 0.4 KB a character). One thread's.
class ScriptPath {
public:
    ScriptPath();
    ~ScriptPath();
    ScriptPath(const ScriptPath&) = delete;
    ScriptPath& operator=(const ScriptPath&) = delete;

    // A new input, named `name` in messages.
    void Begin(const std::string& name);
    // Decoded text of the input: each line it completes is converted and
    // written with its line feed; the rest waits for more, or is written
    // without one at the end (`eof`).
    void Feed(std::u16string_view units, bool eof, Sink& out);
    // Writes the line that waits, if any, without a line feed (what
    // precedes an invalid sequence).
    void Flush(Sink& out);

private:
    void Check() const;
    void Convert(Sink& out, bool lineFeed);

    const ScriptLinesApi& api_;
    ScriptLines* lines_ = nullptr;
    std::string name_;
    std::uint64_t line_ = 0; // lines of this input through the script so far
    std::u16string pending_;
    std::string bytes_;
};

} // namespace lumetra::stream
