#pragma once

#include "reading/reader.h"
#include "reading/readline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::train {

// One annotated sentence: its text (UTF-8, without the marks), where the
// annotated character starts in it, and its reading ("zhong4": letters, v
// for ü, tone 1-5).
struct Annotated {
    std::string text;
    std::size_t byte = 0;
    std::string label;
    std::size_t number = 0; // its line, from 0, in its file
};

// The sentences of a polyphone set: SENT holds one a line with the
// annotated character between two U+2581 (▁), LB its reading on the same
// line. Throws std::runtime_error on a file that cannot be read or a line
// that is not so marked.
std::vector<Annotated> LoadAnnotated(const std::string& sentences, const std::string& labels);

// Where an annotated sentence's character stands once the engine has read
// the sentence into `line` as --context reads a line.
struct Located {
    bool found = false;        // the annotated character is one the table reads
    std::size_t character = 0; // in line's characters
    std::size_t word = 0;      // the word that holds it
    std::size_t firstWord = 0; // the first word of its run
};
// With `sources`, line.sources tells where each reading came from.
Located ReadAnnotated(reading::Reader& reader, const Annotated& sentence, reading::ReadLine& line,
                      bool sources = false);

} // namespace lumetra::train
