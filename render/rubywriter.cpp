// Ruby pages: a block per line, a ruby per read character or written word.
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

// Fills others with at most kMostOthers syllable ids, in the table's order, and returns how many
// are set. Sameness is tested on the integer keys in spelling_ and letters_, which the constructor
// fills only for Format::Ruby, so the other formats must not call this.
std::size_t LineWriter::OtherReadings(const ReadingTable& table, const ReadingTable::Character& entry,
                                      std::uint16_t syllable, std::uint16_t (&others)[kMostOthers]) const
{
    // Not the shown one's neutral form or full form (李 lǐ, li in 行李), nor
    // one written the same in this tone style, each once.
    std::size_t count = 0;
    for (const std::uint16_t other : table.CharacterReadings(entry).all) {
        // Tone 5 is the neutral tone: with lǐ shown, li has the same letters and is dropped, while
        // lí, with neither tone neutral, stays unless the style spells both alike.
        const bool same = spelling_[other] == spelling_[syllable] ||
                          ((tones_[other] == 5 || tones_[syllable] == 5) && letters_[other] == letters_[syllable]);
        bool seen = false;
        for (std::size_t m = 0; m < count && !seen; ++m)
            seen = spelling_[others[m]] == spelling_[other];
        if (!same && !seen && count < kMostOthers)
            others[count++] = other;
    }
    return count;
}

// Closes the attribute value the caller left open, starts data-r and leaves that one open in turn.
// It fits only inside a quoted attribute, and the caller's next piece must bring the closing
// quote.
char* LineWriter::PutOthers(char* out, const std::uint16_t* others, std::size_t count) const
{
    out = Put(out, "\" data-r=\"");
    for (std::size_t m = 0; m < count; ++m) {
        if (m)
            out = Put(out, ", ");
        out = PutEscaped(out, Syllable(others[m]));
    }
    return out;
}

// The block gets a lang only when the line's script is known and differs from the page's. An empty
// context gets a br, since a block without content would collapse to no height. Begin calls this
// with a single window, which then decides for the whole line.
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

