#include "reading/reader.h"

#include <algorithm>

namespace lumetra::reading {

// The words' classes are the table's.
static_assert(static_cast<int>(WordClass::Noun) == format::kNoun &&
              static_cast<int>(WordClass::PersonName) == format::kPersonName &&
              static_cast<int>(WordClass::Title) == format::kTitle);
static_assert(ReadLine::kNoSyllable == format::kNoSyllable);

Reader::Reader(std::shared_ptr<const ReadingTable> table, ReadOptions options, std::shared_ptr<const UserWords> user)
    : table_(std::move(table)),
      options_(options),
      user_(user && !user->Empty() ? std::move(user) : nullptr),
      segmenter_(*table_),
      names_(*table_),
      chooser_(*table_, options, user_.get()),
      sandhi_(*table_)
{
    if (options_.byWord)
        orthography_.emplace(*table_);
    tones_.resize(SyllableCount());
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        const std::string_view name = SyllableName(i);
        const char last = name.empty() ? '5' : name.back();
        tones_[i] = last >= '1' && last <= '5' ? static_cast<std::uint8_t>(last - '0') : 5;
    }
}

void Reader::Read(const char32_t* text, std::size_t n, std::uint16_t* out, Source* sources)
{
    ReadLine line;
    line.Reserve(n);
    std::copy(text, text + n, line.text);
    for (std::size_t i = 0; i < n; ++i)
        line.entries[i] = table_->Find(text[i]);
    line.size = line.context = n;
    Read(line, sources != nullptr);
    std::copy(line.syllables, line.syllables + n, out);
    if (sources)
        std::copy(line.sources, line.sources + n, sources);
}

void Reader::Read(ReadLine& line, bool sources)
{
    line.wordCount = 0;
    const ReadingTable::Character* const* entries = line.entries;
    const std::size_t n = line.context;
    // Nothing read, then the runs of read characters: found without
    // branches, where a run starts and ends being a matter of the text.
    std::fill(line.syllables, line.syllables + line.size, ReadingTable::kNoSyllable);
    if (sources)
        std::fill(line.sources, line.sources + line.size, Source::None);
    if (bounds_.size() < n + 2)
        bounds_.resize(n + 2);
    std::uint32_t* const bounds = bounds_.data();
    std::size_t count = 0;
    bool before = false; // whether the character before was read
    for (std::size_t k = 0; k < n; ++k) {
        const bool read = entries[k] != nullptr;
        bounds[count] = static_cast<std::uint32_t>(k);
        count += read != before;
        before = read;
    }
    bounds[count] = static_cast<std::uint32_t>(n);
    count += before; // a run to the end
    for (std::size_t r = 0; r + 1 < count; r += 2)
        ReadRun(line, bounds[r], bounds[r + 1], sources);
}

void Reader::ReadRun(ReadLine& line, std::size_t from, std::size_t to, bool sources)
{
    const std::size_t firstWord = line.wordCount;
    // Names are found in the words of a table that has words (not one of a
    // reading per character).
    const bool names = table_->MaxWordLength() >= 2 && options_.findNames;
    if (options_.names) {
        names_.WholeRun(line, from, to, user_.get());
    } else if (user_) {
        // The user's words first, longest from the left; the table's words
        // between them.
        std::size_t stretch = from;
        for (std::size_t i = from; i < to;) {
            const UserWords::Match m = user_->LongestWord(line.text + i, to - i);
            if (m.length == 0) {
                ++i;
                continue;
            }
            segmenter_.Words(line, stretch, i);
            line.words[line.wordCount++] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + m.length),
                                            ReadWord::User, format::kOther, 0, 0xFFFFFFFF, m.syllables};
            i += m.length;
            stretch = i;
        }
        segmenter_.Words(line, stretch, to);
    } else {
        // The bulk case: the word cut gives the table's readings, the
        // chooser looks only at the words that have rules.
        pending_.clear();
        segmenter_.Words(line, from, to, &pending_, sources);
        chooser_.ChooseListed(line, firstWord, pending_, sources);
    }
    if (options_.names || user_)
        chooser_.Choose(line, firstWord, sources);
    // The names among the words read: a name's surname reads as a surname,
    // its given name as its characters were read. Without writing by word
    // a name matters only where its surname reads otherwise, at a
    // character with rules (its surname's rules): those the word cut listed.
    if (names && !options_.names) {
        if (options_.byWord)
            names_.Find(line, firstWord, sources);
        else if (user_ || !pending_.empty())
            names_.Find(line, firstWord, sources, user_ ? nullptr : &pending_, true);
    }
    if (options_.sandhi)
        sandhi_.Apply(line, from, to, firstWord, tones_);
    if (options_.byWord)
        orthography_->Divide(line, firstWord, user_.get(), options_.names);
}

} // namespace lumetra::reading
