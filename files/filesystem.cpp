/*
 * Replaces files by writing a hidden temporary file beside the target and renaming it over the
 * name, so the target keeps its old content until the rename. AtomicFile goes through Create, then
 * Write, then Commit, and its destructor removes the temporary file if Commit did not finish.
 * Commit moves the open descriptor into a WrittenFile, which can later delete the file if the name
 * still leads to it. ReplaceFile runs the whole sequence without syncing.
 */
#include "files/filesystem.h"

#include "base/exception.h"
#include "base/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

[[noreturn]] void ThrowCreateError(const QString& fullPath, int err)
{
    throw Exception(
        QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, QString::fromLocal8Bit(SystemError(err))).toStdString(),
        err);
}

} // namespace

// The source is left with fd -1, so exactly one handle closes the descriptor.
WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : path_(std::exchange(other.path_, QString())),
      fd_(std::exchange(other.fd_, -1))
{
}

WrittenFile& WrittenFile::operator=(WrittenFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::exchange(other.path_, QString());
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

WrittenFile::~WrittenFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WrittenFile::RemoveIfStillMine()
{
    if (fd_ < 0)
        return;
    const QByteArray name = QFile::encodeName(path_);
    struct stat mine {
    }, there{};
    // Device and inode together identify a file. lstat looks at the name itself, so a symbolic
    // link there compares as the link, not as its target.
    if (::fstat(fd_, &mine) == 0 && ::lstat(name.constData(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
        ::unlink(name.constData());
    *this = WrittenFile();
}

std::unique_ptr<AtomicFile> AtomicFile::Create(const QString& path, int& error)
{
    std::unique_ptr<AtomicFile> file(new AtomicFile());
    const QFileInfo info(path);
    file->fullPath_ = info.absoluteFilePath();
    const QByteArray prefix = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName());
    // O_EXCL with mode 0666: the kernel applies the umask, so a new name
    // gets the usual permissions without touching the process-wide mask.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // Only EEXIST, a name already taken, draws a new random name; any other error ends the loop at
    // once, with errno still set for the caller.
    for (int attempt = 0; attempt < 100 && file->fd_ < 0; ++attempt) {
        file->tempName_ = prefix + '.';
        for (int i = 0; i < 8; ++i)
            file->tempName_ += kLetters[random() % (sizeof kLetters - 1)];
        file->fd_ = ::open(file->tempName_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file->fd_ < 0 && errno != EEXIST)
            break;
    }
    if (file->fd_ < 0) {
        error = errno;
        file->tempName_.clear();
        return nullptr;
    }
    struct stat old {};
    if (::lstat(QFile::encodeName(file->fullPath_).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // A set-id bit stays only with the owner or group it was set for.
        const bool owner = ::fchown(file->fd_, old.st_uid, old.st_gid) == 0;
        const bool group = owner || ::fchown(file->fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
        // Ownership is settled before the mode because a change of owner can clear set-id bits. If
        // only the group could be set, an old mode of 06755 becomes 02755.
        const mode_t keep = 0777 | S_ISVTX | (owner ? S_ISUID : 0) | (group ? S_ISGID : 0);
        ::fchmod(file->fd_, old.st_mode & keep);
    }
    return file;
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
        // A write that returns 0 is reported as ENOSPC; retrying it could loop without end.
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            throw Exception("Stream write error", lastError_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

WrittenFile AtomicFile::Commit(bool sync)
{
    // EINVAL means the file does not support syncing, which is not treated as a failure.
    if (sync && ::fsync(fd_) != 0 && errno != EINVAL) {
        lastError_ = errno;
        throw Exception("Stream write error", lastError_);
    }
    if (::rename(tempName_.constData(), QFile::encodeName(fullPath_).constData()) != 0) {
        lastError_ = errno;
        ThrowCreateError(fullPath_, lastError_);
    }
    // With the name cleared and the descriptor handed over, the destructor has nothing left to
    // unlink or close.
    tempName_.clear();
    return WrittenFile(fullPath_, std::exchange(fd_, -1));
}

WrittenFile ReplaceFile(const QString& path, QByteArrayView bytes)
{
    int error = 0;
    const std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
    if (!file)
        ThrowCreateError(QFileInfo(path).absoluteFilePath(), error);
    // If this or Commit throws, unwinding destroys the AtomicFile and with it the temporary file.
    file->Write(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return file->Commit(false);
}

} // namespace lumetra
