#include "reading/segmenter.h"

#include "reading/linedecoder.h"
#include "reading/userwords.h"

#include <algorithm>

namespace lumetra::reading {

namespace {

constexpr std::uint16_t kReadByDoubling = 1u << format::kDoubledBefore;

// The forward pass of the word cut over characters [0, n) (cost[0] = 0, the
// rest unreached): the cheapest way to each end, by its start and its cell
// (null: a character alone). Of equal costs the first found stays.
template <bool kFetch>
void Cut(const ReadingTable& t, const ReadingTable::Character* const* entries, std::size_t n, std::uint64_t* cost,
         std::uint32_t* from_at, const ReadingTable::Cell** cell_at)
{
    const std::size_t maxLength = t.MaxWordLength();
    const std::uint64_t unknown = t.UnknownCost();
    // The pairs' cells depend only on the text: the decoder started
    // loading them for the start of a line; beyond it they are fetched some
    // characters ahead, several on their way at once.
    constexpr std::size_t kAhead = 8;
    if constexpr (kFetch)
        for (std::size_t i = 0; i + 1 < n && i < kAhead; ++i)
            t.Prefetch(entries[i]->stateBase, *entries[i + 1]);
    auto alone = [&](std::size_t i, std::uint64_t base) {
        const std::uint16_t own = entries[i]->cost;
        const std::uint64_t c = base + (own == ReadingTable::kNotAWord ? unknown : own);
        if (c < cost[i + 1]) {
            cost[i + 1] = c;
            from_at[i + 1] = static_cast<std::uint32_t>(i);
            cell_at[i + 1] = nullptr;
        }
    };
    auto word = [&](std::size_t i, std::size_t length, std::uint64_t c, const ReadingTable::Cell* cell) {
        if (c < cost[i + length]) {
            cost[i + length] = c;
            from_at[i + length] = static_cast<std::uint32_t>(i);
            cell_at[i + length] = cell;
        }
    };
    const std::size_t pairs = maxLength >= 2 && n > 0 ? n - 1 : 0;
    std::size_t i = 0;
    for (; i < pairs; ++i) {
        if constexpr (kFetch)
            if (i + kAhead + 1 < n)
                t.Prefetch(entries[i + kAhead]->stateBase, *entries[i + kAhead + 1]);
        const std::uint64_t base = cost[i];
        alone(i, base);
        // A character read by the doubling before it (地 in 慢慢地,
        // 高高兴兴地: the particle) starts no word there (慢慢地下楼: not
        // 地下).
        if ((entries[i]->ruleKinds & kReadByDoubling) && i >= 2 && entries[i - 1] == entries[i - 2]) [[unlikely]]
            continue;
        const ReadingTable::Cell* cell = t.Next(entries[i]->stateBase, *entries[i + 1]);
        if (!cell)
            continue;
        if (const std::uint32_t pair = cell->WordCost(2); pair < ReadingTable::kNotAWord)
            word(i, 2, base + pair, cell);
        const std::size_t limit = std::min(maxLength, n - i);
        for (std::size_t length = 3; length <= limit && cell->MayGoOn(*entries[i + length - 1]); ++length) {
            cell = t.Next(cell->Base(), *entries[i + length - 1]);
            if (!cell)
                break;
            if (const std::uint32_t longer = cell->WordCost(length); longer < ReadingTable::kNotAWord)
                word(i, length, base + longer, cell);
        }
    }
    for (; i < n; ++i)
        alone(i, cost[i]);
}

// Character i as word `count` of the line, alone; the count after it. (The
// word cut's way back does the same inline, over the line's arrays it holds:
// through this, each store would reload them.)
inline std::size_t Alone(ReadLine& line, std::size_t i, std::size_t count, std::vector<std::uint32_t>* pending,
                         bool sources)
{
    const ReadingTable::Character& e = *line.entries[i];
    if (pending) {
        line.syllables[i] = e.syllable;
        if (sources)
            line.sources[i] = Source::Default;
        if (e.ruleKinds != 0)
            pending->push_back(static_cast<std::uint32_t>(count));
    }
    line.words[count] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), ReadWord::Alone,
                         e.wordClass, 0, line.text[i], &e};
    return count + 1;
}

