#pragma once

// The contexts of a character standing alone, as rules and models name
// them: the one definition that the chooser reads and tools/train fits
// rules and learns models from, so that what is learned is what is read.

#include "reading/charsets.h"
#include "reading/readline.h"
#include "reading/tableformat.h"

#include <cstddef>
#include <cstdint>

namespace lumetra::reading {

// How far beyond its own run any context of a character looks, in
// characters (its words are those of its run, which a window of a long
// line never splits).
inline constexpr std::size_t kContextReach = 3;

// The first word of the run that word t of the line belongs to (the words
// of a run follow one another without a gap).
inline std::size_t FirstWordOfRun(const ReadLine& line, std::size_t t)
{
    while (t > 0 && line.words[t - 1].end == line.words[t].begin)
        --t;
    return t;
}

// Around word t (a character standing alone, or a word) of a run whose
// first word is firstWord: the character k places before it or after it
// (kLineStart, kLineEnd beyond the line's context), the words next to it,
// their classes.
class Around {
public:
    Around(const ReadLine& line, std::size_t firstWord, std::size_t t)
        : line_(line),
          first_(firstWord),
          t_(t),
          at_(line.words[t].begin),
          last_(line.words[t].end - 1)
    {
    }
    // `offset` characters before its first (below 0) or after its last.
    char32_t At(std::ptrdiff_t offset) const
    {
        const std::ptrdiff_t k = Place(offset);
        if (k < 0)
            return format::kLineStart;
        return static_cast<std::size_t>(k) < line_.context ? line_.text[k] : format::kLineEnd;
    }
    // What kind of character is there (kShape...).
    std::uint32_t Shape(std::ptrdiff_t offset) const
    {
        const std::ptrdiff_t k = Place(offset);
        if (k < 0 || static_cast<std::size_t>(k) >= line_.context)
            return format::kShapeEdge;
        if (line_.entries[k])
            return format::kShapeRead;
        return IsPunctuationOrSpace(line_.text[k]) ? format::kShapePunctuation : format::kShapeOther;
    }
    bool HasWordBefore() const { return t_ > first_; }
    // Whether the run holds other words than it: a model reads a character
    // among words, not one that stands between punctuation or other text.
    bool AmongWords() const { return HasWordBefore() || HasWordAfter(); }
    // (The line may hold the words of later runs already.)
    bool HasWordAfter() const { return t_ + 1 < line_.wordCount && line_.words[t_ + 1].begin == line_.words[t_].end; }
    // One past the last word of its run.
    std::size_t EndOfRun() const
    {
        std::size_t k = t_ + 1;
        while (k < line_.wordCount && line_.words[k].begin == line_.words[k - 1].end)
            ++k;
        return k;
    }
    const ReadWord& WordBefore() const { return line_.words[t_ - 1]; }
    const ReadWord& WordAfter() const { return line_.words[t_ + 1]; }
    std::uint32_t ClassBefore() const { return HasWordBefore() ? WordBefore().wordClass : format::kNoWordClass; }
    std::uint32_t ClassAfter() const { return HasWordAfter() ? WordAfter().wordClass : format::kNoWordClass; }
    // The character doubled just before it (慢慢地): the same read
    // character twice.
    bool DoubledBefore() const
    {
        return at_ >= 2 && line_.text[at_ - 1] == line_.text[at_ - 2] && line_.entries[at_ - 1] != nullptr;
    }
    const ReadLine& Line() const { return line_; }
    std::size_t FirstWord() const { return first_; }
    std::size_t Word() const { return t_; }

private:
    std::ptrdiff_t Place(std::ptrdiff_t offset) const
    {
        return static_cast<std::ptrdiff_t>(offset < 0 ? at_ : last_) + offset;
    }

