#include "stream/streamconverter.h"

#include "base/bigbuffer.h"
#include "base/spillfile.h"
#include "base/systemerror.h"
#include "reading/readingtable.h"
#include "render/document.h"
#include "render/readinglines.h"
#include "stream/defaultrule.h"
#include "stream/parts.h"
#include "stream/position.h"
#include "stream/scriptpath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <span>
#include <system_error>

#include <poll.h>
#include <sched.h>
#include <unistd.h>

namespace lumetra::stream {

namespace {


// The engine's failure as the tool's: a file that cannot be read (status
// 3), a malformed words file (status 2).
Failure AsFailure(const reading::EngineError& e)
{
    return {e.kind == reading::EngineError::Kind::Malformed ? kUsageError : kIoError, e.what()};
}

constexpr std::size_t kChunk = 1 << 20;
// How much of the text a page's head is made from.
constexpr std::size_t kHeadSample = 64 << 10;

// Whether a read on `fd` would return at once (a regular file always does).
bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
}

} // namespace

class StreamConverter::Impl {
public:
    explicit Impl(const StreamSettings& settings) : options_(settings)
    {
        Open();
    }
    // The worksheet's key: its own settings, over the page's table and
    // words, without a head or tail of its own.
    Impl(const StreamSettings& settings, const Impl& page)
        : options_(settings),
          bodyOnly_(true),
          table_(page.table_),
          user_(page.user_)
    {
    }

    void Open()
    {
        if (options_.engine == Engine::Script) {
            script_ = std::make_unique<ScriptPath>();
        } else if (options_.WindowRule()) {
            // Text in other encodings is decoded, then converted as UTF-8 by
            // the same tables (the UTF-8 form of the rule's output).
            utf8_ = DefaultRuleLines(options_.hanOnly ? RuleScope::HeadsOnly : RuleScope::Everything);
        } else if (options_.InContext()) {
            try {
                table_ = reading::OpenTable(options_.table);
                user_ = reading::LoadUserWords(table_, options_.words, options_.userWords);
            } catch (const reading::EngineError& e) {
                throw AsFailure(e);
            }
        } else {
            table_ = WindowReadingTable();
        }
    }

    // The head of the output, once, from the first input's name (or first
    // words) and the start of its text; the reading engine's lines then
    // follow what it says.
    void Start(Sink& out, std::string_view sample = {})
    {
        if (!started_ && table_) {
            // Only a page has a head, and says its script.
            render::DocumentInfo info;
            if (options_.write.format == render::Format::Ruby)
                info = render::DescribeDocument(name_ == kStandardInput ? std::string() : name_, sample, *table_);
            if (!options_.title.empty())
                info.title = info.heading = options_.title;
            if (!bodyOnly_)
                out.Write(render::DocumentHead(info, options_.write));
            if (options_.write.answerKey && options_.write.format == render::Format::Ruby) {
                // The key's text starts with a byte-order mark of its own,
                // the one its reading strips: a U+FEFF the text starts with
                // stays text, as on the page.
                key_ = std::make_unique<SpillFile>();
                key_->Append("\xEF\xBB\xBF", 3);
            }
            utf8_ = std::make_unique<render::ReadingLines>(table_, options_.read, options_.write, user_, info.script);
        }
        started_ = true;
    }
    void Finish(Sink& out)
    {
        Start(out);
        if (key_) {
            // The worksheet's key: its text read again, every character
            // with its pinyin, in a section after a page break.
            out.Write(render::AnswerKeyHead());
            StreamSettings settings = options_;
            settings.encoding = InputEncoding::Utf8;
            settings.invalid = InvalidInput::Replace;
            settings.write.pinyinFor.clear();
            settings.write.answerKey = false;
            settings.write.key = true; // every pinyin, the answers marked
            Impl key(settings, *this);
            const int fd = key_->Rewound();
            if (fd >= 0)
                key.ConvertFile(fd, name_, out);
            out.Write(render::AnswerKeyTail());
            key_.reset();
        }
        if (table_ && !bodyOnly_)
            out.Write(render::DocumentTail(options_.write));
    }

    // What a file gave the key ends with a line feed, as each file's lines do.
    void EndOfFile()
    {
        if (key_ && keyLineOpen_)
            Keep("\n", 1);
    }

