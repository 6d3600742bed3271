#include "project1.h"

int main(int argc, char** argv)
{
    return lumetra::RunProject1(argc, argv);
}
