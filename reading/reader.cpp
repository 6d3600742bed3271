#include "reading/reader.h"

#include <algorithm>

namespace lumetra::reading {

namespace {

bool IsNumeral(char32_t c)
{
    switch (c) {
    case U'一':
    case U'二':
    case U'三':
    case U'四':
    case U'五':
    case U'六':
    case U'七':
    case U'八':
    case U'九':
    case U'十':
    case U'百':
    case U'千':
    case U'万':
    case U'亿':
    case U'零':
    case U'〇':
    case U'两': return true;
    default: return c >= U'0' && c <= U'9';
    }
}

} // namespace

Reader::Reader(std::shared_ptr<const ReadingTable> table, bool sandhi) : table_(std::move(table)), sandhi_(sandhi)
{
    yi1_ = table_->FindSyllable("yi1");
    yi2_ = table_->FindSyllable("yi2");
    yi4_ = table_->FindSyllable("yi4");
    bu2_ = table_->FindSyllable("bu2");
    bu4_ = table_->FindSyllable("bu4");
    tones_.resize(table_->SyllableCount());
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        const std::string_view name = table_->SyllableName(i);
        tones_[i] = name.empty() ? 5 : static_cast<std::uint8_t>(name.back() - '0');
    }
}

void Reader::Read(const char32_t* text, std::size_t n, std::uint16_t* out)
{
    entries_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        entries_[i] = table_->Find(text[i]);
    Read(text, entries_.data(), n, out);
}

void Reader::Read(const char32_t* text, const ReadingTable::Character* const* entries, std::size_t n,
                  std::uint16_t* out)
{
    std::size_t i = 0;
    while (i < n) {
        if (!entries[i]) {
            out[i++] = ReadingTable::kNoSyllable;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && entries[end])
            ++end;
        ReadRun(text, n, i, end, entries, out);
        if (sandhi_)
            ApplySandhi(text, i, end, out);
        i = end;
    }
}

void Reader::ReadRun(const char32_t* line, std::size_t lineLength, std::size_t from, std::size_t to,
                     const ReadingTable::Character* const* entries, std::uint16_t* out)
{
    const ReadingTable& t = *table_;
    const std::size_t n = to - from;
    const char32_t* text = line + from;
    entries += from;
    // Costs add up along a run; 64 bits hold any line's total.
    constexpr std::uint64_t kUnreached = ~std::uint64_t{0};
    constexpr std::uint32_t kPairWord = 0xFFFFFFFF;
    cost_.assign(n + 1, kUnreached);
    from_.resize(n + 1);
    node_.resize(n + 1);
    pair_.resize(n + 1);
    cost_[0] = 0;
    const std::size_t maxLength = t.MaxWordLength();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t base = cost_[i];
        const ReadingTable::Character& entry = *entries[i];
        const std::uint64_t c1 = base + (entry.cost == ReadingTable::kNotAWord ? t.UnknownCost() : entry.cost);
        if (c1 < cost_[i + 1]) {
            cost_[i + 1] = c1;
            from_[i + 1] = static_cast<std::uint32_t>(i);
            node_[i + 1] = 0; // alone
        }
        const std::size_t limit = std::min(maxLength, n - i);
        if (limit < 2)
            continue;
        const ReadingTable::PairSlot* pair = t.Pair(text[i], text[i + 1]);
        if (!pair)
            continue;
        const ReadingTable::Edge* edge = &pair->edge;
        for (std::size_t length = 2;;) {
            const std::uint16_t cost = edge->Cost();
            if (cost != ReadingTable::kNotAWord && base + cost < cost_[i + length]) {
                cost_[i + length] = base + cost;
                from_[i + length] = static_cast<std::uint32_t>(i);
                // A word of two keeps its readings at hand: no node to load.
                node_[i + length] = length == 2 ? kPairWord : edge->Node();
                pair_[i + length] = pair;
            }
            if (++length > limit || !(edge = t.Child(*edge, text[i + length - 1])))
                break;
        }
    }
    for (std::size_t end = n; end > 0;) {
        const std::size_t start = from_[end];
        if (node_[end] == 0) {
            out[from + start] = Alone(line, lineLength, from + start, *entries[start]);
        } else if (node_[end] == kPairWord) {
            const std::uint16_t first = pair_[end]->first, second = pair_[end]->second;
            const bool valid = first < t.SyllableCount() && second < t.SyllableCount();
            out[from + start] = valid ? first : ReadingTable::kNoSyllable;
            out[from + start + 1] = valid ? second : ReadingTable::kNoSyllable;
        } else {
            for (std::size_t k = start; k < end; ++k)
                out[from + k] = t.WordSyllable(node_[end], k - start);
        }
        end = start;
    }
}

std::uint16_t Reader::Alone(const char32_t* line, std::size_t n, std::size_t i,
                            const ReadingTable::Character& entry) const
{
    if (entry.ruleCount == 0)
        return entry.syllable;
    auto at = [&](std::ptrdiff_t k) -> char32_t {
        if (k < 0)
            return ReadingTable::kLineStart;
        return static_cast<std::size_t>(k) < n ? line[k] : ReadingTable::kLineEnd;
    };
    const auto p = static_cast<std::ptrdiff_t>(i);
    const char32_t c = line[i], before = at(p - 1), after = at(p + 1);
    const ReadingTable& t = *table_;
    const ReadingTable::Rule* best = nullptr;
    auto consider = [&](const ReadingTable::Rule* r) {
        if (r && (!best || r->rank < best->rank))
            best = r;
    };
    consider(t.FindRule(c, ReadingTable::kPrevious, before, 0));
    consider(t.FindRule(c, ReadingTable::kNext, after, 0));
    consider(t.FindRule(c, ReadingTable::kTwoBefore, at(p - 2), before));
    consider(t.FindRule(c, ReadingTable::kTwoAfter, after, at(p + 2)));
    consider(t.FindRule(c, ReadingTable::kAround, before, after));
    if (p >= 2 && before == line[p - 2] && t.Find(before))
        consider(t.FindRule(c, ReadingTable::kDoubledBefore, 0, 0));
    if (best && best->syllable < t.SyllableCount())
        return best->syllable;
    return entry.syllable;
}

void Reader::ApplySandhi(const char32_t* text, std::size_t from, std::size_t to, std::uint16_t* out) const
{
    for (std::size_t i = from; i < to; ++i) {
        const bool yi = text[i] == U'一' && out[i] == yi1_;
        const bool bu = text[i] == U'不' && out[i] == bu4_;
        if ((!yi && !bu) || i + 1 >= to || out[i + 1] == ReadingTable::kNoSyllable)
            continue;
        const std::uint8_t next = tones_[out[i + 1]];
        if (bu) {
            if (next == 4 && bu2_ != ReadingTable::kNoSyllable)
                out[i] = bu2_;
            continue;
        }
        if ((i > 0 && (text[i - 1] == U'第' || IsNumeral(text[i - 1]))) || IsNumeral(text[i + 1]) || next == 5)
            continue;
        const std::uint16_t changed = next == 4 ? yi2_ : yi4_;
        if (changed != ReadingTable::kNoSyllable)
            out[i] = changed;
    }
}

} // namespace lumetra::reading
