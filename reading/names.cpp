#include "reading/names.h"

#include "reading/charsets.h"
#include "reading/userwords.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace lumetra::reading {

namespace {

// What the words around a candidate add to the odds of a name, in cost
// units (1000 ln): a title or form of address after it (王建军老师), about
// 20 to 1; a verb of saying after it, a title or a word that names someone
// before it (记者王建军, 他叫周杰), about 10 to 1.
constexpr std::int64_t kTitleAfter = 3000;
constexpr std::int64_t kSayingAfter = 2300;
constexpr std::int64_t kNamedBefore = 2300;
// How much likelier than the word cut a name must be where it changes its
// surname's reading and nothing around calls for a name: 20 to 1.
constexpr std::int64_t kChangedReading = 3000;
// How much likelier than the word cut any name must be where nothing
// around calls for one: e to 1. Below it, on the annotated sentences, most
// candidates are words and pieces of foreign names (吴语, 洛水, 里乌斯).
// A surname with a given name of one character, as often a word, an era
// or a piece of a foreign name as a name below 20 to 1 there (3 to 1),
// needs as much as one that changes a reading.
constexpr std::int64_t kUncalledFor = 1000;
// A surname that begins fewer names than one token in about 440,000 (e^13)
// of jieba's counts is rare: taken for one only where the words around
// call for a name, if it changes the reading.
constexpr std::int64_t kRareSurname = 13000;

std::u32string_view Text(const ReadLine& line, const ReadWord& w)
{
    return {line.text + w.begin, w.end - w.begin};
}

const format::CharInfo& Info(const ReadingTable& t, const ReadLine& line, std::uint32_t k)
{
    return t.Info(*line.entries[k]);
}

} // namespace

NameFinder::NameFinder(const ReadingTable& table) : table_(&table) {}

std::uint32_t NameFinder::WordCost(const ReadWord& w) const
{
    switch (w.kind) {
    case ReadWord::Alone: {
        const auto& e = *static_cast<const ReadingTable::Character*>(w.data);
        return e.cost == ReadingTable::kNotAWord ? table_->UnknownCost() : e.cost;
    }
    case ReadWord::Pair:
    case ReadWord::Word:
        return std::min<std::uint32_t>(static_cast<const ReadingTable::Cell*>(w.data)->WordCost(w.end - w.begin),
                                       ReadingTable::kNotAWord);
    default: return ReadingTable::kNotAWord;
    }
}

std::int64_t NameFinder::Context(const ReadLine& line, std::size_t firstWord, std::size_t before, std::size_t after,
                                 std::size_t count) const
{
    std::int64_t bonus = 0;
    const ReadWord* const words = line.words;
    // (The lists hold words of one or two characters, verbs.)
    auto verb = [&](const ReadWord& w) { return w.end - w.begin <= 2 && w.wordClass == format::kVerb; };
    if (after < count && words[after].begin == words[after - 1].end) {
        if (words[after].wordClass == format::kTitle)
            bonus += kTitleAfter;
        else if (verb(words[after]) && InList<kSayingVerbs>(Text(line, words[after])))
            bonus += kSayingAfter;
    }
    if (before + 1 > firstWord && before < count) {
        if (words[before].wordClass == format::kTitle ||
            (verb(words[before]) && InList<kNamingWords>(Text(line, words[before]))))
            bonus += kNamedBefore;
    }
    return bonus;
}

bool NameFinder::MayCallForAName(const ReadLine& line, std::size_t firstWord, std::size_t t, std::size_t count)
{
    // What Context looks at, by the words' classes alone: a title or a verb
    // (of saying, of naming) before word t or one or two words after it.
    auto may = [&](std::size_t k) {
        return k >= firstWord && k < count &&
               (line.words[k].wordClass == format::kTitle || line.words[k].wordClass == format::kVerb);
    };
    return may(t - 1) || may(t + 1) || may(t + 2) || may(t + 3);
}

bool NameFinder::StandsAlone(const ReadWord& w)
{
    return w.kind == ReadWord::Alone &&
           (w.wordClass == format::kNoun || w.wordClass == format::kVerb || w.wordClass == format::kAdjective ||
            w.wordClass == format::kOther);
}

