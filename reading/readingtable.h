#pragma once

#include "base/bigbuffer.h"
#include "reading/tableformat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::reading {

// The data the reader works from: syllables, per-character entries, a trie
// of words with their costs, classes and readings, and context rules for
// characters standing alone. Either read from a file that
// tools/gen_reading_table.py wrote (format: reading/tableformat.h), checked
// whole before it is used, or built in memory from one reading per
// character (no words, no rules).
class ReadingTable {
public:
    static constexpr std::uint16_t kNoSyllable = format::kNoSyllable;
    static constexpr std::uint16_t kNotAWord = format::kNotAWord;
    static constexpr char32_t kLineStart = format::kLineStart;
    static constexpr char32_t kLineEnd = format::kLineEnd;
    static constexpr std::uint32_t kWordKeyBase = format::kWordKeyBase;

    using Character = format::Character;
    using Rule = format::Rule;
    using RuleKind = format::RuleKind;
    using WordClass = format::WordClass;
    // A prefix of two characters or more in the trie: what follows from it
    // and the word it is, in one load (bits: tableformat.h).
    struct Cell {
        std::uint32_t check, base;
        std::uint64_t bits;
        // The base of what follows (0: nothing does), and whether `next`
        // may be among it (false: it is not).
        std::uint32_t Base() const { return base & ((1u << format::kCellBaseBits) - 1); }
        bool MayGoOn(const format::Character& next) const
        {
            return base >> (format::kCellBaseBits + (next.code & 7)) & 1;
        }
        std::uint8_t Class() const { return static_cast<std::uint8_t>((bits >> format::kCellClassShift) & 15); }
        std::uint32_t Node() const
        {
            return static_cast<std::uint32_t>(bits >> format::kCellNodeShift) & ((1u << format::kCellNodeBits) - 1);
        }
        // Whether it has three characters or more: a word it is has its
        // syllables from ReadingStart() on, else First() and Second().
        bool Long() const { return (bits >> format::kCellLongShift) & 1; }
        // The cost of the word it is when reached at `length` characters;
        // kNotAWord or more where it is no word at that length. A cell is a
        // word only at the length its own bit names (two characters, or
        // more), so that no damaged table makes the reader take the one
        // for the other. (Long() above the cost, less 1 << 16 for a longer
        // word.)
        std::uint32_t WordCost(std::size_t length) const
        {
            return (static_cast<std::uint32_t>(bits >> format::kCellCostShift) & 0x1FFFF) -
                   (length > 2 ? 1u << 16 : 0u);
        }
        // Whether rules of its own may read the word otherwise.
        bool Ruled() const { return bits >> format::kCellRuledShift; }
        std::uint32_t ReadingStart() const
        {
            return static_cast<std::uint32_t>(bits) & ((1u << 2 * format::kCellSyllableBits) - 1);
        }
        std::uint16_t First() const
        {
            return static_cast<std::uint16_t>(bits >> format::kCellSyllableBits) & ((1u << format::kCellSyllableBits) - 1);
        }
        std::uint16_t Second() const
        {
            return static_cast<std::uint16_t>(bits) & ((1u << format::kCellSyllableBits) - 1);
        }
    };
    static_assert(sizeof(Cell) == sizeof(format::Cell));

    // Reads the table at `path` into memory of its own (turned to this
    // machine's byte order where it was written in the other) and checks it
    // whole; throws std::runtime_error with the message
    // "cannot load the reading table 'PATH': REASON" when it is not a file
    // (a FIFO or device is refused without waiting on it), cannot be read,
    // is not a table of this version, or is damaged in any byte (checksum)
    // or any count, offset or index.
    // `shared`: the file mapped rather than copied, so that processes that
    // open it share one copy in memory (a file of the other byte order is
    // still copied). The file must then not be cut or rewritten in place
    // while the table is open; replacing it under a new name (as packages
    // are installed) is safe. By default it is read into memory of its own.
    static std::shared_ptr<const ReadingTable> Open(const std::string& path, bool shared = false);
    // The same from bytes in memory; `name` is the PATH of the message.
    static std::shared_ptr<const ReadingTable> FromBytes(std::string_view bytes, const std::string& name);
    // A table that reads each listed character alone with its one reading
    // ("zhong1": letters, ü as v, then the tone 1-5); the first listed wins.
    static std::shared_ptr<const ReadingTable>
    FromCharacters(const std::vector<std::pair<char32_t, std::string>>& readings);
    // The table of a window rule, given by its output for each UTF-16 code
    // unit: the units whose output is a reading in tone marks and a space
    // read as that reading.
    static std::shared_ptr<const ReadingTable> FromRule(const std::function<std::u16string_view(char16_t)>& rule);
    // The same over constant data that outlives the table (built with the
    // program): the syllables' offsets (one more than the syllables) and
    // names, and one entry per code point from `first` on.
    static std::shared_ptr<const ReadingTable> FromConstant(std::span<const std::uint32_t> syllableOffsets,
                                                            std::string_view syllableText, char32_t first,
                                                            std::span<const Character> dense);

