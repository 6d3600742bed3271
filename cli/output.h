#pragma once

#include "pinyincli.h"

#include <memory>
#include <optional>
#include <string>

namespace lumetra {
class AtomicFile;
}

namespace lumetra::cli {

enum Status { kOk = 0, kBadData = 1, kUsageError = 2, kIoError = 3, kScriptError = 4 };

// Ends the run with a status; an empty message prints nothing. A failure
// that concerns one input only (`fatal` false) ends that input; the others
// still run.
struct Failure {
    Status status;
    std::string message;
    bool fatal = true;
};

std::string SystemError(int err);

// Where the converted text goes, as users of `sort -o` expect:
// - no -o: standard output;
// - -o naming a regular file or a new name (after following symbolic links):
//   a temporary file beside the target that replaces it only in Commit(),
//   keeping its permission bits, owner and group; SIGINT, SIGTERM and SIGHUP
//   until then remove the temporary file;
// - -o naming anything else (a device, a FIFO, /dev/stdout, /dev/fd/N):
//   written in place as the output goes.
// Failures throw Failure.
class Output {
public:
    Output(const Streams& io, const std::optional<std::string>& path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(const char* data, std::size_t size);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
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
