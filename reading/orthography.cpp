#include "reading/orthography.h"

#include "reading/charsets.h"
#include "reading/userwords.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace lumetra::reading {

namespace {

bool In(std::u32string_view set, char32_t c)
{
    return set.find(c) != std::u32string_view::npos;
}

// Measure words a numeral word holds that are written apart (一个 yī gè);
// not those whose words are words of their own (一些, 一点, 一下, 十分).
constexpr std::u32string_view kMeasures = U"个只条张本次位件种天年岁块句遍倍元米名项台层套对家眼号月周代级";
constexpr std::u32string_view kComplements = U"完好懂见到上下进出来去回起开走死坏清住掉成倒通满破错饱透光遍";
constexpr std::u32string_view kDirections = U"进出上下回过起开";
constexpr std::u32string_view kModals = U"要会能想敢肯该可得";
constexpr std::u32string_view kPrefixes = U"副总非反超";
constexpr std::u32string_view kSuffixes = U"性者化";
constexpr std::u32string_view kClauseEnds = U"。！？，；：…!?,;:";
constexpr std::u32string_view kClosing = U"”’」』）)》〉\"'";

// A numeral character: a digit or a unit (reading/charsets.h).
bool Numeral(char32_t c)
{
    return IsNumeralCharacter(c);
}

bool Zero(char32_t c)
{
    return c == U'零' || c == U'〇';
}

} // namespace

Orthography::Orthography(const ReadingTable& table)
    : table_(&table),
      r_(table.FindSyllable("r5")),
      er_(table.FindSyllable("er2"))
{
    std::unordered_map<std::string_view, std::uint16_t> ids;
    for (std::size_t s = 0; s < table.SyllableCount(); ++s)
        ids.emplace(table.SyllableName(s), static_cast<std::uint16_t>(s));
    light_.resize(table.SyllableCount());
    for (std::size_t s = 0; s < light_.size(); ++s) {
        std::string name(table.SyllableName(s));
        light_[s] = static_cast<std::uint16_t>(s);
        if (!name.empty() && name.back() >= '1' && name.back() <= '4') {
            name.back() = '5';
            if (const auto it = ids.find(name); it != ids.end())
                light_[s] = it->second;
        }
    }
}

bool Orthography::Verb(const ReadWord& w) const
{
    if (w.wordClass == format::kVerb)
        return true;
    if (w.kind == ReadWord::Pair || w.kind == ReadWord::Word || w.kind == ReadWord::Alone)
        return table_->FormOf(w.key).verb;
    return false;
}

bool Orthography::ClauseEndsAfter(const ReadLine& line, std::size_t k) const
{
    // Past closing marks, a few at most: what follows a character is
    // looked at no further than that.
    std::size_t j = k + 1;
    while (j < line.context && j < k + 8 && In(kClosing, line.text[j]))
        ++j;
    return j >= line.context || In(kClauseEnds, line.text[j]);
}