    // The path it was opened from (or the name it was given).
    const std::string& Name() const { return name_; }
    ReadingTable(const ReadingTable&) = delete;
    ReadingTable& operator=(const ReadingTable&) = delete;

    // Find and Prefetch (below) over a copy of what they read, for loops
    // that store entries as they go: the copy cannot alias what they store.
    class Finder {
    public:
        const Character* Find(char32_t c) const
        {
            const Character* e = nullptr;
            return FindNear(c, e) ? e : table_->FindExtra(c);
        }
        // Find's answer into `entry` where it needs no search; false where
        // it does (a character beyond the dense range in a block with others
        // the table reads).
        bool FindNear(char32_t c, const Character*& entry) const
        {
            if (c - first_ < size_) {
                const Character& e = dense_[c - first_];
                entry = e.syllable == kNoSyllable ? nullptr : &e;
                return true;
            }
            entry = nullptr;
            return c >= 0x110000 || !table_->extraBlocks_[c >> 8];
        }
        void Prefetch(std::uint32_t base, const Character& next) const
        {
            __builtin_prefetch(cells_ + base + next.code);
        }

    private:
        friend class ReadingTable;
        Finder(const ReadingTable& t)
            : table_(&t),
              dense_(t.dense_.data()),
              cells_(t.cells_.data()),
              size_(t.dense_.size()),
              first_(t.denseFirst_)
        {
        }
        const ReadingTable* table_;
        const Character* dense_;
        const Cell* cells_;
        std::size_t size_;
        char32_t first_;
    };
    Finder MakeFinder() const { return Finder(*this); }
    // The entry of a character the table reads, or null.
    const Character* Find(char32_t c) const { return MakeFinder().Find(c); }
    // The prefix that `next` continues from the prefixes of `base` (a
    // character's stateBase, or a cell's Base()), or null: one load. Every
    // base and code was checked on loading.
    const Cell* Next(std::uint32_t base, const Character& next) const
    {
        const Cell& cell = cells_[base + next.code];
        return cell.check == base ? &cell : nullptr;
    }
    // Starts loading what Next(base, next) reads.
    void Prefetch(std::uint32_t base, const Character& next) const { MakeFinder().Prefetch(base, next); }
    // The syllable of the k-th character of a word of three characters or
    // more (the loader checked that any k below the longest word's length
    // lies within the readings).
    std::uint16_t WordSyllable(const Cell& word, std::size_t k) const { return readings_[word.ReadingStart() + k]; }
    // The syllables of a word's other reading that a word rule gives (its
    // Rule::syllable), `length` of them (the loader checked that any length
    // up to the longest word's lies within them).
    const std::uint16_t* Alternative(std::uint16_t start) const { return alternatives_.data() + start; }
    // The syllables of a word of three characters or more, as the table
    // holds them.
    std::span<const std::uint16_t> LongWordSyllables(const Cell& word, std::size_t length) const
    {
        return readings_.subspan(word.ReadingStart(), length);
    }
    // The syllables of the word of `length` characters a cell is, into
    // out[0, length).
    void WordSyllables(const Cell& word, std::size_t length, std::uint16_t* out) const
    {
        if (length == 2) {
            out[0] = word.First();
            out[1] = word.Second();
        } else {
            for (std::size_t k = 0; k < length; ++k)
                out[k] = WordSyllable(word, k);
        }
    }
    // The rule of `c` of this kind and context, or null: one probe of a
    // hash table.
    const Rule* FindRule(char32_t c, RuleKind kind, char32_t a, char32_t b) const
    {
        const std::uint32_t key = static_cast<std::uint32_t>(c) | static_cast<std::uint32_t>(kind) << 24;
        const std::uint32_t hash = (key * format::kHashA) ^ (a * format::kHashB) ^ (b * format::kHashC);
        if (!InFilter(ruleFilter_.data(), format::kRuleFilterWordBits, hash))
            return nullptr;
        std::uint32_t h = hash >> ruleShift_ & ruleMask_;
        for (std::size_t probes = 0; probes < rules_.size(); ++probes, h = (h + 1) & ruleMask_) {
            const Rule& r = rules_[h];
            if (r.key == key && r.a == a && r.b == b)
                return &r;
            if (r.key == 0)
                return nullptr;
        }
        return nullptr;
    }
    // Every reading of a character, its default first; the first
    // `common` of them are in common use; what the dictionary says of each
    // (kCharReadingFlags; empty for a table built in memory).
    struct Readings {
        std::span<const std::uint16_t> all;
        std::size_t common;
        std::span<const std::uint8_t> flags;
    };
    Readings CharacterReadings(const Character& entry) const;
    // A character's CharInfo (record 0, all zero, where it has none).
    const format::CharInfo& Info(const Character& entry) const { return infos_[entry.info]; }
    // Every character the table reads, by code point: its entry.
    template <class Visit>
    void ForEachCharacter(Visit&& visit) const
    {
        for (std::size_t i = 0; i < dense_.size(); ++i)
            if (dense_[i].syllable != kNoSyllable)
                visit(static_cast<char32_t>(denseFirst_ + i), dense_[i]);
        for (const format::Extra& e : extra_)
            if (e.entry.syllable != kNoSyllable)
                visit(static_cast<char32_t>(e.codePoint), e.entry);
    }
    // The learned model of a character standing alone, or null.
    const format::ModelHead* ModelOf(const Character& entry) const
    {
        const std::uint16_t m = infos_[entry.info].model;
        return m ? &models_[m - 1] : nullptr;
    }
    // Its weights: a hash table of 2^weightBits slots (tableformat.h).
    std::span<const format::ModelWeight> ModelWeights(const format::ModelHead& model) const
    {
        return weights_.subspan(model.weightStart, std::size_t{1} << model.weightBits);
    }
    std::span<const format::ModelHead> Models() const { return models_; }
    // Every rule slot (empty ones have key 0), for tools that rewrite them.
    std::span<const Rule> RuleSlots() const { return rules_; }
    // The bytes it was read from (empty for a table built in memory): a
    // record's place in the file is its address less Bytes().data().
    std::span<const unsigned char> Bytes() const { return bytes_; }