NameFinder::Candidate NameFinder::Best(const ReadLine& line, std::size_t firstWord, std::size_t t,
                                       std::size_t count, const Run& run) const
{
    const ReadingTable& table = *table_;
    const ReadWord* const words = line.words;
    const ReadWord& w = words[t];
    Candidate best;
    if (w.kind == ReadWord::User || w.kind == ReadWord::Name)
        return best;
    // (The first character of a compound surname is marked as one that may
    // begin a name too.)
    const ReadingTable::Character& first = *line.entries[w.begin];
    if (!(first.script & format::kNameStart) || w.kind == ReadWord::Word)
        return best;
    // A compound surname is a personal name's word of the table (欧阳);
    // parting another word (黄海涛) needs the words around to call for a
    // name, which is looked at first.
    // A surname after a numeral is a number's unit (三萬五千).
    if (w.begin > 0 && (IsNumeralCharacter(line.text[w.begin - 1]) || IsFigure(line.text[w.begin - 1])))
        return best;
    const bool compound = w.kind == ReadWord::Pair && w.wordClass == format::kPersonName && table.FormOf(w.key).surname;
    if (w.kind == ReadWord::Pair && !compound && !MayCallForAName(line, firstWord, t, count))
        return best; // (Find lets through only those with a title after)
    // A function word (和 向 于) is taken for a surname only where the
    // words around call for a name.
    const bool functionWord = w.kind == ReadWord::Alone &&
                              (w.wordClass == format::kPreposition || w.wordClass == format::kConjunction ||
                               w.wordClass == format::kPronoun || w.wordClass == format::kParticle);
    // The surname: the compound surname word, the character alone, or the
    // first of a word of two that a name would part (黄海 in 黄海涛).
    const bool split = w.kind == ReadWord::Pair && !compound;
    const std::uint8_t surname = compound ? 2 : 1;
    const std::int64_t start = compound ? WordCost(w) : Info(table, line, w.begin).startCost;
    if (start >= format::kNotAName)
        return best;
    // A title right after it; a form of address right before it (老 小 阿).
    const bool title = t + 1 < count && words[t + 1].begin == w.end && words[t + 1].wordClass == format::kTitle;
    const bool address =
        t > firstWord && words[t - 1].end - words[t - 1].begin == 1 && InList<kAddressWords>(Text(line, words[t - 1]));
    // A character alone: a given name must follow (a character or a word
    // of two that may be one), a title, or a form of address go before.
    if (w.kind == ReadWord::Alone) {
        const bool next = t + 1 < count && words[t + 1].begin == w.end && words[t + 1].end - words[t + 1].begin <= 2 &&
                          (line.entries[w.end]->script & format::kGivenName);
        if (!next && !title && !address)
            return best;
        if (functionWord && !title && !MayCallForAName(line, firstWord, t, count))
            return best;
    }
    // The odds below weigh a name against a word cut priced by modern
    // prose, where few characters stand alone as words. Where most of the
    // run's other characters do (verse, the classical language: 天高猿啸),
    // that price is no evidence against the words: a name there needs the
    // words around to call for one.
    auto wordsStandAlone = [&](std::size_t from, std::size_t last) {
        std::uint32_t standing = run.standing;
        for (std::size_t k = from; k <= last; ++k)
            standing -= StandsAlone(words[k]);
        const std::uint32_t others = run.characters - (words[last].end - words[from].begin);
        return standing >= 2 && 2 * standing > others;
    };
    const std::int64_t lengthCost[3] = {0, table.GivenOneCost(), table.GivenTwoCost()};
    const std::uint16_t own = compound ? ReadingTable::kNoSyllable : Info(table, line, w.begin).surname;
    const bool changes = own != ReadingTable::kNoSyllable && own != line.syllables[w.begin];
    // Given names of one and two characters, each ending where a word of the
    // cut ends.
    std::size_t j = t + 1;
    std::int64_t cut = WordCost(w), given = 0;
    std::uint32_t at = w.begin + surname; // the given name's next character
    std::size_t length = split ? 1 : 0;
    if (split) {
        const format::CharInfo& g = Info(table, line, w.begin + 1);
        if (!(line.entries[w.begin + 1]->script & format::kGivenName))
            return best;
        given += g.givenCost;
        at = w.end;
    }
    auto consider = [&](std::size_t last, std::uint8_t n) {
        const std::int64_t name = start + given + lengthCost[n];
        // Most candidates are far from a name, whatever the words around.
        if (cut - name + kTitleAfter + kNamedBefore <= std::max<std::int64_t>(best.margin, 0))
            return;
        const std::int64_t context = Context(line, firstWord, t - 1, last + 1, count);
        // Parting a word of the dictionary (黄海涛), reading a function word
        // as a surname, or a name in part of a verse's clause (a clause that
        // is a name alone is a list's: 张明，李华), needs the words around to
        // call for a name.
        const bool partOfVerse =
            run.parallel && (words[t].begin != words[firstWord].begin || words[last].end != words[count - 1].end);
        if ((split || functionWord || (!compound && wordsStandAlone(t, last)) || partOfVerse) && context == 0)
            return;
        const std::int64_t margin = cut - name + context;
        // A name changes the reading of a surname read otherwise as a word
        // (曾 Zēng, céng): where nothing around calls for one, only a name
        // far likelier than the words.
        if (!compound && context == 0 && changes && (margin < kChangedReading || start > kRareSurname))
            return;
        if (context == 0 && margin < (surname + n == 2 ? kChangedReading : kUncalledFor))
            return;
        if (margin <= best.margin)
            return;
        // A place's generic part after it or ending it: a place (高平镇,
        // 莘庄), not a person.
        if ((last + 1 < count && words[last + 1].begin == words[last].end &&
             IsGenericPlace(line.text[words[last + 1].begin])) ||
            IsGenericPlace(line.text[words[last].end - 1]))
            return;
        best = {last, words[last].end, surname, margin};
    };
    if (length == 1)
        consider(t, 1);
    while (length < 2 && j < count && words[j].begin == at) {
        const ReadWord& g = words[j];
        const std::size_t n = g.end - g.begin;
        if (g.kind == ReadWord::User || g.kind == ReadWord::Name || length + n > 2)
            break;
        bool ok = true, number = true; // a given name is no number (萬五千)
        for (std::uint32_t k = g.begin; k < g.end && ok; ++k) {
            ok = (line.entries[k]->script & format::kGivenName) != 0;
            number &= IsNumeralCharacter(line.text[k]);
            if (ok)
                given += Info(table, line, k).givenCost;
        }
        if (!ok || (number && n == 2))
            break;
        cut += WordCost(g);
        length += n;
        at = g.end;
        consider(j, static_cast<std::uint8_t>(length));
        ++j;
    }
    // A surname alone, before a title (王老师) or after a form of address
    // (老张): where it is likelier to begin a name than to be a word.
    if (!split && best.margin <= 0 && (title || (address && !wordsStandAlone(t - 1, t)))) {
        std::int64_t margin = WordCost(w) - start + (title ? kTitleAfter : 0);
        // After a form of address, a character with a reading of its own as
        // a surname is that surname (阿曾 Ā Zēng, 老单 Lǎo Shàn).
        if (address && margin <= 0 && !compound && !functionWord && changes)
            margin = 1;
        if (margin > 0)
            best = {t, w.end, surname, margin};
    }
    return best;
}

