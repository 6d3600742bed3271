#pragma once

#include "reading/readingtable.h"
#include "reading/userwords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra::reading {

// Where a character's reading came from.
enum class Source : std::uint8_t {
    None,    // not read
    Word,    // a word of the table
    User,    // one of the user's words
    Rule,    // a grammar or context rule
    Default, // the character's default, standing alone
};

struct ReaderOptions {
    // The tone changes of 一 and 不: 不 before a fourth tone becomes bú; 一
    // becomes yí before a fourth tone and yì before the others, by the
    // next syllable's own tone where it is read neutral (一个 yí ge). 一
    // keeps yī as a number: after 第, beside another numeral (but before
    // 百 千 万 亿 it changes: 一百 yì bǎi), in dates and days of the week
    // (三月一日, 星期一), at the end of a word (统一) or of a run. Between a
    // doubled verb 一 and 不 are neutral (看一看, 好不好).
    bool sandhi = false;
    // Each run of characters is a personal name: its surname (a compound
    // one when the dictionary lists it as a name) reads as it does after
    // 姓, the given name character by character.
    bool names = false;
};

// Chooses one reading for each character of a line:
// - each run of characters the table reads is cut into words: first the
//   user's words, longest first from the left, then the table's words by
//   least total cost (their -log frequencies), a dynamic programme over
//   the trie, O(n * longest word);
// - a word gives its characters their readings;
// - a character standing alone gets its default reading, unless one of its
//   rules (best first) matches the characters and words around it in the
//   line; a numeral and a measure word that the dictionary joins (一行)
//   read as a number of things before a noun (一行字 yì háng zì);
// - then the tone changes of 一 and 不, when asked for.
// A Reader is cheap and not shared between threads; the table is.
class Reader {
public:
    explicit Reader(std::shared_ptr<const ReadingTable> table, ReaderOptions options = {},
                    std::shared_ptr<const UserWords> user = nullptr);

    // Sets out[i] to the syllable id of text[i], or kNoSyllable for a
    // character the table does not read, and sources[i] (when given) to
    // where it came from. `text` is one line without its line break.
    void Read(const char32_t* text, std::size_t n, std::uint16_t* out, Source* sources = nullptr);
    // The same with the table's entries of the characters already looked up
    // (ReadingTable::Find).
    void Read(const char32_t* text, const ReadingTable::Character* const* entries, std::size_t n, std::uint16_t* out,
              Source* sources = nullptr);

    const ReadingTable& Table() const { return *table_; }
    // Syllables the output can name: the table's, then the user's own.
    std::size_t SyllableCount() const { return user_ ? user_->SyllableCount() : table_->SyllableCount(); }
    std::string_view SyllableName(std::size_t id) const
    {
        return user_ ? user_->SyllableName(id) : table_->SyllableName(id);
    }
    // The tone of a syllable the output can name: 1-4, 5 for the neutral tone.
    std::uint8_t Tone(std::size_t id) const { return tones_[id]; }

private:
    struct Token {
        std::uint32_t start, end;
        enum Kind : std::uint8_t { Alone, Pair, Word, User } kind;
        std::uint8_t wordClass;
        std::uint32_t key; // as rules name words: a code point or kWordKeyBase + node
        const void* data;  // the PairSlot, Edge or user syllables
    };
    void ReadRun(const char32_t* line, std::size_t lineLength, std::size_t from, std::size_t to,
                 const ReadingTable::Character* const* entries, std::uint16_t* out, Source* sources);
    void Segment(const char32_t* text, std::size_t from, std::size_t to,
                 const ReadingTable::Character* const* entries);
    void SegmentName(const char32_t* text, std::size_t from, std::size_t to,
                     const ReadingTable::Character* const* entries);
    std::uint16_t Alone(const char32_t* line, std::size_t n, std::size_t t, Source& source) const;
    bool NameBeforeTitle(std::size_t t) const;
    void ApplySandhi(const char32_t* text, std::size_t from, std::size_t to,
                     const ReadingTable::Character* const* entries, std::uint16_t* out) const;

    std::shared_ptr<const ReadingTable> table_;
    ReaderOptions options_;
    std::shared_ptr<const UserWords> user_;
    std::uint16_t yi1_, yi2_, yi4_, yi5_, bu2_, bu4_, bu5_;
    std::vector<std::uint8_t> tones_; // per syllable id
    std::vector<const ReadingTable::Character*> entries_;
    std::vector<std::uint64_t> cost_;
    std::vector<std::uint32_t> from_;
    std::vector<const ReadingTable::Edge*> edge_;
    std::vector<const ReadingTable::PairSlot*> pair_;
    // A run has no more tokens than characters, and Read reserves that
    // many: adding one is a store. A copy starts with an empty buffer.
    class Tokens {
    public:
        Tokens() = default;
        Tokens(const Tokens&) {}
        Tokens& operator=(const Tokens&) { return *this; }
        void Reserve(std::size_t n)
        {
            if (n > capacity_) {
                data_ = std::make_unique<Token[]>(n);
                capacity_ = n;
            }
            size_ = 0;
        }
        void clear() { size_ = 0; }
        void push_back(const Token& t) { data_[size_++] = t; }
        std::size_t size() const { return size_; }
        Token& operator[](std::size_t i) { return data_[i]; }
        const Token& operator[](std::size_t i) const { return data_[i]; }
        Token* begin() { return data_.get(); }
        Token* end() { return data_.get() + size_; }

    private:
        std::unique_ptr<Token[]> data_;
        std::size_t size_ = 0, capacity_ = 0;
    };
    Tokens tokens_; // of the run being read
};

} // namespace lumetra::reading
