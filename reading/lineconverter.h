#pragma once

#include "conversion/utf8transliterator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumetra::reading {

// Converts stretches of UTF-8 text, normally whole lines, for the streaming
// converter; Convert must be safe to call from two threads at once.
class LineConverter {
public:
    // Where conversion stopped, the end of the output, whether at an
    // invalid sequence, and the line feeds passed (the window's rule on
    // UTF-8 reports the same).
    using Result = Utf8Transliterator::Result;
    virtual ~LineConverter() = default;
    // Converts [in, in + n); `out` has room for OutputBound(n) bytes. With
    // replaceInvalid each maximal invalid subsequence is read as U+FFFD;
    // otherwise conversion stops at the first invalid byte, what precedes it
    // written. A sequence cut short by the end of the input is invalid.
    virtual Result Convert(const char* in, std::size_t n, char* out, bool replaceInvalid) const = 0;
    virtual std::size_t OutputBound(std::size_t n) const = 0;
    // How much of a piece of input the second thread converts while the
    // first reads ahead and converts the rest: more than half when
    // converting is as cheap as reading.
    virtual unsigned FirstPartPercent() const { return 57; }
    // Written once before all output and once after it.
    virtual std::string_view Prologue() const { return {}; }
    virtual std::string_view Epilogue() const { return {}; }
};

} // namespace lumetra::reading
