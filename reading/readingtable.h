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
        std::uint16_t cost; // as a word of its own
        std::uint32_t reserved;
        std::uint16_t ruleCount; // how many context rules it has
        std::uint16_t syllable;  // reading when it stands alone; kNoSyllable: not read
    };
    struct Node {
        std::uint32_t childStart;
        std::uint16_t childCount;
        std::uint16_t cost;         // kNotAWord when no word ends here
        std::uint32_t readingStart; // of a word of two characters or more
    };
    // A child in the trie, packed so that the search, the word's cost and
    // whether to go on need one load: code point (21 bits), cost (16),
    // whether the node has children (1), node (26).
    struct Edge {
        std::uint64_t bits;
        char32_t CodePoint() const { return static_cast<char32_t>(bits >> 43); }
        std::uint16_t Cost() const { return static_cast<std::uint16_t>(bits >> 27); }
        bool HasChildren() const { return (bits >> 26) & 1; }
        std::uint32_t Node() const { return static_cast<std::uint32_t>(bits & 0x3FFFFFF); }
    };
    enum RuleKind : std::uint8_t { kPrevious, kNext, kTwoBefore, kTwoAfter, kAround, kDoubledBefore };
    // The first two characters of a word, the edge they lead along and,
    // when they are a word themselves, their readings.
    struct PairSlot {
        char32_t a = 0, b = 0; // a == 0: empty
        Edge edge{};
        std::uint16_t first = 0, second = 0;
        std::uint32_t reserved = 0;
    };
    // A context rule of a character standing alone: when the context
    // (a, b) is around it, its reading is `syllable`. Of the rules that
    // match, the one of lowest rank wins. Context by kind: kPrevious and
    // kNext: a; kTwoBefore: a b before it; kTwoAfter: a b after it; kAround:
    // a before, b after; kDoubledBefore: one read character twice before
    // it (a and b 0).
    struct Rule {
        std::uint32_t key; // the character | kind << 24; 0: an empty slot
        std::uint32_t a, b;
        std::uint16_t syllable;
        std::uint16_t rank;
    };

    // Maps `path`; throws std::runtime_error with a message naming the file
    // when it cannot be read or is not a table of this version.
    static std::shared_ptr<const ReadingTable> Open(const std::string& path);
    // A table that reads each listed character alone with its one reading
    // ("zhong1": letters, ü as v, then the tone 1-5).
    static std::shared_ptr<const ReadingTable>
    FromCharacters(const std::vector<std::pair<char32_t, std::string>>& readings);

    ~ReadingTable();
    ReadingTable(const ReadingTable&) = delete;
    ReadingTable& operator=(const ReadingTable&) = delete;

    const Character* Find(char32_t c) const
    {
        if (c - denseFirst_ < dense_.size()) {
            const Character& e = dense_[c - denseFirst_];
            return e.syllable == kNoSyllable ? nullptr : &e;
        }
        return c < 0x110000 && extraBlocks_[c >> 8] ? FindExtra(c) : nullptr;
    }
    // The edge that `c` leads along from a character or a node, or null.
    const Edge* Child(const Character& from, char32_t c) const { return Child(from.childStart, from.childCount, c); }
    // The edge from `a` along `b` (the first two characters of a word), or
    // null: a filter that stays in the processor's cache rules out most
    // pairs, which start no word; the others take one probe of a hash table.
    const PairSlot* Pair(char32_t a, char32_t b) const
    {
        const std::uint32_t bit =
            (static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ static_cast<std::uint32_t>(b) * 0x85EBCA77u) >>
            (32 - kPairFilterBits);
        if (!((pairFilter_[bit >> 6] >> (bit & 63)) & 1))
            return nullptr;
        std::uint32_t h = PairHash(a, b) & pairMask_;
        for (std::size_t probes = 0; probes < pairs_.size(); ++probes, h = (h + 1) & pairMask_) {
            const PairSlot& slot = pairs_[h];
            if (slot.a == a && slot.b == b)
                return &slot;
            if (slot.a == 0)
                return nullptr;
        }
        return nullptr;
    }
    const Edge* Child(const Edge& from, char32_t c) const
    {
        if (!from.HasChildren() || from.Node() >= nodes_.size())
            return nullptr;
        const Node& n = nodes_[from.Node()];
        if (n.childStart > children_.size() || n.childCount > children_.size() - n.childStart)
            return nullptr;
        return Child(n.childStart, n.childCount, c);
    }
    const Edge* Child(std::uint32_t start, std::uint32_t childCount, char32_t c) const
    {
        const Edge* first = children_.data() + start;
        const Edge* const end = first + childCount;
        std::size_t count = childCount;
        while (count > 0) { // lower bound
            const std::size_t half = count / 2;
            if (first[half].CodePoint() < c) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first < end && first->CodePoint() == c ? first : nullptr;
    }
    // The syllable of the k-th character of the word that `node` ends, or
    // kNoSyllable where the table is damaged.
    std::uint16_t WordSyllable(std::uint32_t node, std::size_t k) const
    {
        if (node >= nodes_.size() || nodes_[node].readingStart >= readings_.size() - k)
            return kNoSyllable;
        const std::uint16_t s = readings_[nodes_[node].readingStart + k];
        return s < SyllableCount() ? s : kNoSyllable;
    }
    // The rule of `c` of this kind and context, or null: one probe of a
    // hash table. Its syllable may be out of range in a damaged table.
    const Rule* FindRule(char32_t c, RuleKind kind, char32_t a, char32_t b) const
    {
        const std::uint32_t key = static_cast<std::uint32_t>(c) | static_cast<std::uint32_t>(kind) << 24;
        std::uint32_t h = ((key * 0x9E3779B1u) ^ (a * 0x85EBCA77u) ^ (b * 0xC2B2AE3Du)) >> ruleShift_ & ruleMask_;
        for (std::size_t probes = 0; probes < rules_.size(); ++probes, h = (h + 1) & ruleMask_) {
            const Rule& r = rules_[h];
            if (r.key == key && r.a == a && r.b == b)
                return &r;
            if (r.key == 0)
                return nullptr;
        }
        return nullptr;
    }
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
    std::uint32_t PairHash(char32_t a, char32_t b) const
    {
        return (static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ static_cast<std::uint32_t>(b) * 0x85EBCA77u) >>
               pairShift_;
    }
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
    static constexpr int kPairFilterBits = 21;
    static constexpr std::size_t kPairFilterWords = std::size_t{1} << (kPairFilterBits - 6);
    std::span<const PairSlot> pairs_;
    std::span<const std::uint64_t> pairFilter_;
    std::vector<std::uint64_t> ownedPairFilter_;
    std::vector<PairSlot> ownedPairs_; // a built table's: one empty slot
    std::vector<Rule> ownedRules_;     // likewise
    std::uint32_t pairMask_ = 0;
    int pairShift_ = 31;
    std::vector<bool> extraBlocks_ = std::vector<bool>(0x1100); // blocks of 256 code points with extras
    std::span<const Character> dense_;
    std::span<const Extra> extra_;
    std::span<const Node> nodes_;
    std::span<const Edge> children_;
    std::span<const std::uint16_t> readings_;
    std::span<const Rule> rules_;
    std::uint32_t ruleMask_ = 0;
    int ruleShift_ = 31;
    std::uint16_t unknownCost_ = 0;
    std::size_t maxWordLength_ = 1;
};

} // namespace lumetra::reading
