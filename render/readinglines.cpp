/*
 * Converts UTF-8 text line by line: each line is decoded into a ReadLine, given its readings by a
 * Reader, and written by the shared LineWriter. The converter itself is const during this work;
 * what changes lives in a Workspace, which one thread uses at a time. Whole lines go through
 * Convert, on which ConvertText is built, while ConvertStretches reads a paragraph once and splits
 * the result. A line too long to hold goes through Windowed, which keeps its place between calls
 * and cuts only where the readings on both sides are independent.
 */
#include "render/readinglines.h"

#include "reading/context.h"
#include "reading/linedecoder.h"
#include "reading/reader.h"
#include "text/utf8transliterator.h"

#include <algorithm>

namespace lumetra::render {

namespace {

// Writing by word needs the written words.
reading::ReadOptions ByWordIfWritten(reading::ReadOptions read, const WriteOptions& write)
{
    // The option is only ever switched on here: a reader asked to read by word still does so when
    // the writing is not by word.
    read.byWord = read.byWord || write.byWord;
    return read;
}

} // namespace

// writer_ is built from *reader_, so reader_ has to stay declared before it in the class.
ReadingLines::ReadingLines(std::shared_ptr<const reading::ReadingTable> table, const reading::ReadOptions& read,
                           const WriteOptions& write, std::shared_ptr<const reading::UserWords> user,
                           Script pageScript)
    : reader_(std::make_unique<const reading::Reader>(std::move(table), ByWordIfWritten(read, write), std::move(user))),
      writer_(*reader_, write, pageScript)
{
}

// Defined here because the header only forward-declares reading::Reader, and the unique_ptr needs
// the full type to delete it.
ReadingLines::~ReadingLines() = default;

// The reader is copied because Read is called on a non-const one, while the converter's own stays
// const as the pattern for further copies.
ReadingLines::Workspace::Workspace(const reading::Reader& reader)
    : reader(std::make_unique<reading::Reader>(reader)),
      line(std::make_unique<reading::ReadLine>())
{
}

ReadingLines::Workspace::~Workspace() = default;

std::unique_ptr<LineConverter::Workspace> ReadingLines::NewWorkspace() const
{
    return std::make_unique<Workspace>(*reader_);
}

// A given workspace is cast without a check, so it must come from this class's NewWorkspace.
// Without one, a temporary is put into `made`, which the caller must keep alive as long as the
// reference.
ReadingLines::Workspace& ReadingLines::Own(LineConverter::Workspace* given, std::unique_ptr<Workspace>& made) const
{
    if (given)
        return static_cast<Workspace&>(*given);
    made = std::make_unique<Workspace>(*reader_);
    return *made;
}

// `out` must have room for OutputBound(n) bytes. Empty input writes nothing, not even a line feed
// in JSON.
LineConverter::Result ReadingLines::Convert(LineConverter::Workspace* workspace, const char* in, std::size_t n,
                                            char* out, bool replaceInvalid, std::uint64_t firstLine) const
{
    std::unique_ptr<Workspace> made;
    Workspace& w = Own(workspace, made);
    reading::ReadLine& line = *w.line;
    reading::Reader& reader = *w.reader;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* const end = p + n;
    Result result{in, out, false, 0, nullptr};
    // No line can be longer than the input, so one reservation serves them all.
    line.Reserve(n);
    const bool sources = writer_.NeedsSources();
    std::uint64_t number = firstLine;
    while (p < end) {
        const reading::DecodedLine decoded = reading::DecodeLine(p, end, reader.Table(), replaceInvalid, line);
        reader.Read(line, sources);
        out = writer_.Write(line, decoded.invalid, number, w.scratch, out);
        p = decoded.stop;
        // The part before the invalid sequence has been handed to the writer already. `stop` tells
        // the caller where decoding ended, and no line feed is written or counted for this line.
        if (decoded.invalid) {
            result.stop = reinterpret_cast<const char*>(p);
            result.out = out;
            result.invalid = true;
            return result;
        }
        // Decoding stopped before the end, so p is at a line feed. Only line feeds of the input
        // are counted: "a", line feed, "b" as JSON writes two but reports one. A final line feed
        // does not start another, empty line.
        if (p < end) { // the line feed
            *out++ = '\n';
            ++result.lineFeeds;
            ++number;
            result.lastLineFeed = reinterpret_cast<const char*>(p);
            ++p;
        } else if (writer_.EndsEveryLine()) {
            *out++ = '\n'; // a JSON line or a block ends with a line feed even where the text did not
        }
    }
    result.stop = reinterpret_cast<const char*>(p);
    result.out = out;
    return result;
}

std::string ReadingLines::ConvertText(std::string_view text, std::uint64_t firstLine) const
{
    Workspace w(*reader_);
    return ConvertText(w, text, firstLine);
}

std::string ReadingLines::ConvertText(Workspace& workspace, std::string_view text, std::uint64_t firstLine) const
{
    // The string is made as long as the worst case and cut to what was written. Invalid sequences
    // are replaced, so Convert does not stop early.
    std::string out(OutputBound(text.size()), '\0');
    const Result r = Convert(&workspace, text.data(), text.size(), out.data(), true, firstLine);
    out.resize(static_cast<std::size_t>(r.out - out.data()));
    return out;
}

// Only the first line would be decoded if the paragraph held a line feed, so callers must rule
// that out. The result refers to the workspace's line and is overwritten by the next conversion or
// read with it.
const reading::ReadLine& ReadingLines::Read(Workspace& w, std::string_view paragraph, bool sources) const
{
    reading::ReadLine& line = *w.line;
    line.Reserve(paragraph.size());
    const auto* p = reinterpret_cast<const unsigned char*>(paragraph.data());
    reading::DecodeLine(p, p + paragraph.size(), w.reader->Table(), true, line);
    w.reader->Read(line, sources);
    return line;
}

std::vector<std::string> ReadingLines::ConvertStretches(std::string_view paragraph,
                                                        std::span<const std::size_t> ends) const
{
    Workspace w(*reader_);
    return ConvertStretches(w, paragraph, ends);
}

std::vector<std::string> ReadingLines::ConvertStretches(Workspace& w, std::string_view paragraph,
                                                        std::span<const std::size_t> ends) const
{
    std::vector<std::string> out;
    out.reserve(ends.size());
    if (paragraph.find('\n') != std::string_view::npos) {
        // Lines within it: each stretch on its own, its line feeds kept.
        std::size_t from = 0;
        for (const std::size_t end : ends) {
            // The subtraction cannot go below zero: ends 3, 3, 8 give stretches of 3, 0 and 5
            // bytes. Readings here do not look across a stretch's end.
            out.push_back(ConvertText(w, paragraph.substr(from, end - std::min(from, end))));
            from = std::max(from, end);
        }
        return out;
    }
    const reading::ReadLine& line = Read(w, paragraph, false);
    std::vector<std::size_t> tos; // each stretch's end, in characters
    std::size_t to = 0;
    for (const std::size_t end : ends) {
        // An end inside a character takes that character whole: with starts 0, 3, 6, end 3 gives 1
        // and end 4 gives 2. `to` is never set back, which is why the ends must ascend.
        while (to < line.size && line.start[to] < end)
            ++to;
        tos.push_back(to);
    }
    return writer_.TextStretches(line, tos, w.scratch);
}

// One object serves one long line. Its reader, written state and count of already written
// characters carry over from one Feed to the next.
class ReadingLines::Windowed : public LineConverter::LongLine {
public:
    Windowed(const ReadingLines& lines, bool replaceInvalid, std::uint64_t number)
        : lines_(lines),
          reader_(*lines.reader_),
          replace_(replaceInvalid)
    {
        c_.number = number;
    }

