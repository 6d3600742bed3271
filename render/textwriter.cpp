// Text: readings and a space, or the line by word.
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

char* LineWriter::WriteText(const ReadLine& line, std::size_t from, std::size_t to, Scratch& scratch,
                            char* out) const
{
    if (speller_)
        return WordText(line, from, to, scratch, out);
    // The bulk case: each reading as rendered, the characters without one
    // as they are.
    // (The tables' addresses held here: the stores through `out` could
    // otherwise be taken to change them, and they would be read again at
    // every character.)
    const std::uint16_t* const syllables = line.syllables;
    const std::uint64_t* const packed = packed_.empty() ? nullptr : packed_.data();
    const std::uint8_t* const packedLength = packedLength_.data();
    const Rendered* const rendered = rendered_.data();
    const std::size_t shown = to;
    for (std::size_t k = from; k < shown;) {
        if (packed) {
            // A run of readings, each in one 8-byte store.
            std::uint16_t id;
            while (k < shown && (id = syllables[k]) != ReadingTable::kNoSyllable) {
                std::memcpy(out, packed + id, sizeof *packed);
                out += packedLength[id];
                ++k;
            }
            if (k >= shown)
                break;
        } else if (const std::uint16_t id = syllables[k]; id != ReadingTable::kNoSyllable) {
            const Rendered& r = rendered[id];
            std::memcpy(out, r.bytes, sizeof r.bytes);
            out += r.length;
            ++k;
            continue;
        }
        // A character without a reading, most often punctuation between
        // readings: its bytes in one 8-byte copy where that stays in the line.
        if (const std::uint32_t at = line.start[k], length = line.start[k + 1] - at;
            !line.replaced && length <= sizeof(std::uint64_t) && line.bytes.size() - at >= sizeof(std::uint64_t)) {
            std::memcpy(out, line.bytes.data() + at, sizeof(std::uint64_t));
            out += length;
            ++k;
            continue;
        }
        std::size_t j = k + 1;
        while (j < shown && syllables[j] == ReadingTable::kNoSyllable)
            ++j;
        out = Stretch(out, line, k, j, Put);
        k = j;
    }
    return out;
}


std::vector<std::string> LineWriter::TextStretches(const ReadLine& line, const std::vector<std::size_t>& ends,
                                                  Scratch& s) const
{
    std::vector<std::string> out;
    out.reserve(ends.size());
    if (!speller_) {
        std::size_t from = 0;
        for (const std::size_t to : ends) {
            std::string stretch((line.start[to] - line.start[from]) * perByte_ + kSlack, '\0');
            stretch.resize(static_cast<std::size_t>(WriteText(line, from, to, s, stretch.data()) - stretch.data()));
            out.push_back(std::move(stretch));
            from = to;
        }
        return out;
    }
    // By word: spelled once, cut where each stretch's first character's
    // own writing starts.
    speller_->Spell(line, s.Cleared().text, nullptr, &s.spans);
    std::size_t from = 0;
    for (const std::size_t to : ends) {
        out.emplace_back(SpelledStretch(line, s, from, to));
        from = to;
    }
    return out;
}

std::string_view LineWriter::SpelledStretch(const ReadLine& line, const Scratch& s, std::size_t from, std::size_t to)
{
    const std::size_t context = line.context;
    const std::size_t begin = from >= line.size ? s.text.size() : s.spans[std::min(from, context)].first;
    const std::size_t end = to >= line.size ? s.text.size() : s.spans[std::min(to, context)].first;
    return std::string_view(s.text).substr(begin, std::max(end, begin) - begin);
}

char* LineWriter::WordText(const ReadLine& line, std::size_t from, std::size_t to, Scratch& s, char* out) const
{
    s.Cleared();
    if (from == 0 && to >= line.size) {
        speller_->Spell(line, s.text, nullptr, nullptr);
        return Put(out, s.text);
    }
    speller_->Spell(line, s.text, nullptr, &s.spans);
    return Put(out, SpelledStretch(line, s, from, to));
}

} // namespace lumetra::render