void Orthography::Divide(ReadLine& line, std::size_t firstWord, const UserWords* user, bool names) const
{
    const ReadWord* const words = line.words;
    const std::size_t count = line.wordCount;
    const char32_t* const text = line.text;
    std::uint8_t* const spelling = line.spelling;
    // Each word as it is written alone.
    for (std::size_t t = firstWord; t < count; ++t) {
        const ReadWord& w = words[t];
        ReadingTable::WordForm form;
        if (w.kind == ReadWord::Pair || w.kind == ReadWord::Word)
            form = table_->FormOf(w.key);
        else if (w.kind == ReadWord::User && user)
            form = user->FormOf(static_cast<const std::uint16_t*>(w.data));
        if (w.kind == ReadWord::Name) {
            // Surname and given name, each one capitalised word.
            for (std::uint32_t k = w.begin; k < w.end; ++k)
                spelling[k] = k == w.begin || k == w.begin + w.surname ? kSpace | kCapital : kJoined;
            continue;
        }
        for (std::uint32_t k = w.begin; k < w.end; ++k) {
            const std::uint32_t bit = 1u << ((k - w.begin) & 31);
            std::uint8_t s = k == w.begin ? kSpace : (form.hyphens & bit) ? kHyphen : (form.spaces & bit) ? kSpace : kJoined;
            if (form.capitals & bit)
                s |= kCapital;
            spelling[k] = s;
            // The dictionary's light syllables, as textbooks print them.
            if ((form.light & bit) && w.kind != ReadWord::User)
                line.syllables[k] = Light(line.syllables[k]);
        }
        if (w.wordClass == format::kConjunction || w.wordClass == format::kAdverb ||
            w.wordClass == format::kPreposition)
            spelling[w.begin] |= kGoesOn;
        if (w.end - w.begin >= 2 && text[w.begin] == U'第' && Numeral(text[w.begin + 1])) {
            // 第 and its numeral with a hyphen, a measure word after them
            // apart (dì-yī cì, dì-èr tiān).
            spelling[w.begin + 1] = kHyphen;
            std::uint32_t k = w.begin + 1;
            while (k < w.end && Numeral(text[k]))
                ++k;
            if (k < w.end)
                spelling[k] = static_cast<std::uint8_t>((spelling[k] & kCapital) | kSpace);
        }
        else if (w.end - w.begin == 2 && w.wordClass == format::kNumeral && IsDigitCharacter(text[w.begin]) &&
                 In(kMeasures, text[w.begin + 1]))
            spelling[w.begin + 1] = kSpace;
    }
    if (names) {
        // The run is a name: surname, then the given name as one word,
        // whatever the words the table or the user gave it (单田芳 Shàn
        // Tiánfāng); a whole name the table lists as it writes it.
        if (count - firstWord == 1 && words[firstWord].kind == ReadWord::Name)
            return;
        spelling[words[firstWord].begin] |= kCapital;
        if (firstWord + 1 < count) {
            const std::uint32_t given = words[firstWord + 1].begin;
            spelling[given] = kSpace | kCapital;
            for (std::uint32_t k = given + 1; k < words[count - 1].end; ++k)
                spelling[k] = kJoined;
        }
        return;
    }
    // Joins and capitals between neighbouring words. `head` is the class
    // of the first word of the written word that the previous word ends.
    std::uint8_t head = format::kOther;
    for (std::size_t t = firstWord; t < count; ++t) {
        const ReadWord& w = words[t];
        const bool single = w.end - w.begin == 1;
        const char32_t c = text[w.begin];
        if (t == firstWord) {
            head = w.wordClass;
            continue;
        }
        const ReadWord& p = words[t - 1];
        const bool prevSingle = p.end - p.begin == 1;
        const char32_t pc = text[p.begin];
        bool join = false;
        if (single) {
            // Erhua: 儿 after a word, read r and joined to it, wherever the
            // word cut left it alone (nàbiānr, ménr).
            if (c == U'儿' && line.syllables[w.begin] == er_ && r_ != ReadingTable::kNoSyllable &&
                p.wordClass != format::kNumeral && p.wordClass != format::kMeasure && p.kind != ReadWord::User &&
                p.kind != ReadWord::Name)
                line.syllables[w.begin] = r_;
            if (line.syllables[w.begin] == r_ || c == U'们') {
                join = true;
            } else if ((c == U'了' || c == U'着' || c == U'过') &&
                       (head == format::kVerb || head == format::kAdjective || Verb(p))) {
                // An aspect particle after a verb (jiéle, kànguo), but 了
                // that ends a clause.
                join = !(c == U'了' && ClauseEndsAfter(line, w.begin));
                if (join && c == U'过')
                    line.syllables[w.begin] = Light(line.syllables[w.begin]);
            } else if (prevSingle && pc == c) {
                join = true; // rénrén, kànkan: a verb's second syllable light
                if (Verb(p))
                    line.syllables[w.begin] = Light(line.syllables[w.begin]);
            }
            else if (prevSingle && p.wordClass == format::kVerb && head == format::kVerb && !In(kModals, pc) &&
                     In(kComplements, c))
                join = true;
            else if (p.end - p.begin >= 2 &&
                     (p.wordClass == format::kNoun || p.wordClass == format::kVerb ||
                      p.wordClass == format::kAdjective) &&
                     In(kSuffixes, c))
                join = true;
            else if (c == U'家' && p.end - p.begin >= 2 && p.wordClass == format::kNoun)
                join = true;
            else if (IsGenericPlace(text[w.begin]) && p.wordClass == format::kPlace &&
                     (spelling[p.begin] & kCapital))
                spelling[w.begin] |= kCapital; // Běijīng Shì
        }
        if (!join && prevSingle && (w.wordClass == format::kNoun || w.wordClass == format::kTitle) && In(kPrefixes, pc))
            join = true;
        if (join)
            spelling[w.begin] = static_cast<std::uint8_t>((spelling[w.begin] & ~kJointMask) | kJoined);
        else
            head = w.wordClass;
    }
    // A form of address before a name is a capitalised word of its own
    // (Lǎo Zhāng, Xiǎo Lǐ).
    for (std::size_t t = firstWord + 1; t < count; ++t) {
        const ReadWord& p = words[t - 1];
        if (words[t].kind == ReadWord::Name && p.end - p.begin == 1 &&
            InList<kAddressWords>(std::u32string_view(text + p.begin, 1)))
            spelling[p.begin] |= kCapital;
    }
    // A directional complement of two syllables stands apart from its verb:
    // zǒu jìnlái (走进 来 or 走 进 来).
    for (std::size_t t = firstWord + 1; t < count; ++t) {
        const ReadWord& w = words[t];
        const std::uint32_t k = w.begin;
        if (w.end - k != 1 || (text[k] != U'来' && text[k] != U'去'))
            continue;
        const ReadWord& p = words[t - 1];
        const bool verbBefore = p.end - p.begin == 2 ? p.wordClass == format::kVerb
                                : p.end - p.begin == 1 && t >= firstWord + 2 && words[t - 2].wordClass == format::kVerb;
        if (!In(kDirections, text[k - 1]) || !verbBefore || (spelling[k - 1] & kJointMask) != kJoined)
            continue;
        spelling[k - 1] = static_cast<std::uint8_t>((spelling[k - 1] & kCapital) | kSpace);
        spelling[k] = static_cast<std::uint8_t>((spelling[k] & kCapital) | kJoined);
    }
    // 第 alone before a numeral word: the hyphen, the measure word after the
    // numerals apart (第 三天: dì-sān tiān).
    for (std::size_t t = firstWord; t + 1 < count; ++t) {
        const ReadWord& w = words[t];
        const ReadWord& n = words[t + 1];
        if (w.end - w.begin != 1 || text[w.begin] != U'第' || n.begin != w.end || !Numeral(text[n.begin]))
            continue;
        spelling[n.begin] = static_cast<std::uint8_t>((spelling[n.begin] & kCapital) | kHyphen);
        std::uint32_t k = n.begin;
        while (k < n.end && Numeral(text[k]))
            ++k;
        if (k < n.end)
            spelling[k] = static_cast<std::uint8_t>((spelling[k] & kCapital) | kSpace);
    }
    // A number's measure word that the word cut joined with the number into
    // another word (十分 钟): the number apart, its measure word with what it
    // measures (shí fēnzhōng).
    for (std::size_t t = firstWord; t + 1 < count; ++t) {
        const ReadWord& w = words[t];
        const ReadWord& n = words[t + 1];
        // (Not a numeral and its own measure word, 一个 人: that stays.)
        if (w.kind != ReadWord::Pair || w.wordClass != format::kNumeral || !Numeral(text[w.begin]) ||
            In(kMeasures, text[w.begin + 1]) || n.begin != w.end)
            continue;
        const ReadingTable::Character* m = line.entries[w.begin + 1];
        const ReadingTable::Character* x = line.entries[n.begin];
        const ReadingTable::Cell* cell = m && x ? table_->Next(m->stateBase, *x) : nullptr;
        if (!cell || cell->WordCost(2) >= ReadingTable::kNotAWord || n.end - n.begin != 1)
            continue;
        spelling[w.begin + 1] = static_cast<std::uint8_t>((spelling[w.begin + 1] & kCapital) | kSpace);
        spelling[n.begin] = static_cast<std::uint8_t>((spelling[n.begin] & kCapital) | kJoined);
    }
    Doubled(line, firstWord);
    ForeignName(line, firstWord);
    Numbers(line, firstWord);
}

