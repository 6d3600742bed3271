#pragma once

#include "reading/readline.h"

#include <cstddef>

namespace lumetra::reading {

class ReadingTable;

// The characters at the start of a line whose pairs' cells the decoder
// fetches for the word cut; the word cut fetches those of later ones.
inline constexpr std::size_t kPrefetchedCharacters = 4096;

// Decodes one line of UTF-8 from `p` into `line` (reserved for end - p
// characters): up to the first line feed, the end, or the first invalid
// sequence. With `replaceInvalid` each maximal invalid subsequence is one
// U+FFFD instead (line.replaced). A variation selector or combining mark
// goes with the character before it: it is not a character of its own, so
// it is no context and does not split a word (银︀行 reads yín háng). A
// final CR is decoded but is not context.
// It also starts loading the word cut's first cell of each pair of read
// characters among the first kPrefetchedCharacters of the line.
struct DecodedLine {
    const unsigned char* stop; // the line feed, the end, or the invalid byte
    bool invalid;              // stopped at an invalid sequence
};
DecodedLine DecodeLine(const unsigned char* p, const unsigned char* end, const ReadingTable& table,
                       bool replaceInvalid, ReadLine& line);

} // namespace lumetra::reading
