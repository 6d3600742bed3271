#pragma once

// Closed sets of characters that the engine's stages share, each defined
// once here.

namespace lumetra::reading {

// Punctuation, symbols and white space: ASCII's, Latin-1's, the general
// punctuation block, CJK symbols and punctuation, and the full-width forms'
// punctuation. What is not one of these, nor a character the table reads,
// is other text (letters, digits).
constexpr bool IsPunctuationOrSpace(char32_t c)
{
    if (c < 0x80)
        return !((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'));
    return (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

} // namespace lumetra::reading
