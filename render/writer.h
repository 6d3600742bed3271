#pragma once

#include "base/spillfile.h"
#include "render/document.h"
#include "render/options.h"
#include "render/speller.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::reading {
class Reader;
class ReadingTable;
class ReadLine;
namespace format {
struct Character;
}
} // namespace lumetra::reading

namespace lumetra::render {

// Writes read lines in one of the formats, each line without its line
// feed:
// - Text: each read character becomes its reading and one space; the rest
//   is copied, a final CR included.
// - Ruby: a block (<div>) per line, an empty line an empty block with a
//   <br>, so that N lines give N blocks and read as lines without the
//   style sheet; a line in the other script than the page's says so
//   (<div lang="zh-Hant">); each read character as
//     <ruby class="t2 p" data-r="háng, héng">行<rp>(<rt
//     lang="zh-Latn-pinyin">xíng<rp>)</ruby>
//   (t1-t5 its tone, 5 neutral; p and the other readings (data-r, out of
//   the accessible name, shown on hover by the style) when it
//   has another syllable, not counting the shown one's neutral or full form
//   nor a reading written the same in the tone style; u when its reading came from a default or rule and
//   the page marks those; data-w on the first character of a word of two
//   characters or more, its length); other text escaped (render/markup.h). On a
//   worksheet a character without pinyin is bare, and one with a write-in
//   space has the class b and no other readings, its rt aria-hidden.
// - Json: {"line":N,"text":"…","tokens":[…]}, text being the line without
//   its CR; a token is a read character
//     {"text":"行","reading":"háng","readings":["háng","xíng"],"source":"word"}
//   (readings: all the character's readings, the chosen one wherever it
//   is; source: word, user, rule or default) or a stretch of other text
//     {"text":"，"}
// By word (WriteOptions::byWord), from a reader that divides written words:
// - Text: the line as render/speller.h writes it;
// - Ruby: each written word one <ruby class="w"> with its pinyin as written
//   over its characters (朋友 péngyou), each syllable in a <span class="tN">
//   when the page colours tones; other text escaped as it is;
// - Json: the line's "written" text after "text", and tokens of written
//   words {"text":"朋友","written":"péngyou","syllables":["péng","you"]}
//   (syllables in lower case) and of other text {"text":"。","written":"."}.
// Pages and JSON show nothing of a line cut short by an invalid sequence;
// text shows what precedes it.
class LineWriter {
public:
    // Syllables as `reader` names them (the user's words included).
    LineWriter(const reading::Reader& reader, const WriteOptions& options, Script pageScript);

    // At most this many bytes are written per byte of a line, plus
    // kSlack per call.
    std::size_t PerByte() const { return perByte_; }
    static constexpr std::size_t kSlack = 256 + 24;
    // Whether every line ends with a line feed, the last too (pages and
    // JSON), or only where the input had one (text).
    bool EndsEveryLine() const { return options_.format != Format::Text; }
    bool NeedsSources() const { return options_.format != Format::Text; }
    const WriteOptions& Options() const { return options_; }
    // The speller by word, or null.
    const Speller* Spelling() const { return speller_.get(); }

    // What writing by word spells a line into, kept by its owner between
    // lines so that its buffers grow only; one thread's at a time.
    struct Scratch {
        std::string text;
        std::vector<Speller::Token> tokens;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        Scratch& Cleared()
        {
            text.clear();
            tokens.clear();
            return *this;
        }
    };

    // Writes a line read already (`cut`: it stops at an invalid sequence);
    // `number` is its line number (JSON).
    char* Write(const reading::ReadLine& line, bool cut, std::uint64_t number, Scratch& scratch, char* out) const;
    // Writes the characters [from, to) of a line read already as text: the
    // readings the whole line gave them.
    char* WriteText(const reading::ReadLine& line, std::size_t from, std::size_t to, Scratch& scratch,
                    char* out) const;
    // The line as text in stretches, the i-th ending at character ends[i]
    // (ascending), the first starting at 0: what WriteText writes for each,
    // the line written once.
    std::vector<std::string> TextStretches(const reading::ReadLine& line, const std::vector<std::size_t>& ends,
                                           Scratch& scratch) const;