// A table without words (one reading per character): each of characters
// [from, to) alone.
[[gnu::noinline]] void AllAlone(ReadLine& line, std::size_t from, std::size_t to, std::vector<std::uint32_t>* pending,
                                bool sources)
{
    std::size_t count = line.wordCount;
    for (std::size_t i = from; i < to; ++i)
        count = Alone(line, i, count, pending, sources);
    line.wordCount = count;
}

} // namespace

void Segmenter::Words(ReadLine& line, std::size_t from, std::size_t to, std::vector<std::uint32_t>* pending,
                      bool sources)
{
    if (from >= to)
        return;
    ReadWord* const words = line.words;
    const ReadingTable::Character* const* entries = line.entries;
    if (to - from == 1) {
        line.wordCount = Alone(line, from, line.wordCount, pending, sources);
        return;
    }
    const ReadingTable& t = *table_;
    if (t.MaxWordLength() < 2) [[unlikely]] {
        AllAlone(line, from, to, pending, sources);
        return;
    }
    const std::size_t n = to - from;
    const char32_t* text = line.text + from;
    entries += from;
    // Costs add up along a run; 64 bits hold any line's total.
    constexpr std::uint64_t kUnreached = ~std::uint64_t{0};
    // Most runs are short: their costs are set unreached in a fixed number
    // of stores rather than a call.
    constexpr std::size_t kShortRun = 16;
    if (cost_.size() < std::max(n, kShortRun) + 1) {
        cost_.resize(std::max(n, kShortRun) + 1);
        from_.resize(cost_.size());
        cell_.resize(cost_.size());
    }
    std::uint64_t* const cost = cost_.data();
    std::uint32_t* const from_at = from_.data();
    const ReadingTable::Cell** const cell_at = cell_.data();
    if (n <= kShortRun) {
        for (std::size_t i = 1; i <= kShortRun; ++i)
            cost[i] = kUnreached;
    } else {
        std::fill(cost + 1, cost + n + 1, kUnreached);
    }
    cost[0] = 0;
    if (to > kPrefetchedCharacters)
        Cut<true>(t, entries, n, cost, from_at, cell_at);
    else
        Cut<false>(t, entries, n, cost, from_at, cell_at);
    const std::size_t first = line.wordCount;
    std::size_t count = first;
    std::uint16_t* const out = line.syllables + from;
    const std::size_t firstPending = pending ? pending->size() : 0;
    for (std::size_t end = n; end > 0;) {
        const std::size_t start = from_at[end];
        const ReadingTable::Cell* cell = cell_at[end];
        const auto s = static_cast<std::uint32_t>(from + start), e = static_cast<std::uint32_t>(from + end);
        if (!cell) {
            const ReadingTable::Character& entry = *entries[start];
            if (pending) {
                out[start] = entry.syllable;
                if (sources)
                    line.sources[from + start] = Source::Default;
                if (entry.ruleKinds != 0)
                    pending->push_back(static_cast<std::uint32_t>(count));
            }
            words[count++] = {s, e, ReadWord::Alone, entry.wordClass, 0, text[start], &entry};
        } else {
            const bool two = end - start == 2;
            if (pending) {
                if (sources)
                    std::fill(line.sources + from + start, line.sources + from + end, Source::Word);
                t.WordSyllables(*cell, end - start, out + start);
                if ((two && cell->Class() == format::kNumeral) || cell->Ruled())
                    pending->push_back(static_cast<std::uint32_t>(count));
            }
            words[count++] = {s, e, two ? ReadWord::Pair : ReadWord::Word, cell->Class(), 0,
                              ReadingTable::kWordKeyBase + cell->Node(), cell};
        }
        end = start;
    }
    std::reverse(words + first, words + count);
    if (pending) {
        // Noted from the last word back: each as the index it now has.
        for (auto it = pending->begin() + static_cast<std::ptrdiff_t>(firstPending); it != pending->end(); ++it)
            *it = static_cast<std::uint32_t>(first + count - 1 - *it);
        std::reverse(pending->begin() + static_cast<std::ptrdiff_t>(firstPending), pending->end());
    }
    line.wordCount = count;
}

} // namespace lumetra::reading
