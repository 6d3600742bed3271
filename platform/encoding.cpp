/*
 * Turns pieces of UTF-8, UTF-16 or GBK bytes into UTF-16 units, and UTF-16 units back into UTF-8.
 * Decode picks the decoder; the units are appended to `out`, and the status tells how many bytes
 * were used up. Without `eof` a sequence cut off at the end of a piece stays unconsumed, so the
 * caller has to pass those bytes again in front of the next piece. With `replace` bad input
 * becomes U+FFFD, otherwise decoding stops at its offset.
 */
#include "encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace lumetra {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

DecodeStatus DecodeUtf8(const unsigned char* p, std::size_t n, bool eof, bool replace, std::u16string& out)
{
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(p + i, n - i);
        if (seq.valid) {
            if (seq.codePoint >= 0x10000) {
                // U+1F600 less 0x10000 is 0xF600: its upper ten bits give D83D, its lower ten
                // DE00.
                out.push_back(static_cast<char16_t>(0xD800 + ((seq.codePoint - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((seq.codePoint - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(seq.codePoint));
            }
        } else if (seq.incomplete && !eof) {
            return {i, false, 0}; // may complete in the next piece
        } else if (!replace) {
            return {i, true, i};
        } else {
            out.push_back(kReplacement);
        }
        // Also steps over a replaced sequence, so the loop ends only if ScanUtf8 gives a length of
        // at least 1 for invalid input too.
        i += seq.length;
    }
    return {i, false, 0};
}

DecodeStatus DecodeUtf16(const unsigned char* p, std::size_t n, bool eof, bool replace, bool bigEndian,
                         std::u16string& out)
{
    auto unit = [&](std::size_t i) -> char16_t {
        return bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
    };
    std::size_t i = 0;
    while (i + 1 < n) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {
            // A high surrogate needs the whole next unit; with fewer bytes left it waits for the
            // next piece, unless this is the last.
            if (i + 3 < n) {
                const char16_t v = unit(i + 2);
                if (v >= 0xDC00 && v < 0xE000) {
                    out.push_back(u);
                    out.push_back(v);
                    i += 4;
                    continue;
                }
            } else if (!eof) {
                return {i, false, 0};
            }
        } else if (u < 0xDC00 || u >= 0xE000) {
            out.push_back(u);
            i += 2;
            continue;
        }
        // Reached by a lone low surrogate or a high one without its partner. Just that unit is
        // replaced: D83D 0041 gives U+FFFD, then "A".
        if (!replace)
            return {i, true, i};
        out.push_back(kReplacement);
        i += 2;
    }
    if (i < n && eof) { // a lone final byte
        if (!replace)
            return {i, true, i};
        out.push_back(kReplacement);
        i = n;
    }
    return {i, false, 0};
}

DecodeStatus DecodeGbk(const char* data, std::size_t n, bool eof, bool replace, std::u16string& out)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {0, true, 0};
    const std::size_t base = out.size();
    // One unit per input byte is the upper bound: a character of one or two bytes gives one unit,
    // a skipped byte one U+FFFD. The surplus is cut off at the end.
    out.resize(base + n);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = n;
    char* dst = reinterpret_cast<char*>(out.data() + base);
    std::size_t outLeft = n * sizeof(char16_t);
    DecodeStatus status;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1))
            break;
        const std::size_t at = static_cast<std::size_t>(in - data);
        if (errno == EINVAL && !eof)
            break; // a lead byte whose trail byte is in the next piece
        if (!replace) {
            status.invalid = true;
            status.badOffset = at;
            break;
        }
        const char16_t r = kReplacement;
        std::memcpy(dst, &r, sizeof r);
        dst += sizeof r;
        outLeft -= sizeof r;
        // Skips one byte, not two, so that a valid character starting at the next byte is still
        // found.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    status.consumed = static_cast<std::size_t>(in - data);
    out.resize(out.size() - outLeft / sizeof(char16_t));
    return status;
}

} // namespace

DecodeStatus Decode(InputEncoding encoding, const char* data, std::size_t size, bool eof, bool replace,
                    std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    switch (encoding) {
    case InputEncoding::Gbk: return DecodeGbk(data, size, eof, replace, out);
    case InputEncoding::Utf16LE: return DecodeUtf16(p, size, eof, replace, false, out);
    case InputEncoding::Utf16BE: return DecodeUtf16(p, size, eof, replace, true, out);
    case InputEncoding::Auto:
    case InputEncoding::Utf8: break;
    }
    // Auto is read as UTF-8; no byte-order mark is looked for here.
    return DecodeUtf8(p, size, eof, replace, out);
}

std::size_t EndOfLastLine(InputEncoding encoding, const char* data, std::size_t size)
{
    if (encoding == InputEncoding::Utf16LE || encoding == InputEncoding::Utf16BE) {
        // Offset of the low byte within a unit. Stepping back by whole units from an even size
        // keeps a 0x0A that belongs to another character from matching: in LE 41 00 0A 00 42 00
        // the result is 4.
        const std::size_t lo = encoding == InputEncoding::Utf16LE ? 0 : 1;
        for (std::size_t i = size & ~std::size_t(1); i >= 2; i -= 2)
            if (data[i - 2 + lo] == '\n' && data[i - 1 - lo] == 0)
                return i;
        return 0;
    }
    // In UTF-8 and GBK a 0x0A byte is always a line feed.
    const void* lf = ::memrchr(data, '\n', size);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : 0;
}

// Writes at `d`, which must have room for 3 bytes per unit, and returns the end of the output. A
// surrogate pair takes 4 bytes for its two units, so it stays within that bound.
char* EncodeUtf8(const char16_t* s, std::size_t size, char* d)
{
    const char16_t* end = s + size;
    while (s < end) {
        std::uint32_t c = *s++;
        if (c < 0x80) {
            *d++ = static_cast<char>(c);
            continue;
        }
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600; an unpaired half becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && s < end && *s >= 0xDC00 && *s < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*s++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = kReplacement;
        if (c < 0x800) {
            *d++ = static_cast<char>(0xC0 | c >> 6);
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *d++ = static_cast<char>(0xE0 | c >> 12);
            *d++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *d++ = static_cast<char>(0xF0 | c >> 18);
            *d++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            *d++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return d;
}

void AppendUtf8(std::string& out, const char16_t* s, std::size_t size)
{
    const std::size_t base = out.size();
    // Room for the worst case first, then cut back to what was written: a single "A" grows `out`
    // by 3, then leaves 1.
    out.resize(base + 3 * size);
    out.resize(static_cast<std::size_t>(EncodeUtf8(s, size, out.data() + base) - out.data()));
}

} // namespace lumetra