    // A line too long to hold whole, written window by window: each window
    // read with the text around it, and written from `from` to `to` (its
    // characters; `to` at the window's size takes the line's CR too).
    // - Text and pages: what Write writes, in pieces; a page's block says the
    //   first window's script.
    // - Json: {"line":N,"tokens":[…],"text":"…"} ("written" after "text" by
    //   word): the text, kept on disk until then, after the tokens, and a
    //   stretch of other text longer than a window in several tokens.
    struct Continued {
        std::uint64_t number = 1;
        bool begun = false;
        bool firstToken = true;
        Speller::State spell;
        SpillFile text, written;
        std::string scratch;
        Scratch spelled;
    };
    char* Begin(const reading::ReadLine& window, Continued& c, char* out) const;
    char* Continue(const reading::ReadLine& window, std::size_t from, std::size_t to, Continued& c, char* out) const;
    // Ends the line (without its line feed), through `write`.
    void End(Continued& c, const std::function<void(const char*, std::size_t)>& write) const;

private:
    // Characters [from, to) of a line spelled with spans: from the first's
    // own writing to the next's.
    static std::string_view SpelledStretch(const reading::ReadLine& line, const Scratch& s, std::size_t from,
                                           std::size_t to);
    // A syllable as written, with the space that follows it in text; copied
    // whole, so the output needs sizeof(bytes) of slack.
    struct Rendered {
        char bytes[23];
        std::uint8_t length;
    };
    std::string_view Syllable(std::uint16_t id) const { return {rendered_[id].bytes, rendered_[id].length}; }
    char* Ruby(const reading::ReadLine& line, char* out) const;
    char* Json(const reading::ReadLine& line, std::uint64_t number, char* out) const;
    char* RubyOpen(const reading::ReadLine& line, char* out) const;
    // A character's other readings, as a page offers them, and their
    // attribute (data-r="…", its opening quote left open before them).
    static constexpr std::size_t kMostOthers = 16;
    std::size_t OtherReadings(const reading::ReadingTable& table, const reading::format::Character& entry,
                              std::uint16_t syllable, std::uint16_t (&others)[kMostOthers]) const;
    char* PutOthers(char* out, const std::uint16_t* others, std::size_t count) const;
    char* RubyRange(const reading::ReadLine& line, std::size_t from, std::size_t to, char* out) const;
    char* JsonRange(const reading::ReadLine& line, std::size_t from, std::size_t to, bool& first, char* out) const;
    char* WordText(const reading::ReadLine& line, std::size_t from, std::size_t to, Scratch& s, char* out) const;
    char* WordRuby(const reading::ReadLine& line, Scratch& s, char* out) const;
    char* WordRubyRange(const reading::ReadLine& line, std::size_t from, std::size_t to, Speller::State& state,
                        Scratch& s, char* out) const;
    char* WordJson(const reading::ReadLine& line, std::uint64_t number, Scratch& s, char* out) const;
    char* WordJsonTokens(const reading::ReadLine& line, const Scratch& s, bool& first, char* out) const;

    const reading::ReadingTable* table_;
    WriteOptions options_;
    Script pageScript_;
    std::string_view rubyText_, blankText_; // what opens a ruby text, in the style's language
    std::vector<Rendered> rendered_;  // per syllable id
    // Text's syllables in 8 bytes each, where every one fits (tone marks
    // or numbers do): a table a twelfth the size, copied in one store.
    std::vector<std::uint64_t> packed_;
    std::vector<std::uint8_t> packedLength_;
    std::vector<std::uint8_t> tones_; // per syllable id
    // Per syllable id, equal where the spelling is: as written in the
    // style; its letters without the tone.
    std::vector<std::uint32_t> spelling_, letters_; // pages only
    std::size_t perByte_ = 3;
    // JSON: each syllable as a quoted string, and the list of readings of
    // each character with several (by its CharInfo).
    std::vector<std::string> quoted_, readingLists_;
    std::string ReadingList(std::span<const std::uint16_t> readings) const;
    // The same in slots of fixed size, copied whole (and so without a call
    // per piece), where they fit: quotedSlots_[id] and
    // listSlots_[info] (0: does not fit), with their lengths.
    static constexpr std::size_t kQuotedSlot = 16, kListSlot = 48;
    std::vector<std::array<char, kQuotedSlot>> quotedSlots_;
    std::vector<std::array<char, kListSlot>> listSlots_;
    std::vector<std::uint8_t> quotedLength_, listLength_;
    char* PutQuoted(char* out, std::uint16_t id) const
    {
        if (!quotedSlots_.empty()) {
            std::memcpy(out, quotedSlots_[id].data(), kQuotedSlot);
            return out + quotedLength_[id];
        }
        const std::string& q = quoted_[id];
        std::memcpy(out, q.data(), q.size());
        return out + q.size();
    }
    std::shared_ptr<const Speller> speller_; // by word
};

} // namespace lumetra::render
