#pragma once

#include "render/options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra::reading {
class ReadingTable;
class ReadLine;
} // namespace lumetra::reading

namespace lumetra::render {

// Which script a text is written in, by the characters the table knows to
// be written only in one of them; Neither when none shows.
enum class Script : std::uint8_t { Neither = 0, Simplified = 1, Traditional = 2 };

// Traditional when more of the characters of [0, n) are written only in
// traditional text than only in simplified.
Script ScriptOf(const reading::ReadLine& line, std::size_t n);

// What a document's head says, decided once from the first input before
// any line is written.
struct DocumentInfo {
    std::string title;
    Script script = Script::Simplified; // of the page; a line in the other says so
    std::string heading = {}; // a page's heading above its text (the title asked for); empty: none
};

// The file's name without its folders, or (for text with no file,
// `fileName` empty) the first words of `sample`: its first line with text,
// up to twenty characters, "…" where it goes on. `sample` is the start of
// the text, UTF-8; the script is that of its characters (Simplified when
// neither shows).
DocumentInfo DescribeDocument(std::string_view fileName, std::string_view sample, const reading::ReadingTable& table);

// What comes before the first line and after the last: a page's head
// (language, title escaped, style) and its end; nothing for text and JSON.
std::string DocumentHead(const DocumentInfo& info, const WriteOptions& options);
std::string DocumentTail(const WriteOptions& options);
// A worksheet's key, after its text and before the tail: what opens it (a
// section after a page break, headed) and closes it; the key's lines are
// the text written again with every pinyin, the answers marked
// (WriteOptions::Key).
std::string AnswerKeyHead();
std::string AnswerKeyTail();

} // namespace lumetra::render
