#pragma once

namespace lumetra::stream {

// The program's version as the window's description gives it (the text of
// Edit_SoftVer), taken at build time with the window's rule tables
// (stream/defaultrule.h).
const char* ProgramVersion();

} // namespace lumetra::stream
