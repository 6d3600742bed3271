#pragma once

#include "encoding.h"

#include <optional>
#include <string>
#include <vector>

namespace lumetra::cli {

enum class Engine { Native, Script };
enum class InvalidInput { Error, Replace };

struct Options {
    Engine engine = Engine::Native;
    InputEncoding encoding = InputEncoding::Auto;
    InvalidInput invalid = InvalidInput::Error;
    std::optional<std::string> output; // -o FILE
    std::vector<std::string> inputs;   // empty: standard input; "-" too
    bool hanOnly = false; // convert only the dictionary's heads
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On a usage error returns
// nullopt and sets `error` to a one-line message.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace lumetra::cli
