#pragma once

#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/readline.h"

#include <cstddef>
#include <cstdint>

namespace lumetra::reading {

// Gives the words of a run their characters' readings:
// - a word of the table or of the user's its own;
// - a character standing alone its default, unless one of its rules (best
//   first) matches the characters and words around it in the line (in a
//   name, the surname reads as after 姓);
// - a numeral and a measure word that the table joins (一行) before a noun
//   the measure word's reading after that numeral (一行字 yì háng zì).
class Chooser {
public:
    Chooser(const ReadingTable& table, ReadOptions options) : table_(&table), options_(options) {}

    // The words from line.words[firstWord] on, which are one run's; sets
    // the sources too when `sources`.
    void Choose(ReadLine& line, std::size_t firstWord, bool sources) const;

private:
    std::uint16_t Alone(const ReadLine& line, std::size_t firstWord, std::size_t t, Source& source) const;
    bool NameBeforeTitle(const ReadLine& line, std::size_t t) const;

    const ReadingTable* table_;
    ReadOptions options_;
};

} // namespace lumetra::reading
