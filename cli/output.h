#pragma once

#include "cli/pinyincli.h"
#include "reading/streamconverter.h"

#include <memory>
#include <optional>
#include <string>

namespace lumetra {
class AtomicFile;
}

namespace lumetra::cli {

using reading::Failure;
using reading::Status;
using reading::SystemError;
using enum reading::Status;

// Where the converted text goes, as users of `sort -o` expect:
// - no -o: standard output;
// - -o naming a regular file or a new name (after following symbolic links):
//   a temporary file beside the target that replaces it only in Commit(),
//   keeping its permission bits, owner and group; SIGINT, SIGTERM and SIGHUP
//   until then remove the temporary file;
// - -o naming anything else (a device, a FIFO, /dev/stdout, /dev/fd/N):
//   written in place as the output goes.
// Failures throw Failure.
class Output : public reading::Sink {
public:
    Output(const Streams& io, const std::optional<std::string>& path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(const char* data, std::size_t size) override;
    using Sink::Write;
    void Commit();
    // Whether reading `fd` would read what this output writes into (a
    // regular file written in place): copying it would never end.
    bool WritesInto(int fd) const;

private:
    int fd_ = -1;
    bool ownsFd_ = false;
    std::unique_ptr<AtomicFile> file_;
    std::string name_;
};

} // namespace lumetra::cli
