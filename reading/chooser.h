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
// - a character standing alone, by precedence (README "How it reads"): a
//   grammar rule that matches the characters and words around it, else its
//   learned model where it has one, else a fitted rule, else its default
//   (the user's, where a word of one character gives one; the user's
//   reading is never the model's to change); in a name, the surname reads
//   as after 姓;
// - a numeral and a measure word that the table joins (一行) before a noun
//   the measure word's reading after that numeral (一行字 yì háng zì);
// - a word of two readings by role the one its rules call for (很大方
//   dàfang).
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

    // What the rules and the default read word t (a character standing
    // alone, of the run from firstWord) as, without its model: the reading,
    // whether a rule gave it and whether that rule is the grammar's.
    struct RulesReading {
        std::uint16_t syllable;
        Source source; // Rule, Default or User
        bool grammar;
    };
    RulesReading Rules(const ReadLine& line, std::size_t firstWord, std::size_t t) const;

private:
    std::uint16_t Alone(const ReadLine& line, std::size_t firstWord, std::size_t t, Source& source) const;
    void NumberOfThings(ReadLine& line, std::size_t k, bool sources) const;
    void ByRole(ReadLine& line, std::size_t firstWord, std::size_t k, bool sources) const;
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
