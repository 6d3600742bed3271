#pragma once

#include <string>

namespace lumetra {

// The C library's text for a system error number, as strerror gives it in
// the current locale; safe to call from any thread.
std::string SystemError(int err);

} // namespace lumetra
