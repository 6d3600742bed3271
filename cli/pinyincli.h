#pragma once

#include <string>
#include <vector>

namespace lumetra::cli {

// Where the tool reads and writes when no file is named.
struct Streams {
    int in = 0;
    int out = 1;
    int err = 2;
};

// What the tool sets for its whole process, once, before RunPinyin:
// - a standard descriptor that was closed is opened on /dev/null the other
//   way round, so that no file opened later takes its number (an input
//   would look like the output) and using it fails as it should;
// - a closed output pipe gives an error status instead of ending the process
//   (SIGPIPE ignored).
void SetUpProcess();

// lumetra-pinyin: converts files or standard input to pinyin; `args` are the
// arguments after the program name. Returns the exit status: 0 success,
// 1 invalid input data, 2 usage error, 3 input or output error, 4 the script
// engine failed on a line or a line was too long for it.
int RunPinyin(const std::vector<std::string>& args, const Streams& io = {});

} // namespace lumetra::cli
