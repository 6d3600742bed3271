/*
 * Keeps appended bytes in a temporary file that is created at the first non-empty append, so an
 * unused object costs no descriptor. Append writes at the descriptor's offset and counts into
 * size_; Drain reads by position up to that count, then resets both for reuse.
 */
#include "base/spillfile.h"

#include "base/exception.h"
#include "base/systemerror.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

namespace {

std::string Directory()
{
    const char* dir = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over.
    return dir && dir[0] == '/' ? dir : "/tmp";
}

// Takes the error number by value, because building the message may change errno.
[[noreturn]] void Fail(int error)
{
    throw Exception("cannot write a temporary file in " + Directory() + ": " + SystemError(error));
}

} // namespace

SpillFile::~SpillFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void SpillFile::Append(const char* data, std::size_t n)
{
    if (n == 0)
        return;
    if (fd_ < 0) {
        fd_ = ::open(Directory().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // Only these errors mean that O_TMPFILE itself is unsupported; others, such as a missing
        // folder, are reported.
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // No unnamed files there: a named one, unlinked at once.
            std::string name = Directory() + "/lumetra-XXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0)
                ::unlink(name.c_str());
        }
        if (fd_ < 0)
            Fail(errno);
    }
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            Fail(errno);
        data += w;
        n -= static_cast<std::size_t>(w);
        // Counted after each partial write, so size_ matches the file even if a later write fails.
        size_ += static_cast<std::size_t>(w);
    }
}

// Moves the offset that Append writes at: appending before the reader has reached the end
// overwrites data.
int SpillFile::Rewound()
{
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) < 0)
        Fail(errno);
    return fd_;
}

void SpillFile::Drain(const std::function<void(const char*, std::size_t)>& write)
{
    if (fd_ < 0 || size_ == 0)
        return;
    constexpr std::size_t kPiece = 1 << 16;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (off_t at = 0; static_cast<std::size_t>(at) < size_;) {
        const ssize_t r = ::pread(fd_, buffer.get(), kPiece, at);
        if (r < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file is shorter than size_; without this the loop would never end.
        if (r <= 0)
            Fail(r < 0 ? errno : EIO);
        write(buffer.get(), static_cast<std::size_t>(r));
        at += r;
    }
    // Reached only when every piece was handed over: if write throws, the contents stay.
    // Truncating leaves the offset where it was, hence the seek, without which the next Append
    // would leave a gap of zeros.
    if (::ftruncate(fd_, 0) != 0)
        Fail(errno);
    ::lseek(fd_, 0, SEEK_SET);
    size_ = 0;
}

} // namespace lumetra
