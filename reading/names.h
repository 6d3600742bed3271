#pragma once

#include "reading/readingtable.h"
#include "reading/readline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::reading {

class UserWords;

// Finds personal names among a run's words, once their readings are
// chosen, and makes each one word (ReadWord::Name, class PersonName): its
// surname reads as a surname (曾 Zēng), its given name as its characters
// were read, and by word it is written Zhāng Xiǎomíng (README "Pinyin by
// word": the names stage and its evidence).
class NameFinder {
public:
    explicit NameFinder(const ReadingTable& table);

    // The words from line.words[firstWord] on, one run's, read already;
    // names begin only at the words listed in `among` (indices, sorted)
    // where it is given, and only where they would change a surname's
    // reading when `changingOnly` (the readings alone are asked for: no
    // written words).
    void Find(ReadLine& line, std::size_t firstWord, bool sources, const std::vector<std::uint32_t>* among = nullptr,
              bool changingOnly = false) const;

    // Characters [from, to) as one name (names mode): the user's word for
    // it, else a personal name the table lists at its start whole, else a
    // surname (a compound one the table lists, else the first character)
    // and the rest as its given name.
    void WholeRun(ReadLine& line, std::size_t from, std::size_t to, const UserWords* user) const;

    // The reading of a name's surname: CharInfo::surname, or a compound
    // surname's own; in names mode (`given`) its given name's characters'
    // defaults too.
    static void Readings(const ReadingTable& table, ReadLine& line, const ReadWord& name, bool sources, bool given);

    // The key rules and models name a name by (as the word before or after).
    static constexpr std::uint32_t kNameKey = format::kWordKeyBase - 1;

private:
    // A name found at word t: its end (in characters), the words it takes
    // (t to last), its surname's length; how much likelier it is than the
    // word cut of the same characters (cost units; > 0: a name).
    struct Candidate {
        std::size_t last = 0;
        std::uint32_t end = 0;
        std::uint8_t surname = 0;
        std::int64_t margin = 0;
    };
    // Characters of the run [firstWord, count) and those of them that
    // stand alone as words of their own meaning (not function words).
    struct Run {
        std::uint32_t characters = 0;
        std::uint32_t standing = 0;
        // A clause of four characters or more after one just as long: the
        // parallel clauses of verse (绿杨影里，红杏梢头).
        bool parallel = false;
    };
    static bool StandsAlone(const ReadWord& w);
    Candidate Best(const ReadLine& line, std::size_t firstWord, std::size_t t, std::size_t count,
                   const Run& run) const;
    std::int64_t Context(const ReadLine& line, std::size_t firstWord, std::size_t before, std::size_t after,
                         std::size_t count) const;
    std::uint32_t WordCost(const ReadWord& w) const;
    static bool MayCallForAName(const ReadLine& line, std::size_t firstWord, std::size_t t, std::size_t count);

    const ReadingTable* table_;
};

} // namespace lumetra::reading
