#include "reading/syllable.h"

#include "text/encoding.h"

#include <algorithm>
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
// The order matches the rows of kMarked, since a letter's position here picks its row: v is at 5,
// the row of ü.
constexpr std::string_view kVowels = "aeiouv";
// Combining marks for m, n and ng, which have few precomposed forms.
constexpr std::array<const char*, 4> kCombining = {"\u0304", "\u0301", "\u030C", "\u0300"};

// The letter a tone-marked letter stands for, and its tone.
struct Marked {
    char32_t c;
    char letter;
    int tone;
};
constexpr Marked kMarkedLetters[] = {
    {U'ā', 'a', 1}, {U'á', 'a', 2}, {U'ǎ', 'a', 3}, {U'à', 'a', 4}, {U'ē', 'e', 1}, {U'é', 'e', 2}, {U'ě', 'e', 3},
    {U'è', 'e', 4}, {U'ī', 'i', 1}, {U'í', 'i', 2}, {U'ǐ', 'i', 3}, {U'ì', 'i', 4}, {U'ō', 'o', 1}, {U'ó', 'o', 2},
    {U'ǒ', 'o', 3}, {U'ò', 'o', 4}, {U'ū', 'u', 1}, {U'ú', 'u', 2}, {U'ǔ', 'u', 3}, {U'ù', 'u', 4}, {U'ǖ', 'v', 1},
    {U'ǘ', 'v', 2}, {U'ǚ', 'v', 3}, {U'ǜ', 'v', 4}, {U'ḿ', 'm', 2}, {U'ń', 'n', 2}, {U'ň', 'n', 3}, {U'ǹ', 'n', 4},
};

const Marked* FindMarked(char32_t c)
{
    const auto* m = std::find_if(std::begin(kMarkedLetters), std::end(kMarkedLetters),
                                 [c](const Marked& k) { return k.c == c; });
    return m == std::end(kMarkedLetters) ? nullptr : m;
}

// Combining marks after a letter (decomposed text): macron, acute, caron, grave.
int CombiningTone(char32_t c)
{
    switch (c) {
    case 0x0304: return 1;
    case 0x0301: return 2;
    case 0x030C: return 3;
    case 0x0300: return 4;
    default: return 0;
    }
}

// Gives the index of the letter that carries the mark, or npos when there is no vowel. The order
// of the tests matters: gui has no a, e or ou, so its last vowel, the i at 2, is taken, while dou
// stops at the o of ou.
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
    if (style == ToneStyle::AfterVowel && tone != 5 && !letters.empty()) {
        // After the letter the mark would go on: the vowel, else the m or n.
        std::size_t at = MarkedVowel(letters);
        if (at == std::string_view::npos)
            at = letters.find_first_of("mn");
        if (at != std::string_view::npos) {
            // Where that letter ends in `out` (ü is two bytes).
            std::size_t bytes = 0;
            for (std::size_t i = 0; i <= at; ++i)
                bytes += letters[i] == 'v' && !v ? 2 : 1;
            out.insert(bytes, 1, static_cast<char>('0' + tone));
        }
    }
    return out;
}

