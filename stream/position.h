#pragma once

#include "text/encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumetra::stream {

// Line and column of a place in the input, counted as the input goes by.
struct Position {
    std::uint64_t line = 1;   // 1-based
    std::uint64_t column = 1; // 1-based, in characters
    std::uint64_t byte = 0;   // offset of the current piece in the file

    // Advances over decoded text.
    void Advance(const char16_t* s, std::size_t n);
    // What a stretch of valid UTF-8 adds: line feeds, and the characters
    // after the last one (or all, if there is none).
    struct Delta {
        std::uint64_t lineFeeds = 0;
        std::uint64_t tailCharacters = 0;
    };
    static Delta Measure(std::uint64_t lineFeeds, const char* tail, const char* end);
    void Apply(const Delta& d)
    {
        line += d.lineFeeds;
        column = (d.lineFeeds ? 1 : column) + d.tailCharacters;
    }
};

// "NAME:LINE:COLUMN: invalid UTF-8 (illegal sequence FF) at byte offset N":
// the invalid sequence `bad` as the decoder saw it, at `offset` bytes past
// the position's piece.
std::string InvalidInputMessage(const std::string& name, const Position& at, InputEncoding encoding,
                                std::size_t offset, const char* bad, const DecodeStatus& status);

} // namespace lumetra::stream
