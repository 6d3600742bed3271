#include "reading/linedecoder.h"

#include "reading/readingtable.h"
#include "text/encoding.h"

namespace lumetra::reading {

namespace {

// A variation selector or combining mark: it belongs to the character
// before it. CJK, kana and Hangul have none but the two kana sound marks.
inline bool Attaches(char32_t c)
{
    if (c < 0xFE00) {
        if (c >= 0x30A0 || c < 0x0300)
            return false;
        return c <= 0x036F || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
               (c >= 0x20D0 && c <= 0x20FF) || c == 0x3099 || c == 0x309A;
    }
    return c <= 0xFE0F || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xE0100 && c <= 0xE01EF);
}

struct Run {
    const unsigned char* p;
    std::size_t count;
};

// Three-byte characters from `p`, where Chinese is, in one load each:
// valid unless overlong or a surrogate. Stops before anything else, a mark
// that attaches to the character before, or a character Find must search
// for; those the general path takes. `after` is the stateBase of the
// character before (0 leads nowhere).
[[gnu::noinline]] Run ThreeByteRun(const unsigned char* p, const unsigned char* end, const unsigned char* first,
                                   const ReadingTable::Finder& find, ReadLine& line, std::size_t count,
                                   std::uint32_t& after)
{
    if (end - p < 4)
        return {p, count};
    const ReadingTable::Finder f = find;
    char32_t* const text = line.text;
    const ReadingTable::Character** const entries = line.entries;
    std::uint32_t* const start = line.start;
    std::uint32_t base = after;
    // Offsets from `first`, the last that leaves four bytes to load.
    auto at = static_cast<std::uint32_t>(p - first);
    const auto last = static_cast<std::uint32_t>(end - first - 4);
    do {
        const std::uint32_t w = LoadLittle32(first + at);
        if ((w & 0x00C0C0F0u) != 0x008080E0u)
            break;
        const char32_t c = (w & 0x0Fu) << 12 | (w & 0x3F00u) >> 2 | (w >> 16 & 0x3Fu);
        if (c - 0x30A0u >= 0xD800u - 0x30A0u && (c < 0x800 || c - 0xD800u < 0x800u || (count > 0 && Attaches(c))))
            break;
        const ReadingTable::Character* e;
        if (!f.FindNear(c, e))
            break;
        start[count] = at;
        entries[count] = e;
        text[count] = c;
        if (e && count < kPrefetchedCharacters) {
            f.Prefetch(base, *e);
            base = e->stateBase;
        } else {
            base = 0;
        }
        ++count;
        at += 3;
    } while (at <= last);
    after = base;
    return {first + at, count};
}

} // namespace

DecodedLine DecodeLine(const unsigned char* p, const unsigned char* end, const ReadingTable& table,
                       bool replaceInvalid, ReadLine& line)
{
    const unsigned char* const first = p;
    char32_t* const text = line.text;
    const ReadingTable::Character** const entries = line.entries;
    std::uint32_t* const start = line.start;
    const ReadingTable::Finder find = table.MakeFinder();
    std::size_t count = 0;
    bool invalid = false, replaced = false;
    // The word cut's first load for each pair of read characters, started
    // here: a line ahead of it. (Long lines: the word cut fetches its own.)
    std::uint32_t after = 0;
    for (;;) {
        const Run run = ThreeByteRun(p, end, first, find, line, count, after);
        p = run.p;
        count = run.count;
        if (p >= end || *p == '\n')
            break;
        if (*p < 0x80) {
            do {
                start[count] = static_cast<std::uint32_t>(p - first);
                entries[count] = nullptr;
                text[count++] = *p++;
            } while (p < end && *p < 0x80 && *p != '\n');
            after = 0;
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
        entries[count] = find.Find(text[count]);
        ++count;
        p += seq.length;
        after = 0; // (no pair fetched for it)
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
