#include "pinyincli.h"

#include "command.h"
#include "dictionary.h"
#include "encoding.h"
#include "exception.h"
#include "filesystem.h"
#include "formdescription.h"
#include "options.h"
#include "script.h"
#include "textbox.h"
#include "textfile.h"
#include "transliterator.h"
#include "utf8transliterator.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace lumetra::cli {

namespace {

constexpr std::size_t kChunk = 1 << 20;

enum Status { kOk = 0, kBadData = 1, kUsageError = 2, kIoError = 3 };

// Ends the run with a status; an empty message prints nothing.
struct Failure {
    Status status;
    std::string message;
};

std::string SystemError(int err) { return std::strerror(err); }

class Output {
public:
    Output(const Streams& io, const std::optional<std::string>& path) : fd_(io.out)
    {
        if (!path)
            return;
        try {
            file_ = std::make_unique<AtomicFile>(QString::fromLocal8Bit(path->c_str()));
        } catch (const Exception& e) {
            throw Failure{kIoError, e.what()};
        }
        name_ = *path;
    }

    void Write(const char* p, std::size_t n)
    {
        if (file_) {
            try {
                file_->Write(p, n);
            } catch (const Exception&) {
                throw Failure{kIoError, name_ + ": " + SystemError(file_->LastError())};
            }
            return;
        }
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A reader that went away (| head) is not worth a message.
                if (w < 0 && errno == EPIPE)
                    throw Failure{kIoError, {}};
                throw Failure{kIoError, "write error: " + SystemError(w < 0 ? errno : ENOSPC)};
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    void Write(const std::string& s) { Write(s.data(), s.size()); }

    void Commit()
    {
        if (!file_)
            return;
        try {
            file_->Commit();
        } catch (const Exception& e) {
            throw Failure{kIoError, e.what()};
        }
    }

private:
    int fd_;
    std::unique_ptr<AtomicFile> file_;
    std::string name_;
};

// Line and column of a place in the input, counted as the input goes by.
struct Position {
    std::uint64_t line = 1;   // 1-based
    std::uint64_t column = 1; // 1-based, in characters
    std::uint64_t byte = 0;   // offset of the current piece in the file

    // Advances over decoded text.
    void Advance(const char16_t* s, std::size_t n)
    {
        const char16_t* lastLf = nullptr;
        for (const char16_t* p = s; p < s + n; ++p)
            if (*p == u'\n') {
                ++line;
                lastLf = p;
            }
        const char16_t* from = lastLf ? lastLf + 1 : s;
        if (lastLf)
            column = 1;
        for (const char16_t* p = from; p < s + n; ++p)
            if (*p < 0xDC00 || *p >= 0xE000) // a low surrogate completes a character already counted
                ++column;
    }
    // Advances over valid UTF-8.
    void Advance(const char* s, std::size_t n)
    {
        line += static_cast<std::uint64_t>(std::count(s, s + n, '\n'));
        const void* lf = ::memrchr(s, '\n', n);
        const char* from = lf ? static_cast<const char*>(lf) + 1 : s;
        if (lf)
            column = 1;
        for (const char* p = from; p < s + n; ++p)
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
                ++column;
    }
};

const char* EncodingName(InputEncoding e)
{
    switch (e) {
    case InputEncoding::Gbk: return "GBK";
    case InputEncoding::Utf16LE: return "UTF-16LE";
    case InputEncoding::Utf16BE: return "UTF-16BE";
    default: return "UTF-8";
    }
}

class Converter {
public:
    explicit Converter(const Options& options) : options_(options)
    {
        const QString dictionary = EmbeddedDictionaryText();
        if (options.engine == Engine::Native) {
            rule_ = std::make_unique<Transliterator>(dictionary);
            utf8_ = std::make_unique<Utf8Transliterator>(*rule_);
        } else {
            memoPY_.SetText(dictionary);
            memoJSMB_.SetText(ScriptTemplate());
        }
    }

