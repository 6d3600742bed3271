/*
 * Grows a line's parallel arrays together under one capacity, then repoints the public raw
 * pointers at them.
 */
#include "reading/readline.h"

#include <algorithm>

namespace lumetra::reading {

void ReadLine::Reserve(std::size_t characters)
{
    if (characters <= capacity_ && text_)
        return;
    // At least doubles: from 100, asking for 101 gives 200.
    capacity_ = std::max(characters, 2 * capacity_);
    // Old contents are dropped, not copied, and the new elements start unset, so reserve before
    // decoding.
    text_.reset(new char32_t[capacity_]);
    entries_.reset(new const format::Character*[capacity_]);
    // One extra for the end offset, start[size].
    start_.reset(new std::uint32_t[capacity_ + 1]);
    syllables_.reset(new std::uint16_t[capacity_]);
    sources_.reset(new Source[capacity_]);
    spelling_.reset(new std::uint8_t[capacity_]);
    words_.reset(new ReadWord[capacity_]);
    text = text_.get();
    entries = entries_.get();
    start = start_.get();
    syllables = syllables_.get();
    sources = sources_.get();
    spelling = spelling_.get();
    words = words_.get();
}

} // namespace lumetra::reading
