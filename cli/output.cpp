#include "cli/output.h"

#include "exception.h"
#include "filesystem.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::cli {


namespace {

// The temporary file to remove when a signal ends the process.
char gTemporary[PATH_MAX];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kCleanupSignals)];
bool gInstalled[std::size(kCleanupSignals)];

extern "C" void RemoveTemporaryAndDie(int sig)
{
    ::unlink(gTemporary);
    ::raise(sig); // the handler was reset: the default action ends the process
}

void ArmCleanup(const char* temporary)
{
    std::strncpy(gTemporary, temporary, sizeof gTemporary - 1);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
        struct sigaction now {};
        now.sa_handler = RemoveTemporaryAndDie;
        now.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&now.sa_mask);
        ::sigaction(kCleanupSignals[i], nullptr, &gPrevious[i]);
        // A signal ignored by whoever started us (nohup) stays ignored.
        gInstalled[i] = gPrevious[i].sa_handler != SIG_IGN;
        if (gInstalled[i])
            ::sigaction(kCleanupSignals[i], &now, nullptr);
    }
}

void DisarmCleanup()
{
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
        if (std::exchange(gInstalled[i], false))
            ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name descriptors
// this process already has; opening them anew would start at offset 0.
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
        const int fd = std::stoi(path.substr(n));
        return fd == 1 ? io.out : fd == 2 ? io.err : fd;
    }
    return -1;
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
    }
    struct stat st {};
    if (::stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0)
            throw Failure{kIoError, name_ + ": " + SystemError(errno)};
        ownsFd_ = true;
        return;
    }
    const QString target = FollowLinks(QString::fromLocal8Bit(path->c_str()));
    int error = 0;
    file_ = AtomicFile::Create(target, error);
    if (!file_)
        throw Failure{kIoError, "cannot create a temporary file in '" +
                                    QFileInfo(target).absolutePath().toLocal8Bit().toStdString() +
                                    "': " + SystemError(error)};
    ArmCleanup(file_->TemporaryName());
}

Output::~Output()
{
    DisarmCleanup();
    if (ownsFd_)
        ::close(fd_);
}

void Output::Write(const char* p, std::size_t n)
{
    if (file_) {
        try {
            file_->Write(p, n);
        } catch (const Exception&) {
            throw Failure{kIoError, name_ + ": " + SystemError(file_->LastError())};
        }
        return;
    }
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A reader that went away (| head) is not worth a message.
            if (w < 0 && errno == EPIPE)
                throw Failure{kIoError, {}};
            const std::string what = SystemError(w < 0 ? errno : ENOSPC);
            throw Failure{kIoError, name_.empty() ? "write error: " + what : name_ + ": " + what};
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void Output::Commit()
{
    if (!file_)
        return;
    try {
        file_->Commit();
    } catch (const Exception&) {
        throw Failure{kIoError, name_ + ": " + SystemError(file_->LastError())};
    }
    DisarmCleanup();
}

bool Output::WritesInto(int fd) const
{
    if (file_)
        return false;
    struct stat in {}, out {};
    return ::fstat(fd, &in) == 0 && ::fstat(fd_, &out) == 0 && S_ISREG(out.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

} // namespace lumetra::cli
