/*
 * Turns UTF-8, UTF-16 or code page 936 bytes into UTF-16, and UTF-16 back into UTF-8. Input may
 * come in pieces: a decoder appends to the caller's string and reports how many bytes it used, and
 * the caller presents the rest again in front of the next piece. The byte-order mark is looked for
 * first, since the decoders do not skip it: its length has to be passed over by the caller, or the
 * mark comes out as a character. The name of the GBK converter is state shared by the whole
 * program.
 */
#include "text/encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string_view>

namespace lumetra {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The bytes before the error are already decoded, so consumed and badOffset are the same; a caller
// that wants to go on does so at badOffset + badLength.
DecodeStatus Invalid(std::size_t at, std::size_t length, bool truncated)
{
    DecodeStatus s;
    s.consumed = at;
    s.invalid = true;
    s.badOffset = at;
    s.badLength = length;
    s.truncated = truncated;
    return s;
}

DecodeStatus DecodeUtf8(const unsigned char* p, std::size_t n, bool eof, bool replace, std::u16string& out)
{
    std::size_t i = 0;
    while (i < n) {
        // ASCII is taken here because ScanUtf8 requires a first byte of 0x80 or more.
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(p + i, n - i);
        if (seq.valid) {
            if (seq.codePoint >= 0x10000) {
                // U+20000 less 0x10000 is 0x10000; its upper ten bits, 0x40, give D840 and its
                // lower ten, 0, give DC00.
                out.push_back(static_cast<char16_t>(0xD800 + ((seq.codePoint - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((seq.codePoint - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(seq.codePoint));
            }
        } else if (seq.incomplete && !eof) {
            return {i, false, 0}; // may complete in the next piece
        } else if (!replace) {
            // Truncated: a lead byte whose sequence stops short, at the end of
            // the input or at a byte that continues nothing. A continuation
            // byte out of the lead's range (a surrogate, an overlong form, a
            // value past U+10FFFF) makes it illegal.
            const std::size_t next = i + seq.length;
            // E4 B8 followed by "a" is cut short: the scan took 2 bytes and "a" continues nothing.
            // ED A0 is not: the scan took 1 byte and A0 is a continuation byte. A stray 80 before
            // "a" would pass this test as well, which is why the lead byte's range is checked too.
            const bool cutShort = next >= n || (p[next] & 0xC0) != 0x80;
            return Invalid(i, seq.length, p[i] >= 0xC2 && p[i] < 0xF5 && cutShort);
        } else {
            out.push_back(kReplacement);
        }
        // An invalid sequence has a length of at least 1, so the loop moves on. F0 8F gives two
        // replacements, one for F0 and one for 8F.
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
        bool truncated = false;
        if (u >= 0xD800 && u < 0xDC00) {
            // The second unit is read only when both its bytes are there; otherwise, before the
            // end of the input, the high surrogate is left for the next piece.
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
            // A high surrogate followed by some other unit is an error of 2 bytes by itself; the
            // unit after it is looked at afresh in the next round.
            truncated = i + 3 >= n; // a high surrogate at the very end
        } else if (u < 0xDC00 || u >= 0xE000) {
            out.push_back(u);
            i += 2;
            continue;
        }
        if (!replace)
            return Invalid(i, 2, truncated);
        out.push_back(kReplacement);
        i += 2;
    }
    // Before the end of the input a single leftover byte stays unconsumed, as the other half of
    // its unit may follow.
    if (i < n && eof) { // a lone final byte
        if (!replace)
            return Invalid(i, 1, true);
        out.push_back(kReplacement);
        i = n;
    }
    return {i, false, 0};
}

// Code page 936's user-defined areas, which the C library leaves out.
bool GbkUserDefined(unsigned lead, unsigned trail, char16_t& out)
{
    // The three areas fill one unbroken range: 6 rows of 94 from E000 end where E234 starts, and 7
    // more rows end where E4C6 starts. Rows of the third have 96 cells, since trail 7F is left
    // out: 7E is cell 62 and 80 is cell 63. On false, `out` is untouched.
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1 && trail <= 0xFE)
        out = static_cast<char16_t>(0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1));
    else if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE)
        out = static_cast<char16_t>(0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1));
    else if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F)
        out = static_cast<char16_t>(0xE4C6 + (lead - 0xA1) * 96 + (trail - (trail < 0x7F ? 0x40 : 0x41)));
    else
        return false;
    return true;
}

const char* gGbkConverter = "CP936";

// Lets iconv convert as far as it can, deals by hand with the bytes it stops at, and resumes after
// them until the input is used up or has to wait.
DecodeStatus DecodeGbk(const char* data, std::size_t n, bool eof, bool replace, std::u16string& out)
{
    iconv_t cd = iconv_open("UTF-16LE", gGbkConverter);
    // No input has been looked at yet, so unsupported tells this case apart from a bad byte at
    // offset 0.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        DecodeStatus s = Invalid(0, 0, false);
        s.unsupported = true;
        return s;
    }
    const std::size_t base = out.size();
    // One unit per input byte is enough room, as a character or a replacement uses up at least one
    // byte. The unused tail is cut off at the end.
    out.resize(base + n);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = n;
    char* dst = reinterpret_cast<char*>(out.data() + base);
    std::size_t outLeft = n * sizeof(char16_t);
    DecodeStatus status;
    // Writes a unit iconv did not produce and moves all four cursors as iconv would have. The call
    // with null buffers returns the converter to its initial state before it resumes.
    auto put = [&](char16_t c, std::size_t used) {
        std::memcpy(dst, &c, sizeof c);
        dst += sizeof c;
        outLeft -= sizeof c;
        in += used;
        inLeft -= used;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    };
    while (inLeft > 0) {
        // On failure iconv has moved the cursors past what it did convert, so `in` points at the
        // bytes that stopped it.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1))
            break;
        const std::size_t at = static_cast<std::size_t>(in - data);
        const auto lead = static_cast<unsigned char>(in[0]);
        const bool isLead = lead >= 0x81 && lead <= 0xFE;
        // A lone lead byte is tested for separately, so that it waits for its trail byte whichever
        // error iconv reports for it. At the end of the input it falls through and is handled as
        // an error.
        if (errno == EINVAL || (isLead && inLeft == 1)) {
            if (!eof)
                break; // a lead byte whose trail byte is in the next piece
        }
        char16_t c;
        const auto trail = inLeft > 1 ? static_cast<unsigned char>(in[1]) : 0u;
        if (isLead && inLeft > 1 && GbkUserDefined(lead, trail, c)) {
            put(c, 2);
            continue;
        }
        // One error: a lead byte takes its trail byte with it, unless that
        // is ASCII, which stands on its own.
        const std::size_t length = isLead && inLeft > 1 && trail >= 0x80 ? 2 : 1;
        // With a lead byte before a line feed the length is 1, so the line feed is decoded in the
        // next round and the line structure survives.
        if (!replace) {
            status = Invalid(at, length, isLead && (inLeft == 1 || trail < 0x80));
            break;
        }
        put(kReplacement, length);
    }
    iconv_close(cd);
    // After stopping at a bad sequence `in` has not moved past it, so this agrees with the offset
    // set by Invalid.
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
    case InputEncoding::Utf16BE:
    // An Utf16 that no mark has resolved is read as big-endian here, as an unresolved Auto falls
    // to UTF-8 below.
    case InputEncoding::Utf16: return DecodeUtf16(p, size, eof, replace, true, out);
    case InputEncoding::Auto:
    case InputEncoding::Utf8: break;
    }
    return DecodeUtf8(p, size, eof, replace, out);
}

