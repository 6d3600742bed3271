#pragma once

#include "reading/reader.h"
#include "reading/syllable.h"
#include "text/lineconverter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::reading {

enum class Format {
    Text, // each read character becomes its reading and one space; the rest is copied
    Ruby, // a UTF-8 HTML5 page: <ruby>字<rt>zì</rt></ruby>, the rest escaped, a block per line
    Json, // JSON Lines: per line its number, text and tokens (below)
};

struct Style {
    ToneStyle tone = ToneStyle::Marks;
    bool v = false; // ü written as v
    Format format = Format::Text;
    bool sandhi = false;
    bool names = false;         // each run of characters is a personal name
    bool toneColours = false;   // pages: readings coloured by tone
    bool markUncertain = false; // pages: readings of a default or rule marked
};

// UTF-8 lines in, the same lines with readings out, in a style. A line's
// context is the line itself; a final CR is kept in text output but is not
// context. A variation selector or combining mark goes with the character
// before it: it is no context of its own, stays inside that character's
// <ruby> and does not split a word (银︀行 reads yín háng).
//
// Ruby writes one page: a block (<div>) per line, an empty line an empty
// block with a <br>, so that N lines give N blocks and read as lines without
// the style sheet; each read character as
//   <ruby class="t2 p" title="háng, héng">行<rp>(</rp><rt
//   lang="zh-Latn-pinyin">xíng</rt><rp>)</rp></ruby>
// (t1-t5 its tone, 5 neutral; p and the title's other readings when it has
// more than one; u when its reading came from a default or rule and the page
// marks those). Controls (C0, C1 but tab, DEL) and noncharacters, which HTML
// does not allow as text, are shown as "U+0001" in a <span class="cc">.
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
    bool WholeLines() const override { return true; }
    // A page's head: its language from the characters of `sample` (the start
    // of the text: zh-Hant when more are written only in traditional text
    // than only in simplified), `title` escaped.
    std::string Prologue(std::string_view title, std::string_view sample) const override;
    std::string Epilogue() const override;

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
    // The page's script, as its head says: set by Prologue, before any line.
    mutable std::atomic<int> pageScript_{format::kSimplifiedOnly};
    unsigned firstPart_ = 52; // reading ahead is little next to choosing readings
};

} // namespace lumetra::reading
