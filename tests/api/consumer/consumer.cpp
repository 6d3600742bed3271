/*
 * Prints one sentence converted by word, through temporary engine and session objects.
 */
#include <lumetra/pinyin.hpp>
#include <iostream>

int main()
{
    lumetra::Style style;
    style.flags = LUMETRA_BY_WORD;
    std::cout << lumetra::Session(lumetra::Engine(), style).Convert("我们明天去北京。") << '\n';
}
