#pragma once

#include "reading/readingtable.h"
#include "reading/readline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::reading {

// Cuts runs of read characters into words, appending them to the line's
// words in order. Holds the search's arrays, which grow only; a copy is
// one thread's.
class Segmenter {
public:
    explicit Segmenter(const ReadingTable& table) : table_(&table) {}

    // Characters [from, to): the least total cost (the words' -log
    // frequencies; a character that is no word of its own costs the
    // table's unknown cost), a dynamic programme over the trie,
    // O(n * longest word).
    // With `pending`, it also gives each word the table's own readings in
    // line.syllables (a character alone its default; their sources too when
    // `sources`) and appends to `pending`, in order, the words (indices in
    // line.words) that the Chooser must still look at: a character alone
    // that has rules, a word of two characters that is a numeral, a word
    // with rules of its own.
    void Words(ReadLine& line, std::size_t from, std::size_t to, std::vector<std::uint32_t>* pending = nullptr,
               bool sources = false);
private:
    const ReadingTable* table_;
    std::vector<std::uint64_t> cost_;
    std::vector<std::uint32_t> from_;
    std::vector<const ReadingTable::Cell*> cell_;
};

} // namespace lumetra::reading
