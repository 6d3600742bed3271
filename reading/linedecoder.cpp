#include "reading/linedecoder.h"

#include "reading/readingtable.h"
#include "text/encoding.h"

namespace lumetra::reading {

namespace {

// A variation selector or combining mark: it belongs to the character
// before it.
bool AttachesOutsideCjk(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x0300 && c <= 0x036F) ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A;
}

inline bool Attaches(char32_t c)
{
    return (c < 0x30A0 || c >= 0xFE00) && AttachesOutsideCjk(c); // CJK, kana and Hangul: none attaches
}

} // namespace

DecodedLine DecodeLine(const unsigned char* p, const unsigned char* end, const ReadingTable& table,
                       bool replaceInvalid, ReadLine& line)
{
    const unsigned char* const first = p;
    char32_t* const text = line.text;
    const ReadingTable::Character** const entries = line.entries;
    std::uint32_t* const start = line.start;
    std::size_t count = 0;
    bool invalid = false, replaced = false;
    while (p < end && *p != '\n') {
        if (end - p >= 4) {
            // Three bytes, where Chinese is, in one load: valid unless
            // overlong or a surrogate.
            const std::uint32_t w = LoadLittle32(p);
            const char32_t c = (w & 0x0Fu) << 12 | (w & 0x3F00u) >> 2 | (w >> 16 & 0x3Fu);
            if ((w & 0x00C0C0F0u) == 0x008080E0u && c >= 0x800 && c - 0xD800u >= 0x800u &&
                !(count > 0 && Attaches(c))) {
                start[count] = static_cast<std::uint32_t>(p - first);
                entries[count] = table.Find(c);
                text[count++] = c;
                p += 3;
                continue;
            }
        }
        if (*p < 0x80) {
            start[count] = static_cast<std::uint32_t>(p - first);
            entries[count] = nullptr;
            text[count++] = *p++;
            continue;
        }
        const Utf8Sequence seq = ScanUtf8(p, static_cast<std::size_t>(end - p));
        if (!seq.valid) {
            if (!replaceInvalid) {
                invalid = true;
                break;
            }
            replaced = true;
        } else if (count > 0 && Attaches(seq.codePoint) && text[count - 1] != 0xFFFD) {
            p += seq.length; // part of the character before
            continue;
        }
        start[count] = static_cast<std::uint32_t>(p - first);
        text[count] = seq.valid ? seq.codePoint : 0xFFFD;
        entries[count] = table.Find(text[count]);
        ++count;
        p += seq.length;
    }
    start[count] = static_cast<std::uint32_t>(p - first);
    line.bytes = {reinterpret_cast<const char*>(first), static_cast<std::size_t>(p - first)};
    line.size = count;
    line.context = count > 0 && text[count - 1] == U'\r' ? count - 1 : count;
    line.replaced = replaced;
    line.wordCount = 0;
    return {p, invalid};
}

} // namespace lumetra::reading
