#pragma once

#include "reading/engine.h"
#include "reading/readingtable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetra::reading {

// A line of a words file that cannot be read ("FILE:LINE: what is wrong"),
// or a file that cannot be read at all ("FILE: reason", `unreadable`).
class UserWordsError : public std::runtime_error {
public:
    UserWordsError(const std::string& message, const WordsFault& fault)
        : std::runtime_error(message),
          unreadable(fault.kind == WordsFault::Unreadable),
          fault(fault)
    {
    }
    bool unreadable;
    WordsFault fault;
};

// The user's own words, which take precedence over the table's words and
// rules, also in cutting a run into words (words of two characters or more). A words file is UTF-8, one word
// a line: the word, white space, then one syllable per character, with
// tone marks ("词语 cí yǔ") or tone digits ("词语 ci2 yu3"; 5 or none for
// the neutral tone; ü as ü, v or u:). A '#' starts a comment, on a line of
// its own or after the syllables; empty lines are skipped; a later line for
// the same word replaces an earlier one.
// A word of one character changes only that character's reading where it
// stands alone (its default): the table's words that hold it keep theirs,
// and its rules still run. A word applies in both scripts.
class UserWords {
public:
    explicit UserWords(std::shared_ptr<const ReadingTable> table);

    // Adds the words of a file's text; `name` is the FILE of messages.
    // Throws UserWordsError on a malformed line: a reading count that does
    // not match the characters, an unknown syllable, invalid UTF-8.
    void Add(std::string_view text, const std::string& name);
    // Reads and adds a file (a pipe too); an unreadable file is a
    // UserWordsError too.
    void AddFile(const std::string& path);

    bool Empty() const { return index_.empty(); }
    std::size_t Size() const { return index_.size(); }
    std::size_t LongestWord() const { return longest_; }

    // The longest word at the start of [text, text + n), or length 0.
    struct Match {
        std::size_t length = 0;
        const std::uint16_t* syllables = nullptr;
    };
    Match Longest(const char32_t* text, std::size_t n) const
    {
        if (n == 0 || text[0] >= 0x110000)
            return {};
        const char32_t first = Simplified(text[0]);
        if (!((firsts_[first >> 6] >> (first & 63)) & 1))
            return {};
        return Search(text, n);
    }
    // The longest word of two characters or more there, or length 0: what
    // cuts a run into words.
    Match LongestWord(const char32_t* text, std::size_t n) const
    {
        const Match m = Longest(text, n);
        return m.length > 1 ? m : Match{};
    }
    // The user's reading of `c` standing alone (a word of one character),
    // or null.
    const std::uint16_t* Alone(char32_t c) const
    {
        const Match m = Longest(&c, 1);
        return m.length ? m.syllables : nullptr;
    }

    // How a word found (by its syllables, as Match gives them) is written by
    // word; all zero: joined in lower case.
    ReadingTable::WordForm FormOf(const std::uint16_t* syllables) const
    {
        if (forms_.empty())
            return {};
        const auto it = forms_.find(static_cast<std::uint32_t>(syllables - syllables_.data()));
        return it == forms_.end() ? ReadingTable::WordForm{} : it->second;
    }

    // Syllables the table lacks get ids from the table's count on.
    std::size_t SyllableCount() const { return table_->SyllableCount() + extra_.size(); }
    std::string_view SyllableName(std::size_t id) const
    {
        return id < table_->SyllableCount() ? table_->SyllableName(id) : extra_[id - table_->SyllableCount()];
    }

    // The per-user words file: $XDG_CONFIG_HOME/lumetra/words.txt, or
    // ~/.config/lumetra/words.txt when XDG_CONFIG_HOME is unset or not an
    // absolute path; empty when neither can be named.
    static std::string UserFilePath();

private:
    // Words are kept and compared in simplified form, so that an entry
    // reads in both scripts (银行 also 銀行, 銀行 also 银行).
    char32_t Simplified(char32_t c) const
    {
        if (c >= 0x110000 || !((traditional_[c >> 6] >> (c & 63)) & 1))
            return c;
        return simplified_.find(c)->second;
    }
    Match Search(const char32_t* text, std::size_t n) const;
    void Parse(std::string_view text, const std::string& name);
    void Reindex();
    std::uint16_t SyllableId(std::string_view name);
    // Whether `name` ("ci2") is a syllable, the table's with any tone.
    bool KnownSyllable(std::string_view name) const;
    // A written syllable in the table's form, and whether it starts with a
    // capital.
    static std::pair<std::string, bool> Lowered(std::string_view written);
    // Appends the syllables of a field written by word; sets the form's
    // bits from syllable `before` of the word on. False: not spelled.
    bool Spell(std::string_view field, ReadingTable::WordForm& form, std::size_t before);

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::shared_ptr<const ReadingTable> table_;
    // Every word's characters back to back, and each word's syllables in
    // the same order: the index views them once all files are read.
    std::u32string text_;
    std::vector<std::uint16_t> syllables_;
    struct Entry {
        std::uint32_t start, length, syllables;
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::u32string_view, std::uint32_t> index_; // text -> syllables_; a later entry wins
    std::unordered_map<std::uint32_t, ReadingTable::WordForm> forms_; // by syllables_ offset
    std::vector<std::uint64_t> firsts_ = std::vector<std::uint64_t>(0x110000 / 64); // first characters
    std::vector<std::uint64_t> traditional_ = std::vector<std::uint64_t>(0x110000 / 64); // of simplified_
    std::unordered_map<char32_t, char32_t> simplified_;
    std::vector<std::string> extra_;
    std::unordered_map<std::string, std::uint16_t, NameHash, std::equal_to<>> ids_;
    std::size_t longest_ = 0;
};

} // namespace lumetra::reading
