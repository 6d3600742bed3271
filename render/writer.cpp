// Writers of read lines: the per-syllable tables every format reads, the
// dispatch by format, and a long line written window by window.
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


// Builds the tables once, so the writing methods only read them. The order counts: quoted_ has to
// be complete before ReadingList uses it, and longest before the packing and the bounds. Tables
// filled per syllable are indexed by its id, and those the format does not need stay empty.
LineWriter::LineWriter(const reading::Reader& reader, const WriteOptions& options, Script pageScript)
    : table_(&reader.Table()),
      options_(options),
      pageScript_(pageScript),
      rubyText_(options.form == SyllableForm::Zhuyin ? kZhuyinText : kRubyText),
      blankText_(options.form == SyllableForm::Zhuyin ? kZhuyinBlankText : kBlankText)
{
    std::size_t longest = 0;
    std::unordered_map<std::string, std::uint32_t> spellings, lettersKeys;
    for (std::size_t i = 0; i < reader.SyllableCount(); ++i) {
        std::string s = RenderSyllable(reader.SyllableName(i), options.Syllables());
        // The space is part of the rendered reading, so WriteText adds none, and it counts towards
        // longest.
        if (options.format == Format::Text)
            s += ' ';
        Rendered r{};
        r.length = static_cast<std::uint8_t>(std::min(s.size(), sizeof r.bytes));
        std::memcpy(r.bytes, s.data(), r.length); // a longer name is cut: none is near
        longest = std::max<std::size_t>(longest, r.length);
        rendered_.push_back(r);
        tones_.push_back(reader.Tone(i));
        // Pages: keys that are equal where the spellings are, as written in
        // the style and without the tone (which readings a page offers).
        if (options.format == Format::Ruby) {
            const std::string_view name = reader.SyllableName(i);
            // A new spelling gets the next free number and one seen before keeps its first, so
            // numbers are equal exactly where the spellings are.
            spelling_.push_back(spellings.try_emplace(s, static_cast<std::uint32_t>(spellings.size())).first->second);
            // The name up to its tone digit: li3 gives li, and a name without a digit is taken
            // whole.
            const std::string letters(name.substr(0, name.find_first_of("12345")));
            letters_.push_back(
                lettersKeys.try_emplace(letters, static_cast<std::uint32_t>(lettersKeys.size())).first->second);
        }
        if (options.format == Format::Json) {
            // JSON: each syllable quoted once here rather than at every
            // character.
            std::string quoted(6 * s.size() + 2, '"');
            // The fill already supplied the opening quote; the syllable is escaped after it and
            // one more byte is kept for the closing one. For four bytes with nothing to escape, 26
            // are reserved and 6 remain.
            quoted.resize(static_cast<std::size_t>(PutJson(quoted.data() + 1, s) - quoted.data()) + 1);
            quoted.back() = '"';
            quoted_.push_back(std::move(quoted));
        }
    }
    // All or none: one syllable over 8 bytes leaves packed_ empty, and WriteText then copies from
    // rendered_. The space counts, so zhuāng takes 7 + 1 = 8 and still fits.
    if (options.format == Format::Text && longest <= sizeof(std::uint64_t))
        for (const Rendered& r : rendered_) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, r.bytes, r.length);
            packed_.push_back(bytes);
            packedLength_.push_back(r.length);
        }
    std::size_t most = 1; // readings of one character
    if (options.format != Format::Text) {
        const ReadingTable& t = *table_;
        for (char32_t c = 0x3000; c < 0xA000; ++c)
            if (const ReadingTable::Character* e = t.Find(c)) {
                const ReadingTable::Readings all = t.CharacterReadings(*e);
                most = std::max(most, all.all.size());
                // JSON: the lists of readings, by CharInfo, written once.
                if (options.format != Format::Json || e->info == 0)
                    continue;
                // Grown on demand to the highest info met, with entries in between left empty.
                // Characters that share an info share one list, built at the first of them.
                if (readingLists_.size() <= e->info)
                    readingLists_.resize(e->info + 1u);
                if (readingLists_[e->info].empty())
                    readingLists_[e->info] = ReadingList(all.all);
            }
    }
    if (options.format == Format::Json) {
        const auto fits = [](const std::string& piece, std::size_t slot) { return piece.size() <= slot; };
        // Also all or none, so that quotedSlots_ is either empty or holds every syllable under its
        // id.
        if (std::all_of(quoted_.begin(), quoted_.end(), [&](const std::string& q) { return fits(q, kQuotedSlot); }))
            for (const std::string& q : quoted_) {
                quotedSlots_.emplace_back();
                std::memcpy(quotedSlots_.back().data(), q.data(), q.size());
                quotedLength_.push_back(static_cast<std::uint8_t>(q.size()));
            }
        // Here each list is judged by itself. One that is empty or too long still gets a slot,
        // with length 0, so that the index stays the info number.
        for (const std::string& list : readingLists_) {
            listSlots_.emplace_back();
            const bool fit = !list.empty() && fits(list, kListSlot);
            if (fit)
                std::memcpy(listSlots_.back().data(), list.data(), list.size());
            listLength_.push_back(static_cast<std::uint8_t>(fit ? list.size() : 0));
        }
    }
    // Per byte of input, at most: a read character is three bytes or more;
    // an invalid byte gives three; a quote escaped six; a control in a page
    // its code point in a span, in JSON six.
    std::size_t perCharacter = longest;
    std::size_t perByte = 3;
    if (options.format == Format::Ruby) {
        // Each reading is reckoned with a two-byte separator and every byte escaped to six, hence
        // 6 * (longest + 2), taken most times.
        perCharacter = kRubyOpen.size() + 8 + 9 + most * 6 * (longest + 2) + kRubyBase.size() + 4 + kRubyText.size() +
                       6 * longest + kRubyClose.size();
        perByte = kEscapedPerByte;
        if (options.byWord)
            perCharacter += 96; // each syllable's span, and the word's ruby around it
    } else if (options.format == Format::Json) {
        // {"text":"字","reading":"…","readings":["…",…],"source":"default"},
        // and the line's text once more, each byte escaped at most to six.
        perCharacter = 64 + 4 + 2 * longest + most * (2 * longest + 3) + 3 * 6;
        perByte = 12;
        if (options.byWord) {
            // The written text too, in the line and in its tokens.
            perCharacter += 2 * 6 * (longest + 1) + 24;
            perByte = 24;
        }
    }
    // Rounded up, since a read character has at least three bytes: 100 per character gives 34 per
    // byte, and 3 * 34 = 102 covers it. Taking the larger bound keeps room for text without
    // readings too.
    perByte_ = std::max(perByte, (perCharacter + 2) / 3);
    // From here on a non-null speller_ is what tells the methods to write by word.
    if (options.byWord)
        speller_ = std::make_shared<const Speller>(reader, options);
}

