#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::reading {

// The data the reader works from: syllables, per-character entries, a trie
// of words with their costs and readings, and context rules for characters
// standing alone. Either mapped read-only from a file written by
// tools/gen_reading_table.py (nothing is parsed or copied at start-up), or
// built in memory from one reading per character (no words, no rules).
class ReadingTable {
public:
    static constexpr std::uint16_t kNoSyllable = 0xFFFF;
    static constexpr std::uint16_t kNotAWord = 0xFFFF;
    // Context beyond the ends of a line, as rules name it.
    static constexpr char32_t kLineStart = 0x110000;
    static constexpr char32_t kLineEnd = 0x110001;

    // A character with its depth-1 node of the trie inline, as every
    // character of a run is looked up.
    struct Character {
        std::uint32_t childStart; // the words that go on from it
        std::uint16_t childCount;
        std::uint16_t cost;      // as a word of its own
        std::uint32_t ruleStart; // its rules, best first
        std::uint16_t ruleCount;
        std::uint16_t syllable;  // reading when it stands alone; kNoSyllable: not read
    };
    struct Node {
        std::uint32_t childStart;
        std::uint16_t childCount;
        std::uint16_t cost;         // kNotAWord when no word ends here
        std::uint32_t readingStart; // of a word of two characters or more
    };
    struct Edge {
        std::uint32_t codePoint;
        std::uint32_t node;
    };
    enum RuleKind : std::uint8_t { kPrevious, kNext, kTwoBefore, kTwoAfter, kAround, kDoubledBefore };
    struct Rule {
        RuleKind kind;
        std::uint8_t reserved;
        std::uint16_t syllable;
        // kPrevious/kNext: a; kTwoBefore: a b before; kTwoAfter: a b after;
        // kAround: a _ b; kDoubledBefore: the same read character twice before.
        std::uint32_t a, b;
    };

    // Maps `path`; throws std::runtime_error with a message naming the file
    // when it cannot be read or is not a table of this version.
    static std::shared_ptr<const ReadingTable> Open(const std::string& path);
    // A table that reads each listed character alone with its one reading
    // ("zhong1": letters, ü as v, then the tone 1-5).
    static std::shared_ptr<const ReadingTable> FromCharacters(
        const std::vector<std::pair<char32_t, std::string>>& readings);

    ~ReadingTable();
    ReadingTable(const ReadingTable&) = delete;
    ReadingTable& operator=(const ReadingTable&) = delete;

    const Character* Find(char32_t c) const
    {
        if (c - denseFirst_ < dense_.size()) {
            const Character& e = dense_[c - denseFirst_];
            return e.syllable == kNoSyllable ? nullptr : &e;
        }
        return c >= extraFirst_ ? FindExtra(c) : nullptr;
    }
    // The node that `c` leads to from a node's children, or 0.
    std::uint32_t Child(const Character& from, char32_t c) const { return Child(from.childStart, from.childCount, c); }
    std::uint32_t Child(std::uint32_t node, char32_t c) const
    {
        return Child(nodes_[node].childStart, nodes_[node].childCount, c);
    }
    std::uint32_t Child(std::uint32_t start, std::uint32_t childCount, char32_t c) const
    {
        const struct Edge* first = children_.data() + start;
        const struct Edge* const end = first + childCount;
        std::size_t count = childCount;
        while (count > 0) { // lower bound
            const std::size_t half = count / 2;
            if (first[half].codePoint < c) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first < end && first->codePoint == c ? first->node : 0;
    }
    const Node& NodeAt(std::uint32_t node) const { return nodes_[node]; }
    std::uint16_t WordSyllable(const Node& word, std::size_t k) const { return readings_[word.readingStart + k]; }
    std::span<const Rule> Rules(const Character& c) const { return rules_.subspan(c.ruleStart, c.ruleCount); }
    std::uint16_t UnknownCost() const { return unknownCost_; }
    std::size_t MaxWordLength() const { return maxWordLength_; }

    std::size_t SyllableCount() const { return syllableOffsets_.empty() ? 0 : syllableOffsets_.size() - 1; }
    std::string_view SyllableName(std::size_t id) const
    {
        return syllableText_.substr(syllableOffsets_[id], syllableOffsets_[id + 1] - syllableOffsets_[id]);
    }
    // The id of a syllable ("yi2"), or kNoSyllable.
    std::uint16_t FindSyllable(std::string_view name) const;

private:
    ReadingTable() = default;
    const Character* FindExtra(char32_t c) const;
    struct Extra {
        std::uint32_t codePoint;
        Character entry;
    };

    // Mapped file (or owned storage for a built table).
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    std::vector<std::uint64_t> owned_;

    std::span<const std::uint32_t> syllableOffsets_;
    std::string_view syllableText_;
    char32_t denseFirst_ = 0;
    char32_t extraFirst_ = 0xFFFFFFFF;
    std::span<const Character> dense_;
    std::span<const Extra> extra_;
    std::span<const Node> nodes_;
    std::span<const struct Edge> children_;
    std::span<const std::uint16_t> readings_;
    std::span<const Rule> rules_;
    std::uint16_t unknownCost_ = 0;
    std::size_t maxWordLength_ = 1;
};

} // namespace lumetra::reading
