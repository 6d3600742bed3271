/*
 * Turns UTF-8 text into HTML or JSON string text, appending to a buffer the caller has sized and
 * returning the new end. Both HTML writers run the same escaping loop and differ only in how a
 * control or noncharacter is shown. The JSON writer copies eight bytes at a time and goes byte by
 * byte where a block holds something it may have to escape. No state is kept between calls.
 */
#include "render/markup.h"

#include "text/encoding.h"

#include <algorithm>

namespace lumetra::render {

namespace {

constexpr std::string_view kControl = "<span class=\"cc\">U+";

char* PutHex(char* out, char32_t c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // At least four digits, more only where the value needs them: 0x1F gives 001F and 0x1FFFE
    // gives 1FFFE.
    int digits = c > 0xFFFF ? (c > 0xFFFFF ? 6 : 5) : 4;
    for (int d = digits - 1; d >= 0; --d)
        *out++ = kHex[(c >> (4 * d)) & 15];
    return out;
}

char* PutControl(char* out, char32_t c, bool markup)
{
    if (!markup)
        return PutHex(Put(out, "U+"), c);
    out = Put(out, kControl);
    out = PutHex(out, c);
    return Put(out, "</span>");
}

char* Escape(char* out, std::string_view s, bool markup)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        switch (b) {
        case '&': out = Put(out, "&amp;"); ++p; continue;
        case '<': out = Put(out, "&lt;"); ++p; continue;
        case '>': out = Put(out, "&gt;"); ++p; continue;
        case '"': out = Put(out, "&quot;"); ++p; continue;
        case '\'': out = Put(out, "&#39;"); ++p; continue;
        default: break;
        }
        // Line feeds and CRs count as controls here, so a line feed comes out as U+000A.
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            out = PutControl(out, b, markup);
            ++p;
            continue;
        }
        if (b < 0x80) {
            *out++ = static_cast<char>(*p++);
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
        const char32_t c = seq.valid ? seq.codePoint : 0xFFFD;
        const bool noncharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
        if ((c >= 0x80 && c <= 0x9F) || noncharacter)
            out = PutControl(out, c, markup);
        else if (!seq.valid)
            out = Put(out, kReplacement);
        else
            out = Put(out, {reinterpret_cast<const char*>(p), seq.length});
        // At least one byte is passed even if the scan reports length 0, or the loop would not
        // end.
        p += seq.valid ? seq.length : std::max<std::size_t>(seq.length, 1);
    }
    return out;
}


// The longest output is 19 bytes of opening, six digits and seven bytes of closing tag, exactly
// 32. A longer class name would break the bound that buffers are sized by.
static_assert(kControl.size() + 6 + 7 <= kEscapedPerByte);

} // namespace

char* PutEscaped(char* out, std::string_view s)
{
    return Escape(out, s, true);
}

char* PutPlainEscaped(char* out, std::string_view s)
{
    return Escape(out, s, false);
}

namespace {

// Whether any of the 8 bytes needs escaping in JSON, or may start U+2028 or
// U+2029: a control, '"', '\\' or 0xE2 (bit tricks on the whole word).
inline bool MayEscape(std::uint64_t x)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    // A zero byte borrows and sets its high bit. A borrow can wrongly flag a higher byte only
    // after a real match below it, so the test of the whole word stays exact.
    const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return (((x - 0x20 * kOnes) & ~x & kHighs) | zero(x ^ ('"' * kOnes)) | zero(x ^ ('\\' * kOnes)) |
            zero(x ^ (0xE2 * kOnes))) != 0;
}

} // namespace

char* PutJson(char* out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Eight bytes at a time where none needs a look of its own.
        while (i + 8 <= s.size()) {
            // memcpy allows any alignment, and byte order does not matter as all eight bytes get
            // the same tests.
            std::uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            if (MayEscape(x))
                break;
            std::memcpy(out, &x, 8);
            out += 8;
            i += 8;
        }
        // The block loop may have used up the text, and s[i] would then be past its end.
        if (i >= s.size())
            break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20) {
            out = Put(out, "\\u00");
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 15];
        } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            // U+2028 is E2 80 A8: two bytes are skipped here and the third by the loop. Any other
            // sequence starting with E2 is copied unchanged.
            out = Put(out, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            i += 2;
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    return out;
}

} // namespace lumetra::render
