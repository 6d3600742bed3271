/*
 * Settles the syllables of a run's words in line.syllables and, on request, where each came from
 * in line.sources. Choose copies a whole word's reading from the data the word points to, then
 * lets NumberOfThings or ByRole overwrite it where a rule matches. A character standing alone goes
 * through Alone, which asks Rules first and may pass that result on to the character's model.
 * ChooseListed takes the same steps for chosen words only, without the copying. The run's words
 * must all be in the line beforehand, since the contexts look at later words too.
 */
#include "reading/chooser.h"

#include "reading/context.h"
#include "reading/model.h"
#include "reading/names.h"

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
            // ruleKinds also carries the kHasModel bit, so a character with a model but no rules
            // takes this branch too.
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
        if (tok.kind == ReadWord::Name) {
            NameFinder::Readings(t, line, tok, sources, true);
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
        // Comes after the copy and the fill, because both calls write only where a rule matches. A
        // numeral pair goes to NumberOfThings even when its cell is ruled. User words are ruled
        // out before the cast: their data points to syllables, not to a Cell.
        if (tok.kind == ReadWord::Pair && tok.wordClass == format::kNumeral)
            NumberOfThings(line, k, sources);
        else if (tok.kind != ReadWord::User && static_cast<const ReadingTable::Cell*>(tok.data)->Ruled())
            ByRole(line, firstWord, k, sources);
    }
}

void Chooser::ByRole(ReadLine& line, std::size_t firstWord, std::size_t k, bool sources) const
{
    // A word of two readings by role: the one a rule on the words around it
    // calls for, else its own.
    const ReadWord& tok = line.words[k];
    const ReadingTable& table = *table_;
    const ReadingTable::Rule* best = nullptr;
    ForEachContext(Around(line, firstWord, k), kWordRuleKinds, [&](RuleKind kind, char32_t a, char32_t b) {
        const ReadingTable::Rule* r = table.FindRule(tok.key, kind, a, b);
        // The lowest rank wins, and on equal ranks the first one visited stays: of ranks 7, 3, 3
        // the second rule is taken.
        if (r && (!best || r->rank < best->rank))
            best = r;
    });
    // Nothing is written without a match, so the word's own syllables must already be in the line.
    if (!best)
        return;
    // A word rule's `syllable` is no reading itself: Alternative turns it into one syllable for
    // each character of the word.
    const std::uint16_t* reading = table.Alternative(best->syllable);
    std::copy(reading, reading + (tok.end - tok.begin), line.syllables + tok.begin);
    if (sources)
        std::fill(line.sources + tok.begin, line.sources + tok.end, Source::Rule);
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
        } else {
            // No Ruled() test here, unlike in Choose: the list is relied on to hold only words
            // whose data is a Cell.
            ByRole(line, firstWord, k, sources);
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
        // For 一行 the rule sought is that of 行 with 一 before it, the same context ForEachContext
        // gives a character alone. Only the second syllable changes; the numeral keeps its own.
        if (const ReadingTable::Rule* r =
                table_->FindRule(line.text[tok.begin + 1], format::kPrevious, line.text[tok.begin], 0)) {
            line.syllables[tok.begin + 1] = r->syllable;
            if (sources)
                line.sources[tok.begin + 1] = Source::Rule;
        }
    }
}

Chooser::RulesReading Chooser::Rules(const ReadLine& line, std::size_t firstWord, std::size_t t) const
{
    const ReadWord& tok = line.words[t];
    const auto& entry = *static_cast<const ReadingTable::Character*>(tok.data);
    const char32_t c = line.text[tok.begin];
    const ReadingTable& table = *table_;
    const ReadingTable::Rule* best = nullptr;
    ForEachContext(Around(line, firstWord, t), entry.ruleKinds, [&](RuleKind kind, char32_t a, char32_t b) {
        const ReadingTable::Rule* r = table.FindRule(c, kind, a, b);
        if (r && (!best || r->rank < best->rank))
            best = r;
    });
    // Since the lowest rank won, a fitted rule is returned only when no grammar rule matched, so
    // this one flag tells Alone whether the model may still be asked.
    if (best)
        return {best->syllable, Source::Rule, best->rank < format::kFittedRank};
    Source source = Source::Default;
    const std::uint16_t syllable = Default(c, entry, source);
    return {syllable, source, false};
}

std::uint16_t Chooser::Alone(const ReadLine& line, std::size_t firstWord, std::size_t t, Source& source) const
{
    const ReadWord& tok = line.words[t];
    const auto& entry = *static_cast<const ReadingTable::Character*>(tok.data);
    const char32_t c = line.text[tok.begin];
    const ReadingTable& table = *table_;
    if (options_.names) // the given name of a name the table lists: its characters' own
        return Default(c, entry, source);
    if (entry.ruleKinds == 0)
        return Default(c, entry, source);
    const RulesReading rules = Rules(line, firstWord, t);
    // A matching grammar rule or a user's reading keeps the model out. The kHasModel test must
    // come before ModelOf, whose result is dereferenced unchecked.
    if ((entry.ruleKinds & format::kHasModel) && !rules.grammar && !(user_ && user_->Alone(c))) {
        const format::ModelHead& model = *table.ModelOf(entry);
        const Around around(line, firstWord, t);
        // A Rule source can only be a fitted rule here. It stands if the model's flags say so;
        // otherwise the model decides, given the rule's syllable. A character that is its run's
        // only word keeps the reading from Rules.
        if ((rules.source != Source::Rule || !(model.flags & format::kFittedRulesFirst)) && around.AmongWords()) {
            source = Source::Model;
            return ModelReading(table, model, around, rules.syllable, rules.source == Source::Rule);
        }
    }
    source = rules.source;
    return rules.syllable;
}

} // namespace lumetra::reading
