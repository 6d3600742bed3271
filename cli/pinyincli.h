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

// lumetra-pinyin: converts files or standard input to pinyin; `args` are the
// arguments after the program name. Returns the exit status: 0 success,
// 1 invalid input data, 2 usage error, 3 input or output error, 4 the script
// engine failed on a line or a line was too long for it.
int RunPinyin(const std::vector<std::string>& args, const Streams& io = {});

} // namespace lumetra::cli
