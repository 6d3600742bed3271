#include "output.h"

#include "exception.h"
#include "filesystem.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace lumetra::cli {

std::string SystemError(int err) { return std::strerror(err); }

Output::Output(int fd, const std::optional<std::string>& path) : fd_(fd)
{
    if (!path)
        return;
    try {
        file_ = std::make_unique<AtomicFile>(QString::fromLocal8Bit(path->c_str()));
    } catch (const Exception& e) {
        throw Failure{kIoError, e.what()};
    }
    name_ = *path;
}

Output::~Output() = default;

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
            throw Failure{kIoError, "write error: " + SystemError(w < 0 ? errno : ENOSPC)};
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
    } catch (const Exception& e) {
        throw Failure{kIoError, e.what()};
    }
}

} // namespace lumetra::cli