    // Returns how many bytes are done with and whether an invalid sequence stopped it. Bytes not
    // done with must be offered again at the start of the next call, as they may hold context or
    // the rest of an uncut run.
    Fed Feed(const char* in, std::size_t n, bool end, bool lineFeed, const Write& write) override
    {
        // Characters of context kept after a cut and before the next
        // window: more than any context reaches outside its run.
        static constexpr std::size_t kAfter = 16, kBefore = 4;
        static_assert(kBefore > reading::kContextReach && kAfter > reading::kContextReach);
        const LineWriter& writer = lines_.writer_;
        const auto* const base = reinterpret_cast<const unsigned char*>(in);
        std::size_t pos = 0;
        std::size_t window = lines_.window_;
        for (;;) {
            const std::size_t remaining = n - pos;
            if (!end && remaining < window)
                return {pos, false}; // more to come first
            std::size_t size = std::min(remaining, window);
            const bool last = end && size == remaining;
            // A character split by the window's end would be decoded as invalid, so its first
            // bytes are left for the next window.
            if (!last)
                size = CompleteUtf8Prefix(in + pos, size);
            line_.Reserve(size);
            const reading::DecodedLine decoded =
                reading::DecodeLine(base + pos, base + pos + size, reader_.Table(), replace_, line_);
            reader_.Read(line_, writer.NeedsSources());
            Room(size);
            char* out = out_.get();
            if (decoded.invalid && !c_.begun && writer.EndsEveryLine()) {
                // Nothing of it written yet: as for a line read whole, a
                // page or JSON shows nothing of a line an invalid sequence
                // cuts short.
                return {pos + static_cast<std::size_t>(decoded.stop - (base + pos)), true};
            }
            if (last || decoded.invalid) {
                // The opening is written once per line, and only when there is something to follow
                // it, so an early invalid sequence can still leave no output.
                if (!c_.begun)
                    out = writer.Begin(line_, c_, out);
                // The line's end, or where it stops being readable.
                out = writer.Continue(line_, skip_, line_.size, c_, out);
                write(out_.get(), static_cast<std::size_t>(out - out_.get()));
                writer.End(c_, write);
                if (decoded.invalid)
                    return {pos + static_cast<std::size_t>(decoded.stop - (base + pos)), true};
                if (lineFeed || writer.EndsEveryLine())
                    write("\n", 1);
                return {n, false};
            }
            // The last place far enough from the window's end where a read
            // character meets one that is not; else two that are not.
            const std::size_t m = line_.context;
            // With 1000 characters and skip_ 4, k runs from 984 down to 5. Places up to skip_ are
            // out, since that text is written already and a cut there would make no progress.
            std::size_t cut = 0;
            for (int pass = 0; pass < 2 && cut == 0; ++pass)
                for (std::size_t k = m > kAfter ? m - kAfter : 0; k > skip_ && cut == 0; --k) {
                    const bool a = line_.entries[k - 1] != nullptr, b = line_.entries[k] != nullptr;
                    if (pass == 0 ? a != b : !a && !b)
                        cut = k;
                }
            if (cut == 0) {
                // One run across the window: a larger one.
                if (size == remaining)
                    return {pos, false};
                // Doubling reads the same start again with more after it, from 128 KiB to 256 KiB
                // by default. Nothing has been written from this window yet, so nothing is
                // repeated.
                window *= 2;
                continue;
            }
            if (!c_.begun)
                out = writer.Begin(line_, c_, out);
            out = writer.Continue(line_, skip_, cut, c_, out);
            write(out_.get(), static_cast<std::size_t>(out - out_.get()));
            // A cut at 984 starts the next window at character 980 with skip_ 4: those four are
            // read again as context but not written again. A cut at 2 goes back only to 0, with
            // skip_ 2.
            const std::size_t next = cut - std::min(cut, kBefore);
            pos += line_.start[next];
            skip_ = cut - next;
            window = lines_.window_;
        }
    }

private:
    // Growing throws away the old contents, so this must come before the window's first write,
    // never between writes.
    void Room(std::size_t bytes)
    {
        const std::size_t bound = lines_.OutputBound(bytes);
        if (bound > outSize_) {
            out_.reset(new char[bound]);
            outSize_ = bound;
        }
    }

    const ReadingLines& lines_;
    reading::Reader reader_;
    bool replace_;
    reading::ReadLine line_;
    LineWriter::Continued c_;
    std::size_t skip_ = 0; // characters at the window's start written already
    std::unique_ptr<char[]> out_;
    std::size_t outSize_ = 0;
};

// The returned object keeps a reference to this converter, which must outlive it.
std::unique_ptr<LineConverter::LongLine> ReadingLines::StartLongLine(bool replaceInvalid, std::uint64_t line) const
{
    return std::make_unique<Windowed>(*this, replaceInvalid, line);
}

} // namespace lumetra::render
