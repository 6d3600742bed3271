/*
 * Converts UTF-8 to UTF-8 by looking up each character's output in a table indexed by UTF-16 code
 * unit, whose entries point into one packed string of ready-encoded outputs. The constructors
 * either borrow these tables or build them from a rule; afterwards no member changes, so
 * concurrent Convert calls can share them without locking. Convert copies ASCII as it stands,
 * looks up three-byte characters inline when outputs are short, and hands other characters to
 * Step, which scans one sequence and writes through Emit or EmitSupplementary. CompleteUtf8Prefix
 * tells a caller where to cut a buffer so that a split sequence waits for its remaining bytes.
 */
#include "text/utf8transliterator.h"

#include "text/encoding.h"

#include <cstring>

namespace lumetra {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
} // namespace

Utf8Transliterator::Utf8Transliterator(const Utf8Tables& tables)
    : table_(tables.table),
      packed_(tables.packed),
      packedSize_(tables.packedSize),
      maxPerByte_(tables.maxPerByte),
      copy16_(tables.maxPerByte <= 16)
{
}

Utf8Tables Utf8Transliterator::Tables() const
{
    // Neither long outputs nor converted surrogate halves can be expressed in the two arrays.
    // Pointers returned for a table built here stay valid only as long as this object.
    if (!longOutput_.empty() || !surrogatesCopied_)
        return {nullptr, nullptr, 0, 0};
    return {table_, packed_, packedSize_, maxPerByte_};
}

Utf8Transliterator::Utf8Transliterator(const Rule& rule) : ownTable_(65536), surrogateOutput_(2048)
{
    std::size_t maxLen = 1, bound = 16;
    // Three bytes per code unit is the most UTF-8 needs, so the buffer never has to grow while `d`
    // points into it.
    for (std::uint32_t c = 0; c < 65536; ++c)
        bound += 3 * rule(static_cast<char16_t>(c)).size();
    ownPacked_.resize(bound);
    char* d = ownPacked_.data();
    for (std::uint32_t c = 0; c < 65536; ++c) {
        const std::u16string_view output = rule(static_cast<char16_t>(c));
        if (c >= 0xD800 && c < 0xE000) {
            // Surrogate outputs are kept as UTF-16, since a half can only be encoded once its
            // partner's output is known.
            surrogateOutput_[c - 0xD800] = output;
            surrogatesCopied_ = surrogatesCopied_ && output.size() == 1 && output[0] == c;
            continue;
        }
        const auto offset = static_cast<std::uint32_t>(d - ownPacked_.data());
        char* end = EncodeUtf8(output.data(), output.size(), d);
        const auto len = static_cast<std::size_t>(end - d);
        maxLen = std::max(maxLen, len);
        if (len <= 255) {
            ownTable_[c] = offset << 8 | static_cast<std::uint32_t>(len);
            d = end;
        } else { // only hand-made dictionaries have readings this long
            // `d` stays put, so the next output overwrites these bytes, and the table entry stays
            // 0, which sends Emit to longOutput_.
            longOutput_.emplace(static_cast<char16_t>(c), std::string(d, len));
        }
    }
    ownPacked_.resize(static_cast<std::size_t>(d - ownPacked_.data()));
    // The padding keeps a 16-byte copy of the last output inside the string. Pointers are taken
    // only after this, as resizing may move the data.
    ownPacked_.resize(ownPacked_.size() + 16, 0);
    table_ = ownTable_.data();
    packed_ = ownPacked_.data();
    packedSize_ = ownPacked_.size();
    copy16_ = maxLen <= 16;
    // No input byte yields more than one table entry's worth (an invalid byte
    // gives U+FFFD's entry); a four-byte character yields two halves.
    maxPerByte_ = maxLen;
    if (surrogatesCopied_)
        surrogateOutput_.clear();
    else
        for (const auto& half : surrogateOutput_)
            maxPerByte_ = std::max(maxPerByte_, 3 * half.size());
}

char* Utf8Transliterator::Emit(std::uint32_t unit, char* out) const
{
    const std::uint32_t e = table_[unit];
    const std::uint32_t len = e & 0xFF;
    if (len == 0) [[unlikely]] {
        const std::string& bytes = longOutput_.at(static_cast<char16_t>(unit));
        std::memcpy(out, bytes.data(), bytes.size());
        return out + bytes.size();
    }
    // The fixed-size copy may write past the output's end; the next output overwrites the excess,
    // and the 32 spare bytes in OutputBound absorb it at the end.
    if (copy16_)
        std::memcpy(out, packed_ + (e >> 8), 16);
    else
        std::memcpy(out, packed_ + (e >> 8), len);
    return out + len;
}

