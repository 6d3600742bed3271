/*
 * Turns a dictionary text into a lookup table once, then converts UTF-16 text with one lookup per
 * code unit. The constructor finds each unit's reading and packs the short ones, trailing space
 * included, end to end in packed_; longer ones stay in dictionary_ and are found by position
 * through longReadings_. Run does the bulk work, while the QString form of Convert picks between
 * one large output buffer and appending unit by unit. Table, packed text and slack depend on each
 * other: a length of 0 in the table means a long reading.
 */
#include "conversion/transliterator.h"

#include <cstring>

namespace lumetra {

namespace {
constexpr char16_t kComma = u',';
constexpr char16_t kSpace = u' ';
// Compared with >, so unit 200 itself is still copied unchanged.
constexpr char16_t kThreshold = 200;
// Counts the space too: a reading of 31 units is packed, one of 32 goes to longReadings_.
constexpr std::uint32_t kMaxShort = 32;
// Marks a unit absent from the text; 0 would not do, being a real position.
constexpr std::uint32_t kNone = UINT32_MAX;
} // namespace

Transliterator::Transliterator(QStringView dictionary, Scope scope)
    : table_(65536, 0),
      dictionary_(reinterpret_cast<const char16_t*>(dictionary.utf16()), dictionary.size())
{
    const std::size_t n = dictionary_.size();
    // One pass: first occurrence of every unit, and where its reading ends
    // (the next comma after it, or the end of the text).
    std::vector<std::uint32_t> first(65536, kNone), last(65536, kNone);
    // Units whose reading has not met its comma yet. Each enters once, at its first occurrence,
    // which keeps the pass linear.
    std::vector<char16_t> open;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = dictionary_[i];
        if (c == kComma) {
            for (char16_t o : open)
                last[o] = static_cast<std::uint32_t>(i);
            open.clear();
        }
        if (first[c] == kNone) {
            first[c] = static_cast<std::uint32_t>(i);
            if (c > kThreshold)
                open.push_back(c);
        }
    }
    for (char16_t o : open)
        last[o] = static_cast<std::uint32_t>(n);

    packed_.reserve(65536 + 8 * 32768);
    std::size_t maxShort = 1;
    for (std::uint32_t c = 0; c < 65536; ++c) {
        const auto offset = static_cast<std::uint32_t>(packed_.size());
        // Judged by the first occurrence alone: a unit seen first inside a reading and heading an
        // entry later does not count as a head.
        const bool head = first[c] != kNone && (first[c] == 0 || dictionary_[first[c] - 1] == kComma);
        if (c <= kThreshold || first[c] == kNone || (scope == Scope::HeadsOnly && !head)) {
            packed_.push_back(static_cast<char16_t>(c));
            table_[c] = offset << 8 | 1;
            continue;
        }
        // For "中zhong,国guo", 中 has from 1 and to 6, so len is 6 with the space; 国 runs to the end
        // of the text, from 8 to 11, len 4. An empty reading still has len 1, which leaves 0 free
        // to mark long ones.
        const std::uint32_t from = first[c] + 1, to = last[c];
        const std::uint32_t len = to - from + 1;
        if (len <= kMaxShort) {
            packed_.insert(packed_.end(), dictionary_.begin() + from, dictionary_.begin() + to);
            packed_.push_back(kSpace);
            table_[c] = offset << 8 | len;
            maxShort = std::max<std::size_t>(maxShort, len);
        } else {
            // table_[c] keeps its initial 0, which sends lookups here.
            longReadings_[static_cast<char16_t>(c)] = {from, to};
            maxExpansion_ = std::max<std::size_t>(maxExpansion_, len);
        }
    }
    // Lets the fixed eight-unit copy in Run read past the last entry without leaving packed_.
    packed_.resize(packed_.size() + kSlack, 0);
    maxExpansion_ = std::max(maxExpansion_, maxShort);
    copy16_ = maxShort <= 8;
    if (longReadings_.empty())
        dictionary_.clear();
}

std::u16string_view Transliterator::Output(char16_t c) const
{
    const std::uint32_t e = table_[c];
    if ((e & 0xFF) == 0) {
        // A long reading and its space are not stored together; give it
        // with the space from a per-call buffer.
        thread_local std::u16string withSpace;
        const auto [from, to] = longReadings_.at(c);
        withSpace.assign(dictionary_.data() + from, to - from);
        withSpace.push_back(kSpace);
        return withSpace;
    }
    return std::u16string_view(packed_.data() + (e >> 8), e & 0xFF);
}

char16_t* Transliterator::AppendLong(char16_t c, char16_t* out) const
{
    const auto [from, to] = longReadings_.at(c);
    std::memcpy(out, dictionary_.data() + from, (to - from) * sizeof(char16_t));
    out += to - from;
    *out++ = kSpace;
    return out;
}

template <bool Copy16>
char16_t* Transliterator::Run(const char16_t* in, const char16_t* end, char16_t* out) const
{
    const std::uint32_t* table = table_.data();
    const char16_t* packed = packed_.data();
    for (; in != end; ++in) {
        const std::uint32_t e = table[*in];
        const std::uint32_t len = e & 0xFF;
        if (len == 0) [[unlikely]] {
            out = AppendLong(*in, out);
            continue;
        }
        // A constant size spares a variable-length copy. Surplus units are overwritten by the next
        // output, and after the last one they fall into the caller's kSlack.
        if constexpr (Copy16)
            std::memcpy(out, packed + (e >> 8), 8 * sizeof(char16_t));
        else
            std::memcpy(out, packed + (e >> 8), len * sizeof(char16_t));
        out += len;
    }
    return out;
}

char16_t* Transliterator::Convert(const char16_t* in, std::size_t n, char16_t* out) const
{
    return copy16_ ? Run<true>(in, in + n, out) : Run<false>(in, in + n, out);
}

QString Transliterator::Convert(QStringView line) const
{
    const auto* in = reinterpret_cast<const char16_t*>(line.utf16());
    const std::size_t n = line.size();
    // Long readings exceed kMaxShort by definition, so this branch has none. With 1000 units and
    // an expansion of 7, it reserves 7008 and cuts the rest off.
    if (maxExpansion_ <= kMaxShort) {
        QString out(static_cast<qsizetype>(n * maxExpansion_ + kSlack), Qt::Uninitialized);
        auto* begin = reinterpret_cast<char16_t*>(out.data());
        out.truncate(Convert(in, n, begin) - begin);
        return out;
    }
    // A dictionary with very long readings: convert unit by unit.
    QString out;
    char16_t buffer[kMaxShort + kSlack];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t e = table_[in[i]];
        if ((e & 0xFF) == 0) {
            const auto [from, to] = longReadings_.at(in[i]);
            out.append(QStringView(dictionary_.data() + from, to - from));
            out.append(QChar(kSpace));
        } else {
            auto* end = Convert(in + i, 1, buffer);
            out.append(QStringView(buffer, end - buffer));
        }
    }
    return out;
}

} // namespace lumetra