void Orthography::Doubled(ReadLine& line, std::size_t firstWord) const
{
    // AABB: one word, a hyphen between the pairs, whatever words the cut
    // made of it (明明白白 míngmíng-báibái, 高高兴兴 gāogāo-xìngxìng).
    const ReadWord* const words = line.words;
    const char32_t* const text = line.text;
    std::uint8_t* const spelling = line.spelling;
    if (firstWord >= line.wordCount)
        return;
    const std::uint32_t from = words[firstWord].begin, to = words[line.wordCount - 1].end;
    std::size_t t = firstWord; // the word at or after k
    for (std::uint32_t k = from; k + 4 <= to; ++k) {
        while (t < line.wordCount && words[t].end <= k)
            ++t;
        const char32_t a = text[k], b = text[k + 2];
        if (a != text[k + 1] || b != text[k + 3] || a == b || words[t].begin != k)
            continue;
        // It ends where a word ends.
        std::size_t u = t;
        while (u < line.wordCount && words[u].end < k + 4)
            ++u;
        if (u >= line.wordCount || words[u].end != k + 4)
            continue;
        for (std::size_t g = t; g <= u; ++g)
            if (words[g].kind == ReadWord::User || words[g].kind == ReadWord::Name)
                goto next;
        spelling[k + 1] = static_cast<std::uint8_t>((spelling[k + 1] & kCapital) | kJoined);
        spelling[k + 2] = static_cast<std::uint8_t>((spelling[k + 2] & kCapital) | kHyphen);
        spelling[k + 3] = static_cast<std::uint8_t>((spelling[k + 3] & kCapital) | kJoined);
        k += 3;
    next:;
    }
}

