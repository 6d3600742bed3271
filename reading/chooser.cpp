#include "reading/chooser.h"

#include <algorithm>

namespace lumetra::reading {

using format::RuleKind;

void Chooser::Choose(ReadLine& line, std::size_t firstWord, bool sources) const
{
    const ReadingTable& t = *table_;
    const ReadWord* const words = line.words;
    const std::size_t wordCount = line.wordCount;
    std::uint16_t* const out = line.syllables;
    for (std::size_t k = firstWord; k < wordCount; ++k) {
        const ReadWord& tok = words[k];
        Source source = Source::Word;
        if (tok.kind == ReadWord::Alone) {
            // Most characters have no rules: their default, without looking around.
            const auto& entry = *static_cast<const ReadingTable::Character*>(tok.data);
            if (entry.ruleKinds != 0) {
                out[tok.begin] = Alone(line, firstWord, k, source);
            } else if (user_) {
                out[tok.begin] = Default(line.text[tok.begin], entry, source);
            } else {
                out[tok.begin] = entry.syllable;
                source = Source::Default;
            }
            if (sources)
                line.sources[tok.begin] = source;
            continue;
        }
        if (tok.kind == ReadWord::Pair || tok.kind == ReadWord::Word) {
            t.WordSyllables(*static_cast<const ReadingTable::Cell*>(tok.data), tok.end - tok.begin, out + tok.begin);
        } else { // User
            const auto* syllables = static_cast<const std::uint16_t*>(tok.data);
            std::copy(syllables, syllables + (tok.end - tok.begin), out + tok.begin);
            source = Source::User;
        }
        if (sources)
            std::fill(line.sources + tok.begin, line.sources + tok.end, source);
        if (tok.kind == ReadWord::Pair && tok.wordClass == format::kNumeral)
            NumberOfThings(line, k, sources);
    }
}

void Chooser::ChooseListed(ReadLine& line, std::size_t firstWord, const std::vector<std::uint32_t>& listed,
                           bool sources) const
{
    for (const std::uint32_t k : listed) {
        const ReadWord& tok = line.words[k];
        if (tok.kind == ReadWord::Alone) {
            Source source = Source::Default;
            line.syllables[tok.begin] = Alone(line, firstWord, k, source);
            if (sources)
                line.sources[tok.begin] = source;
        } else if (tok.kind == ReadWord::Pair && tok.wordClass == format::kNumeral) {
            NumberOfThings(line, k, sources);
        }
    }
}

void Chooser::NumberOfThings(ReadLine& line, std::size_t k, bool sources) const
{
    // A numeral and a measure word joined in one word (一行, 五行) are a
    // number of things before a noun: the measure word reads as it does
    // after that numeral.
    const ReadWord& tok = line.words[k];
    if (k + 1 < line.wordCount && line.words[k + 1].wordClass == format::kNoun &&
        line.entries[tok.begin]->wordClass == format::kNumeral &&
        (line.entries[tok.begin + 1]->ruleKinds >> format::kPrevious & 1)) {
        if (const ReadingTable::Rule* r =
                table_->FindRule(line.text[tok.begin + 1], format::kPrevious, line.text[tok.begin], 0)) {
            line.syllables[tok.begin + 1] = r->syllable;
            if (sources)
                line.sources[tok.begin + 1] = Source::Rule;
        }
    }
}

std::uint16_t Chooser::Alone(const ReadLine& line, std::size_t firstWord, std::size_t t, Source& source) const
{
    const ReadWord* const words = line.words;
    const std::size_t wordCount = line.wordCount;
    const ReadWord& tok = words[t];
    const auto& entry = *static_cast<const ReadingTable::Character*>(tok.data);
    const std::size_t i = tok.begin;
    const char32_t* const text = line.text;
    const std::size_t n = line.context;
    const char32_t c = text[i];
    const ReadingTable& table = *table_;
    if (options_.names) {
        const ReadingTable::Rule* r =
            tok.wordClass == format::kPersonName && (entry.ruleKinds >> format::kPrevious & 1)
                ? table.FindRule(c, format::kPrevious, U'姓', 0)
                : nullptr;
        if (!r)
            return Default(c, entry, source);
        source = Source::Rule;
        return r->syllable;
    }
    const unsigned kinds = entry.ruleKinds;
    if (kinds == 0)
        return Default(c, entry, source);
    auto has = [kinds](RuleKind k) { return (kinds >> k) & 1; };
    auto at = [&](std::ptrdiff_t k) -> char32_t {
        if (k < 0)
            return ReadingTable::kLineStart;
        return static_cast<std::size_t>(k) < n ? text[k] : ReadingTable::kLineEnd;
    };
    const auto p = static_cast<std::ptrdiff_t>(i);
    const char32_t before = at(p - 1), after = at(p + 1);
    const ReadingTable::Rule* best = nullptr;
    auto consider = [&](RuleKind kind, char32_t a, char32_t b) {
        if (!has(kind))
            return;
        const ReadingTable::Rule* r = table.FindRule(c, kind, a, b);
        if (r && (!best || r->rank < best->rank))
            best = r;
    };
    consider(format::kPrevious, before, 0);
    consider(format::kNext, after, 0);
    consider(format::kTwoBefore, at(p - 2), before);
    consider(format::kTwoAfter, after, at(p + 2));
    consider(format::kAround, before, after);
    if (p >= 2 && before == text[p - 2] && table.Find(before))
        consider(format::kDoubledBefore, 0, 0);
    const std::uint32_t classBefore = t > firstWord ? words[t - 1].wordClass : format::kNoWordClass;
    const std::uint32_t classAfter = t + 1 < wordCount ? words[t + 1].wordClass : format::kNoWordClass;
    consider(format::kPreviousClass, classBefore, 0);
    consider(format::kNextClass, classAfter, 0);
    consider(format::kClassAround, classBefore, classAfter);
    if (t > firstWord)
        consider(format::kPreviousWord, words[t - 1].key, 0);
    if (t + 1 < wordCount)
        consider(format::kNextWord, words[t + 1].key, 0);
    if (has(format::kEarlierWord))
        for (std::size_t k = firstWord; k < t; ++k)
            consider(format::kEarlierWord, words[k].key, 0);
    if (has(format::kLaterWord))
        for (std::size_t k = t + 1; k < wordCount; ++k)
            consider(format::kLaterWord, words[k].key, 0);
    if (has(format::kNameBeforeTitle) && NameBeforeTitle(line, t))
        consider(format::kNameBeforeTitle, 0, 0);
    if (has(format::kNoLaterClass)) {
        std::uint32_t later = 0; // the classes of the words after it
        for (std::size_t k = t + 1; k < wordCount; ++k)
            later |= 1u << words[k].wordClass;
        for (std::uint32_t cls = 0; cls < format::kNoWordClass; ++cls)
            if (!(later >> cls & 1))
                consider(format::kNoLaterClass, cls, 0);
    }
    if (!best)
        return Default(c, entry, source);
    source = Source::Rule;
    return best->syllable;
}

bool Chooser::NameBeforeTitle(const ReadLine& line, std::size_t t) const
{
    // One or two characters standing alone that are not verbs, adverbs,
    // numerals or function words, then a title.
    const ReadWord* const words = line.words;
    const std::size_t wordCount = line.wordCount;
    std::size_t k = t + 1;
    for (; k < wordCount && k <= t + 2; ++k) {
        const ReadWord& g = words[k];
        if (g.kind != ReadWord::Alone)
            break;
        switch (g.wordClass) {
        case format::kVerb:
        case format::kAdverb:
        case format::kNumeral:
        case format::kMeasure:
        case format::kPronoun:
        case format::kPreposition:
        case format::kConjunction:
        case format::kParticle:
        case format::kTitle: return false;
        default: break;
        }
    }
    return k > t + 1 && k < wordCount && words[k].wordClass == format::kTitle;
}

} // namespace lumetra::reading
