#pragma once

#include "render/options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::reading {
class Reader;
class ReadLine;
} // namespace lumetra::reading

namespace lumetra::render {

// Writes a read line as pinyin text by word, as the national orthography
// writes it, from the written words the reader divided
// (reading/orthography.h):
// - a written word's syllables joined, an apostrophe before a syllable that
//   starts with a, o or e inside it (Xī'ān), a hyphen where the word has
//   one; written words apart by one space;
// - capitals where the reader set them, and on the first word of a
//   sentence: the line's start, after . ? ! and after an opening quote that
//   follows a colon;
// - punctuation in its Western form, with the spacing of Western text: 。→.
//   ，、→, ？→? ！→! ：→: ；→; ”“→" ’‘→' （）→() 【】→[] ……→... ——→—;
//   book titles 《》 and 〈〉 become quotation marks " and '; the
//   ideographic space a space; the interpunct · of foreign names parts two
//   capitalised words; the other full-width forms become ASCII;
// - other text copied, a space put between it and a word where neither has
//   one (2008 nián, wǒ yǒu 3 gè), but not before ASCII punctuation that
//   attaches to what precedes it (, . ; : ! ? ) ] } % " '); a final CR
//   copied.
class Speller {
public:
    Speller(const reading::Reader& reader, const WriteOptions& options);

    // A written word (read characters) or a stretch of other text: the
    // characters [begin, end) and, in the output, its writing [at, at +
    // length) without the space before it.
    struct Token {
        std::uint32_t begin, end;
        std::size_t at, length;
        bool word;
    };
    // Appends the line written by word to `out`, the line's own text after
    // its context (a final CR) as it is; when given, its tokens to
    // `tokens`, and to `spans`, per character of the context and one more,
    // where its own writing lies in `out`: a syllable without the
    // apostrophe, hyphen or space before it, a mark as written (the last
    // entry: where the context's writing ends).
    void Spell(const reading::ReadLine& line, std::string& out, std::vector<Token>* tokens,
               std::vector<std::pair<std::size_t, std::size_t>>* spans) const;

    // Where the writing stands after a character, for a line written in
    // pieces.
    struct State {
        enum class Last { Start, Blank, Word, Close, Open, Text } last = Last::Start;
        bool sentence = true;  // the next word starts a sentence
        bool apart = false;    // an interpunct since the last word
        char32_t lastMark = 0; // the last closing mark's character
        bool touched = false;  // the stretch of text not read is next to a read character
        bool afterQuote = false; // a quotation's end mark and its closing quote were the last
    };
    // The characters [from, to) of the line's context, from `state` on (the
    // characters before them are context only); `spans`, when given, is
    // indexed by character and has room for them.
    void Spell(const reading::ReadLine& line, std::size_t from, std::size_t to, State& state, std::string& out,
               std::vector<Token>* tokens, std::vector<std::pair<std::size_t, std::size_t>>* spans) const;

    // A syllable as written in the style, in lower case.
    std::string_view Lower(std::uint16_t id) const { return lower_[id]; }

private:
    std::vector<std::string> lower_, capital_; // per syllable id
    std::vector<std::uint8_t> vowelStart_;     // per syllable id: starts with a, o or e
};

} // namespace lumetra::render
