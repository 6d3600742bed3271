#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace lumetra::render {

// Writers into a buffer the caller has sized: each returns the end of what
// it wrote.

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

inline char* Put(char* out, std::string_view s)
{
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}
// HTML text: markup characters escaped; controls (C0 but tab, DEL, C1) and
// noncharacters, which HTML does not allow as text, shown by their code
// points ("U+0001" in a <span class="cc">); an invalid sequence as U+FFFD.
// At most kEscapedPerByte bytes per byte of `s`.
char* PutEscaped(char* out, std::string_view s);
inline constexpr std::size_t kEscapedPerByte = 32;
// The same for text that is shown as it is, where no markup is read (a
// page's <title>): controls and noncharacters as the plain text "U+0001".
char* PutPlainEscaped(char* out, std::string_view s);
// A JSON string body: quotes, backslashes and controls escaped, and the
// line separators U+2028 and U+2029, which JavaScript reads as line ends.
// At most six bytes per byte of `s`.
char* PutJson(char* out, std::string_view s);

} // namespace lumetra::render
