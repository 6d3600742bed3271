#pragma once

#include "base/bigbuffer.h"
#include "lumetra/pinyin.h"
#include "render/readinglines.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::reading {
class ReadingTable;
class UserWords;
} // namespace lumetra::reading

namespace lumetra::api {

// What an engine opened: never changed after, shared by its sessions.
struct EngineData {
    std::shared_ptr<const reading::ReadingTable> table;  // words, rules, models
    std::shared_ptr<const reading::UserWords> user;      // null: none
    std::shared_ptr<const reading::ReadingTable> window; // one stored reading per character
};

// One style over an engine, with the buffers of its last results: one
// thread's at a time. Reads in context (the engine's table) with
// LUMETRA_CONTEXT, NAMES or BY_WORD, or where the engine has the user's
// words, as lumetra-pinyin does; else each character's one stored reading
// (in tone marks, converted by the window's own rule: every code unit its
// dictionary lists, as the window writes it).
class Session {
public:
    Session(std::shared_ptr<const EngineData> engine, const lumetra_style& style);

    lumetra_status Convert(std::string_view text);
    std::string_view Output() const { return {Out(), outputSize_}; }

    lumetra_status Annotate(std::string_view text);
    const std::vector<lumetra_char>& Chars() const { return chars_; }
    const std::string* Candidate(std::uint32_t index) const
    {
        return index < candidates_.size() ? &written_[candidates_[index]] : nullptr;
    }

    lumetra_status Words(std::string_view text);
    const std::vector<lumetra_word>& WordList() const { return words_; }

    lumetra_status SortKey(std::string_view text);
    const std::string& Key() const { return key_; }

    // Whether `query` finds the text; where (bytes).
    struct Found {
        bool matched = false;
        std::uint32_t begin = 0, end = 0;
    };
    lumetra_status Match(std::string_view text, std::string_view query, Found& found);

private:
    // Calls `line` for each line of `text` (without its line feed) and its
    // byte offset; false when strict and the text is not UTF-8.
    template <class Line>
    bool ForEachLine(std::string_view text, Line&& line);

    std::shared_ptr<const EngineData> engine_;
    lumetra_style style_;
    std::unique_ptr<render::ReadingLines> lines_;
    std::unique_ptr<render::ReadingLines::Workspace> workspace_;
    std::unique_ptr<LineConverter> rule_; // the window's rule, where it is the style
    std::vector<std::string> written_; // per syllable id, in the style
    // The converted text, its memory kept between calls and not cleared:
    // from the heap while small, in huge pages once large (as the tool's
    // buffers: a fault per 2 MiB rather than per 4 KiB).
    char* Out() const { return big_ ? big_.get() : small_.get(); }
    void Room(std::size_t size);
    std::unique_ptr<char[]> small_;
    BigBuffer big_;
    std::size_t outputSize_ = 0, outputCapacity_ = 0;
    std::string spelled_;
    std::vector<lumetra_char> chars_;
    std::vector<std::uint16_t> candidates_;
    std::vector<lumetra_word> words_;
    std::vector<std::pair<std::size_t, std::size_t>> wordText_; // where each word's writing lies in spelled_
    render::LineWriter::Scratch scratch_;
    std::string key_;
};

} // namespace lumetra::api
