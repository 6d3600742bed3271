#pragma once

// Closed sets of characters that the engine's stages share, each defined
// once here.

namespace lumetra::reading {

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