void Orthography::ForeignName(ReadLine& line, std::size_t firstWord) const
{
    // A foreign name's parts are parted by an interpunct (马丁·路德·金):
    // each part is one word, its characters joined, however the word cut
    // took them apart. The part next to an interpunct is the run between
    // two of them, else the characters standing alone next to it (and a
    // word of the table that ends or starts the run there).
    const ReadWord* const words = line.words;
    const std::size_t count = line.wordCount;
    if (firstWord >= count)
        return;
    const char32_t* const text = line.text;
    std::uint8_t* const spelling = line.spelling;
    const std::uint32_t from = words[firstWord].begin, to = words[count - 1].end;
    const bool before = from > 0 && IsInterpunct(text[from - 1]);
    const bool after = to < line.context && IsInterpunct(text[to]);
    if (!before && !after)
        return;
    std::size_t first = firstWord, last = count; // the name part's words [first, last)
    if (!before) {
        first = count - 1;
        while (first > firstWord && words[first].end - words[first].begin == 1 &&
               words[first - 1].end - words[first - 1].begin == 1)
            --first;
    }
    if (!after) {
        last = firstWord + 1;
        while (last < count && words[last].end - words[last].begin == 1 &&
               words[last - 1].end - words[last - 1].begin == 1)
            ++last;
    }
    if (before && after) {
        first = firstWord;
        last = count;
    }
    spelling[words[first].begin] = static_cast<std::uint8_t>((spelling[words[first].begin] & ~kJointMask) | kSpace | kCapital);
    for (std::uint32_t k = words[first].begin + 1; k < words[last - 1].end; ++k)
        spelling[k] = kJoined;
}

