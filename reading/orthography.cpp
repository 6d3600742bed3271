#include "reading/orthography.h"

#include "reading/charsets.h"
#include "reading/userwords.h"

#include <string_view>

namespace lumetra::reading {

namespace {

bool In(std::u32string_view set, char32_t c)
{
    return set.find(c) != std::u32string_view::npos;
}

constexpr std::u32string_view kDigits = U"〇零一二三四五六七八九两几";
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

// A numeral character: a digit, 十 百 千 万 or 亿.
bool Numeral(char32_t c)
{
    switch (c) {
    case U'〇': case U'零': case U'一': case U'二': case U'三': case U'四': case U'五': case U'六': case U'七':
    case U'八': case U'九': case U'两': case U'几': case U'十': case U'百': case U'千': case U'万': case U'亿':
        return true;
    default:
        return false;
    }
}

bool Zero(char32_t c)
{
    return c == U'零' || c == U'〇';
}

} // namespace

Orthography::Orthography(const ReadingTable& table)
    : table_(&table),
      r_(table.FindSyllable("r5"))
{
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
        }
        if (w.end - w.begin >= 2 && text[w.begin] == U'第' && Numeral(text[w.begin + 1]))
            spelling[w.begin + 1] = kHyphen;
        else if (w.end - w.begin == 2 && w.wordClass == format::kNumeral && In(kDigits, text[w.begin]) &&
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
            if (line.syllables[w.begin] == r_ || c == U'们')
                join = true;
            else if ((c == U'了' || c == U'着' || c == U'过') && (head == format::kVerb || head == format::kAdjective))
                join = !(c == U'了' && ClauseEndsAfter(line, w.begin));
            else if (prevSingle && pc == c)
                join = true; // rénrén, kànkan
            else if (prevSingle && p.wordClass == format::kVerb && !In(kModals, pc) && In(kComplements, c) &&
                     head == format::kVerb)
                join = true;
            else if (In(kSuffixes, c) && p.end - p.begin >= 2 &&
                     (p.wordClass == format::kNoun || p.wordClass == format::kVerb ||
                      p.wordClass == format::kAdjective))
                join = true;
            else if (c == U'家' && p.end - p.begin >= 2 && p.wordClass == format::kNoun)
                join = true;
            else if (IsGenericPlace(text[w.begin]) && p.wordClass == format::kPlace &&
                     (spelling[p.begin] & kCapital))
                spelling[w.begin] |= kCapital; // Běijīng Shì
        }
        if (!join && prevSingle && In(kPrefixes, pc) && (w.wordClass == format::kNoun || w.wordClass == format::kTitle))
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
    ForeignName(line, firstWord);
    Numbers(line, firstWord);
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
                else if (c == U'百' || c == U'千' || c == U'十')
                    joined = group == 1 && In(kDigits, prev);
                else if (c == U'万' || c == U'亿')
                    joined = group == 1;
                else // a digit: the units after tens
                    joined = prev == U'十';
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
        if (!numeral && w.wordClass == format::kNumeral && w.end - w.begin == 2 && In(kDigits, text[w.begin]) &&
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