    void ConvertFile(int fd, const std::string& name, Sink& out)
    {
        name_ = name;
        fd_ = fd;
        if (!input_[0]) {
            input_[0] = BigBuffer(kChunk);
            capacity_ = kChunk;
        }
        char* const buffer = input_[0].get();
        std::size_t have = 0;
        bool eof = false, first = true;
        position_ = Position{};
        if (script_)
            script_->Begin(name);
        while (!eof) {
            eof = !ReadSome(buffer, have);
            // A page's head (its language and title) is made from the start
            // of the text, kHeadSample bytes of it or all there is: read
            // that much first, however a pipe hands it over.
            if (first && !started_ && NeedsHead() && !eof && have < kHeadSample)
                continue;
            if (first) {
                const ByteOrderMark bom = ScanByteOrderMark(buffer, have, eof, options_.encoding);
                if (bom.undecided)
                    continue;
                first = false;
                const std::size_t mark = StripByteOrderMark(bom);
                std::memmove(buffer, buffer + mark, have - mark);
                have -= mark;
                position_.byte = mark;
                if (!started_)
                    Start(out, options_.write.format == render::Format::Ruby ? Sample(buffer, have) : std::string());
            }
            if (options_.engine == Engine::Native && encoding_ == InputEncoding::Utf8) {
                ConvertUtf8Stream(out, have, eof);
                return;
            }
            // Convert whole lines when there are some; a line longer than the
            // buffer goes in pieces.
            std::size_t cut = eof ? have : EndOfLastLine(encoding_, buffer, have);
            if (cut == 0 && have == capacity_)
                cut = have;
            if (cut == 0 && !eof)
                continue;
            const std::size_t used = ConvertPiece(buffer, cut, eof, out);
            std::memmove(buffer, buffer + used, have - used);
            have -= used;
        }
        if (script_)
            script_->Flush(out);
    }

private:
    bool NeedsHead() const { return table_ && !bodyOnly_ && options_.write.format == render::Format::Ruby; }
    // The start of the text, as UTF-8, for the head of a page.
    std::string Sample(const char* data, std::size_t n)
    {
        n = std::min<std::size_t>(n, kHeadSample);
        if (encoding_ == InputEncoding::Utf8)
            return std::string(data, CompleteUtf8Prefix(data, n));
        std::u16string units;
        Decode(encoding_, data, n, false, true, units);
        std::string bytes;
        AppendUtf8(bytes, units.data(), units.size());
        return bytes;
    }

    // Settles the encoding from the mark found (the chosen encoding's own
    // mark, or any with --encoding=auto); returns the mark's length.
    std::size_t StripByteOrderMark(const ByteOrderMark& bom)
    {
        switch (bom.kind) {
        case ByteOrderMark::Utf32LE:
        case ByteOrderMark::Utf32BE:
            throw Failure{kBadData, name_ + ": UTF-32 input (byte-order mark " +
                                        (bom.kind == ByteOrderMark::Utf32LE ? "FF FE 00 00" : "00 00 FE FF") +
                                        ") is not supported; convert it to UTF-8 first"};
        case ByteOrderMark::Utf8: encoding_ = InputEncoding::Utf8; break;
        case ByteOrderMark::Utf16LE: encoding_ = InputEncoding::Utf16LE; break;
        case ByteOrderMark::Utf16BE: encoding_ = InputEncoding::Utf16BE; break;
        case ByteOrderMark::None:
            encoding_ = options_.encoding == InputEncoding::Auto    ? InputEncoding::Utf8
                        : options_.encoding == InputEncoding::Utf16 ? InputEncoding::Utf16BE
                                                                    : options_.encoding;
            break;
        }
        return bom.length;
    }

    // `bad` is the invalid sequence as the decoder saw it.
    [[noreturn]] void BadInput(std::size_t offsetInPiece, const char* bad, const DecodeStatus& status)
    {
        throw Failure{kBadData, InvalidInputMessage(name_, position_, encoding_, offsetInPiece, bad, status)};
    }

    // Converts a piece of input; returns the bytes used (a character cut
    // short at the end stays for the next piece).
    std::size_t ConvertPiece(const char* data, std::size_t n, bool eof, Sink& out)
    {
        const bool replace = options_.invalid == InvalidInput::Replace;
        units_.clear();
        const DecodeStatus status = Decode(encoding_, data, n, eof, replace, units_);
        if (status.unsupported)
            throw Failure{kIoError,
                          name_ + ": cannot decode the text: this system has no converter for GBK (code page 936)"};
        if (status.invalid) {
            // What precedes the bad sequence is written, the start of its
            // line included, as the native rule on UTF-8 does.
            ConvertUnits(out, false);
            if (script_)
                script_->Flush(out);
            position_.Advance(units_.data(), units_.size());
            BadInput(status.badOffset, data + status.badOffset, status);
        }
        ConvertUnits(out, eof);
        position_.Advance(units_.data(), units_.size());
        position_.byte += status.consumed;
        return status.consumed;
    }


