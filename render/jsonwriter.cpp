// JSON Lines: per line its text and tokens.
#include "render/writer.h"

#include "reading/reader.h"
#include "render/markup.h"
#include "render/speller.h"
#include "render/writerparts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

namespace lumetra::render {

using namespace parts;
using reading::ReadingTable;
using reading::ReadLine;
using reading::Source;

// The characters stop at line.context, so a final CR shows up in neither the text nor the tokens.
// The object ends without a line feed, which the caller adds. Nothing here checks for room, so
// `out` must already be sized for the whole line.
char* LineWriter::Json(const ReadLine& line, std::uint64_t number, char* out) const
{
    out = Put(out, "{\"line\":");
    out = Put(out, std::to_string(number));
    out = Put(out, ",\"text\":\"");
    out = Stretch(out, line, 0, line.context, PutJson);
    out = Put(out, "\",\"tokens\":[");
    bool first = true;
    out = JsonRange(line, 0, line.context, first, out);
    return Put(out, "]}");
}

// `first` belongs to the caller, so one token list can be written over several calls: once a token
// is out it is false, and the next call opens with a comma.
char* LineWriter::JsonRange(const ReadLine& line, std::size_t from, std::size_t shown, bool& first, char* out) const
{
    const ReadingTable& table = *table_;
    for (std::size_t k = from; k < shown;) {
        const std::uint16_t syllable = line.syllables[k];
        if (!first)
            *out++ = ',';
        out = Put(out, "{\"text\":\"");
        first = false;
        if (syllable == ReadingTable::kNoSyllable) {
            // A stretch of characters without readings, as it is.
            std::size_t j = k + 1;
            // Neighbours without a reading share one token with no reading keys, so three Latin
            // letters in a row give one token of three. The run stops at `shown` even if the line
            // goes on.
            while (j < shown && line.syllables[j] == ReadingTable::kNoSyllable)
                ++j;
            out = Stretch(out, line, k, j, PutJson);
            out = Put(out, "\"}");
            k = j;
            continue;
        }
        // A read character is never escaped: copied as it is.
        const std::string_view bytes = line.Bytes(k, k + 1);
        if (bytes.size() == 3) {
            std::memcpy(out, bytes.data(), 3);
            out += 3;
        } else {
            out = PutJson(out, bytes);
        }
        out = Put(out, "\",\"reading\":");
        out = PutQuoted(out, syllable);
        out = Put(out, ",\"readings\":");
        const ReadingTable::Character& entry = *line.entries[k];
        // With info 0 the list holds just the entry's own syllable. Otherwise a filled slot is
        // tried first, then a stored list, and a list is built on the spot only when neither has
        // it.
        if (entry.info == 0) {
            *out++ = '[';
            out = PutQuoted(out, entry.syllable);
            *out++ = ']';
        } else if (entry.info < listLength_.size() && listLength_[entry.info] != 0) {
            // The whole slot is copied at a fixed size but `out` moves by the real length, so the
            // next write covers the surplus. The buffer therefore needs room for kListSlot bytes
            // even when the list is short.
            std::memcpy(out, listSlots_[entry.info].data(), kListSlot);
            out += listLength_[entry.info];
        } else if (entry.info < readingLists_.size() && !readingLists_[entry.info].empty()) {
            out = Put(out, readingLists_[entry.info]);
        } else {
            out = Put(out, ReadingList(table.CharacterReadings(entry).all));
        }
        // The source's number is the index of the token's closing text, so the line must have been
        // read with its sources filled in.
        const SourceTail& tail = kSourceTails[static_cast<int>(line.sources[k])];
        std::memcpy(out, tail.bytes, sizeof tail.bytes);
        out += tail.length;
        ++k;
    }
    return out;
}


// The speller fills s.text and s.tokens, and both are used until the object is closed, so `s` must
// not be shared with another line meanwhile.
char* LineWriter::WordJson(const ReadLine& line, std::uint64_t number, Scratch& s, char* out) const
{
    s.Cleared();
    speller_->Spell(line, s.text, &s.tokens, nullptr);
    const std::string_view text = s.text;
    out = Put(out, "{\"line\":");
    out = Put(out, std::to_string(number));
    out = Put(out, ",\"text\":\"");
    out = Stretch(out, line, 0, line.context, PutJson);
    out = Put(out, "\",\"written\":\"");
    // With one CR after the context `cr` is 1, and the spelled text loses its last byte.
    const std::size_t cr = line.Bytes(line.context, line.size).size(); // written after the context
    out = PutJson(out, text.substr(0, text.size() - cr));
    out = Put(out, "\",\"tokens\":[");
    bool first = true;
    out = WordJsonTokens(line, s, first, out);
    return Put(out, "]}");
}

// A token has two kinds of position: begin and end count characters of the line, while at and
// length count bytes of the spelled text.
char* LineWriter::WordJsonTokens(const ReadLine& line, const Scratch& s, bool& first, char* out) const
{
    const std::string_view text = s.text;
    for (const Speller::Token& token : s.tokens) {
        out = Put(out, first ? "{\"text\":\"" : ",{\"text\":\"");
        first = false;
        out = Stretch(out, line, token.begin, token.end, PutJson);
        out = Put(out, "\",\"written\":\"");
        out = PutJson(out, text.substr(token.at, token.length));
        if (token.word) {
            out = Put(out, "\",\"syllables\":[");
            // A word has one syllable per character: begin 2 and end 4 give the syllables of
            // characters 2 and 3.
            for (std::uint32_t k = token.begin; k < token.end; ++k) {
                out = Put(out, k > token.begin ? ",\"" : "\"");
                out = PutJson(out, speller_->Lower(line.syllables[k]));
                *out++ = '"';
            }
            out = Put(out, "]}");
        } else {
            out = Put(out, "\"}");
        }
    }
    return out;
}

// A line written window by window.

} // namespace lumetra::render
