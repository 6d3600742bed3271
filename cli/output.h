#pragma once

#include "base/systemerror.h"
#include "cli/pinyincli.h"
#include "stream/streamconverter.h"

#include <optional>
#include <string>

#include <sys/stat.h>

namespace lumetra::cli {

using stream::Failure;
using stream::Status;
using enum stream::Status;

// Where the converted text goes, as users of `sort -o` expect:
// - no -o: standard output;
// - -o naming a regular file or a new name (symbolic links at the name
//   followed, the directory as the kernel resolves it, names as bytes): the
//   caller must be allowed to write the file (else "Permission denied"); the
//   text goes to a temporary file beside it, created readable by its owner
//   only, which in Commit() gets the old file's permission bits, owner,
//   group, extended attributes and access control list (or 0666 less the
//   umask for a new name) and replaces it. Where one of these cannot be
//   kept, the file has other names (hard links) or its directory may not be
//   written, Commit() writes the text into the file itself instead. Until Commit() the target is untouched;
//   every signal that ends the process removes the temporary file;
// - -o naming anything else (a device, a FIFO, /dev/stdout, /dev/fd/N):
//   written in place as the output goes.
// Failures throw Failure.
class Output : public stream::Sink {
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
    // Gives the temporary file what the old file was; false if it cannot.
    bool Keeps(const struct stat& old) const;

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string name_;      // as given
    std::string target_;    // the file to replace, resolved
    std::string temporary_; // while it is not in place
    std::optional<struct stat> old_;
    mode_t newMode_ = 0644;
    bool inPlace_ = false; // the temporary file is not beside the target
    bool held_ = false;    // the text waits in memory (no temporary directory to write), fd_ has it
};

} // namespace lumetra::cli
