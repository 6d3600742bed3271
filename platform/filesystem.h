#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>
#include <utility>

namespace lumetra {

// An open descriptor of a file this process wrote. While it is held the
// file's inode cannot be reused, so "is this name still my file" has a
// reliable answer.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool IsOpen() const { return fd_ >= 0; }
    // True when `path` (not following a symbolic link) names this very file.
    bool IsAt(const QString& path) const;

private:
    int fd_ = -1;
};

// A file written under a temporary name in the target's directory and put in
// place by Commit(), atomically. Until then the target is untouched; without
// Commit() the temporary file is removed. The new file gets the permission
// bits of the regular file it replaces, and its owner and group where this
// process may set them; a new name gets 0666 less the umask. A symbolic link
// at the target's name is replaced, not followed (see FollowLinks).
class AtomicFile {
public:
    // Creates the temporary file; null on failure, with `error` set to the
    // system's error number.
    static std::unique_ptr<AtomicFile> Create(const QString& path, int& error);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Raises Exception("Stream write error") when a write fails (disk full,
    // file too large); LastError() then tells the system's error number.
    void Write(const char* data, std::size_t size);
    // Renames the file over the target, after flushing it to the disk when
    // `sync` (a file that must survive a crash). Raises Exception: "Stream
    // write error" when syncing fails, "Cannot create file \"<full path>\".
    // <error>" when the rename fails.
    FileHandle Commit(bool sync = true);
    int LastError() const { return lastError_; }
    // The temporary file's name, for removal from a signal handler.
    const char* TemporaryName() const { return tempName_.constData(); }
    const QString& FullPath() const { return fullPath_; }

private:
    AtomicFile() = default;
    QString fullPath_;
    QByteArray tempName_;
    int fd_ = -1;
    int lastError_ = 0;
};

// `path` with every symbolic link along its last component followed to the
// name it finally stands for (which need not exist yet: a dangling link
// gives its target). Other names are returned as they are.
QString FollowLinks(const QString& path);

// Writes `bytes` as the new content of `path`, creating it or replacing what
// is there. The data goes to a fresh temporary file in the same directory,
// which is then renamed over the name: a symbolic or hard link planted at the
// name is replaced, never written through, and on failure the old file is
// untouched and no temporary file remains. The text is not flushed to the
// disk: this is for scratch files, rewritten at every start, which a crash
// may leave old or empty. Returns a handle of the file written.
// Failures raise Exception with the messages
//   "Cannot create file \"<full path>\". <system error text>"   (create, rename)
//   "Stream write error"                                         (short write)
FileHandle ReplaceFile(const QString& path, QByteArrayView bytes);

} // namespace lumetra
