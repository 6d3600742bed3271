#pragma once

#include <string>
#include <string_view>

namespace lumetra::reading {

enum class ToneStyle {
    Marks,
    Numbers,
    None,
    AfterVowel, // the tone digit after the letter that would carry the mark: zho1ng, lü4, the neutral tone none
};

// What of a syllable is written (README "Styles"):
// - Whole: the syllable;
// - Initial: its initial (zh, b), empty where it has none; strictly, y and
//   w are no initials (yī, wǔ have none), with `ywInitials` they are;
// - Final: the rest with the tone: strictly the final the syllable is
//   spelled from (yī i, yǒu iǒu, liù iòu, guì uèi, lùn uèn, jú ǘ), with
//   `ywInitials` the letters after the initial as written (yǒu ǒu, jú ú);
// - FirstLetter: the first letter (z for zhōng);
// - Zhuyin: bopomofo, the tone after it (ˊ ˇ ˋ, none for the first) and the
//   light tone's dot before it (˙ㄉㄜ); no tone with ToneStyle::None;
// - WadeGiles: the Wade-Giles romanization, aspirates with an apostrophe
//   (ch'i, hsi, chih, tzŭ, kuo, lien), the tone a superscript digit
//   (chung¹), none for the light tone or with ToneStyle::None.
enum class SyllableForm { Whole, Initial, Final, FirstLetter, Zhuyin, WadeGiles };

struct SyllableStyle {
    ToneStyle tone = ToneStyle::Marks;
    bool v = false;
    SyllableForm form = SyllableForm::Whole;
    bool ywInitials = false;
};

// Writes a syllable given as letters and a tone digit ("zhong1", "lv4",
// "xi5"; v stands for ü) in UTF-8:
// - Marks: the tone mark on the vowel that carries it (a or e, else the o of
//   ou, else the last vowel; m, n and ng carry it when there is no vowel,
//   precomposed where Unicode has the letter: ḿ ń ň ǹ, so the text is NFC);
//   the neutral tone 5 unmarked: "zhōng", "lǜ", "xi";
// - Numbers: the letters and the digit: "zhong1", "lü4", "xi5";
// - None: the letters only: "zhong", "lü".
// With `v`, ü is written v ("lv4"). A name without a tone digit is written
// as it is.
std::string RenderSyllable(std::string_view syllable, ToneStyle style, bool v);
// The syllable in a form (Whole: as above).
std::string RenderSyllable(std::string_view syllable, const SyllableStyle& style);

// The inverse for readings written with tone marks or a final digit
// ("zhōng", "jun1", "de", "lüè"): letters with ü as v, then the tone.
std::string SyllableFromMarked(std::u16string_view reading);

// A syllable as a person writes it in a words file (valid UTF-8): letters,
// ü, v or u: for ü, and at most one tone mark (precomposed, or combining
// after its letter) or a final tone digit 1-5, no tone being the neutral
// one. In the table's form ("ci2", "lv4"), or empty when it is not one.
std::string SyllableFromWritten(std::string_view written);

} // namespace lumetra::reading
