#pragma once

#include "text/lineconverter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetra {

// The tables Utf8Transliterator converts by, for a rule whose outputs are
// all at most 255 bytes and which leaves surrogate halves as they are (the
// embedded dictionary's, generated at build time as constant data).
struct Utf8Tables {
    const std::uint32_t* table; // per UTF-16 code unit: offset into packed << 8 | length
    const char* packed;         // the outputs back to back, and 16 bytes more
    std::size_t packedSize;
    std::size_t maxPerByte;     // the longest output
};

// A transliteration rule (an output for each UTF-16 code unit) applied
// straight to UTF-8 bytes, for bulk conversion: the output is the UTF-8 form
// of what the rule gives for the UTF-16 form of the input, without the
// UTF-16 detour. A character
// outside the Basic Multilingual Plane is converted as its two surrogate
// halves, as the rule says.
class Utf8Transliterator {
public:
    // The rule's output for each of the 65,536 code units, read once here.
    using Rule = std::function<std::u16string_view(char16_t)>;
    explicit Utf8Transliterator(const Rule& rule);
    // Over tables that outlive it (nothing is built).
    explicit Utf8Transliterator(const Utf8Tables& tables);
    Utf8Transliterator(const Utf8Transliterator&) = delete;
    Utf8Transliterator& operator=(const Utf8Transliterator&) = delete;

    // The tables, when the rule fits them (see Utf8Tables); else null
    // pointers.
    Utf8Tables Tables() const;

    using Result = LineConverter::Result;

    // Converts [in, in + n). `out` needs room for OutputBound(n) bytes.
    // With replaceInvalid, each maximal invalid subsequence becomes U+FFFD
    // (converted like any other character) and the conversion goes on;
    // otherwise it stops at the first invalid byte. A sequence cut short by
    // the end of the input is invalid: callers keep an incomplete tail for
    // the next call.
    Result Convert(const char* in, std::size_t n, char* out, bool replaceInvalid) const;
    std::size_t OutputBound(std::size_t n) const { return n * maxPerByte_ + 32; }

private:
    // One non-ASCII character the general way; false at an invalid sequence
    // when not replacing (p is then left on it).
    bool Step(const unsigned char*& p, const unsigned char* end, char*& out, bool replaceInvalid) const;
    char* Emit(std::uint32_t unit, char* out) const;
    char* EmitSupplementary(std::uint32_t codePoint, const char* src, char* out) const;

    // Per code unit: offset into packed_ << 8 | byte length of its output,
    // or 0 for an output longer than 255 bytes, kept in longOutput_.
    const std::uint32_t* table_ = nullptr;
    const char* packed_ = nullptr;
    std::size_t packedSize_ = 0;
    std::vector<std::uint32_t> ownTable_; // what table_ and packed_ point into, when built here
    std::string ownPacked_;
    std::unordered_map<char16_t, std::string> longOutput_;
    std::size_t maxPerByte_ = 4;
    bool copy16_ = true;
    // Whether every surrogate half converts to itself, so a four-byte
    // sequence is copied whole.
    bool surrogatesCopied_ = true;
    std::vector<std::u16string> surrogateOutput_; // only when not copied
};

// Length of the longest prefix of [in, in + n) that does not end inside a
// UTF-8 sequence that further bytes could complete.
std::size_t CompleteUtf8Prefix(const char* in, std::size_t n);

} // namespace lumetra
