#pragma once

#include "reading/engine.h"
#include "render/document.h"
#include "render/options.h"
#include "render/writer.h"
#include "text/lineconverter.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::reading {
class Reader;
} // namespace lumetra::reading

namespace lumetra::render {

// The reading engine line by line: each UTF-8 line decoded
// (reading/linedecoder.h), read (reading/reader.h) and written
// (render/writer.h). A line's context is the line itself; a final CR is
// kept in text output but is not context. The document's head and tail
// are render/document.h's; `pageScript` is the one its head says. Writing
// by word (WriteOptions::byWord) reads by word whatever `read` says.
class ReadingLines : public LineConverter {
public:
    // A thread's reader and the buffers of its line and its writing.
    class Workspace;

    ReadingLines(std::shared_ptr<const reading::ReadingTable> table, const reading::ReadOptions& read,
                 const WriteOptions& write, std::shared_ptr<const reading::UserWords> user = nullptr,
                 Script pageScript = Script::Simplified);
    ~ReadingLines() override;

    std::unique_ptr<LineConverter::Workspace> NewWorkspace() const override;
    Result Convert(LineConverter::Workspace* workspace, const char* in, std::size_t n, char* out,
                   bool replaceInvalid, std::uint64_t firstLine) const override;
    std::size_t OutputBound(std::size_t n) const override { return n * writer_.PerByte() + LineWriter::kSlack; }
    unsigned FirstPartPercent() const override { return 52; } // reading ahead is little next to choosing readings
    bool NumbersLines() const override { return writer_.Options().format == Format::Json; }
    bool WholeLines() const override { return true; }
    // A long line read in windows of about WindowBytes() each, cut where
    // the readings on both sides do not depend on each other: between a
    // character the table reads and one it does not, 16 characters or more
    // before the window's end, the next window starting 4 characters before
    // the cut (every rule looks at most two characters and, inside its run,
    // the words, around a character). A window with no such place grows
    // until it has one (a run of read characters longer than a window).
    // The output is what reading the line whole gives, but for JSON's
    // layout (LineWriter::Continued).
    std::unique_ptr<LongLine> StartLongLine(bool replaceInvalid, std::uint64_t line) const override;
    std::size_t WindowBytes() const { return window_; }
    void SetWindowBytes(std::size_t bytes) { window_ = bytes; } // small ones for tests

    // Text held in memory (lines kept, invalid sequences read as U+FFFD),
    // its first line numbered `firstLine`: what Convert writes for it.
    std::string ConvertText(std::string_view text, std::uint64_t firstLine = 1) const;
    std::string ConvertText(Workspace& workspace, std::string_view text, std::uint64_t firstLine = 1) const;
    // One paragraph (UTF-8 without a line break; invalid sequences read as
    // U+FFFD) read whole and written as text in stretches: the i-th ends at
    // byte ends[i] (ascending), the first starting at 0. Each stretch holds
    // its characters with the readings the whole paragraph gives them, so
    // that a word across two stretches keeps its reading. (A paragraph that
    // holds line feeds is written stretch by stretch.)
    std::vector<std::string> ConvertStretches(std::string_view paragraph, std::span<const std::size_t> ends) const;
    std::vector<std::string> ConvertStretches(Workspace& workspace, std::string_view paragraph,
                                              std::span<const std::size_t> ends) const;

    // A paragraph read into the workspace's line: what the writers and
    // the library's per-character calls look at, valid until its next use.
    const reading::ReadLine& Read(Workspace& workspace, std::string_view paragraph, bool sources) const;
    const reading::Reader& Reader() const { return *reader_; }
    const LineWriter& Writer() const { return writer_; }

private:
    class Windowed;
    Workspace& Own(LineConverter::Workspace* given, std::unique_ptr<Workspace>& made) const;
    std::unique_ptr<const reading::Reader> reader_;
    LineWriter writer_;
    std::size_t window_ = 128 << 10;
};

class ReadingLines::Workspace : public LineConverter::Workspace {
public:
    explicit Workspace(const reading::Reader& reader);
    ~Workspace() override;

private:
    friend class ReadingLines;
    std::unique_ptr<reading::Reader> reader;
    std::unique_ptr<reading::ReadLine> line;
    LineWriter::Scratch scratch;
};

} // namespace lumetra::render
