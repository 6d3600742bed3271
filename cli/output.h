#pragma once

#include <memory>
#include <optional>
#include <string>

namespace lumetra {
class AtomicFile;
}

namespace lumetra::cli {

enum Status { kOk = 0, kBadData = 1, kUsageError = 2, kIoError = 3 };

// Ends the run with a status; an empty message prints nothing.
struct Failure {
    Status status;
    std::string message;
};

std::string SystemError(int err);

// Where the converted text goes: a descriptor (standard output), or with -o
// a file that is replaced only by Commit(). Failures throw Failure.
class Output {
public:
    Output(int fd, const std::optional<std::string>& path);
    ~Output();
    void Write(const char* data, std::size_t size);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void Commit();

private:
    int fd_;
    std::unique_ptr<AtomicFile> file_;
    std::string name_;
};

} // namespace lumetra::cli
