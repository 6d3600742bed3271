#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace lumetra::reading {

namespace format {
struct Character; // a character's entry in the table: the engine's own
}

// Where a character's reading came from.
enum class Source : std::uint8_t {
    None,    // not read
    Word,    // a word of the table
    User,    // one of the user's words
    Rule,    // a grammar or context rule
    Default, // the character's default, standing alone
    Model,   // the character's learned model, standing alone
    Name,    // a personal name: the surname's reading, the given name's characters' own
};

// What a word is, from its part of speech (jieba's tags). The values are
// the table's own (a test holds them to it).
enum class WordClass : std::uint8_t {
    Other,
    Noun,
    Verb,
    Adjective,
    Adverb,
    Numeral,
    Measure,
    Pronoun,
    Preposition,
    Conjunction,
    Particle,
    Time,
    Place,
    PersonName,
    Idiom,
    Title, // a title or form of address: 先生, 老师, 经理
};

// One word of a run of read characters, as the word cut left it: the
// characters [begin, end) of its line. `key` and `data` are the engine's
// handles on it (how rules name the word; the table's record or the user's
// syllables), meaningful only to the stages that set them.
struct ReadWord {
    std::uint32_t begin, end;
    enum Kind : std::uint8_t {
        Alone, // one character with no word of its own chosen
        Pair,  // a word of two characters
        Word,  // a word of three characters or more
        User,  // one of the user's words
        Name,  // a personal name: a surname of `surname` characters, then its given name
    } kind;
    std::uint8_t wordClass; // a WordClass
    std::uint8_t surname;   // a Name's surname's characters (no initialiser: lines allocate words unset)
    std::uint32_t key;
    const void* data;

    WordClass Class() const { return static_cast<WordClass>(wordClass); }
};

// One line as every stage sees it, from decoding to writing:
// - decoding sets the characters: each one's code point, its entry in the
//   table (null: not read) and where it starts in `bytes` (start[size] is
//   where the decoded text ends);
// - reading sets each read character's syllable (an id of the engine's,
//   kNoSyllable for the others) and, when asked, where it came from, and
//   cuts the runs of read characters into words, in order.
// The arrays belong to the line and grow only (Reserve); a line uses the
// first `size` of each, and nothing is cleared between lines. One thread's.
class ReadLine {
public:
    static constexpr std::uint16_t kNoSyllable = 0xFFFF;

    // Room for a line of `characters` characters (a line has no more
    // characters than bytes).
    void Reserve(std::size_t characters);

    std::string_view bytes; // the line without its line feed
    std::size_t size = 0;   // characters decoded
    std::size_t context = 0; // characters read: all but a final CR
    bool replaced = false;  // an invalid sequence was read as U+FFFD
    char32_t* text = nullptr;
    const format::Character** entries = nullptr;
    std::uint32_t* start = nullptr;
    std::uint16_t* syllables = nullptr;
    Source* sources = nullptr;
    // How each read character is written by word (reading/orthography.h),
    // set only when the reader writes by word.
    std::uint8_t* spelling = nullptr;
    ReadWord* words = nullptr;
    std::size_t wordCount = 0;

    // The bytes of characters [k, j).
    std::string_view Bytes(std::size_t k, std::size_t j) const { return bytes.substr(start[k], start[j] - start[k]); }

private:
    std::unique_ptr<char32_t[]> text_;
    std::unique_ptr<const format::Character*[]> entries_;
    std::unique_ptr<std::uint32_t[]> start_;
    std::unique_ptr<std::uint16_t[]> syllables_;
    std::unique_ptr<Source[]> sources_;
    std::unique_ptr<std::uint8_t[]> spelling_;
    std::unique_ptr<ReadWord[]> words_;
    std::size_t capacity_ = 0;
};

} // namespace lumetra::reading
