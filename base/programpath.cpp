#include "base/programpath.h"

#include <climits>
#include <cstdlib>
#include <sys/auxv.h>
#include <unistd.h>

namespace lumetra {

std::string ProgramFolder(const char* selfLink)
{
    std::string self;
    char target[PATH_MAX];
    if (const ssize_t n = ::readlink(selfLink, target, sizeof target - 1); n > 0) {
        self.assign(target, static_cast<std::size_t>(n));
    } else if (const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN))) {
        if (char* resolved = ::realpath(name, nullptr)) {
            self = resolved;
            std::free(resolved);
        }
    }
    if (!self.starts_with('/'))
        return {};
    self.erase(self.find_last_of('/') + 1);
    return self;
}

} // namespace lumetra
