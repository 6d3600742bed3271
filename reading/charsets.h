#pragma once

// Closed sets of characters and words that the engine's stages share, each
// defined once here. tools/charsets.py reads the lists between the markers
// below for the table's generator, so keep to their form: one
// `inline constexpr std::u32string_view kName = U"...";` a line, words
// parted by a space.

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace lumetra::reading {

// charsets:begin

// Numerals written in characters, simplified and traditional: digits (and
// 两 几, which count as digits do), then units.
inline constexpr std::u32string_view kDigitCharacters = U"〇 零 一 二 三 四 五 六 七 八 九 两 兩 几 幾";
inline constexpr std::u32string_view kUnitCharacters = U"十 拾 百 佰 千 仟 万 萬 亿 億";
// Forms of address before a surname (老张 Lǎo Zhāng, 小李, 阿三).
inline constexpr std::u32string_view kAddressWords = U"老 小 阿";
// Verbs of saying after a name (张伟说), words that name one before it (他叫周杰).
inline constexpr std::u32string_view kSayingVerbs = U"说 道 表示 认为 指出 告诉 问 回答 笑 喊 介绍 强调 称";
inline constexpr std::u32string_view kNamingWords = U"叫 姓 名叫 叫做";
// The generic part of a place's name (北京市 Běijīng Shì), which also tells
// a place from a person (高平镇 is no name).
inline constexpr std::u32string_view kGenericPlaces = U"省 市 县 区 乡 镇 村 江 河 湖 山 海 路 街 州 岛 桥 站 庄 寺 港 湾 庙 园";

// charsets:end

// A filter of the characters that begin the words of a list: bit c & 63,
// so that most characters that begin none are told at one test.
constexpr std::uint64_t FirstCharacters(std::u32string_view list)
{
    std::uint64_t mask = 0;
    bool start = true;
    for (const char32_t c : list) {
        if (start && c != U' ')
            mask |= std::uint64_t{1} << (c & 63);
        start = c == U' ';
    }
    return mask;
}

// Whether `word` is one of the words of `list`, a list above.
template <const std::u32string_view& list>
constexpr bool InList(std::u32string_view word)
{
    constexpr std::uint64_t kFirsts = FirstCharacters(list);
    if (word.empty() || !(kFirsts >> (word[0] & 63) & 1))
        return false;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(U' ', at), list.size());
        if (list.substr(at, end - at) == word)
            return true;
        at = end + 1;
    }
    return false;
}

// The characters of a list of single characters as a set: a table of 64
// slots, open addressing, so that a test is a probe or two.
struct CharacterSet {
    char32_t slots[64] = {};
    constexpr explicit CharacterSet(std::u32string_view list)
    {
        for (const char32_t c : list)
            if (c != U' ')
                for (std::size_t h = Slot(c);; h = (h + 1) & 63)
                    if (slots[h] == 0 || slots[h] == c) {
                        slots[h] = c;
                        break;
                    }
    }
    static constexpr std::size_t Slot(char32_t c) { return (c * 0x9E3779B1u) >> 26; }
    constexpr bool Has(char32_t c) const
    {
        for (std::size_t h = Slot(c);; h = (h + 1) & 63) {
            if (slots[h] == c)
                return c != 0;
            if (slots[h] == 0)
                return false;
        }
    }
};

// The sets are built once, at compile time, at namespace scope: a set
// local to a function would be copied onto the stack at every call.
inline constexpr CharacterSet kDigitSet(kDigitCharacters);
inline constexpr CharacterSet kUnitSet(kUnitCharacters);
inline constexpr CharacterSet kGenericPlaceSet(kGenericPlaces);

// A digit or a unit written as a character (kDigitCharacters,
// kUnitCharacters).
constexpr bool IsDigitCharacter(char32_t c)
{
    return kDigitSet.Has(c);
}
constexpr bool IsUnitCharacter(char32_t c)
{
    return kUnitSet.Has(c);
}
constexpr bool IsNumeralCharacter(char32_t c)
{
    return IsDigitCharacter(c) || IsUnitCharacter(c);
}
// A digit as a figure, ASCII or full-width.
constexpr bool IsFigure(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

// Whether `c` is a place's generic part (kGenericPlaces).
constexpr bool IsGenericPlace(char32_t c)
{
    return kGenericPlaceSet.Has(c);
}

// Punctuation, symbols and white space: ASCII's, Latin-1's, the general
// punctuation block, CJK symbols and punctuation, and the full-width forms'
// punctuation, and the katakana middle dot. What is not one of these, nor a character the table reads,
// is other text (letters, digits).
constexpr bool IsPunctuationOrSpace(char32_t c)
{
    if (c < 0x80)
        return !((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'));
    return (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) || c == 0x30FB ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

// The marks that part a foreign name's words in Chinese text (马丁·路德·金):
// the middle dot, the katakana middle dot, the hyphenation point, the
// bullet and the half-width katakana middle dot.
constexpr bool IsInterpunct(char32_t c)
{
    return c == U'·' || c == U'・' || c == U'‧' || c == U'•' || c == U'･';
}

// A Chinese character (an ideograph of the unified blocks and their
// extensions, the compatibility ideographs, or 〇), as lists of characters
// name them.
constexpr bool IsHan(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x323AF) || c == 0x3007;
}

} // namespace lumetra::reading
