#include "cli/pinyincli.h"

#include "base/exception.h"
#include "base/systemerror.h"
#include "cli/characterlist.h"
#include "cli/options.h"
#include "cli/output.h"
#include "stream/version.h"
#include "stream/streamconverter.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace lumetra::cli {

namespace {

void Report(const Streams& io, const std::string& message)
{
    if (!message.empty()) {
        const std::string line = "lumetra-pinyin: " + message + "\n";
        const ssize_t ignored = ::write(io.err, line.data(), line.size());
        (void)ignored;
    }
}

// Converts one named input (or standard input for "-"). A failure that
// concerns this input only is raised as a Failure that is not fatal.
void ConvertInput(stream::StreamConverter& converter, const std::string& input, const Streams& io, Output& out)
{
    const bool standardInput = input == "-";
    const std::string name = standardInput ? stream::kStandardInput : input;
    const int fd = standardInput ? io.in : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure{kIoError, name + ": " + SystemError(errno), false};
    struct Closer {
        int fd;
        bool owned;
        ~Closer()
        {
            if (owned)
                ::close(fd);
        }
    } closer{fd, !standardInput};
    // As cat: copying a file onto its own end would never finish.
    if (out.WritesInto(fd))
        throw Failure{kIoError, name + ": input file is output file", false};
    converter.ConvertFile(fd, name, out);
}

} // namespace

void SetUpProcess()
{
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    std::signal(SIGPIPE, SIG_IGN);
}

int RunPinyin(const std::vector<std::string>& args, const Streams& io)
{

    std::string error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) {
        Report(io, error + "\nTry 'lumetra-pinyin --help' for more information.");
        return kUsageError;
    }
    try {
        if (options->help || options->version) {
            Output out(io, std::nullopt);
            out.Write(options->help ? std::string(kUsage) : "lumetra-pinyin (Lumetra) " + std::string(stream::ProgramVersion()) + "\n");
            return kOk;
        }

        std::vector<std::string> inputs = options->inputs;
        if (inputs.empty())
            inputs.push_back("-");
        stream::StreamSettings settings = options->settings;
        if (options->pinyinForFile)
            settings.write.pinyinFor = CharacterList(*options->pinyinForFile, "--pinyin-for");
        if (options->blankForFile)
            settings.write.blankFor = CharacterList(*options->blankForFile, "--blank-for");
        stream::StreamConverter converter(settings);
        Output out(io, options->output);
        int status = kOk;
        for (const std::string& input : inputs) {
            try {
                ConvertInput(converter, input, io, out);
            } catch (const Failure& f) {
                if (f.fatal)
                    throw;
                Report(io, f.message);
                status = f.status;
            }
        }
        converter.Finish(out);
        // The target is replaced only when every input succeeded.
        if (status == kOk)
            out.Commit();
        return status;
    } catch (const Failure& f) {
        Report(io, f.message);
        return f.status;
    } catch (const Exception& e) {
        Report(io, e.what());
        return kIoError;
    } catch (const std::bad_alloc&) {
        // Written as it stands: building a message could fail again.
        static constexpr char kMessage[] = "lumetra-pinyin: memory exhausted\n";
        const ssize_t ignored = ::write(io.err, kMessage, sizeof kMessage - 1);
        (void)ignored;
        return kIoError;
    } catch (const std::system_error& e) {
        // What the library throws with an errno is a thread that could not
        // start (the other threads are optional and fall back).
        Report(io, std::string("cannot start a thread: ") + e.code().message());
        return kIoError;
    } catch (const std::exception& e) {
        // Nothing else is thrown; should something be, it is reported,
        // never an abort.
        Report(io, e.what());
        return kIoError;
    }
}

} // namespace lumetra::cli