    void ConvertFile(int fd, const std::string& name, Output& out)
    {
        name_ = name;
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        std::size_t have = 0;
        bool eof = false, first = true;
        position_ = Position{};
        pendingLine_.clear();
        while (!eof) {
            const ssize_t n = ::read(fd, buffer.get() + have, kChunk - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Failure{kIoError, name + ": " + SystemError(errno)};
            eof = n == 0;
            have += static_cast<std::size_t>(n);
            if (first) {
                if (have < 3 && !eof)
                    continue;
                first = false;
                const std::size_t mark = StripByteOrderMark(buffer.get(), have);
                std::memmove(buffer.get(), buffer.get() + mark, have - mark);
                have -= mark;
                position_.byte = mark;
            }
            // Convert whole lines when there are some; a line longer than the
            // buffer goes in pieces.
            std::size_t cut = eof ? have : EndOfLastLine(encoding_, buffer.get(), have);
            if (cut == 0 && have == kChunk)
                cut = have;
            if (cut == 0 && !eof)
                continue;
            const std::size_t used = ConvertPiece(buffer.get(), cut, eof, out);
            std::memmove(buffer.get(), buffer.get() + used, have - used);
            have -= used;
        }
        if (!pendingLine_.empty())
            FlushScriptLine(out, false);
    }

private:
    std::size_t StripByteOrderMark(const char* data, std::size_t n)
    {
        const DetectedEncoding d = DetectByteOrderMark(QByteArrayView(data, static_cast<qsizetype>(n)),
                                                       InputEncoding::Utf8);
        if (options_.encoding == InputEncoding::Auto) {
            encoding_ = d.encoding;
            return static_cast<std::size_t>(d.bomLength);
        }
        encoding_ = options_.encoding;
        // A mark of the chosen encoding is no part of the text.
        return d.encoding == encoding_ ? static_cast<std::size_t>(d.bomLength) : 0;
    }

    [[noreturn]] void BadInput(std::size_t offsetInPiece)
    {
        throw Failure{kBadData, name_ + ":" + std::to_string(position_.line) + ":" +
                                    std::to_string(position_.column) + ": invalid " + EncodingName(encoding_) +
                                    " at byte offset " + std::to_string(position_.byte + offsetInPiece)};
    }

    // Converts a piece of input; returns the bytes used (a character cut
    // short at the end stays for the next piece).
    std::size_t ConvertPiece(const char* data, std::size_t n, bool eof, Output& out)
    {
        const bool replace = options_.invalid == InvalidInput::Replace;
        if (options_.engine == Engine::Native && encoding_ == InputEncoding::Utf8) {
            const std::size_t complete = eof ? n : CompleteUtf8Prefix(data, n);
            if (outBuffer_.size() < utf8_->OutputBound(complete))
                outBuffer_.reset(utf8_->OutputBound(complete));
            const auto r = utf8_->Convert(data, complete, outBuffer_.data(), replace);
            out.Write(outBuffer_.data(), static_cast<std::size_t>(r.out - outBuffer_.data()));
            const std::size_t used = static_cast<std::size_t>(r.stop - data);
            if (r.invalid) {
                position_.Advance(data, used);
                BadInput(used);
            }
            position_.Advance(data, used);
            position_.byte += used;
            return used;
        }
        units_.clear();
        const DecodeStatus status = Decode(encoding_, data, n, eof, replace, units_);
        if (status.invalid) {
            ConvertUnits(out, false);
            position_.Advance(units_.data(), units_.size());
            BadInput(status.badOffset);
        }
        ConvertUnits(out, eof);
        position_.Advance(units_.data(), units_.size());
        position_.byte += status.consumed;
        return status.consumed;
    }

    void ConvertUnits(Output& out, bool eof)
    {
        if (options_.engine == Engine::Native) {
            std::u16string converted(units_.size() * rule_->MaxExpansion() + Transliterator::kSlack, u'\0');
            const char16_t* end = rule_->Convert(units_.data(), units_.size(), converted.data());
            bytes_.clear();
            AppendUtf8(bytes_, converted.data(), static_cast<std::size_t>(end - converted.data()));
            out.Write(bytes_);
            return;
        }
        // The script engine works on whole lines, as the window does.
        std::size_t from = 0;
        for (std::size_t lf; (lf = units_.find(u'\n', from)) != std::u16string::npos; from = lf + 1) {
            pendingLine_.append(units_, from, lf - from);
            FlushScriptLine(out, true);
        }
        pendingLine_.append(units_, from);
        if (eof && !pendingLine_.empty())
            FlushScriptLine(out, false);
    }

    void FlushScriptLine(Output& out, bool lineFeed)
    {
        const QString line = QString::fromUtf16(pendingLine_.data(), static_cast<qsizetype>(pendingLine_.size()));
        const QString result = ConvertLineByScript(line, memoJS_, memoPY_, memoJSMB_);
        bytes_.clear();
        AppendUtf8(bytes_, reinterpret_cast<const char16_t*>(result.utf16()), static_cast<std::size_t>(result.size()));
        if (lineFeed)
            bytes_.push_back('\n');
        out.Write(bytes_);
        pendingLine_.clear();
    }

    struct Buffer {
        void reset(std::size_t n)
        {
            data_.reset(new char[n]);
            size_ = n;
        }
        char* data() { return data_.get(); }
        std::size_t size() const { return size_; }
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0;
    };

    const Options& options_;
    std::unique_ptr<Transliterator> rule_;
    std::unique_ptr<Utf8Transliterator> utf8_;
    StringBox memoJS_, memoPY_, memoJSMB_;
    InputEncoding encoding_ = InputEncoding::Utf8;
    std::string name_;
    Position position_;
    Buffer outBuffer_;
    std::u16string units_, pendingLine_;
    std::string bytes_;
};

std::string VersionText()
{
    return FormDescription::Load(QStringLiteral("TForm1"))
        .Control(QStringLiteral("Edit_SoftVer"))
        .value(QStringLiteral("text"))
        .toString()
        .toStdString();
}

int Report(const Streams& io, const std::string& message)
{
    if (!message.empty()) {
        const std::string line = "lumetra-pinyin: " + message + "\n";
        const ssize_t ignored = ::write(io.err, line.data(), line.size());
        (void)ignored;
    }
    return 0;
}

int WriteText(int fd, const std::string& text)
{
    const ssize_t w = ::write(fd, text.data(), text.size());
    return w == static_cast<ssize_t>(text.size()) ? kOk : kIoError;
}

} // namespace

int RunPinyin(const std::vector<std::string>& args, const Streams& io)
{
    // A closed output pipe must give an error status, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) {
        Report(io, error + "\nTry 'lumetra-pinyin --help' for more information.");
        return kUsageError;
    }
    if (options->help)
        return WriteText(io.out, kUsage);
    if (options->version)
        return WriteText(io.out, "lumetra-pinyin (Lumetra) " + VersionText() + "\n");

    // The script host needs an application object; the native rule does not.
    std::unique_ptr<QCoreApplication> app;
    if (options->engine == Engine::Script && !QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "lumetra-pinyin";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    std::vector<std::string> inputs = options->inputs;
    if (inputs.empty())
        inputs.push_back("-");
    try {
        Converter converter(*options);
        Output out(io, options->output);
        for (const std::string& input : inputs) {
            if (input == "-") {
                converter.ConvertFile(io.in, "(standard input)", out);
                continue;
            }
            const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Failure{kIoError, input + ": " + SystemError(errno)};
            struct Closer {
                int fd;
                ~Closer() { ::close(fd); }
            } closer{fd};
            converter.ConvertFile(fd, input, out);
        }
        out.Commit();
    } catch (const Failure& f) {
        Report(io, f.message);
        return f.status;
    } catch (const Exception& e) {
        Report(io, e.what());
        return kIoError;
    }
    return kOk;
}

} // namespace lumetra::cli
