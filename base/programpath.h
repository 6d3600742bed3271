#pragma once

#include <string>

namespace lumetra {

// The folder of the running program's file, with a trailing slash, or
// empty when it cannot be told. Found by `selfLink` (a link to the program,
// as /proc gives) or, without that (a chroot, a container with no /proc), by
// the name the kernel started it with, resolved against the folder the
// process started in.
std::string ProgramFolder(const char* selfLink = "/proc/self/exe");

} // namespace lumetra