void Orthography::Numbers(ReadLine& line, std::size_t firstWord) const
{
    // Characters of numbers: the numerals of words that are all numerals,
    // or that are 第 and numerals.
    const ReadWord* const words = line.words;
    const char32_t* const text = line.text;
    std::uint8_t* const spelling = line.spelling;
    std::size_t from = 0, to = 0, pieces = 0; // the stretch being gathered, [from, to)
    auto flush = [&] {
        if (to - from >= 3 || (to - from == 2 && pieces >= 2)) {
            std::size_t group = 1; // characters of the current word of the number
            for (std::size_t k = from + 1; k < to; ++k) {
                const char32_t c = text[k], prev = text[k - 1];
                bool joined;
                if (Zero(c) || Zero(prev))
                    joined = false;
                else if (c == U'百' || c == U'佰' || c == U'千' || c == U'仟' || c == U'十' || c == U'拾')
                    joined = group == 1 && IsDigitCharacter(prev);
                else if (c == U'万' || c == U'萬' || c == U'亿' || c == U'億')
                    joined = group == 1;
                else // a digit: the units after tens
                    joined = prev == U'十' || prev == U'拾';
                spelling[k] = static_cast<std::uint8_t>((spelling[k] & kCapital) | (joined ? kJoined : kSpace));
                group = joined ? group + 1 : 1;
            }
        }
        pieces = 0;
        from = to;
    };
    for (std::size_t t = firstWord; t < line.wordCount; ++t) {
        const ReadWord& w = words[t];
        if (from == to && !Numeral(text[w.begin]) && text[w.begin] != U'第' && t != firstWord)
            continue; // no number in it, and none being gathered
        std::uint32_t first = w.begin;
        if (text[first] == U'第' && w.end - w.begin >= 2)
            ++first;
        bool numeral = true;
        for (std::uint32_t k = first; k < w.end && numeral; ++k)
            numeral = Numeral(text[k]);
        // A numeral word with its measure word (几个): the numeral counts.
        std::uint32_t last = w.end;
        if (!numeral && w.wordClass == format::kNumeral && w.end - w.begin == 2 && IsDigitCharacter(text[w.begin]) &&
            In(kMeasures, text[w.begin + 1])) {
            numeral = true;
            last = w.begin + 1;
        }
        if (!numeral || (w.wordClass != format::kNumeral && w.end - w.begin > 1)) {
            // A numeral's measure word that the word cut joined to a noun
            // (三个人: 个人) is written apart: sān gè rén; so is the 多 of
            // an estimate from its measure word (三十多种, 40多年: duō zhǒng).
            const bool afterNumber =
                (to == w.begin && to > from) ||
                (t == firstWord && w.begin > 0 &&
                 ((text[w.begin - 1] >= U'0' && text[w.begin - 1] <= U'9') ||
                  (text[w.begin - 1] >= U'０' && text[w.begin - 1] <= U'９')));
            if (afterNumber && w.end - w.begin == 2 &&
                (In(kMeasures, text[w.begin]) || (text[w.begin] == U'多' && In(kMeasures, text[w.begin + 1]))))
                spelling[w.begin + 1] = static_cast<std::uint8_t>((spelling[w.begin + 1] & kCapital) | kSpace);
            flush();
            from = to = w.end;
            continue;
        }
        if (first != w.begin || to != w.begin) {
            flush();
            from = first;
        }
        to = last;
        ++pieces;
        if (last != w.end) {
            flush();
            from = to = w.end;
        }
    }
    flush();
}

} // namespace lumetra::reading