    // Reads once (what a pipe has, or up to the buffer's end) after the
    // `have` bytes already there; false at the end of the input.
    bool ReadSome(char* buffer, std::size_t& have)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer + have, capacity_ - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Failure{kIoError, name_ + ": " + SystemError(errno), false};
            have += static_cast<std::size_t>(n);
            return n > 0;
        }
    }

    // Doubles the buffers, keeping the `have` bytes of input_[current].
    void Grow(int current, std::size_t have)
    {
        const std::size_t capacity = capacity_ * 2;
        BigBuffer grown(capacity);
        std::memcpy(grown.get(), input_[current].get(), have);
        BigBuffer spare(capacity);
        input_[current] = std::move(grown);
        input_[1 - current] = std::move(spare);
        capacity_ = capacity;
    }

    // A line longer than the buffer, fed to `line` as it is read; returns
    // with the rest of the input after its line feed in input_[current]
    // (`have` bytes), and whether the input has ended.
    bool ConvertLongLine(LineConverter::LongLine& line, Sink& out, int current, std::size_t& have, bool eof)
    {
        const auto write = [&out](const char* data, std::size_t n) { out.Write(data, n); };
        for (;;) {
            char* cur = input_[current].get();
            const void* lf = std::memchr(cur, '\n', have);
            const std::size_t bytes = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - cur) : have;
            const bool end = lf || eof;
            const LineConverter::LongLine::Fed fed = line.Feed(cur, bytes, end, lf != nullptr, write);
            Keep(cur, fed.consumed + (end && lf && !fed.invalid ? 1 : 0));
            position_.Apply(Position::Measure(0, cur, cur + fed.consumed));
            if (fed.invalid) {
                std::u16string ignored;
                const DecodeStatus status = Decode(InputEncoding::Utf8, cur + fed.consumed,
                                                   std::min<std::size_t>(bytes - fed.consumed, 4), true, false, ignored);
                BadInput(fed.consumed, cur + fed.consumed, status);
            }
            position_.byte += fed.consumed;
            std::size_t used = fed.consumed;
            if (end) {
                if (lf) {
                    position_.Apply(Position::Measure(1, cur + bytes + 1, cur + bytes + 1));
                    ++position_.byte;
                    ++used;
                }
                std::memmove(cur, cur + used, have - used);
                have -= used;
                return eof;
            }
            std::memmove(cur, cur + used, have - used);
            have -= used;
            if (have == capacity_)
                Grow(current, have); // nothing it could cut in all of it: a larger piece at once
            eof = !ReadSome(input_[current].get(), have);
        }
    }

    // The native rule on UTF-8, the bulk case. Each piece of whole lines is
    // cut at line feeds into parts, one per thread: the helpers convert
    // theirs while this thread reads ahead and converts the last (the cut
    // gives it a little less for that, as the converter says). The output
    // is written in order, so it is the same as one thread's.
    void ConvertUtf8Stream(Sink& out, std::size_t have, bool eof)
    {
        const bool replace = options_.invalid == InvalidInput::Replace;
        if (!input_[1])
            input_[1] = BigBuffer(capacity_); // allocated once and not cleared: only the pages written are touched
        int current = 0;
        for (;;) {
            char* cur = input_[current].get();
            while (!eof && have < capacity_ && EndOfLastLine(InputEncoding::Utf8, cur, have) == 0)
                eof = !ReadSome(cur, have);
            std::size_t cut = eof ? have : EndOfLastLine(InputEncoding::Utf8, cur, have);
            if (cut == 0 && !eof && utf8_->WholeLines()) {
                // A line longer than the buffers: read in windows where the
                // converter can, else the buffers grow until it fits.
                if (std::unique_ptr<LineConverter::LongLine> line = utf8_->StartLongLine(replace, position_.line)) {
                    eof = ConvertLongLine(*line, out, current, have, eof);
                    continue;
                }
                Grow(current, have);
                continue;
            }
            if (cut == 0)
                cut = CompleteUtf8Prefix(cur, have); // a line longer than the buffer
            char* spare = input_[1 - current].get();
            const std::span<Parts::Part> parts = parts_.Split(*utf8_, cur, cut, position_.line, capacity_);
            std::size_t nextHave = have - cut;
            bool nextEof = eof;
            parts_.Run(*utf8_, parts, replace, [&](bool helpers) {
                std::memcpy(spare, cur + cut, nextHave);
                // While helpers convert, read ahead only what is already
                // there: the lines converted now must not wait for input
                // that may never come.
                if (helpers && !eof && Readable(fd_))
                    nextEof = !ReadSome(spare, nextHave);
            });
            for (const Parts::Part& part : parts) {
                out.Write(part.out, static_cast<std::size_t>(part.result.out - part.out));
                const auto used = static_cast<std::size_t>(part.result.stop - part.data);
                Keep(part.data, used);
                position_.Apply(part.delta);
                if (part.result.invalid) {
                    std::u16string ignored;
                    const std::size_t rest = part.size - used;
                    const DecodeStatus status = Decode(InputEncoding::Utf8, part.result.stop,
                                                       std::min<std::size_t>(rest, 4), true, false, ignored);
                    BadInput(used, part.result.stop, status);
                }
                position_.byte += used;
            }
            if (eof && nextHave == 0)
                return;
            current = 1 - current;
            have = nextHave;
            eof = nextEof;
        }
    }


    void ConvertUnits(Sink& out, bool eof)
    {
        if (utf8_) {
            // The line converters read UTF-8; the decoder left nothing invalid.
            bytes_.clear();
            AppendUtf8(bytes_, units_.data(), units_.size());
            const std::size_t bound = utf8_->OutputBound(bytes_.size());
            if (bound > convertedSize_) {
                converted_.reset(new char[bound]); // not cleared: only what is written is touched
                convertedSize_ = bound;
            }
            Keep(bytes_.data(), bytes_.size());
            if (!decodedWorkspace_)
                decodedWorkspace_ = utf8_->NewWorkspace();
            const LineConverter::Result r = utf8_->Convert(decodedWorkspace_.get(), bytes_.data(), bytes_.size(),
                                                           converted_.get(), true, position_.line);
            out.Write(converted_.get(), static_cast<std::size_t>(r.out - converted_.get()));
            return;
        }
        script_->Feed(units_, eof, out); // the script engine works on whole lines, as the window does
    }

    // The text read, kept for the worksheet's key.
    void Keep(const char* data, std::size_t n)
    {
        if (key_ && n > 0) {
            key_->Append(data, n);
            keyLineOpen_ = data[n - 1] != '\n';
        }
    }

    const StreamSettings options_;
    bool bodyOnly_ = false; // the key's: no head or tail of its own
    std::unique_ptr<SpillFile> key_;
    bool keyLineOpen_ = false;
    // The reading engine's data, when it writes the output; its lines are
    // made once the document's head is known (Start).
    std::shared_ptr<const ReadingTable> table_;
    std::shared_ptr<const reading::UserWords> user_;
    std::unique_ptr<LineConverter> utf8_; // the window's rule, or the reading engine's lines
    std::unique_ptr<char[]> converted_; // the reading engine's output on other encodings
    std::size_t convertedSize_ = 0;
    bool started_ = false;
    std::unique_ptr<ScriptPath> script_;
    InputEncoding encoding_ = InputEncoding::Utf8;
    std::string name_;
    Position position_;
    // Input read ahead into one while the other is converted, and output;
    // capacity_ bytes of input each, more only for a longer line that must
    // stay whole.
    BigBuffer input_[2];
    std::size_t capacity_ = 0;
    Parts parts_; // the UTF-8 path's threads and their buffers
    std::unique_ptr<LineConverter::Workspace> decodedWorkspace_; // other encodings' path, on this thread
    int fd_ = -1;
    std::u16string units_;
    std::string bytes_;
};

StreamConverter::StreamConverter(const StreamSettings& settings) : impl_(std::make_unique<Impl>(settings))
{
}
StreamConverter::~StreamConverter() = default;
void StreamConverter::ConvertFile(int fd, const std::string& name, Sink& out)
{
    impl_->ConvertFile(fd, name, out);
    impl_->EndOfFile();
}
void StreamConverter::Finish(Sink& out)
{
    impl_->Finish(out);
}

} // namespace lumetra::stream