    std::uint16_t UnknownCost() const { return unknownCost_; }
    // A personal name's given name of one character, of two (names stage).
    std::uint32_t GivenOneCost() const { return givenOneCost_; }
    std::uint32_t GivenTwoCost() const { return givenTwoCost_; }
    std::size_t MaxWordLength() const { return maxWordLength_; }
    std::size_t SyllableCount() const { return syllableCount_; }
    std::string_view SyllableName(std::size_t id) const
    {
        return syllableText_.substr(syllableOffsets_[id], syllableOffsets_[id + 1] - syllableOffsets_[id]);
    }
    // The id of a syllable ("yi2"), or kNoSyllable.
    std::uint16_t FindSyllable(std::string_view name) const;
    // How a word is written by word (bits: its syllables), by its key as
    // rules name it (kWordKeyBase + node, or a single character's code
    // point); all zero where it is its syllables joined in lower case.
    struct WordForm {
        std::uint32_t capitals = 0, spaces = 0, hyphens = 0;
        std::uint32_t light = 0; // syllables written light by word (the dictionary's neutral tones)
        bool surname = false;    // a single character that is a surname, or a compound surname
        bool verb = false;       // it may be a verb
    };
    WordForm FormOf(std::uint32_t key) const;
    // The characters written only in traditional text, each with its
    // simplified form (銀 银), by the first; none for a built table.
    std::vector<std::pair<char32_t, char32_t>> SimplifiedForms() const;

private:
    ReadingTable() = default;
    // Whether the filter of 2^wordBits words may hold the key of hash `h`
    // (tableformat.h).
    static bool InFilter(const std::uint64_t* words, std::uint32_t wordBits, std::uint32_t h)
    {
        const std::uint64_t mask = std::uint64_t{1} << (h & 63) | std::uint64_t{1} << (h >> 6 & 63) |
                                   std::uint64_t{1} << (h >> 12 & 63);
        return (words[h >> (32 - wordBits)] & mask) == mask;
    }
    static std::shared_ptr<ReadingTable> Load(const unsigned char* bytes, std::size_t size, const std::string& name);
    // Sets up a table of characters alone: no words, pairs or rules.
    void CharactersOnly(std::span<const std::uint32_t> syllableOffsets, std::string_view syllableText, char32_t first,
                        std::span<const Character> dense);
    const Character* FindExtra(char32_t c) const;

    std::string name_;
    BigBuffer copy_; // what Open read
    std::shared_ptr<void> mapping_; // or the file, mapped
    std::unique_ptr<std::uint64_t[]> data_; // or the bytes given, or a built table's sections

    std::span<const std::uint32_t> syllableOffsets_;
    std::string_view syllableText_;
    std::size_t syllableCount_ = 0;
    char32_t denseFirst_ = 0;
    std::span<const Character> dense_;
    std::span<const format::Extra> extra_;
    std::vector<bool> extraBlocks_ = std::vector<bool>(0x1100); // blocks of 256 code points with extras
    std::span<const Cell> cells_;
    std::span<const std::uint16_t> readings_;
    std::span<const format::CharInfo> infos_;
    std::span<const std::uint16_t> charReadings_;
    std::span<const Rule> rules_;
    std::uint32_t ruleMask_ = 0;
    int ruleShift_ = 31;
    std::span<const std::uint64_t> ruleFilter_;
    std::span<const std::uint32_t> simplifiedOf_;
    std::span<const format::WordForm> forms_;
    std::span<const std::uint8_t> readingFlags_;
    std::span<const format::ModelHead> models_;
    std::span<const format::ModelWeight> weights_;
    std::span<const std::uint16_t> alternatives_;
    std::span<const unsigned char> bytes_;
    mutable std::once_flag formsIndexed_;
    mutable std::vector<std::uint32_t> formSlots_; // FormOf's: index + 1 into forms_, 0 empty
    mutable int formShift_ = 32;
    std::uint16_t unknownCost_ = 0;
    std::uint32_t givenOneCost_ = format::kNotAName, givenTwoCost_ = format::kNotAName;
    std::size_t maxWordLength_ = 1;
};

} // namespace lumetra::reading