// Nothing is carried from one call to the next, so a long line can be written range by range. For
// a read character the first case that matches wins: bare, then blank, then the full ruby.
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
        if (options_.Bare(c)) {
            out = PutEscaped(out, line.Bytes(k, k + 1)); // a worksheet's character without pinyin
            ++k;
            continue;
        }
        const bool blank = options_.Blank(c);
        if (blank) {
            // A write-in box: nothing of the answer (not its tone, its
            // other readings, its length) is on the page.
            out = Put(out, "<ruby class=\"b\">");
            out = PutEscaped(out, line.Bytes(k, k + 1));
            out = Put(out, blankText_);
            out = Put(out, kBox);
            out = Put(out, kRubyClose);
            ++k;
            continue;
        }
        std::uint16_t others[kMostOthers];
        const std::size_t otherCount = OtherReadings(table, *line.entries[k], syllable, others);
        // Word ends are exclusive and the cursor only moves forward, which relies on line.words
        // being in order of position. With words [0,2) and [2,3), k = 2 passes the first because
        // its end is not beyond k.
        while (word < line.wordCount && line.words[word].end <= k)
            ++word;
        // Non-zero only on a word's first character, so the length is written once, and not at all
        // when from falls inside the word.
        const std::size_t length =
            word < line.wordCount && line.words[word].begin == k ? line.words[word].end - line.words[word].begin : 0;
        out = Put(out, kRubyOpen);
        *out++ = static_cast<char>('0' + tones_[syllable]);
        if (options_.Answer(c))
            out = Put(out, " a");
        if (otherCount > 0) {
            out = Put(out, " p");
            // A reading without others to choose from gets no u, whatever its source.
            if (options_.markUncertain && (line.sources[k] == Source::Rule || line.sources[k] == Source::Default ||
                                           line.sources[k] == Source::Model))
                out = Put(out, " u");
            out = PutOthers(out, others, otherCount);
        }
        if (length >= 2 && length < 100) {
            // A word starts here: what a correction on the page writes to a
            // words file.
            out = Put(out, "\" data-w=\"");
            if (length >= 10)
                *out++ = static_cast<char>('0' + length / 10);
            *out++ = static_cast<char>('0' + length % 10);
        }
        out = Put(out, kRubyBase);
        out = PutEscaped(out, line.Bytes(k, k + 1));
        out = Put(out, rubyText_);
        out = PutEscaped(out, Syllable(syllable));
        out = Put(out, kRubyClose);
        ++k;
    }
    return out;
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
    // The Spell that takes a range writes spans by character index and does not size them, so room
    // for the context and one more is made here first.
    s.spans.assign(line.context + 1, {0, 0});
    speller_->Spell(line, from, to, state, s.text, &s.tokens, &s.spans);
    const std::string_view text = s.text;
    const ReadingTable& table = *table_;
    for (const Speller::Token& token : s.tokens) {
        if (!token.word) {
            // Taken from the line and not from the spelled text, so a page keeps 。 where the
            // speller writes a full stop.
            out = Stretch(out, line, token.begin, token.end, PutEscaped);
            continue;
        }
        // Bare must hold for every character of the word, blank and answer for just one: a
        // two-character word with one bare character still gets its ruby, and one blank character
        // hides the whole word's reading.
        bool bare = true, blank = false, answer = false;
        for (std::uint32_t k = token.begin; k < token.end; ++k) {
            bare = bare && options_.Bare(line.text[k]);
            blank = blank || options_.Blank(line.text[k]);
            answer = answer || options_.Answer(line.text[k]);
        }
        if (bare) {
            out = PutEscaped(out, line.Bytes(token.begin, token.end));
            continue;
        }
        if (blank) { // the word's box: one, whatever its length
            out = Put(out, "<ruby class=\"w b\">");
            out = PutEscaped(out, line.Bytes(token.begin, token.end));
            out = Put(out, blankText_);
            out = Put(out, kBox);
            out = Put(out, kRubyClose);
            continue;
        }
        // Each syllable a span with its tone and, where the character has
        // them, its other readings (what a correction offers).
        bool polyphone = false;
        // A first pass only to learn whether the class needs p, which stands before the first
        // span; the lists themselves are worked out again below.
        for (std::uint32_t k = token.begin; k < token.end && !polyphone; ++k) {
            std::uint16_t others[kMostOthers];
            polyphone = OtherReadings(table, *line.entries[k], line.syllables[k], others) > 0;
        }
        out = Put(out, answer ? "<ruby class=\"w a" : "<ruby class=\"w");
        out = Put(out, polyphone ? " p\">" : "\">");
        out = PutEscaped(out, line.Bytes(token.begin, token.end));
        out = Put(out, rubyText_);
        for (std::uint32_t k = token.begin; k < token.end; ++k) {
            // The spans leave out what joins two syllables, so the joint is the gap between them:
            // Xī'ān at the start of the text has the byte spans [0,3) and [4,7), and byte 3 is the
            // apostrophe. The gap is empty where syllables simply join.
            const auto [begin, end] = s.spans[k];
            if (k > token.begin) // an apostrophe or a hyphen
                out = PutEscaped(out, text.substr(s.spans[k - 1].second, begin - s.spans[k - 1].second));
            out = Put(out, "<span class=\"t");
            *out++ = static_cast<char>('0' + tones_[line.syllables[k]]);
            std::uint16_t others[kMostOthers];
            if (const std::size_t n = OtherReadings(table, *line.entries[k], line.syllables[k], others))
                out = PutOthers(out, others, n);
            out = Put(out, "\">");
            out = PutEscaped(out, text.substr(begin, end - begin));
            out = Put(out, "</span>");
        }
        out = Put(out, kRubyClose);
    }
    return out;
}

} // namespace lumetra::render
