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
    ReadingLines(std::shared_ptr<const reading::ReadingTable> table, const reading::ReadOptions& read,
                 const WriteOptions& write, std::shared_ptr<const reading::UserWords> user = nullptr,
                 Script pageScript = Script::Simplified);
    ~ReadingLines() override;

    Result Convert(const char* in, std::size_t n, char* out, bool replaceInvalid,
                   std::uint64_t firstLine) const override;
    std::size_t OutputBound(std::size_t n) const override { return n * writer_.PerByte() + LineWriter::kSlack; }
    unsigned FirstPartPercent() const override { return 52; } // reading ahead is little next to choosing readings
    bool NumbersLines() const override { return writer_.Options().format == Format::Json; }
    bool WholeLines() const override { return true; }

    // Text held in memory (lines kept, invalid sequences read as U+FFFD),
    // its first line numbered `firstLine`: what Convert writes for it.
    std::string ConvertText(std::string_view text, std::uint64_t firstLine = 1) const;
    // One paragraph (UTF-8 without a line break; invalid sequences read as
    // U+FFFD) read whole and written as text in stretches: the i-th ends at
    // byte ends[i] (ascending), the first starting at 0. Each stretch holds
    // its characters with the readings the whole paragraph gives them, so
    // that a word across two stretches keeps its reading. (A paragraph that
    // holds line feeds is written stretch by stretch.)
    std::vector<std::string> ConvertStretches(std::string_view paragraph, std::span<const std::size_t> ends) const;

private:
    std::unique_ptr<const reading::Reader> reader_;
    LineWriter writer_;
};

} // namespace lumetra::render