// Joins the syllables already quoted in quoted_, which only the JSON format fills; no readings
// give [].
std::string LineWriter::ReadingList(std::span<const std::uint16_t> readings) const
{
    std::string list = "[";
    for (std::size_t m = 0; m < readings.size(); ++m) {
        if (m)
            list += ',';
        list += quoted_[readings[m]];
    }
    return list + "]";
}


// The text format ignores cut; for a cut line the page and JSON formats write nothing and return
// out unchanged.
char* LineWriter::Write(const ReadLine& line, bool cut, std::uint64_t number, Scratch& scratch, char* out) const
{
    if (speller_) {
        switch (options_.format) {
        case Format::Text: return WordText(line, 0, line.size, scratch, out);
        case Format::Ruby: return cut ? out : WordRuby(line, scratch, out);
        case Format::Json: return cut ? out : WordJson(line, number, scratch, out);
        }
    }
    switch (options_.format) {
    case Format::Text: return WriteText(line, 0, line.size, scratch, out);
    case Format::Ruby: return cut ? out : Ruby(line, out);
    case Format::Json: return cut ? out : Json(line, number, out);
    }
    return out;
}


// The first of three steps for a line written in windows: Begin once, Continue for each window in
// order, then End. JSON puts the tokens ahead of the text because they can go out window by
// window, while the text has to wait for the end.
char* LineWriter::Begin(const ReadLine& window, Continued& c, char* out) const
{
    c.begun = true;
    switch (options_.format) {
    case Format::Text: return out;
    case Format::Ruby: return RubyOpen(window, out);
    case Format::Json:
        out = Put(out, "{\"line\":");
        out = Put(out, std::to_string(c.number));
        return Put(out, ",\"tokens\":[");
    }
    return out;
}

char* LineWriter::Continue(const ReadLine& window, std::size_t from, std::size_t to, Continued& c, char* out) const
{
    const bool last = to >= window.size;
    // to may reach past the context to the line's size. shown stops at the context, for the ranges
    // that are read or spelled, and last tells when the characters after it are due.
    const std::size_t shown = std::min(to, window.context);
    switch (options_.format) {
    case Format::Text:
        if (!speller_)
            return WriteText(window, from, to, c.spelled, out);
        {
            Scratch& s = c.spelled.Cleared();
            // c.spell carries spacing and capitals over from the window before, so windows must
            // come in order and each character be passed once.
            speller_->Spell(window, from, shown, c.spell, s.text, nullptr, nullptr);
            out = Put(out, s.text);
            return last ? Put(out, window.Bytes(window.context, window.size)) : out;
        }
    case Format::Ruby:
        return speller_ ? WordRubyRange(window, from, shown, c.spell, c.spelled, out)
                        : RubyRange(window, from, shown, out);
    case Format::Json: {
        // The line's text after its tokens: kept on disk until then.
        std::string& spill = c.scratch;
        // Six bytes for each input byte is the most an escape takes; the second resize cuts the
        // buffer back to what was written.
        spill.resize((window.start[shown] - window.start[from]) * 6 + 16);
        spill.resize(static_cast<std::size_t>(Stretch(spill.data(), window, from, shown, PutJson) - spill.data()));
        c.text.Append(spill.data(), spill.size());
        if (!speller_)
            return JsonRange(window, from, shown, c.firstToken, out);
        Scratch& s = c.spelled.Cleared();
        speller_->Spell(window, from, shown, c.spell, s.text, &s.tokens, nullptr);
        spill.resize(s.text.size() * 6 + 16);
        spill.resize(static_cast<std::size_t>(PutJson(spill.data(), s.text) - spill.data()));
        c.written.Append(spill.data(), spill.size());
        return WordJsonTokens(window, s, c.firstToken, out);
    }
    }
    return out;
}

// Closes what Begin opened. The kept texts were escaped in Continue, so they go between the quotes
// as they are, and through write rather than a sized buffer, since a whole line's text may be far
// larger than one window.
void LineWriter::End(Continued& c, const std::function<void(const char*, std::size_t)>& write) const
{
    auto put = [&](std::string_view s) { write(s.data(), s.size()); };
    switch (options_.format) {
    case Format::Text: break;
    case Format::Ruby: put("</div>"); break;
    case Format::Json:
        put("],\"text\":\"");
        c.text.Drain(write);
        if (speller_) {
            put("\",\"written\":\"");
            c.written.Drain(write);
        }
        put("\"}");
        break;
    }
}

} // namespace lumetra::render
