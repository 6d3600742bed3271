#pragma once

#include <cstddef>
#include <functional>

namespace lumetra {

// Bytes kept on disk rather than in memory until they are wanted: an
// unnamed file in $TMPDIR (or /tmp), gone when the object is, or the
// program, however it ends. Throws Exception ("cannot write a temporary
// file in DIR: reason") when it cannot be made, written or read.
class SpillFile {
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void Append(const char* data, std::size_t n);
    // Hands everything appended to `write`, in pieces, and empties the file.
    void Drain(const std::function<void(const char*, std::size_t)>& write);
    // A descriptor that reads what was appended from its start (the file's
    // own; -1 when nothing was), valid while the object is.
    int Rewound();

private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

} // namespace lumetra
