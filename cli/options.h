#pragma once

#include "stream/streamconverter.h"

#include <optional>
#include <string>
#include <vector>

namespace lumetra::cli {

using stream::Engine;
using stream::InvalidInput;

struct Options {
    stream::StreamSettings settings;   // engine, encoding, --invalid, readings and their style
    std::optional<std::string> output; // -o FILE
    std::vector<std::string> inputs;   // empty: standard input; "-" too
    // --pinyin-for=@FILE and --blank-for=@FILE: read with the inputs
    // (CharacterList), into settings.write.
    std::optional<std::string> pinyinForFile, blankForFile;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On a usage error returns
// nullopt and sets `error` to a one-line message.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace lumetra::cli
