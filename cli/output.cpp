#include "cli/output.h"

#include "base/signals.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace lumetra::cli {

namespace {

// The temporary file to remove when a signal ends the process.
char gTemporary[PATH_MAX + 32];
SignalCatcher gCleanup;

extern "C" void RemoveTemporaryAndDie(int sig)
{
    ::unlink(gTemporary);
    ::raise(sig); // the handler was reset: the default action ends the process
}

void ArmCleanup(const std::string& temporary)
{
    std::strncpy(gTemporary, temporary.c_str(), sizeof gTemporary - 1);
    gCleanup.Catch(FatalSignals(), RemoveTemporaryAndDie);
}

void DisarmCleanup()
{
    gCleanup.Restore();
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name descriptors
// this process already has; opening them anew would start at offset 0.
// -1: not such a name; kNoDescriptor: a descriptor this process does not have.
constexpr int kNoDescriptor = -2;
int InheritedDescriptor(const std::string& path, const Streams& io)
{
    if (path == "/dev/stdout")
        return io.out;
    if (path == "/dev/stderr")
        return io.err;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n ||
            path.find_first_not_of("0123456789", n) != std::string::npos)
            continue;
        int fd = -1;
        const auto [end, ec] = std::from_chars(path.data() + n, path.data() + path.size(), fd);
        if (ec != std::errc() || end != path.data() + path.size() || ::fcntl(fd, F_GETFD) < 0)
            return kNoDescriptor;
        return fd == 1 ? io.out : fd == 2 ? io.err : fd;
    }
    return -1;
}

std::string Directory(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name `path` stands for, as bytes: symbolic links at its last component
// followed (a dangling one gives the name it points to), its directory as
// the kernel resolves it (so "link/.." is the parent of the link's target).
// Sets `error` (ELOOP for a loop) and returns "" when it cannot.
std::string ResolveTarget(const std::string& path, int& error, bool& directoryFailed)
{
    std::string name = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (hops == 40) {
            error = ELOOP;
            return {};
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const std::string link(target.data(), static_cast<std::size_t>(n));
        name = link.starts_with('/') ? link : Directory(name) + "/" + link;
    }
    const std::string base = Base(name);
    if (base.empty() || base == "." || base == "..") {
        error = EISDIR;
        return {};
    }
    char* dir = ::realpath(Directory(name).c_str(), nullptr);
    if (!dir) {
        error = errno;
        directoryFailed = true;
        return {};
    }
    std::string resolved = dir;
    std::free(dir);
    return (resolved == "/" ? "" : resolved) + "/" + base;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives the new file at `fd` the extended attributes and the access control
// list of the file at `from`; false if any cannot be kept.
bool CopyExtendedAttributes(const std::string& from, int fd)
{
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        if (std::strncmp(name, "system.posix_acl_", 17) == 0)
            continue; // the access control list follows, through libacl
        const ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(length));
        if (::lgetxattr(from.c_str(), name, value.data(), value.size()) != length ||
            ::fsetxattr(fd, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
    if (!acl)
        return errno == ENOTSUP;
    mode_t mode = 0;
    // A list that only restates the permission bits needs no copy.
    const bool ok = ::acl_equiv_mode(acl, &mode) == 0 || ::acl_set_fd(fd, acl) == 0;
    ::acl_free(acl);
    return ok;
}

void WriteAll(int fd, const char* p, std::size_t n, const std::string& name)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A reader that went away (| head) is not worth a message.
            if (w < 0 && errno == EPIPE)
                throw Failure{kIoError, {}};
            const std::string what = SystemError(w < 0 ? errno : ENOSPC);
            throw Failure{kIoError, name.empty() ? "write error: " + what : name + ": " + what};
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

} // namespace

Output::Output(const Streams& io, const std::optional<std::string>& path) : fd_(io.out)
{
    if (!path)
        return;
    name_ = *path;
    if (const int fd = InheritedDescriptor(*path, io); fd >= 0) {
        fd_ = fd;
        return;
    } else if (fd == kNoDescriptor) {
        throw Failure{kIoError, name_ + ": " + SystemError(ENOENT)};
    }
    int error = 0;
    bool directoryFailed = false;
    target_ = ResolveTarget(*path, error, directoryFailed);
    if (target_.empty()) {
        if (directoryFailed)
            throw Failure{kIoError,
                          "cannot create a temporary file in '" + Directory(*path) + "': " + SystemError(error)};
        throw Failure{kIoError, name_ + ": " + SystemError(error)};
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // Devices, FIFOs and the like are written in place.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                throw Failure{kIoError, name_ + ": " + SystemError(errno)};
            ownsFd_ = true;
            target_.clear();
            return;
        }
        // What sort -o refuses: a file the caller may not write.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            throw Failure{kIoError, name_ + ": " + SystemError(errno)};
        old_ = st;
    } else if (errno != ENOENT) {
        throw Failure{kIoError, name_ + ": " + SystemError(errno)};
    }
    newMode_ = 0666 & ~CurrentUmask();
    // Readable by its owner only until it is complete; a short name, so a
    // target of any length has room beside it.
    temporary_ = Directory(target_) + "/.lumetra-pinyin.XXXXXX";
    // No signal between the file's creation and the handler that removes it.
    sigset_t fatal, previous;
    sigemptyset(&fatal);
    for (const int sig : FatalSignals())
        sigaddset(&fatal, sig);
    ::pthread_sigmask(SIG_BLOCK, &fatal, &previous);
    struct Unblock {
        const sigset_t& previous;
        ~Unblock() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    } unblock{previous};
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0 && old_ && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A file the caller may write in a directory it may not: the text
        // waits in the temporary directory and goes into the file itself.
        const char* tmp = std::getenv("TMPDIR");
        temporary_ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/lumetra-pinyin.XXXXXX";
        fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            // No usable temporary directory either: the text waits in
            // memory, as sort -o's would.
            temporary_.clear();
            fd_ = ::memfd_create("lumetra-pinyin", MFD_CLOEXEC);
            held_ = fd_ >= 0;
            if (!held_) {
                const int err = errno;
                throw Failure{kIoError, "cannot create a temporary file in '" + Directory(*path) + "' or in TMPDIR '" +
                                            (tmp && *tmp ? tmp : "/tmp") + "': " + SystemError(err)};
            }
            ownsFd_ = true;
            inPlace_ = true;
            return;
        }
        inPlace_ = true;
    }
    if (fd_ < 0) {
        const int err = errno;
        temporary_.clear();
        throw Failure{kIoError, "cannot create a temporary file in '" + Directory(*path) + "': " + SystemError(err)};
    }
    ownsFd_ = true;
    ArmCleanup(temporary_);
}

