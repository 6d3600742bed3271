#pragma once

#include "reading/chooser.h"
#include "reading/engine.h"
#include "reading/names.h"
#include "reading/readingtable.h"
#include "reading/orthography.h"
#include "reading/readline.h"
#include "reading/sandhi.h"
#include "reading/segmenter.h"
#include "reading/userwords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra::reading {

// Chooses one reading for each character of a decoded line, in stages
// over it, run by run (a run: characters the table reads, one after
// another):
// 1. the word cut (Segmenter): the user's words first, longest from the
//    left, then the table's words between them by least total cost; in
//    names mode the run as a name;
// 2. the readings (Chooser): a word's its own, a character standing alone
//    its default or what its rules call for (in the bulk case, without
//    the user's words, the word cut gives the table's own readings and the
//    chooser looks only at what has rules);
// 3. the personal names among the words (NameFinder): a surname's reading;
// 4. the tone changes of 一 and 不 (Sandhi), when asked for;
// 5. the written words (Orthography), when asked for.
// The words stay in the line for the writers. A Reader is cheap to copy
// and one thread's; the table and the user's words are shared.
class Reader {
public:
    explicit Reader(std::shared_ptr<const ReadingTable> table, ReadOptions options = {},
                    std::shared_ptr<const UserWords> user = nullptr);

    // Reads the line's context: sets each character's syllable (or
    // kNoSyllable, as for characters past the context), its source when
    // `sources`, and the words.
    void Read(ReadLine& line, bool sources = false);

    // The same on code points alone (a line without its line break):
    // out[i] the syllable id of text[i], sources[i] (when given) where it
    // came from.
    void Read(const char32_t* text, std::size_t n, std::uint16_t* out, Source* sources = nullptr);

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
    void ReadRun(ReadLine& line, std::size_t from, std::size_t to, bool sources);

    std::shared_ptr<const ReadingTable> table_;
    ReadOptions options_;
    std::shared_ptr<const UserWords> user_;
    std::vector<std::uint8_t> tones_; // per syllable id
    Segmenter segmenter_;
    NameFinder names_;
    Chooser chooser_;
    Sandhi sandhi_;
    std::optional<Orthography> orthography_; // only when reading by word
    std::vector<std::uint32_t> pending_; // the words the chooser looks at
    std::vector<std::uint32_t> bounds_;  // where the runs of a line start and end
};

} // namespace lumetra::reading
