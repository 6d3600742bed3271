#pragma once

#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/readline.h"
#include "reading/userwords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::reading {

// Gives the words of a run their characters' readings:
// - a word of the table or of the user's its own;
// - a character standing alone its default (the user's, where a word of
//   one character gives one), unless one of its rules (best first) matches
//   the characters and words around it in the line (in a name, the surname
//   reads as after 姓);
// - a numeral and a measure word that the table joins (一行) before a noun
//   the measure word's reading after that numeral (一行字 yì háng zì).
class Chooser {
public:
    Chooser(const ReadingTable& table, ReadOptions options, const UserWords* user = nullptr)
        : table_(&table),
          options_(options),
          user_(user)
    {
    }

    // The words from line.words[firstWord] on, which are one run's; sets
    // the sources too when `sources`.
    void Choose(ReadLine& line, std::size_t firstWord, bool sources) const;
    // The same where the word cut gave the words the table's own readings
    // (Segmenter::Words with `pending`, and `sources` as here) and there
    // are no user's words: only the words it listed.
    void ChooseListed(ReadLine& line, std::size_t firstWord, const std::vector<std::uint32_t>& listed,
                      bool sources) const;

private:
    std::uint16_t Alone(const ReadLine& line, std::size_t firstWord, std::size_t t, Source& source) const;
    bool NameBeforeTitle(const ReadLine& line, std::size_t t) const;
    void NumberOfThings(ReadLine& line, std::size_t k, bool sources) const;
    // The default of `c` standing alone.
    std::uint16_t Default(char32_t c, const ReadingTable::Character& entry, Source& source) const
    {
        if (const std::uint16_t* own = user_ ? user_->Alone(c) : nullptr) {
            source = Source::User;
            return *own;
        }
        source = Source::Default;
        return entry.syllable;
    }

    const ReadingTable* table_;
    ReadOptions options_;
    const UserWords* user_;
};

} // namespace lumetra::reading