// The pointer is kept, not the text, so the name must stay valid for later decoding. It takes
// effect at the next GBK decode, which opens its converter anew.
void SetGbkConverterName(const char* name)
{
    gGbkConverter = name;
}

ByteOrderMark ScanByteOrderMark(const char* data, std::size_t size, bool eof, InputEncoding chosen)
{
    // The marks with NUL bytes are given an explicit length, since a view made from the bare
    // literal would end at the first NUL.
    struct Mark {
        std::string_view bytes;
        ByteOrderMark::Kind kind;
        bool wanted;
    };
    const bool any = chosen == InputEncoding::Auto;
    const bool utf16 = chosen == InputEncoding::Utf16;
    // Longer marks first: FF FE 00 00 is UTF-32, not UTF-16 and a NUL.
    const Mark marks[] = {
        {std::string_view("\xFF\xFE\0\0", 4), ByteOrderMark::Utf32LE, any},
        {std::string_view("\0\0\xFE\xFF", 4), ByteOrderMark::Utf32BE, any},
        {"\xEF\xBB\xBF", ByteOrderMark::Utf8, any || chosen == InputEncoding::Utf8},
        {"\xFF\xFE", ByteOrderMark::Utf16LE, any || utf16 || chosen == InputEncoding::Utf16LE},
        {"\xFE\xFF", ByteOrderMark::Utf16BE, any || utf16 || chosen == InputEncoding::Utf16BE},
    };
    const std::string_view have(data, size);
    ByteOrderMark found;
    for (const Mark& m : marks) {
        if (!m.wanted)
            continue;
        // With Auto, FF FE alone is undecided, because 00 00 could still follow; at the end of the
        // input it is UTF-16LE. Empty input is undecided too if a mark is wanted and more may
        // come.
        if (!eof && size < m.bytes.size() && m.bytes.starts_with(have))
            return {ByteOrderMark::None, 0, true};
        // The first match is kept, so the shorter UTF-16 mark cannot replace the UTF-32 one that
        // begins with the same bytes.
        if (found.kind == ByteOrderMark::None && have.starts_with(m.bytes))
            found = {m.kind, m.bytes.size(), false};
    }
    return found;
}

std::size_t EndOfLastLine(InputEncoding encoding, const char* data, std::size_t size)
{
    if (encoding == InputEncoding::Utf16LE || encoding == InputEncoding::Utf16BE || encoding == InputEncoding::Utf16) {
        // `lo` is the place of the low byte within a unit. Looking at whole units keeps a 0A that
        // is half of another character from passing for a line feed; an odd last byte is ignored.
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

// A unit gives at most 3 bytes, and a surrogate pair gives 4 for its two units, which is why 3 *
// size is enough room.
char* EncodeUtf8(const char16_t* s, std::size_t size, char* d)
{
    const char16_t* end = s + size;
    while (s < end) {
        std::uint32_t c = *s++;
        if (c < 0x80) {
            *d++ = static_cast<char>(c);
            continue;
        }
        // D840 DC00 joins to 0x20000 and is written as F0 A0 80 80. The next unit is read only
        // after checking that there is one, so a high surrogate at the very end becomes U+FFFD.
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
    // Grows to the worst case, encodes in place behind the existing text, then shrinks to the end
    // that was reached.
    out.resize(base + 3 * size);
    out.resize(static_cast<std::size_t>(EncodeUtf8(s, size, out.data() + base) - out.data()));
}

} // namespace lumetra
