#pragma once

#include "reading/readline.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumetra::reading {

class ReadingTable;

// The tone changes of 一 and 不: 不 before a fourth tone becomes bú; 一
// becomes yí before a fourth tone and yì before the others, by the next
// syllable's own tone where it is read neutral (一个 yí ge where the
// user's words read 个 neutral). 一 keeps yī as
// a number: after 第, beside another numeral (but before 百 千 万 亿 it
// changes: 一百 yì bǎi), in dates and days of the week (三月一日, 星期一), at
// the end of a word (统一) or of a run. Between a doubled verb 一 and 不 are
// neutral (看一看, 好不好).
class Sandhi {
public:
    explicit Sandhi(const ReadingTable& table);

    // Over the characters [from, to) of a run read already, whose words
    // start at line.words[firstWord]; `tones` gives each syllable id's tone
    // (1-5).
    void Apply(ReadLine& line, std::size_t from, std::size_t to, std::size_t firstWord,
               std::span<const std::uint8_t> tones) const;

private:
    std::uint16_t yi1_, yi2_, yi4_, yi5_, bu2_, bu4_, bu5_;
};

} // namespace lumetra::reading