void NameFinder::Find(ReadLine& line, std::size_t firstWord, bool sources, const std::vector<std::uint32_t>* among,
                      bool changingOnly) const
{
    const std::size_t count = line.wordCount;
    ReadWord* const words = line.words;
    bool foreign = false, checked = false;
    Run run;
    // Where names begin: words of `among` (sorted) where given, else any.
    std::size_t next = 0; // in `among`
    std::size_t out = firstWord, t = firstWord;
    auto keep = [&](std::size_t upTo) {
        // Words [t, upTo) as they are.
        if (out != t)
            std::copy(words + t, words + upTo, words + out);
        out += upTo - t;
        t = upTo;
    };
    while (t < count) {
        std::size_t k = t;
        if (among) {
            while (next < among->size() && (*among)[next] < t)
                ++next;
            if (next == among->size())
                break;
            k = (*among)[next++];
        }
        const ReadWord& w = words[k];
        bool may = false;
        if (line.entries[w.begin]->script & format::kNameStart) {
            const bool last = k + 1 >= count || words[k + 1].begin != w.end;
            if (changingOnly) {
                // Only where a name would change a surname's reading.
                const std::uint16_t own = Info(*table_, line, w.begin).surname;
                may = w.kind == ReadWord::Alone && own != ReadingTable::kNoSyllable && own != line.syllables[w.begin];
            } else if (w.kind == ReadWord::Alone) {
                // At one look, most words begin no name: not a surname alone
                // with a given name's character, a title or a form of
                // address next to it, nor a compound surname, nor a word of
                // two before a title.
                may = (!last && ((line.entries[w.end]->script & format::kGivenName) ||
                                 words[k + 1].wordClass == format::kTitle)) ||
                      (k > firstWord && words[k - 1].end - words[k - 1].begin == 1);
            } else if (w.kind == ReadWord::Pair) {
                may = w.wordClass == format::kPersonName ||
                      (!last && (words[k + 1].wordClass == format::kTitle ||
                                 (k + 2 < count && words[k + 2].wordClass == format::kTitle)));
            }
        }
        Candidate c;
        if (may) {
            // A run next to an interpunct is a foreign name's part (克洛斯 in
            // 博登·克洛斯): no Chinese name in it.
            if (!checked) {
                const std::uint32_t from = words[firstWord].begin, to = words[count - 1].end;
                foreign = (from > 0 && IsInterpunct(line.text[from - 1])) ||
                          (to < line.context && IsInterpunct(line.text[to]));
                checked = true;
                for (std::size_t q = firstWord; q < count; ++q) {
                    run.characters += words[q].end - words[q].begin;
                    run.standing += StandsAlone(words[q]);
                }
                if (firstWord > 0 && run.characters >= 4 && words[firstWord - 1].end < from) {
                    // The clause before it: the run the words before it make.
                    std::size_t q = firstWord - 1;
                    while (q > 0 && words[q - 1].end == words[q].begin)
                        --q;
                    run.parallel = words[firstWord - 1].end - words[q].begin == run.characters;
                }
            }
            if (!foreign)
                c = Best(line, firstWord, k, count, run);
        }
        if (c.margin <= 0) {
            if (!among && out == t) {
                ++out;
                ++t;
            } else {
                keep(k + 1);
            }
            continue;
        }
        keep(k);
        const ReadWord name{words[k].begin, c.end, ReadWord::Name, format::kPersonName, c.surname, kNameKey,
                            words[k].data};
        words[out++] = name;
        Readings(*table_, line, name, sources, false);
        t = c.last + 1;
    }
    keep(count);
    line.wordCount = out;
}

