/*
 * Applies a Transliterator's rule directly to UTF-8 bytes, without converting the text to UTF-16
 * first. The constructor runs the rule on every code unit and stores the results as UTF-8 in one
 * packed table; surrogate halves are kept apart as UTF-16, because they can only be encoded once
 * paired. Convert copies ASCII, decodes and checks each longer sequence, and passes it to Emit or
 * EmitSupplementary. A sequence cut off at the end of the input counts as invalid there, so
 * CompleteUtf8Prefix tells a caller working in blocks where to split.
 */
#include "utf8transliterator.h"

#include "transliterator.h"

#include <cstring>

namespace lumetra {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a value up to 0x10FFFF that is no surrogate; it checks neither. U+4E2D, for example,
// takes the three-byte branch and becomes E4 B8 AD.
void AppendUtf8(std::vector<char>& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf16(std::vector<char>& out, const char16_t* s, const char16_t* end)
{
    while (s < end) {
        std::uint32_t c = *s++;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high half without a
        // low one after it consumes only itself, so the next unit is still read on its own.
        if (c >= 0xD800 && c < 0xDC00 && s < end && *s >= 0xDC00 && *s < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*s++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = kReplacement;
        AppendUtf8(out, c);
    }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

Utf8Transliterator::Utf8Transliterator(const Transliterator& rule) : table_(65536), surrogateOutput_(2048)
{
    // Room for one unit's output plus the slack that Transliterator::Convert may overwrite.
    std::vector<char16_t> buffer(rule.MaxExpansion() + Transliterator::kSlack);
    std::size_t maxLen = 1;
    for (std::uint32_t c = 0; c < 65536; ++c) {
        const char16_t unit = static_cast<char16_t>(c);
        const char16_t* end = rule.Convert(&unit, 1, buffer.data());
        const std::size_t produced = static_cast<std::size_t>(end - buffer.data());
        const bool isSurrogate = c >= 0xD800 && c < 0xE000;
        if (isSurrogate) {
            surrogateOutput_[c - 0xD800].assign(buffer.data(), produced);
            // Stays true only while each half comes out as itself, which lets four-byte characters
            // be copied straight through.
            surrogatesCopied_ = surrogatesCopied_ && end - buffer.data() == 1 && buffer[0] == unit;
            continue;
        }
        const auto offset = static_cast<std::uint32_t>(packed_.size());
        AppendUtf16(packed_, buffer.data(), end);
        const std::size_t len = packed_.size() - offset;
        // Readings longer than 255 bytes only come from hand-made dictionaries;
        // they are cut at the table's limit rather than overflow it.
        const std::size_t stored = len > 255 ? 255 : len;
        packed_.resize(offset + stored);
        // The offset has 24 bits: 63,488 entries of at most 255 bytes make 16,189,440, below 2^24.
        table_[c] = offset << 8 | static_cast<std::uint32_t>(stored);
        maxLen = std::max(maxLen, stored);
    }
    // Emit may read 16 bytes from the start of the last entry, however short it is.
    packed_.resize(packed_.size() + 16, 0);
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

// `unit` must not be a surrogate, whose table entry was never filled. With copy16_ 16 bytes are
// written whatever the length, so `out` needs spare room behind the text.
char* Utf8Transliterator::Emit(std::uint32_t unit, char* out) const
{
    const std::uint32_t e = table_[unit];
    const std::uint32_t len = e & 0xFF;
    if (copy16_)
        std::memcpy(out, packed_.data() + (e >> 8), 16);
    else
        std::memcpy(out, packed_.data() + (e >> 8), len);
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
    // Low halves start at index 0x400, since 0xDC00 - 0xD800 is 0x400. U+1F600 uses entries 0x3D
    // and 0x600.
    units += surrogateOutput_[0x400 + ((cp - 0x10000) & 0x3FF)];
    std::vector<char> bytes;
    AppendUtf16(bytes, units.data(), units.data() + units.size());
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

Utf8Transliterator::Result Utf8Transliterator::Convert(const char* in, std::size_t n, char* out,
                                                       bool replaceInvalid) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* end = p + n;
    while (p < end) {
        // ASCII runs are copied eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set high bit marks a non-ASCII byte. Copying the others unconverted agrees with
            // the rule, which leaves units up to 200 alone.
            if (word & 0x8080808080808080ull)
                break;
            std::memcpy(out, &word, 8);
            p += 8;
            out += 8;
        }
        // The word loop may have consumed the input exactly; *p must not be read then.
        if (p >= end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            ++p;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // C0 and C1 could only encode values below 0x80, so they match no branch, keep len 0 and
        // count as invalid.
        if (b >= 0xC2 && b < 0xE0) {
            if (end - p >= 2 && IsContinuation(p[1])) {
                cp = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
                len = 2;
            }
        } else if (b >= 0xE0 && b < 0xF0) {
            if (end - p >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
                cp = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
                // Refuses overlong forms such as E0 80 80 and encoded surrogates such as ED A0 80,
                // which keeps surrogates away from Emit.
                if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF))
                    len = 3;
            }
        } else if (b >= 0xF0 && b < 0xF5) {
            if (end - p >= 4 && IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3])) {
                cp = (b & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
                // The range also keeps both indexes in EmitSupplementary within its 2048 entries.
                if (cp >= 0x10000 && cp <= 0x10FFFF)
                    len = 4;
            }
        }
        if (len == 4) {
            out = EmitSupplementary(cp, reinterpret_cast<const char*>(p), out);
            p += 4;
        } else if (len) {
            out = Emit(cp, out);
            p += len;
        } else {
            if (!replaceInvalid)
                return {reinterpret_cast<const char*>(p), out, true};
            // Skip the maximal subpart: the lead byte and the continuation
            // bytes that could still have belonged to it.
            const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            std::size_t skip = 1;
            if (b >= 0xC2 && b < 0xF5) {
                while (skip < need && p + skip < end && IsContinuation(p[skip])) {
                    const unsigned char c = p[skip];
                    // These second bytes can't follow their lead, so they start a new error. ED A0
                    // 80 yields three replacements, whereas E4 B8 41 yields one and then "A".
                    if (skip == 1 && ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) ||
                                      (b == 0xF0 && c < 0x90) || (b == 0xF4 && c > 0x8F)))
                        break;
                    ++skip;
                }
            }
            // Goes through the table, so a dictionary reading for U+FFFD applies here too.
            out = Emit(kReplacement, out);
            p += skip;
        }
    }
    return {reinterpret_cast<const char*>(p), out, false};
}

// Returns how many bytes can be converted without splitting a sequence at the end; it does not
// validate them. For 61 62 E4 B8 the lead is 2 back and needs 3 bytes, so the result is 2; with AD
// added it is 5.
std::size_t CompleteUtf8Prefix(const char* in, std::size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    // Look back at most three bytes for the lead byte of a started sequence.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = p[n - back];
        if (IsContinuation(b))
            continue;
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    // Reached with empty input or when only continuation bytes were seen; Convert judges those.
    return n;
}

} // namespace lumetra
