#pragma once

#include <string>

namespace lumetra {

// The folder of the running program's file, with a trailing slash, or
// empty when it cannot be told. Found by `selfLink` (a link to the program,
// as /proc gives) or, without that (a chroot, a container with no /proc), by
// the name the kernel started it with, resolved against the folder the
// process started in.
std::string ProgramFolder(const char* selfLink = "/proc/self/exe");

// What the entry point `entry` of one of the program's modules returns (a
// function without arguments that returns a pointer): the module at
// `beside`, a path relative to the program's folder (the same in the build
// tree and the installed tree), else the one at `installed`. Null when
// neither loads, with `error` set to the loader's message.
const void* LoadModuleEntry(const char* beside, const char* installed, const char* entry, std::string& error);

} // namespace lumetra
