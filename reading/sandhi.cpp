#include "reading/sandhi.h"

#include "reading/charsets.h"
#include "reading/readingtable.h"

namespace lumetra::reading {

namespace {

// Digits (and 十) in characters or figures; numerals with their units,
// as reading/charsets.h lists them.
bool IsDigit(char32_t c)
{
    return (IsDigitCharacter(c) && c != U'两' && c != U'兩' && c != U'几' && c != U'幾') || c == U'十' || IsFigure(c);
}

bool IsNumeral(char32_t c)
{
    return IsNumeralCharacter(c) || IsFigure(c);
}

} // namespace

Sandhi::Sandhi(const ReadingTable& table)
    : yi1_(table.FindSyllable("yi1")),
      yi2_(table.FindSyllable("yi2")),
      yi4_(table.FindSyllable("yi4")),
      yi5_(table.FindSyllable("yi5")),
      bu2_(table.FindSyllable("bu2")),
      bu4_(table.FindSyllable("bu4")),
      bu5_(table.FindSyllable("bu5"))
{
}

void Sandhi::Apply(ReadLine& line, std::size_t from, std::size_t to, std::size_t firstWord,
                   std::span<const std::uint8_t> tones) const
{
    const char32_t* const text = line.text;
    const ReadingTable::Character* const* entries = line.entries;
    std::uint16_t* const out = line.syllables;
    const ReadWord* const words = line.words;
    const std::size_t wordCount = line.wordCount;
    auto set = [&](std::size_t i, std::uint16_t s) {
        if (s != ReadingTable::kNoSyllable)
            out[i] = s;
    };
    std::size_t token = firstWord;
    for (std::size_t i = from; i < to; ++i) {
        while (token < wordCount && words[token].end <= i)
            ++token;
        const bool yi = text[i] == U'一' && out[i] == yi1_;
        const bool bu = text[i] == U'不' && out[i] == bu4_;
        if ((!yi && !bu) || i + 1 >= to)
            continue;
        // Between a doubled verb: neutral (看一看, 好不好; not 三一三).
        if (i > from && text[i - 1] == text[i + 1] && !IsNumeral(text[i - 1])) {
            set(i, yi ? yi5_ : bu5_);
            continue;
        }
        // The next syllable's own tone, where it is read neutral.
        std::uint8_t next = tones[out[i + 1]];
        if (next == 5 && entries[i + 1]->syllable < tones.size())
            next = tones[entries[i + 1]->syllable];
        if (next == 5)
            continue;
        if (bu) {
            if (next == 4)
                set(i, bu2_);
            continue;
        }
        const char32_t previous = i > 0 ? text[i - 1] : 0, following = text[i + 1];
        const bool wordEnd = token < wordCount && words[token].end == i + 1 && words[token].begin < i;
        // 一 as a number: ending a word (统一, 星期一), an ordinal, beside
        // digits, a day of the month.
        if (wordEnd || previous == U'第' || IsNumeral(previous) || IsDigit(following) || previous == U'月')
            continue;
        set(i, next == 4 ? yi2_ : yi4_);
    }
}

} // namespace lumetra::reading
