/*
 * Hands the program's name to RunProject1 and returns its status.
 */
#include "app/project1.h"

int main(int, char** argv)
{
    return lumetra::RunProject1(argv[0]);
}
