#include "render/writer.h"

#include "reading/reader.h"
#include "render/markup.h"
#include "render/speller.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <unordered_map>

namespace lumetra::render {

namespace {

using reading::ReadingTable;
using reading::ReadLine;
using reading::Source;

constexpr std::string_view kRubyOpen = "<ruby class=\"t";
constexpr std::string_view kRubyBase = "\">";
// The ruby text's language: pinyin, or bopomofo for zhuyin (its tags'
// longest first, for the bound below).
constexpr std::string_view kRubyText = "<rp>(<rt lang=\"zh-Latn-pinyin\">";
constexpr std::string_view kBlankText = "<rp>(<rt lang=\"zh-Latn-pinyin\" aria-hidden=\"true\">";
constexpr std::string_view kZhuyinText = "<rp>(<rt lang=\"zh-Bopo\">";
constexpr std::string_view kZhuyinBlankText = "<rp>(<rt lang=\"zh-Bopo\" aria-hidden=\"true\">";
constexpr std::string_view kRubyClose = "<rp>)</ruby>";
constexpr std::string_view kSourceNames[] = {"", "word", "user", "rule", "default", "model", "name"};
// What ends a token of JSON after its readings, by source, copied whole.
struct SourceTail {
    char bytes[24];
    std::size_t length;
};
constexpr SourceTail Tail(std::string_view name)
{
    SourceTail t{};
    constexpr std::string_view head = ",\"source\":\"";
    for (const char c : head)
        t.bytes[t.length++] = c;
    for (const char c : name)
        t.bytes[t.length++] = c;
    t.bytes[t.length++] = '"';
    t.bytes[t.length++] = '}';
    return t;
}
constexpr SourceTail kSourceTails[] = {Tail(kSourceNames[0]), Tail(kSourceNames[1]), Tail(kSourceNames[2]),
                                       Tail(kSourceNames[3]), Tail(kSourceNames[4]), Tail(kSourceNames[5]),
                                       Tail(kSourceNames[6])};

// The text of characters [k, j), invalid sequences as U+FFFD.
template <class PutFunction>
char* Stretch(char* out, const ReadLine& line, std::size_t k, std::size_t j, PutFunction put)
{
    if (!line.replaced)
        return put(out, line.Bytes(k, j));
    for (std::size_t m = k; m < j; ++m)
        out = put(out, line.text[m] == 0xFFFD ? kReplacement : line.Bytes(m, m + 1));
    return out;
}

} // namespace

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
        if (options.format == Format::Text)
            s += ' ';
        Rendered r{};
        r.length = static_cast<std::uint8_t>(std::min(s.size(), sizeof r.bytes));
        std::memcpy(r.bytes, s.data(), r.length); // a longer name is cut: none is near
        longest = std::max<std::size_t>(longest, r.length);
        rendered_.push_back(r);
        tones_.push_back(reader.Tone(i));
        // Keys that are equal where the spellings are: as written in the
        // style, and without the tone.
        const std::string_view name = reader.SyllableName(i);
        spelling_.push_back(spellings.try_emplace(s, static_cast<std::uint32_t>(spellings.size())).first->second);
        const std::string letters(name.substr(0, name.find_first_of("12345")));
        letters_.push_back(lettersKeys.try_emplace(letters, static_cast<std::uint32_t>(lettersKeys.size())).first->second);
        if (options.format == Format::Json) {
            // JSON: each syllable quoted once here rather than at every
            // character.
            std::string quoted(6 * s.size() + 2, '"');
            quoted.resize(static_cast<std::size_t>(PutJson(quoted.data() + 1, s) - quoted.data()) + 1);
            quoted.back() = '"';
            quoted_.push_back(std::move(quoted));
        }
    }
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
                if (readingLists_.size() <= e->info)
                    readingLists_.resize(e->info + 1u);
                if (readingLists_[e->info].empty())
                    readingLists_[e->info] = ReadingList(all.all);
            }
    }
    if (options.format == Format::Json) {
        const auto fits = [](const std::string& piece, std::size_t slot) { return piece.size() <= slot; };
        if (std::all_of(quoted_.begin(), quoted_.end(), [&](const std::string& q) { return fits(q, kQuotedSlot); }))
            for (const std::string& q : quoted_) {
                quotedSlots_.emplace_back();
                std::memcpy(quotedSlots_.back().data(), q.data(), q.size());
                quotedLength_.push_back(static_cast<std::uint8_t>(q.size()));
            }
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
        perCharacter = kRubyOpen.size() + 8 + 9 + most * 6 * (longest + 2) + kRubyBase.size() + 4 + kRubyText.size() +
                       6 * longest + kRubyClose.size();
        perByte = kEscapedPerByte;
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
    perByte_ = std::max(perByte, (perCharacter + 2) / 3);
    if (options.byWord)
        speller_ = std::make_shared<const Speller>(reader, options);
}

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

