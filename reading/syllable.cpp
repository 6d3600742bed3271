#include "reading/syllable.h"

#include <array>

namespace lumetra::reading {

namespace {

// The marked forms of a e i o u ü for tones 1-4.
constexpr std::array<std::array<const char*, 4>, 6> kMarked = {{
    {"ā", "á", "ǎ", "à"},
    {"ē", "é", "ě", "è"},
    {"ī", "í", "ǐ", "ì"},
    {"ō", "ó", "ǒ", "ò"},
    {"ū", "ú", "ǔ", "ù"},
    {"ǖ", "ǘ", "ǚ", "ǜ"},
}};
constexpr std::string_view kVowels = "aeiouv";
// Combining marks for m, n and ng, which have few precomposed forms.
constexpr std::array<const char*, 4> kCombining = {"\u0304", "\u0301", "\u030C", "\u0300"};

std::size_t MarkedVowel(std::string_view letters)
{
    for (const char c : {'a', 'e'})
        if (const std::size_t p = letters.find(c); p != std::string_view::npos)
            return p;
    if (const std::size_t p = letters.find("ou"); p != std::string_view::npos)
        return p;
    return letters.find_last_of(kVowels);
}

} // namespace

std::string RenderSyllable(std::string_view syllable, ToneStyle style, bool v)
{
    if (syllable.empty() || syllable.back() < '1' || syllable.back() > '5')
        return std::string(syllable);
    const int tone = syllable.back() - '0';
    const std::string_view letters = syllable.substr(0, syllable.size() - 1);
    const char* const u = v ? "v" : "ü";
    std::string out;
    const std::size_t marked = style == ToneStyle::Marks && tone != 5 ? MarkedVowel(letters) : std::string_view::npos;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        if (i == marked)
            out += kMarked[kVowels.find(c)][tone - 1];
        else if (c == 'v')
            out += u;
        else
            out += c;
    }
    if (style == ToneStyle::Marks && tone != 5 && marked == std::string_view::npos && !letters.empty()) {
        // m, n, ng, hm, hng: the mark goes on the m or the n, precomposed
        // where Unicode has the letter (NFC: ḿ ń ň ǹ), combining elsewhere.
        const std::size_t at = letters.find_first_of("mn");
        static constexpr std::array<const char*, 4> kM = {nullptr, "ḿ", nullptr, nullptr};
        static constexpr std::array<const char*, 4> kN = {nullptr, "ń", "ň", "ǹ"};
        if (at != std::string_view::npos) {
            const char* precomposed = (letters[at] == 'm' ? kM : kN)[tone - 1];
            if (precomposed)
                out.replace(at, 1, precomposed);
            else
                out.insert(at + 1, kCombining[tone - 1]);
        }
    }
    if (style == ToneStyle::Numbers)
        out += static_cast<char>('0' + tone);
    return out;
}

std::string SyllableFromMarked(std::u16string_view reading)
{
    static constexpr std::u16string_view kMarks[] = {u"āáǎà", u"ēéěè", u"īíǐì", u"ōóǒò", u"ūúǔù", u"ǖǘǚǜ"};
    std::string out;
    int tone = 5;
    for (const char16_t c : reading) {
        if (c >= u'1' && c <= u'5') {
            tone = c - u'0';
            continue;
        }
        if (c == u'ü') {
            out += 'v';
            continue;
        }
        bool found = false;
        for (std::size_t vowel = 0; vowel < 6 && !found; ++vowel)
            if (const std::size_t t = kMarks[vowel].find(c); t != std::u16string_view::npos) {
                out += kVowels[vowel];
                tone = static_cast<int>(t) + 1;
                found = true;
            }
        if (!found)
            out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out + static_cast<char>('0' + tone);
}

} // namespace lumetra::reading
