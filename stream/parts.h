#pragma once

#include "base/bigbuffer.h"
#include "base/worker.h"
#include "stream/position.h"
#include "text/lineconverter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lumetra::stream {

// A piece of UTF-8 (whole lines, or a line longer than the buffer) cut into
// parts at line feeds and converted on up to kMaxThreads threads, the
// calling one among them: each part into an output buffer and a converter
// workspace of its own, kept for the next pieces.
class Parts {
public:
    // A piece is converted in parts of at least this much, one per thread:
    // a part costs milliseconds, handing it over microseconds.
    static constexpr std::size_t kPartMin = 128 << 10;
    // At most this many threads convert, the one that reads and writes
    // among them: beyond it that thread's own reading and writing set the
    // pace, and each more costs its own buffers.
    static constexpr std::size_t kMaxThreads = 4;

    // One part and, once run, what its conversion gave.
    struct Part {
        Part() = default;
        Part(const char* d, std::size_t n) : data(d), size(n) {}
        const char* data = nullptr;
        std::size_t size = 0;
        char* out = nullptr; // room for OutputBound(size)
        LineConverter::Result result{};
        Position::Delta delta;
        std::uint64_t firstLine = 1;
        LineConverter::Workspace* workspace = nullptr; // the thread slot's
    };

    // Cuts the first `cut` bytes at `piece` into parts, one per thread that
    // can be had and at most one per kPartMin bytes, each helper's part to
    // this thread's as the rule's FirstPartPercent to the rest; the first
    // starts line `firstLine`. An output buffer is at least `capacity`'s
    // bound.
    std::span<Part> Split(const LineConverter& rule, const char* piece, std::size_t cut, std::uint64_t firstLine,
                          std::size_t capacity);
    // Converts them: all but the last on helper threads while this one
    // runs `meanwhile` (given whether helpers run) and then the last. What
    // a helper threw is thrown here once all are done.
    void Run(const LineConverter& rule, std::span<Part> parts, bool replace,
             const std::function<void(bool helpers)>& meanwhile);

private:
    static void RunPart(const LineConverter& rule, Part& part, bool replace);

    std::array<Part, kMaxThreads> parts_;
    std::array<BigBuffer, kMaxThreads> outputs_; // allocated once and not cleared, as the input
    std::array<std::unique_ptr<LineConverter::Workspace>, kMaxThreads> workspaces_;
    std::vector<std::unique_ptr<Worker>> workers_; // started as parts need them
    // The threads that may convert: one per CPU, fewer once one cannot start.
    std::size_t threads_ = 0;
};

} // namespace lumetra::stream
