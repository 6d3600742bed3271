/*
 * Escapes text byte by byte into a new string; UTF-8 sequences pass through whole.
 */
#include "base/quote.h"

namespace lumetra {

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += '\\';
            // Always three octal digits: 0x1B gives 0, 3, 3.
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + (c >> 3 & 7));
            out += static_cast<char>('0' + (c & 7));
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace lumetra
