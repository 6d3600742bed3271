/*
 * Replaces files atomically: the data goes to a temporary file beside the target, which a rename
 * then puts in place. An AtomicFile owns the descriptor and the temporary name until Commit passes
 * the descriptor to a FileHandle; if Write or Commit throws before that, its destructor closes and
 * removes the temporary file.
 */
#include "filesystem.h"

#include "exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

QString SystemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void ThrowCreateError(const QString& fullPath, int err)
{
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, SystemError(err)));
}

} // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileHandle::IsAt(const QString& path) const
{
    // Device and inode together identify a file; lstat makes a symbolic link compare as itself. A
    // missing name or an empty handle gives false.
    struct stat mine {}, there {};
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino;
}

AtomicFile::AtomicFile(const QString& path)
{
    const QFileInfo info(path);
    fullPath_ = info.absoluteFilePath();
    // Same directory, as rename cannot cross file systems. mkostemp fills in the X's in place, so
    // tempName_ then holds the real name.
    tempName_ = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                  QStringLiteral(".XXXXXX"));
    fd_ = ::mkostemp(tempName_.data(), O_CLOEXEC);
    if (fd_ < 0)
        ThrowCreateError(fullPath_, errno);
    // A new file gets the usual permissions (0666 less the umask), not 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempName_.isEmpty())
        ::unlink(tempName_.constData());
}

void AtomicFile::Write(const char* p, std::size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is reported.
            lastError_ = n < 0 ? errno : ENOSPC;
            throw Exception(QStringLiteral("Stream write error"));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

FileHandle AtomicFile::Commit()
{
    // Flushed before the rename, so that a crash does not leave the name on unwritten data.
    // EINVAL, from a file that cannot be synced, is let pass.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        lastError_ = errno;
        throw Exception(QStringLiteral("Stream write error"));
    }
    if (::rename(tempName_.constData(), QFile::encodeName(fullPath_).constData()) != 0)
        ThrowCreateError(fullPath_, errno);
    // The empty name keeps the destructor from unlinking, the -1 left in fd_ from closing.
    tempName_.clear();
    return FileHandle(std::exchange(fd_, -1));
}

FileHandle ReplaceFile(const QString& path, QByteArrayView bytes)
{
    AtomicFile file(path);
    file.Write(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return file.Commit();
}

} // namespace lumetra
