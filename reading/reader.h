#pragma once

#include "reading/readingtable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra::reading {

// Chooses one reading for each character of a line:
// - each run of characters the table reads is cut into words by least total
//   cost (the words' -log frequencies), a dynamic programme over the trie,
//   O(n * longest word);
// - a word of two characters or more gives its characters their readings;
// - a character standing alone gets its default reading, unless one of its
//   context rules (best first) matches the characters around it in the line;
// - with `sandhi`, 一 and 不 take their tone changes: 不 before a fourth
//   tone becomes bú; 一 becomes yí before a fourth tone and yì before the
//   others, but stays yī after 第, beside another numeral and at the end of
//   a run.
// A Reader is cheap and not shared between threads; the table is.
class Reader {
public:
    explicit Reader(std::shared_ptr<const ReadingTable> table, bool sandhi = false);

    // Sets out[i] to the syllable id of text[i], or kNoSyllable for a
    // character the table does not read. `text` is one line (or part of one)
    // without its line break.
    void Read(const char32_t* text, std::size_t n, std::uint16_t* out);
    // The same with the table's entries of the characters already looked up
    // (ReadingTable::Find).
    void Read(const char32_t* text, const ReadingTable::Character* const* entries, std::size_t n, std::uint16_t* out);

    const ReadingTable& Table() const { return *table_; }

private:
    void ReadRun(const char32_t* line, std::size_t lineLength, std::size_t from, std::size_t to,
                 const ReadingTable::Character* const* entries, std::uint16_t* out);
    std::uint16_t Alone(const char32_t* line, std::size_t lineLength, std::size_t i,
                        const ReadingTable::Character& entry) const;
    void ApplySandhi(const char32_t* text, std::size_t from, std::size_t to, std::uint16_t* out) const;

    std::shared_ptr<const ReadingTable> table_;
    bool sandhi_;
    std::uint16_t yi1_, yi2_, yi4_, bu2_, bu4_;
    std::vector<std::uint8_t> tones_; // per syllable id
    std::vector<const ReadingTable::Character*> entries_;
    std::vector<std::uint64_t> cost_;
    std::vector<std::uint32_t> from_, node_;
    std::vector<const ReadingTable::PairSlot*> pair_;
};

} // namespace lumetra::reading
