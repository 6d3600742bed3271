#pragma once

#include "reading/reader.h"
#include "reading/syllable.h"
#include "text/lineconverter.h"

#include <memory>
#include <string>
#include <vector>

namespace lumetra::reading {

enum class Format {
    Text, // each read character becomes its reading and one space; the rest is copied
    Ruby, // a UTF-8 HTML5 page: <ruby>字<rt>zì</rt></ruby>, the rest escaped, lines kept
    Json, // JSON Lines: per line its number, text and tokens (below)
};

struct Style {
    ToneStyle tone = ToneStyle::Marks;
    bool v = false; // ü written as v
    Format format = Format::Text;
    bool sandhi = false;
    bool names = false; // each run of characters is a personal name
};

// UTF-8 lines in, the same lines with readings out, in a style. A line's
// context is the line itself; a final CR is kept but is not context.
//
// Json writes one object per line, line feeds only:
//   {"line":N,"text":"…","tokens":[…]}
// N counts from the converter's first line; text is the line without its
// CR; a token is a read character
//   {"text":"行","reading":"háng","readings":["háng","xíng"],"source":"word"}
// (readings: all the character's readings, the chosen one wherever it is;
// source: word, user, rule or default) or a stretch of other text
//   {"text":"，"}
class Annotator : public LineConverter {
public:
    Annotator(std::shared_ptr<const ReadingTable> table, const Style& style,
              std::shared_ptr<const UserWords> user = nullptr);

    Result Convert(const char* in, std::size_t n, char* out, bool replaceInvalid,
                   std::uint64_t firstLine) const override;
    std::size_t OutputBound(std::size_t n) const override { return n * perByte_ + 256 + sizeof(Rendered); }
    unsigned FirstPartPercent() const override { return firstPart_; }
    bool NumbersLines() const override { return style_.format == Format::Json; }
    std::string Trouble() const override;
    std::string_view Prologue() const override;
    std::string_view Epilogue() const override;

private:
    // A syllable as written, with the space that follows it in text; copied
    // whole, so the output needs sizeof(bytes) of slack.
    struct Rendered {
        char bytes[23];
        std::uint8_t length;
    };
    std::string_view Syllable(std::uint16_t id) const { return {rendered_[id].bytes, rendered_[id].length}; }

    Reader reader_;
    Style style_;
    std::vector<Rendered> rendered_; // per syllable id
    std::size_t perByte_ = 3;
    unsigned firstPart_ = 52; // reading ahead is little next to choosing readings
};

} // namespace lumetra::reading
