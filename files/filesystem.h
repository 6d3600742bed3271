#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>
#include <utility>

namespace lumetra {

// A file this process wrote, held open under the name it was written to.
// While it is held the file's inode cannot be reused, so "is that name still
// my file" has a reliable answer. Whoever holds it owns the file.
class WrittenFile {
public:
    WrittenFile() = default;
    WrittenFile(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    WrittenFile(WrittenFile&& other) noexcept;
    WrittenFile& operator=(WrittenFile&& other) noexcept;
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    ~WrittenFile(); // closes; the file stays

    // Removes the file under its name if the name (not followed when it is
    // a symbolic link) still stands for this very file; another file that
    // has taken the name since stays. Does nothing for an empty handle, and
    // never fails. The handle is empty afterwards.
    void RemoveIfStillMine();

private:
    QString path_;
    int fd_ = -1;
};

// A file written under a temporary name in the target's directory and put in
// place by Commit(), atomically. Until then the target is untouched; without
// Commit() the temporary file is removed. The new file gets the permission
// bits of the regular file it replaces, and its owner and group where this
// process may set them; a new name gets 0666 less the umask. A symbolic link
// at the target's name is replaced, not followed.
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
    WrittenFile Commit(bool sync = true);
    int LastError() const { return lastError_; }

private:
    AtomicFile() = default;
    QString fullPath_;
    QByteArray tempName_;
    int fd_ = -1;
    int lastError_ = 0;
};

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
WrittenFile ReplaceFile(const QString& path, QByteArrayView bytes);

} // namespace lumetra
