#include "reading/segmenter.h"

#include "reading/userwords.h"

#include <algorithm>

namespace lumetra::reading {

void Segmenter::Words(ReadLine& line, std::size_t from, std::size_t to)
{
    if (from >= to)
        return;
    ReadWord* const words = line.words;
    const ReadingTable::Character* const* entries = line.entries;
    if (to - from == 1) {
        words[line.wordCount++] = {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), ReadWord::Alone,
                                   entries[from]->wordClass, line.text[from], entries[from]};
        return;
    }
    const ReadingTable& t = *table_;
    const std::size_t n = to - from;
    const char32_t* text = line.text + from;
    entries += from;
    // Costs add up along a run; 64 bits hold any line's total.
    constexpr std::uint64_t kUnreached = ~std::uint64_t{0};
    if (cost_.size() < n + 1) {
        cost_.resize(n + 1);
        from_.resize(n + 1);
        edge_.resize(n + 1);
        pair_.resize(n + 1);
    }
    std::uint64_t* const cost = cost_.data();
    std::uint32_t* const from_at = from_.data();
    const ReadingTable::Edge** const edge_at = edge_.data();
    const ReadingTable::PairSlot** const pair_at = pair_.data();
    std::fill(cost + 1, cost + n + 1, kUnreached);
    cost[0] = 0;
    const std::size_t maxLength = t.MaxWordLength();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t base = cost[i];
        const ReadingTable::Character& entry = *entries[i];
        const std::uint64_t c1 = base + (entry.cost == ReadingTable::kNotAWord ? t.UnknownCost() : entry.cost);
        if (c1 < cost[i + 1]) {
            cost[i + 1] = c1;
            from_at[i + 1] = static_cast<std::uint32_t>(i);
            edge_at[i + 1] = nullptr; // alone
        }
        const std::size_t limit = std::min(maxLength, n - i);
        if (limit < 2)
            continue;
        const ReadingTable::PairSlot* pair = t.Pair(text[i], text[i + 1]);
        if (!pair)
            continue;
        const ReadingTable::Edge* edge = &pair->edge;
        for (std::size_t length = 2;;) {
            const std::uint16_t wordCost = edge->Cost();
            if (wordCost != ReadingTable::kNotAWord && base + wordCost < cost[i + length]) {
                cost[i + length] = base + wordCost;
                from_at[i + length] = static_cast<std::uint32_t>(i);
                edge_at[i + length] = edge;
                pair_at[i + length] = pair;
            }
            if (++length > limit || !t.MayHaveChild(*edge, text[i + length - 1]) ||
                !(edge = t.Child(*edge, text[i + length - 1])))
                break;
        }
    }
    const std::size_t first = line.wordCount;
    std::size_t count = first;
    for (std::size_t end = n; end > 0;) {
        const std::size_t start = from_at[end];
        const ReadingTable::Edge* edge = edge_at[end];
        const auto s = static_cast<std::uint32_t>(from + start), e = static_cast<std::uint32_t>(from + end);
        if (!edge)
            words[count++] = {s, e, ReadWord::Alone, entries[start]->wordClass, text[start], entries[start]};
        else if (end - start == 2)
            words[count++] = {s, e, ReadWord::Pair, edge->Class(), ReadingTable::kWordKeyBase + edge->Node(),
                              pair_at[end]};
        else
            words[count++] = {s, e, ReadWord::Word, edge->Class(), ReadingTable::kWordKeyBase + edge->Node(), edge};
        end = start;
    }
    std::reverse(words + first, words + count);
    line.wordCount = count;
}

void Segmenter::Name(ReadLine& line, std::size_t from, std::size_t to, const UserWords* user)
{
    const ReadingTable& t = *table_;
    const char32_t* const text = line.text;
    ReadWord* const words = line.words;
    std::size_t at = from;
    if (const UserWords::Match m = user ? user->LongestWord(text + at, to - at) : UserWords::Match{}; m.length) {
        words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + m.length),
                                   ReadWord::User, format::kOther, 0xFFFFFFFF, m.syllables};
        at += m.length;
    } else if (const ReadingTable::PairSlot* pair = to - at >= 2 ? t.Pair(text[at], text[at + 1]) : nullptr) {
        const ReadingTable::Edge* best = nullptr;
        std::size_t bestLength = 0;
        const ReadingTable::Edge* edge = &pair->edge;
        for (std::size_t length = 2; edge; ++length) {
            if (edge->Cost() != ReadingTable::kNotAWord && edge->Class() == format::kPersonName) {
                best = edge;
                bestLength = length;
            }
            edge = length < to - at ? t.Child(*edge, text[at + length]) : nullptr;
        }
        if (bestLength == 2)
            words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 2),
                                       ReadWord::Pair, format::kPersonName, ReadingTable::kWordKeyBase + best->Node(),
                                       pair};
        else if (best)
            words[line.wordCount++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + bestLength),
                                       ReadWord::Word, format::kPersonName, ReadingTable::kWordKeyBase + best->Node(),
                                       best};
        at += bestLength;
    }
    // Characters alone: a surname first when none was found (kPersonName
    // marks it), then the given name (kOther).
    for (std::size_t i = at; i < to; ++i)
        words[line.wordCount++] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), ReadWord::Alone,
                                   static_cast<std::uint8_t>(i == from ? format::kPersonName : format::kOther),
                                   text[i], line.entries[i]};
}

} // namespace lumetra::reading