namespace {

// A syllable's letters (v for ü) cut into initial and final.
struct Parts {
    std::string_view initial;
    std::string final; // strict: the final it is spelled from
};

Parts Split(std::string_view letters, bool strict)
{
    static constexpr std::string_view kDouble[] = {"zh", "ch", "sh"};
    static constexpr std::string_view kSingle = "bpmfdtnlgkhjqxrzcs";
    Parts p;
    for (const std::string_view d : kDouble)
        if (letters.substr(0, 2) == d)
            p.initial = d;
    if (p.initial.empty() && !letters.empty() &&
        (kSingle.find(letters[0]) != std::string_view::npos ||
         (!strict && (letters[0] == 'y' || letters[0] == 'w'))))
        p.initial = letters.substr(0, 1);
    std::string_view rest = letters.substr(p.initial.size());
    if (rest.empty() || rest.find_first_of("aeiouv") == std::string_view::npos) {
        if (!(p.initial == "h" && (rest == "m" || rest == "ng"))) // hm, hng: h and a syllabic nasal
            return {{}, std::string(letters)};                     // m, n, ng, r: a final alone
    }
    std::string f(rest);
    if (!strict)
        return {p.initial, f};
    if (letters[0] == 'y') {
        // yi yin ying: i...; yu yue yuan yun: ü...; ya you yan ...: i + rest.
        if (rest.substr(0, 2) == "yi")
            f = rest.substr(1);
        else if (rest.substr(0, 2) == "yu")
            f = "v" + std::string(rest.substr(2));
        else
            f = "i" + std::string(rest.substr(1));
    } else if (letters[0] == 'w') {
        f = rest == "wu" ? std::string("u") : "u" + std::string(rest.substr(1));
    } else if (!p.initial.empty() && std::string_view("jqx").find(p.initial[0]) != std::string_view::npos &&
               !f.empty() && f[0] == 'u') {
        f[0] = 'v'; // ju is jü
    }
    // The contracted finals written in full.
    if (f == "iu")
        f = "iou";
    else if (f == "ui")
        f = "uei";
    else if (f == "un")
        f = "uen";
    return p.initial.empty() ? Parts{{}, f} : Parts{p.initial, f};
}

// Bopomofo for an initial and a strict final; empty where there is none.
std::string Zhuyin(std::string_view initial, std::string final)
{
    static constexpr std::pair<std::string_view, std::string_view> kInitials[] = {
        {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"}, {"d", "ㄉ"}, {"t", "ㄊ"}, {"n", "ㄋ"},
        {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"}, {"j", "ㄐ"}, {"q", "ㄑ"}, {"x", "ㄒ"},
        {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"}};
    // What follows the medial, or stands alone.
    static constexpr std::pair<std::string_view, std::string_view> kRhymes[] = {
        {"a", "ㄚ"}, {"o", "ㄛ"}, {"e", "ㄜ"}, {"ai", "ㄞ"}, {"ei", "ㄟ"}, {"ao", "ㄠ"}, {"ou", "ㄡ"},
        {"an", "ㄢ"}, {"en", "ㄣ"}, {"ang", "ㄤ"}, {"eng", "ㄥ"}, {"er", "ㄦ"}, {"r", "ㄦ"},
        {"m", "ㄇ"}, {"n", "ㄋ"}, {"ng", "ㄫ"}, {"", ""}};
    static constexpr std::string_view kApical[] = {"zh", "ch", "sh", "r", "z", "c", "s"};
    std::string out;
    for (const auto& [latin, bopomofo] : kInitials)
        if (initial == latin)
            out = bopomofo;
    if (out.empty() && !initial.empty())
        return {};
    if (final == "i" && std::find(std::begin(kApical), std::end(kApical), initial) != std::end(kApical))
        return out; // zhi, si: the initial alone
    // ong and iong are ueng and üeng; in, ing and ün a medial and en, eng.
    if (final == "ong")
        final = "ueng";
    else if (final == "iong")
        final = "veng";
    else if (final == "in" || final == "ing" || final == "vn")
        final.insert(1, "e");
    std::string_view rest = final;
    if (!rest.empty() && (rest[0] == 'i' || rest[0] == 'u' || rest[0] == 'v')) {
        out += rest[0] == 'i' ? "ㄧ" : rest[0] == 'u' ? "ㄨ" : "ㄩ";
        rest.remove_prefix(1);
        if (rest == "e" && final[0] != 'u')
            return out + "ㄝ"; // ie, üe: ê
    }
    for (const auto& [latin, bopomofo] : kRhymes)
        if (rest == latin)
            return out + std::string(bopomofo);
    return {};
}

// Wade-Giles for an initial and a strict final (Split); empty where there
// is none.
std::string WadeGiles(std::string_view initial, std::string final)
{
    static constexpr std::pair<std::string_view, std::string_view> kInitials[] = {
        {"b", "p"},  {"p", "p'"},  {"m", "m"},  {"f", "f"},  {"d", "t"},   {"t", "t'"},  {"n", "n"},
        {"l", "l"},  {"g", "k"},   {"k", "k'"}, {"h", "h"},  {"j", "ch"},  {"q", "ch'"}, {"x", "hs"},
        {"zh", "ch"}, {"ch", "ch'"}, {"sh", "sh"}, {"r", "j"}, {"z", "ts"}, {"c", "ts'"}, {"s", "s"}};
    std::string out;
    for (const auto& [latin, wade] : kInitials)
        if (initial == latin)
            out = wade;
    if (out.empty() && !initial.empty())
        return {};
    const bool retroflex = initial == "zh" || initial == "ch" || initial == "sh" || initial == "r";
    const bool dental = initial == "z" || initial == "c" || initial == "s";
    const bool velar = initial == "g" || initial == "k" || initial == "h";
    if (final == "i" && retroflex)
        return out + "ih"; // chih, shih, jih
    if (final == "i" && dental)
        return (initial == "z" ? "tz" : initial == "c" ? "tz'" : "ss") + std::string("ŭ"); // tzŭ, tz'ŭ, ssŭ
    std::string f = final;
    // Finals as Wade-Giles spells them.
    static constexpr std::pair<std::string_view, std::string_view> kFinals[] = {
        {"ie", "ieh"}, {"ian", "ien"}, {"ve", "üeh"}, {"van", "üan"}, {"vn", "ün"}, {"v", "ü"},
        {"ong", "ung"}, {"iong", "iung"}, {"er", "êrh"}, {"en", "ên"}, {"eng", "êng"}, {"uen", "un"},
        {"iou", "iu"}, {"ueng", "ung"}, {"r", "rh"}};
    for (const auto& [pinyin, wade] : kFinals)
        if (f == pinyin) {
            f = wade;
            break;
        }
    if (f == "e")
        f = velar ? "o" : "ê"; // ko, k'o, ho; tê, chê
    else if (f == "uo" && !velar && initial != "sh" && !initial.empty())
        f = "o"; // to, lo, tso, cho, jo; kuo, huo, shuo
    else if (f == "uei" && !initial.empty() && initial != "g" && initial != "k")
        f = "ui"; // tui, shui, hui; kuei, k'uei
    if (initial.empty()) {
        // y and w as written: i ia ie in → i ya yeh yin, u ua uei un → wu
        // wa wei wên, ü → yü.
        if (f == "in" || f == "ing")
            f = "y" + f;
        else if (f == "un")
            f = "wên";
        else if (f.size() > 1 && f[0] == 'i')
            f = "y" + f.substr(1);
        else if (f.size() > 1 && f[0] == 'u' && f != "ung")
            f = "w" + f.substr(1);
        else if (f == "u")
            f = "wu";
        else if (f.rfind("ü", 0) == 0)
            f = "y" + f;
        else if (f == "ung")
            f = "wêng";
        else if (f == "iu")
            f = "yu";
        else if (f == "iung")
            f = "yung";
        if (f == "yien")
            f = "yen";
        else if (f == "yieh")
            f = "yeh";
    }
    return out + f;
}

} // namespace

std::string RenderSyllable(std::string_view syllable, const SyllableStyle& style)
{
    if (style.form == SyllableForm::Whole)
        return RenderSyllable(syllable, style.tone, style.v);
    if (syllable.empty() || syllable.back() < '1' || syllable.back() > '5')
        return std::string(syllable);
    const char tone = syllable.back();
    const std::string_view letters = syllable.substr(0, syllable.size() - 1);
    switch (style.form) {
    case SyllableForm::Whole: break;
    case SyllableForm::FirstLetter: return std::string(letters.substr(0, 1));
    case SyllableForm::Initial: return std::string(Split(letters, !style.ywInitials).initial);
    case SyllableForm::Final: {
        const Parts p = Split(letters, !style.ywInitials);
        return RenderSyllable(p.final + tone, style.tone, style.v);
    }
    case SyllableForm::Zhuyin: {
        const Parts p = Split(letters, true);
        std::string z = Zhuyin(p.initial, p.final);
        if (z.empty())
            return RenderSyllable(syllable, style.tone, style.v); // no bopomofo for it: as pinyin
        if (style.tone == ToneStyle::None)
            return z;
        static constexpr std::string_view kTones[] = {"", "ˊ", "ˇ", "ˋ"};
        return tone == '5' ? "˙" + z : z + std::string(kTones[tone - '1']);
    }
    case SyllableForm::WadeGiles: {
        const Parts p = Split(letters, true);
        std::string w = WadeGiles(p.initial, p.final);
        if (w.empty())
            return RenderSyllable(syllable, style.tone, style.v);
        static constexpr std::string_view kTones[] = {"¹", "²", "³", "⁴"};
        return style.tone == ToneStyle::None || tone == '5' ? w : w + std::string(kTones[tone - '1']);
    }
    }
    return std::string(syllable);
}

std::string SyllableFromMarked(std::u16string_view reading)
{
    std::string out;
    int tone = 5;
    for (const char16_t c : reading) {
        // A digit sets the tone wherever it stands and is not copied; of several digits or marks
        // the last one counts.
        if (c >= u'1' && c <= u'5') {
            tone = c - u'0';
            continue;
        }
        if (c == u'ü') {
            out += 'v';
            continue;
        }
        // Marked vowels; anything else not ASCII is unknown.
        if (const Marked* m = FindMarked(c); m && kVowels.find(m->letter) != std::string_view::npos) {
            out += m->letter;
            tone = m->tone;
        } else {
            out += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return out + static_cast<char>('0' + tone);
}

std::string SyllableFromWritten(std::string_view written)
{
    std::string out;
    // 0 means no tone seen yet, which lets the branches below refuse a second one; it becomes 5
    // only at the end.
    int tone = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(written.data());
    const auto* end = p + written.size();
    while (p < end) {
        char32_t c = *p;
        if (c < 0x80) {
            ++p;
        } else {
            const Utf8Sequence s = ScanUtf8(p, static_cast<std::size_t>(end - p));
            // U+FFFD matches none of the branches below, so invalid bytes make the whole result
            // empty.
            c = s.valid ? s.codePoint : 0xFFFD;
            p += std::max<std::size_t>(s.length, 1);
        }
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        if (c >= U'a' && c <= U'z') {
            // p is already past the u here, so this looks at the next byte: lu:4 gives lv4.
            if (c == U'u' && p < end && *p == ':') {
                out += 'v';
                ++p;
                continue;
            }
            out += static_cast<char>(c);
        } else if (c == U'ü' || c == U'Ü') {
            out += 'v';
        } else if (c == 0x0308 && !out.empty() && out.back() == 'u') {
            out.back() = 'v'; // u and a combining diaeresis
        } else if (c >= U'1' && c <= U'5' && p == end && tone == 0) {
            // p == end holds just for the last character, so yi12 fails at its 1.
            tone = static_cast<int>(c - U'0');
        } else if (const int combining = CombiningTone(c); combining && !out.empty() && tone == 0) {
            tone = combining;
        } else if (const Marked* m = FindMarked(c); m && tone == 0) {
            out += m->letter;
            tone = m->tone;
        } else {
            return {};
        }
    }
    // A lone digit leaves out empty, and it must stay so, as empty means no syllable.
    if (!out.empty())
        out += static_cast<char>('0' + (tone == 0 ? 5 : tone));
    return out;
}

} // namespace lumetra::reading
