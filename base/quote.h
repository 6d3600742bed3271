#pragma once

#include <string>
#include <string_view>

namespace lumetra {

// Text from a file or the command line made safe to show in a message on
// a terminal, as `ls -b` shows names: control characters (C0 and DEL) and
// the backslash written as backslash escapes (\033, \0, \\); everything
// else as it is.
std::string Escaped(std::string_view text);

} // namespace lumetra