    const ReadLine& line_;
    std::size_t first_, t_, at_, last_;
};

// One or two characters standing alone after word t that are not verbs,
// adverbs, numerals or function words, then a title (曾 in 曾立伟老师), in
// the words before `end` (its run's end).
bool NameBeforeTitle(const ReadLine& line, std::size_t t, std::size_t end);

// The kinds of context a word's rules name.
inline constexpr unsigned kWordRuleKinds = 1u << format::kPrevious | 1u << format::kNext |
                                           1u << format::kPreviousClass | 1u << format::kNextClass |
                                           1u << format::kPreviousWord;

// Calls visit(kind, a, b) for each rule context around the character (or
// word), of the kinds set in `kinds` (bit k: RuleKind k), kind by kind in
// the order of RuleKind.
template <class Visit>
void ForEachContext(const Around& around, unsigned kinds, Visit&& visit)
{
    using namespace format;
    auto has = [kinds](RuleKind k) { return (kinds >> k) & 1; };
    const char32_t before = around.At(-1), after = around.At(1);
    if (has(kPrevious))
        visit(kPrevious, before, char32_t{0});
    if (has(kNext))
        visit(kNext, after, char32_t{0});
    if (has(kTwoBefore))
        visit(kTwoBefore, around.At(-2), before);
    if (has(kTwoAfter))
        visit(kTwoAfter, after, around.At(2));
    if (has(kAround))
        visit(kAround, before, after);
    if (has(kDoubledBefore) && around.DoubledBefore())
        visit(kDoubledBefore, char32_t{0}, char32_t{0});
    const char32_t classBefore = around.ClassBefore(), classAfter = around.ClassAfter();
    if (has(kPreviousClass))
        visit(kPreviousClass, classBefore, char32_t{0});
    if (has(kNextClass))
        visit(kNextClass, classAfter, char32_t{0});
    if (has(kClassAround))
        visit(kClassAround, classBefore, classAfter);
    if (has(kPreviousWord) && around.HasWordBefore())
        visit(kPreviousWord, char32_t{around.WordBefore().key}, char32_t{0});
    if (has(kNextWord) && around.HasWordAfter())
        visit(kNextWord, char32_t{around.WordAfter().key}, char32_t{0});
    const ReadLine& line = around.Line();
    const std::size_t t = around.Word();
    if (has(kEarlierWord))
        for (std::size_t k = around.FirstWord(); k < t; ++k)
            visit(kEarlierWord, char32_t{line.words[k].key}, char32_t{0});
    const std::size_t end = has(kLaterWord) || has(kNameBeforeTitle) || has(kNoLaterClass) ? around.EndOfRun() : 0;
    if (has(kLaterWord))
        for (std::size_t k = t + 1; k < end; ++k)
            visit(kLaterWord, char32_t{line.words[k].key}, char32_t{0});
    if (has(kNameBeforeTitle) && NameBeforeTitle(line, t, end))
        visit(kNameBeforeTitle, char32_t{0}, char32_t{0});
    if (has(kNoLaterClass)) {
        std::uint32_t later = 0; // the classes of the words after it
        for (std::size_t k = t + 1; k < end; ++k)
            later |= 1u << line.words[k].wordClass;
        for (std::uint32_t cls = 0; cls < kNoWordClass; ++cls)
            if (!(later >> cls & 1))
                visit(kNoLaterClass, char32_t{cls}, char32_t{0});
    }
}

// A model's feature (tableformat.h's ModelWeight::key).
constexpr std::uint64_t FeatureKey(format::FeatureKind kind, std::uint32_t a, std::uint32_t b = 0)
{
    // Keys of the user's words (0xFFFFFFFF) and anything else past 24 bits
    // fold into the largest value: no table word is one.
    constexpr std::uint32_t kTop = (1u << 24) - 1;
    return std::uint64_t{kind} << 48 | std::uint64_t{a < kTop ? a : kTop} << 24 | (b < kTop ? b : kTop);
}

// Calls visit(key) for each feature of the character that a model reads,
// given what the rules or its default read it as (`rules`, and whether a
// fitted rule gave it).
template <class Visit>
void ForEachFeature(const Around& around, std::uint16_t rules, bool fitted, Visit&& visit)
{
    using namespace format;
    const char32_t before = around.At(-1), after = around.At(1);
    visit(FeatureKey(kFeaturePrevious, before));
    visit(FeatureKey(kFeatureNext, after));
    visit(FeatureKey(kFeatureSecondBefore, around.At(-2)));
    visit(FeatureKey(kFeatureSecondAfter, around.At(2)));
    visit(FeatureKey(kFeatureThirdBefore, around.At(-3)));
    visit(FeatureKey(kFeatureThirdAfter, around.At(3)));
    visit(FeatureKey(kFeatureTwoBefore, around.At(-2), before));
    visit(FeatureKey(kFeatureTwoAfter, after, around.At(2)));
    visit(FeatureKey(kFeatureAround, before, after));
    if (around.HasWordBefore())
        visit(FeatureKey(kFeaturePreviousWord, around.WordBefore().key));
    if (around.HasWordAfter())
        visit(FeatureKey(kFeatureNextWord, around.WordAfter().key));
    const std::uint32_t classBefore = around.ClassBefore(), classAfter = around.ClassAfter();
    visit(FeatureKey(kFeaturePreviousClass, classBefore));
    visit(FeatureKey(kFeatureNextClass, classAfter));
    visit(FeatureKey(kFeatureClassAround, classBefore, classAfter));
    visit(FeatureKey(kFeatureShapeAround, around.Shape(-1), around.Shape(1)));
    visit(FeatureKey(kFeatureRules, rules, fitted ? 1 : 0));
}

} // namespace lumetra::reading