Output::~Output()
{
    if (ownsFd_)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    DisarmCleanup();
}

void Output::Write(const char* p, std::size_t n)
{
    WriteAll(fd_, p, n, name_);
}

bool Output::Keeps(const struct stat& old) const
{
    if (old.st_nlink > 1)
        return false; // the other names would keep the old text
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd_, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(fd_, old.st_mode & 07777) != 0)
        return false;
    return CopyExtendedAttributes(target_, fd_);
}

void Output::Commit()
{
    if (temporary_.empty() && !held_)
        return;
    const auto fail = [this](int err) { return Failure{kIoError, name_ + ": " + SystemError(err)}; };
    if (!old_ || (!inPlace_ && Keeps(*old_))) {
        if (!old_ && ::fchmod(fd_, newMode_) != 0)
            throw fail(errno);
        if (::fsync(fd_) != 0 && errno != EINVAL)
            throw fail(errno);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            throw fail(errno);
        temporary_.clear();
        DisarmCleanup();
        return;
    }
    // What a new file cannot keep (other names, an owner or group this
    // process may not set, attributes) stays when the text is written into
    // the file itself, as sort -o does: now that every input succeeded. So
    // does a file whose directory the caller may not write.
    const int target = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (target < 0)
        throw fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{target};
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(errno);
        if (n == 0)
            break;
        WriteAll(target, buffer, static_cast<std::size_t>(n), name_);
        at += n;
    }
    if (::fsync(target) != 0 && errno != EINVAL)
        throw fail(errno);
}

bool Output::WritesInto(int fd) const
{
    if (!temporary_.empty() || held_)
        return false;
    struct stat in {
    }, out{};
    return ::fstat(fd, &in) == 0 && ::fstat(fd_, &out) == 0 && S_ISREG(out.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

} // namespace lumetra::cli
