#include "render/readinglines.h"

#include "reading/linedecoder.h"
#include "reading/reader.h"

namespace lumetra::render {

namespace {

// Writing by word needs the written words.
reading::ReadOptions ByWordIfWritten(reading::ReadOptions read, const WriteOptions& write)
{
    read.byWord = read.byWord || write.byWord;
    return read;
}

} // namespace

ReadingLines::ReadingLines(std::shared_ptr<const reading::ReadingTable> table, const reading::ReadOptions& read,
                           const WriteOptions& write, std::shared_ptr<const reading::UserWords> user,
                           Script pageScript)
    : reader_(std::make_unique<const reading::Reader>(std::move(table), ByWordIfWritten(read, write), std::move(user))),
      writer_(*reader_, write, pageScript)
{
}

ReadingLines::~ReadingLines() = default;

namespace {

// Each thread's line, whose arrays grow only.
reading::ReadLine& ThreadLine()
{
    thread_local reading::ReadLine line;
    return line;
}

} // namespace

LineConverter::Result ReadingLines::Convert(const char* in, std::size_t n, char* out, bool replaceInvalid,
                                            std::uint64_t firstLine) const
{
    reading::ReadLine& line = ThreadLine();
    reading::Reader reader = *reader_;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* const end = p + n;
    Result result{in, out, false, 0, nullptr};
    line.Reserve(n);
    const bool sources = writer_.NeedsSources();
    std::uint64_t number = firstLine;
    while (p < end) {
        const reading::DecodedLine decoded = reading::DecodeLine(p, end, reader.Table(), replaceInvalid, line);
        reader.Read(line, sources);
        out = writer_.Write(line, decoded.invalid, number, out);
        p = decoded.stop;
        if (decoded.invalid) {
            result.stop = reinterpret_cast<const char*>(p);
            result.out = out;
            result.invalid = true;
            return result;
        }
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
    std::string out(OutputBound(text.size()), '\0');
    const Result r = Convert(text.data(), text.size(), out.data(), true, firstLine);
    out.resize(static_cast<std::size_t>(r.out - out.data()));
    return out;
}

std::vector<std::string> ReadingLines::ConvertStretches(std::string_view paragraph,
                                                        std::span<const std::size_t> ends) const
{
    std::vector<std::string> out;
    out.reserve(ends.size());
    if (paragraph.find('\n') != std::string_view::npos) {
        // Lines within it: each stretch on its own, its line feeds kept.
        std::size_t from = 0;
        for (const std::size_t end : ends) {
            out.push_back(ConvertText(paragraph.substr(from, end - std::min(from, end))));
            from = std::max(from, end);
        }
        return out;
    }
    reading::ReadLine& line = ThreadLine();
    line.Reserve(paragraph.size());
    reading::Reader reader = *reader_;
    const auto* p = reinterpret_cast<const unsigned char*>(paragraph.data());
    reading::DecodeLine(p, p + paragraph.size(), reader.Table(), true, line);
    reader.Read(line);
    std::size_t from = 0, to = 0;
    for (const std::size_t end : ends) {
        while (to < line.size && line.start[to] < end)
            ++to;
        std::string stretch((line.start[to] - line.start[from]) * writer_.PerByte() + LineWriter::kSlack, '\0');
        stretch.resize(static_cast<std::size_t>(writer_.WriteText(line, from, to, stretch.data()) - stretch.data()));
        out.push_back(std::move(stretch));
        from = to;
    }
    return out;
}

} // namespace lumetra::render
