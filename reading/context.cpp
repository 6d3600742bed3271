/*
 * Looks ahead from a word, at most three words, to answer the kNameBeforeTitle context of
 * ForEachContext.
 */
#include "reading/context.h"

namespace lumetra::reading {

bool NameBeforeTitle(const ReadLine& line, std::size_t t, std::size_t end)
{
    const ReadWord* const words = line.words;
    const std::size_t wordCount = end;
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
    // At least one character must have been passed over, so a title right after t gives false.
    // After two, k is t + 3.
    return k > t + 1 && k < wordCount && words[k].wordClass == format::kTitle;
}

} // namespace lumetra::reading