char* Utf8Transliterator::EmitSupplementary(std::uint32_t cp, const char* src, char* out) const
{
    if (surrogatesCopied_) {
        std::memcpy(out, src, 4);
        return out + 4;
    }
    // A hand-made dictionary lists surrogate halves: each half converts on
    // its own; a half left unpaired in the result is written as U+FFFD.
    std::u16string units = surrogateOutput_[((cp - 0x10000) >> 10)];
    // U+1F600 less 0x10000 is 0xF600: the high half is entry 0x3D, the low half entry 0x400 +
    // 0x200. The outputs are joined before encoding so that halves which meet form one four-byte
    // character.
    units += surrogateOutput_[0x400 + ((cp - 0x10000) & 0x3FF)];
    std::string bytes;
    AppendUtf8(bytes, units.data(), units.size());
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

Utf8Transliterator::Result Utf8Transliterator::Convert(const char* in, std::size_t n, char* out,
                                                       bool replaceInvalid) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* end = p + n;
    std::uint64_t lineFeeds = 0;
    const unsigned char* lastLineFeed = nullptr;
    // Where the loops stand lives in registers: Step works on copies.
    auto step = [&](const unsigned char*& at, char*& o) {
        const unsigned char* q = at;
        char* w = o;
        const bool stepped = Step(q, end, w, replaceInvalid);
        at = q;
        o = w;
        return stepped;
    };
    auto result = [&](const unsigned char* at, char* o, bool invalid) {
        return Result{reinterpret_cast<const char*>(at), o, invalid, lineFeeds,
                      reinterpret_cast<const char*>(lastLineFeed)};
    };
    if (copy16_) {
        // Every output fits one 16-byte copy: the common cases run inline on
        // locals (stores through `out` could alias members).
        const std::uint32_t* table = table_;
        const char* packed = packed_;
        // Eight readable bytes are needed for the 64-bit load below; the last loop takes the
        // remainder.
        while (end - p >= 8) {
            const std::uint32_t w = LoadLittle32(p);
            if ((w & 0x00C0C0F0u) == 0x008080E0u) { // a three-byte character, as all of CJK
                // The first byte is the lowest in `w`: E4 B8 AD gives 0x4000 | 0xE00 | 0x2D =
                // U+4E2D.
                const std::uint32_t cp = (w & 0x0Fu) << 12 | (w & 0x3F00u) >> 2 | (w >> 16 & 0x3Fu);
                // Overlong forms and surrogates fail here and go to Step; the unsigned subtraction
                // wraps for values below 0xD800, so one comparison covers both ends.
                if (cp >= 0x800 && cp - 0xD800 >= 0x800) {
                    const std::uint32_t e = table[cp];
                    std::memcpy(out, packed + (e >> 8), 16);
                    out += e & 0xFF;
                    p += 3;
                    continue;
                }
            } else if (!(w & 0x80u)) { // ASCII, eight bytes at a time where it runs on
                const std::uint64_t word = LoadLittle64(p);
                if (!(word & 0x8080808080808080ull)) {
                    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
                    const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull; // line feeds become zero bytes
                    // Sets the top bit of each byte of `x` that is zero. Each byte's sum is at
                    // most 0xFE, so no carry reaches its neighbour.
                    const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
                    if (zeros) {
                        // The multiplication adds the eight flags up in the top byte.
                        lineFeeds += ((zeros >> 7) * 0x0101010101010101ull) >> 56;
                        // The highest flag is the last line feed in memory: at index 2 it is bit
                        // 23, and 23 / 8 = 2.
                        lastLineFeed = p + (63 - __builtin_clzll(zeros)) / 8;
                    }
                    std::memcpy(out, p, 8);
                    p += 8;
                    out += 8;
                } else {
                    if (*p == '\n') {
                        ++lineFeeds;
                        lastLineFeed = p;
                    }
                    *out++ = static_cast<char>(*p++);
                }
                continue;
            }
            if (!step(p, out))
                return result(p, out, true);
        }
    }
    // Takes the tail of fewer than eight bytes, or the whole input when some output exceeds 16
    // bytes.
    while (p < end) {
        if (*p < 0x80) {
            if (*p == '\n') {
                ++lineFeeds;
                lastLineFeed = p;
            }
            *out++ = static_cast<char>(*p++);
        } else if (!step(p, out)) {
            return result(p, out, true);
        }
    }
    return result(p, out, false);
}

bool Utf8Transliterator::Step(const unsigned char*& p, const unsigned char* end, char*& out, bool replaceInvalid) const
{
    const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
    if (!seq.valid && !replaceInvalid)
        return false;
    out = !seq.valid        ? Emit(kReplacement, out)
          : seq.length == 4 ? EmitSupplementary(seq.codePoint, reinterpret_cast<const char*>(p), out)
                            : Emit(seq.codePoint, out);
    // Advances only after writing, because EmitSupplementary may copy the source bytes from `p`.
    p += seq.length;
    return true;
}

std::size_t CompleteUtf8Prefix(const char* in, std::size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    // Look back at most three bytes for the lead byte of a started sequence.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = p[n - back];
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // For input ending in E4 B8, the lead is found at back = 2 and needs 3 bytes, so the
        // prefix is n - 2. Three continuation bytes in a row, or empty input, give n.
        return need > back ? n - back : n;
    }
    return n;
}

} // namespace lumetra
