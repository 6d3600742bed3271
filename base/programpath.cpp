/*
 * Finds the folder the program runs from and loads a module from there or, failing that, from its
 * installed place.
 */
#include "base/programpath.h"

#include <climits>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace lumetra {

std::string ProgramFolder(const char* selfLink)
{
    std::string self;
    char target[PATH_MAX];
    // readlink adds no terminating null, so the length it returns sets the end.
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
    // Keeps the slash: /opt/app/prog gives /opt/app/, and a file name can be appended directly.
    self.erase(self.find_last_of('/') + 1);
    return self;
}

const void* LoadModuleEntry(const char* beside, const char* installed, const char* entry, std::string& error)
{
    std::string paths[2] = {{}, installed};
    if (const std::string folder = ProgramFolder(); !folder.empty())
        paths[0] = folder + beside;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const void* (*)();
            // The module stays loaded, since the pointer returned may lead into it.
            if (const auto function = reinterpret_cast<Entry>(::dlsym(module, entry)))
                return function();
            ::dlclose(module);
        }
        // The last failure wins. After a success on the second path, error may still hold the
        // first one's message.
        if (const char* why = ::dlerror())
            error = why;
    }
    return nullptr;
}

} // namespace lumetra
