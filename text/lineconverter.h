#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumetra {

// Converts stretches of UTF-8 text, normally whole lines, for the streaming
// converter of files and pipes; Convert must be safe to call from several
// threads at once, each with its own workspace.
class LineConverter {
public:
    // What a converter works in between calls (buffers that grow only, its
    // per-call state), made by NewWorkspace and held by the caller: one per
    // thread that converts, used by one call at a time.
    class Workspace {
    public:
        virtual ~Workspace() = default;
    };
    // Null for a converter that needs none.
    virtual std::unique_ptr<Workspace> NewWorkspace() const { return nullptr; }

    struct Result {
        const char* stop; // end of input consumed (the bad byte when invalid)
        char* out;        // end of output written
        bool invalid;     // stopped at an invalid sequence
        // Line feeds in the input consumed, and the last of them (or null),
        // so that callers can tell positions without another pass.
        std::uint64_t lineFeeds;
        const char* lastLineFeed;
    };
    virtual ~LineConverter() = default;
    // Converts [in, in + n); `out` has room for OutputBound(n) bytes. With
    // replaceInvalid each maximal invalid subsequence is read as U+FFFD;
    // otherwise conversion stops at the first invalid byte, what precedes it
    // written. A sequence cut short by the end of the input is invalid.
    // `firstLine` is the number of the line `in` starts (1 for the first of
    // an input), for converters that number lines. `workspace` is one
    // NewWorkspace made (null: the call makes its own, at some cost).
    virtual Result Convert(Workspace* workspace, const char* in, std::size_t n, char* out, bool replaceInvalid,
                           std::uint64_t firstLine) const = 0;
    virtual std::size_t OutputBound(std::size_t n) const = 0;
    // How a piece of input is shared between threads: each helper's part is
    // to the part of the thread that also reads ahead as this to the rest
    // of 100 (with one helper, the share of the piece it converts): more
    // than half when converting is as cheap as reading.
    virtual unsigned FirstPartPercent() const { return 57; }
    // Whether the output says which line it came from (then callers count
    // the lines before each part they convert).
    virtual bool NumbersLines() const { return false; }
    // Whether a line must reach Convert whole, however long (a converter
    // that reads characters in their context); otherwise a line longer than
    // the caller's buffer may come in pieces.
    virtual bool WholeLines() const { return false; }

    // A line longer than the caller's buffer, for a converter of whole
    // lines: fed as it comes, converted window by window with what it
    // needs of the text around each, so that memory stays flat however
    // long the line is. One thread's.
    class LongLine {
    public:
        using Write = std::function<void(const char*, std::size_t)>;
        virtual ~LongLine() = default;
        struct Fed {
            std::size_t consumed; // bytes the caller may drop; the rest come again, first, next time
            bool invalid;         // stopped at an invalid sequence: `consumed` bytes precede it
        };
        // The line's next bytes [in, in + n), none a line feed; writes what
        // they let it. With `end` the line ends after them (`lineFeed`: at
        // a line feed): all is converted and the line ended. Without it,
        // it may consume nothing (a stretch it cannot cut, longer than
        // `n`): the caller then gives more at once.
        virtual Fed Feed(const char* in, std::size_t n, bool end, bool lineFeed, const Write& write) = 0;
    };
    // Null where lines must come whole whatever they cost.
    virtual std::unique_ptr<LongLine> StartLongLine(bool replaceInvalid, std::uint64_t line) const
    {
        (void)replaceInvalid;
        (void)line;
        return nullptr;
    }
};

} // namespace lumetra
