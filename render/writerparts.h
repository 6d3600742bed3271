#pragma once

// What the writers of each format share (render/writer.h): the markup of a
// ruby, the JSON tails by source, and a stretch of a line's own text.
// Internal to render/.

#include "reading/readline.h"
#include "render/markup.h"

#include <cstddef>
#include <string_view>

namespace lumetra::render::parts {

inline constexpr std::string_view kRubyOpen = "<ruby class=\"t";
inline constexpr std::string_view kRubyBase = "\">";
// The ruby text's language: pinyin, or bopomofo for zhuyin (the output's
// bound counts the pinyin tags, the longer).
inline constexpr std::string_view kRubyText = "<rp>(<rt lang=\"zh-Latn-pinyin\">";
inline constexpr std::string_view kBlankText = "<rp>(<rt lang=\"zh-Latn-pinyin\" aria-hidden=\"true\">";
inline constexpr std::string_view kZhuyinText = "<rp>(<rt lang=\"zh-Bopo\">";
inline constexpr std::string_view kZhuyinBlankText = "<rp>(<rt lang=\"zh-Bopo\" aria-hidden=\"true\">";
inline constexpr std::string_view kRubyClose = "<rp>)</ruby>";
// A worksheet's write-in box, in a blank's ruby text.
inline constexpr std::string_view kBox = "<span class=\"box\"></span>";
inline constexpr std::string_view kSourceNames[] = {"", "word", "user", "rule", "default", "model", "name"};
// What ends a token of JSON after its readings, by source, copied whole.
struct SourceTail {
    char bytes[24];
    std::size_t length;
};
constexpr SourceTail Tail(std::string_view name)
{
    SourceTail t{};
    constexpr std::string_view head = ",\"source\":\"";
    for (const char c : head)
        t.bytes[t.length++] = c;
    for (const char c : name)
        t.bytes[t.length++] = c;
    t.bytes[t.length++] = '"';
    t.bytes[t.length++] = '}';
    return t;
}
inline constexpr SourceTail kSourceTails[] = {Tail(kSourceNames[0]), Tail(kSourceNames[1]),
                                              Tail(kSourceNames[2]), Tail(kSourceNames[3]),
                                              Tail(kSourceNames[4]), Tail(kSourceNames[5]),
                                              Tail(kSourceNames[6])};

// The text of characters [k, j), invalid sequences as U+FFFD.
template <class PutFunction>
inline char* Stretch(char* out, const reading::ReadLine& line, std::size_t k, std::size_t j, PutFunction put)
{
    if (!line.replaced)
        return put(out, line.Bytes(k, j));
    for (std::size_t m = k; m < j; ++m)
        out = put(out, line.text[m] == 0xFFFD ? kReplacement : line.Bytes(m, m + 1));
    return out;
}

} // namespace lumetra::render::parts
