/*
 * Keeps line and column positions for UTF-16 and UTF-8 text and words the message for invalid
 * input. Columns count characters rather than code units or bytes, and start again at 1 after a
 * line feed.
 */
#include "stream/position.h"

namespace lumetra::stream {

namespace {

const char* EncodingName(InputEncoding e)
{
    switch (e) {
    case InputEncoding::Gbk: return "GBK";
    case InputEncoding::Utf16LE: return "UTF-16LE";
    case InputEncoding::Utf16BE:
    case InputEncoding::Utf16: return "UTF-16BE";
    default: return "UTF-8";
    }
}

std::string HexBytes(const char* p, std::size_t n)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, since a negative char would index outside kDigits: byte E4 gives digits 14 and
        // 4.
        const auto b = static_cast<unsigned char>(p[i]);
        if (i)
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace

void Position::Advance(const char16_t* s, std::size_t n)
{
    const char16_t* lastLf = nullptr;
    for (const char16_t* p = s; p < s + n; ++p)
        if (*p == u'\n') {
            ++line;
            lastLf = p;
        }
    // Only what follows the last line feed counts towards the column; without one, the column
    // carries on from its earlier value.
    const char16_t* from = lastLf ? lastLf + 1 : s;
    if (lastLf)
        column = 1;
    for (const char16_t* p = from; p < s + n; ++p)
        if (*p < 0xDC00 || *p >= 0xE000) // a low surrogate completes a character already counted
            ++column;
}

Position::Delta Position::Measure(std::uint64_t lineFeeds, const char* tail, const char* end)
{
    Delta d;
    d.lineFeeds = lineFeeds;
    // Continuation bytes (10xxxxxx) are skipped, so the three bytes E4 BD A0 count as one
    // character.
    for (const char* p = tail; p < end; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++d.tailCharacters;
    return d;
}

std::string InvalidInputMessage(const std::string& name, const Position& at, InputEncoding encoding,
                                std::size_t offset, const char* bad, const DecodeStatus& status)
{
    // Line and column are printed as they stand, so they must already be at the bad sequence; only
    // the byte position has offset added, 100 and 20 giving 120.
    return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": invalid " +
           EncodingName(encoding) + " (" + (status.truncated ? "truncated" : "illegal") + " sequence " +
           HexBytes(bad, status.badLength) + ") at byte offset " + std::to_string(at.byte + offset);
}

} // namespace lumetra::stream
