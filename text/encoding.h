#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace lumetra {

// Utf16 means "UTF-16, the byte-order mark tells which order" (big-endian
// without one); Auto means "a byte-order mark tells, UTF-8 without one".
// Both are resolved by ScanByteOrderMark before decoding.
enum class InputEncoding { Auto, Utf8, Gbk, Utf16LE, Utf16BE, Utf16 };

// What the first bytes of a stream say about its encoding.
struct ByteOrderMark {
    enum Kind { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE } kind = None;
    std::size_t length = 0;
    // The bytes so far are the start of a mark that more bytes could
    // complete: read on before deciding (never at the end of the input).
    bool undecided = false;
};
// Looks for EF BB BF, FF FE 00 00, FF FE, FE FF or 00 00 FE FF at the start
// of [data, data + size); with `chosen` other than Auto only for that
// encoding's own mark (Utf16: either UTF-16 mark; Gbk: none).
ByteOrderMark ScanByteOrderMark(const char* data, std::size_t size, bool eof, InputEncoding chosen);

// Bytes as a little-endian number, whatever the machine's order: the byte
// at p is the lowest. For wide loads over UTF-8 text.
inline std::uint32_t LoadLittle32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::big ? __builtin_bswap32(v) : v;
}
inline std::uint64_t LoadLittle64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::big ? __builtin_bswap64(v) : v;
}

// One UTF-8 sequence at p (avail >= 1 bytes, p[0] >= 0x80): its length when
// valid; otherwise the length of the maximal invalid subpart to replace, and
// whether more bytes could still complete it.
struct Utf8Sequence {
    std::uint32_t codePoint;
    std::size_t length;
    bool valid;
    bool incomplete;
};
inline Utf8Sequence ScanUtf8(const unsigned char* p, std::size_t avail)
{
    const unsigned char b = p[0];
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (b < 0xC2 || b >= 0xF5)
        return {0, 1, false, false};
    std::size_t have = 1;
    while (have < need && have < avail && (p[have] & 0xC0) == 0x80) {
        const unsigned char c = p[have];
        if (have == 1 &&
            ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) || (b == 0xF4 && c > 0x8F)))
            break;
        ++have;
    }
    if (have < need)
        return {0, have, false, have == avail};
    std::uint32_t cp = b & (0x7Fu >> need);
    for (std::size_t k = 1; k < need; ++k)
        cp = cp << 6 | (p[k] & 0x3Fu);
    return {cp, need, true, false};
}

// Result of decoding one piece of a stream.
struct DecodeStatus {
    std::size_t consumed = 0;  // bytes turned into text (or replaced)
    bool invalid = false;      // stopped at an invalid sequence ...
    std::size_t badOffset = 0; // ... starting at this byte of the piece,
    std::size_t badLength = 0; // this many bytes long;
    // whether it is the start of a valid sequence cut short (by the end of
    // the input or by a byte that cannot continue it) rather than bytes that
    // can start nothing
    bool truncated = false;
    // the decoder itself is missing (no GBK converter in the C library)
    bool unsupported = false;
};

// Decodes [data, data + size) into UTF-16 appended to `out`. Without `eof`,
// a character cut short by the end of the piece is left unconsumed for the
// next call; with `eof` it is invalid. With `replace`, each invalid sequence
// becomes U+FFFD and decoding goes on; otherwise decoding stops at it.
// UTF-8 rejects overlong forms, surrogates and values past U+10FFFF; UTF-16
// rejects unpaired surrogates and an odd final byte. GBK is code page 936:
// the C library's converter, plus the three user-defined areas mapped to the
// Private Use Area (AAA1-AFFE to U+E000, F8A1-FEFE to U+E234, A140-A7A0 to
// U+E4C6) as Windows maps them; an invalid pair is one error that consumes
// both bytes unless the second is ASCII, which is then decoded on its own.
DecodeStatus Decode(InputEncoding encoding, const char* data, std::size_t size, bool eof, bool replace,
                    std::u16string& out);

// The C library's name for the converter GBK is decoded with; tests give a
// name it does not know to act as a system without one.
void SetGbkConverterName(const char* name);

// Offset just past the last line feed of the piece in that encoding, or 0.
std::size_t EndOfLastLine(InputEncoding encoding, const char* data, std::size_t size);

// Appends the UTF-8 form of UTF-16 text (an unpaired surrogate as U+FFFD).
void AppendUtf8(std::string& out, const char16_t* text, std::size_t size);
// The same into a buffer with room for 3 * size bytes; returns the end.
char* EncodeUtf8(const char16_t* text, std::size_t size, char* out);

} // namespace lumetra
