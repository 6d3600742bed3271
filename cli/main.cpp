/*
 * Sets the process up, then runs the converter on the arguments.
 */
#include "cli/pinyincli.h"

int main(int argc, char** argv)
{
    lumetra::cli::SetUpProcess();
    return lumetra::cli::RunPinyin(std::vector<std::string>(argv + 1, argv + argc));
}
