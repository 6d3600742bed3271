#include "cli/pinyincli.h"

#include <cerrno>

#include <fcntl.h>

int main(int argc, char** argv)
{
    // A standard descriptor that was closed stays unusable: /dev/null opened
    // the other way round, so that no file we open takes its number (an input
    // would look like the output) and writing to it fails as it should.
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    return lumetra::cli::RunPinyin(std::vector<std::string>(argv + 1, argv + argc));
}