void NameFinder::Readings(const ReadingTable& table, ReadLine& line, const ReadWord& name, bool sources, bool given)
{
    if (name.surname == 1) {
        const ReadingTable::Character& e = *line.entries[name.begin];
        const std::uint16_t s = table.Info(e).surname;
        line.syllables[name.begin] = s != ReadingTable::kNoSyllable ? s : e.syllable;
    } else if (name.data) {
        // A compound surname: its own word's reading.
        const auto* cell = static_cast<const ReadingTable::Cell*>(name.data);
        std::uint16_t two[2];
        table.WordSyllables(*cell, 2, two);
        line.syllables[name.begin] = two[0];
        line.syllables[name.begin + 1] = two[1];
    }
    if (given)
        for (std::uint32_t k = name.begin + name.surname; k < name.end; ++k)
            line.syllables[k] = line.entries[k]->syllable;
    if (sources)
        std::fill(line.sources + name.begin, line.sources + name.begin + (given ? name.end - name.begin : name.surname),
                  Source::Name);
}

void NameFinder::WholeRun(ReadLine& line, std::size_t from, std::size_t to, const UserWords* user) const
{
    const ReadingTable& t = *table_;
    const char32_t* const text = line.text;
    const ReadingTable::Character* const* entries = line.entries;
    ReadWord* const words = line.words;
    std::size_t at = from;
    if (const UserWords::Match m = user ? user->LongestWord(text + at, to - at) : UserWords::Match{}; m.length) {
        words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + m.length),
                                   ReadWord::User, format::kOther, 0, 0xFFFFFFFF, m.syllables};
        at += m.length;
    } else if (const ReadingTable::Cell* cell = to - at >= 2 ? t.Next(entries[at]->stateBase, *entries[at + 1]) : nullptr) {
        // The longest personal name the table lists at the start.
        const ReadingTable::Cell* best = nullptr;
        std::size_t bestLength = 0;
        for (std::size_t length = 2; cell; ++length) {
            if (cell->WordCost(length) < ReadingTable::kNotAWord && cell->Class() == format::kPersonName) {
                best = cell;
                bestLength = length;
            }
            cell = length < to - at ? t.Next(cell->Base(), *entries[at + length]) : nullptr;
        }
        const std::uint32_t key = best ? ReadingTable::kWordKeyBase + best->Node() : 0;
        if (best && bestLength == 2 && t.FormOf(key).surname && to - at > 2) {
            // A compound surname, and its given name.
            words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(to), ReadWord::Name,
                                       format::kPersonName, 2, kNameKey, best};
            return;
        }
        if (best) {
            words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + bestLength),
                                       bestLength == 2 ? ReadWord::Pair : ReadWord::Word, format::kPersonName, 0, key,
                                       best};
            at += bestLength;
        }
    }
    if (at == from) {
        words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(to), ReadWord::Name,
                                   format::kPersonName, 1, kNameKey, entries[at]};
        return;
    }
    for (std::size_t i = at; i < to; ++i)
        words[line.wordCount++] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), ReadWord::Alone,
                                   format::kOther, 0, text[i], line.entries[i]};
}

} // namespace lumetra::reading