char* LineWriter::WriteText(const ReadLine& line, std::size_t from, std::size_t to, Scratch& scratch,
                            char* out) const
{
    if (speller_)
        return WordText(line, from, to, scratch, out);
    // The bulk case: each reading as rendered, the characters without one
    // as they are.
    const std::uint16_t* const syllables = line.syllables;
    const std::uint64_t* const packed = packed_.empty() ? nullptr : packed_.data();
    const std::size_t shown = to;
    for (std::size_t k = from; k < shown;) {
        if (const std::uint16_t id = syllables[k]; id != ReadingTable::kNoSyllable) {
            ++k;
            if (packed) {
                std::memcpy(out, packed + id, sizeof *packed);
                out += packedLength_[id];
            } else {
                const Rendered& r = rendered_[id];
                std::memcpy(out, r.bytes, sizeof r.bytes);
                out += r.length;
            }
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

char* LineWriter::RubyOpen(const ReadLine& line, char* out) const
{
    const Script script = ScriptOf(line, line.context);
    out = Put(out, script != Script::Neither && script != pageScript_
                       ? (script == Script::Traditional ? "<div lang=\"zh-Hant\">" : "<div lang=\"zh-Hans\">")
                       : "<div>");
    return line.context == 0 ? Put(out, "<br>") : out;
}

char* LineWriter::Ruby(const ReadLine& line, char* out) const
{
    out = RubyOpen(line, out);
    out = RubyRange(line, 0, line.context, out);
    return Put(out, "</div>");
}

char* LineWriter::RubyRange(const ReadLine& line, std::size_t from, std::size_t shown, char* out) const
{
    const ReadingTable& table = *table_;
    std::size_t word = 0; // the first of the line's words that ends after k
    for (std::size_t k = from; k < shown;) {
        const std::uint16_t syllable = line.syllables[k];
        if (syllable == ReadingTable::kNoSyllable) {
            // A stretch of characters without readings, escaped.
            std::size_t j = k + 1;
            while (j < shown && line.syllables[j] == ReadingTable::kNoSyllable)
                ++j;
            out = Stretch(out, line, k, j, PutEscaped);
            k = j;
            continue;
        }
        const char32_t c = line.text[k];
        if (!options_.pinyinFor.empty() && !WriteOptions::Listed(options_.pinyinFor, c)) {
            out = PutEscaped(out, line.Bytes(k, k + 1)); // a worksheet's character without pinyin
            ++k;
            continue;
        }
        const bool blank = WriteOptions::Listed(options_.blankFor, c);
        const ReadingTable::Readings all = table.CharacterReadings(*line.entries[k]);
        // The other syllables it has: not the shown one's neutral form or
        // full form (李 lǐ, li in 行李), nor one written the same in this
        // tone style, each once.
        std::uint16_t others[16];
        std::size_t otherCount = 0;
        for (const std::uint16_t other : blank ? std::span<const std::uint16_t>() : all.all) {
            const bool same = spelling_[other] == spelling_[syllable] ||
                              ((tones_[other] == 5 || tones_[syllable] == 5) && letters_[other] == letters_[syllable]);
            bool seen = false;
            for (std::size_t m = 0; m < otherCount && !seen; ++m)
                seen = spelling_[others[m]] == spelling_[other];
            if (!same && !seen && otherCount < std::size(others))
                others[otherCount++] = other;
        }
        while (word < line.wordCount && line.words[word].end <= k)
            ++word;
        const std::size_t length =
            word < line.wordCount && line.words[word].begin == k ? line.words[word].end - line.words[word].begin : 0;
        out = Put(out, kRubyOpen);
        *out++ = static_cast<char>('0' + tones_[syllable]);
        if (blank)
            out = Put(out, " b"); // a write-in space: the pinyin is there for its width only
        if (otherCount > 0) {
            out = Put(out, " p");
            if (options_.markUncertain && (line.sources[k] == Source::Rule || line.sources[k] == Source::Default ||
                                           line.sources[k] == Source::Model))
                out = Put(out, " u");
            out = Put(out, "\" data-r=\"");
            for (std::size_t m = 0; m < otherCount; ++m) {
                if (m)
                    out = Put(out, ", ");
                out = PutEscaped(out, Syllable(others[m]));
            }
        }
        if (length >= 2 && length < 100 && !blank) {
            // A word starts here: what a correction on the page writes to a
            // words file.
            out = Put(out, "\" data-w=\"");
            if (length >= 10)
                *out++ = static_cast<char>('0' + length / 10);
            *out++ = static_cast<char>('0' + length % 10);
        }
        out = Put(out, kRubyBase);
        out = PutEscaped(out, line.Bytes(k, k + 1));
        out = Put(out, blank ? blankText_ : rubyText_);
        out = PutEscaped(out, Syllable(syllable));
        out = Put(out, kRubyClose);
        ++k;
    }
    return out;
}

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
        if (entry.info == 0) {
            *out++ = '[';
            out = PutQuoted(out, entry.syllable);
            *out++ = ']';
        } else if (entry.info < listLength_.size() && listLength_[entry.info] != 0) {
            std::memcpy(out, listSlots_[entry.info].data(), kListSlot);
            out += listLength_[entry.info];
        } else if (entry.info < readingLists_.size() && !readingLists_[entry.info].empty()) {
            out = Put(out, readingLists_[entry.info]);
        } else {
            out = Put(out, ReadingList(table.CharacterReadings(entry).all));
        }
        const SourceTail& tail = kSourceTails[static_cast<int>(line.sources[k])];
        std::memcpy(out, tail.bytes, sizeof tail.bytes);
        out += tail.length;
        ++k;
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

char* LineWriter::WordRuby(const ReadLine& line, Scratch& s, char* out) const
{
    out = RubyOpen(line, out);
    Speller::State state;
    out = WordRubyRange(line, 0, line.context, state, s, out);
    return Put(out, "</div>");
}

char* LineWriter::WordRubyRange(const ReadLine& line, std::size_t from, std::size_t to, Speller::State& state,
                                Scratch& s, char* out) const
{
    s.Cleared();
    if (options_.toneColours)
        s.spans.assign(line.context + 1, {0, 0});
    speller_->Spell(line, from, to, state, s.text, &s.tokens, options_.toneColours ? &s.spans : nullptr);
    const std::string_view text = s.text;
    for (const Speller::Token& token : s.tokens) {
        if (!token.word) {
            out = Stretch(out, line, token.begin, token.end, PutEscaped);
            continue;
        }
        bool shown = options_.pinyinFor.empty(), blank = false;
        for (std::uint32_t k = token.begin; k < token.end; ++k) {
            shown = shown || WriteOptions::Listed(options_.pinyinFor, line.text[k]);
            blank = blank || WriteOptions::Listed(options_.blankFor, line.text[k]);
        }
        if (!shown) {
            out = PutEscaped(out, line.Bytes(token.begin, token.end));
            continue;
        }
        out = Put(out, blank ? "<ruby class=\"w b\">" : "<ruby class=\"w\">");
        out = PutEscaped(out, line.Bytes(token.begin, token.end));
        out = Put(out, blank ? blankText_ : rubyText_);
        if (!options_.toneColours) {
            out = PutEscaped(out, text.substr(token.at, token.length));
        } else {
            for (std::uint32_t k = token.begin; k < token.end; ++k) {
                const auto [begin, end] = s.spans[k];
                if (k > token.begin) // an apostrophe or a hyphen
                    out = PutEscaped(out, text.substr(s.spans[k - 1].second, begin - s.spans[k - 1].second));
                out = Put(out, "<span class=\"t");
                *out++ = static_cast<char>('0' + tones_[line.syllables[k]]);
                out = Put(out, "\">");
                out = PutEscaped(out, text.substr(begin, end - begin));
                out = Put(out, "</span>");
            }
        }
        out = Put(out, kRubyClose);
    }
    return out;
}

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
    const std::size_t cr = line.Bytes(line.context, line.size).size(); // written after the context
    out = PutJson(out, text.substr(0, text.size() - cr));
    out = Put(out, "\",\"tokens\":[");
    bool first = true;
    out = WordJsonTokens(line, s, first, out);
    return Put(out, "]}");
}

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
    const std::size_t shown = std::min(to, window.context);
    switch (options_.format) {
    case Format::Text:
        if (!speller_)
            return WriteText(window, from, to, c.spelled, out);
        {
            Scratch& s = c.spelled.Cleared();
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
