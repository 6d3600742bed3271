/*
 * Checks RenderSyllable, which writes a numbered pinyin syllable in a chosen style, and
 * SyllableFromMarked, which reads marked or numbered text back into that numbered form. The
 * numbered form spells ü as v and ends in a tone digit, 5 being neutral. Each test walks a local
 * table whose rows hold an input and the text expected for it, so a new case is usually just a new
 * row. The tests share no state and can run in any order.
 */
#include "reading/syllable.h"

#include <gtest/gtest.h>

using namespace lumetra::reading;

TEST(Syllable, RenderedInEachStyle)
{
    const struct {
        const char* syllable;
        // Compared as exact text, so a precomposed letter and the same letter with a combining
        // mark are different results, though they look alike. The m2 row needs the single letter
        // U+1E3F, while m1 needs m followed by U+0304.
        const char* marks;
        const char* numbers;
        const char* none;
        // Digits with the last argument true, which keeps the v: lve4 stays lve4 here but becomes
        // lüe4 in the numbers column.
        const char* numbersV;
    } cases[] = {
        {"zhong1", "zhōng", "zhong1", "zhong", "zhong1"},
        {"guo2", "guó", "guo2", "guo", "guo2"},
        {"hao3", "hǎo", "hao3", "hao", "hao3"},
        {"xi5", "xi", "xi5", "xi", "xi5"},      // neutral: no mark
        {"liu4", "liù", "liu4", "liu", "liu4"}, // iu: the last vowel
        {"gui4", "guì", "gui4", "gui", "gui4"}, // ui: the last vowel
        {"dou1", "dōu", "dou1", "dou", "dou1"}, // ou: the o
        {"lve4", "lüè", "lüe4", "lüe", "lve4"}, // a or e before the rest
        {"nv3", "nǚ", "nü3", "nü", "nv3"},
        {"lv5", "lü", "lü5", "lü", "lv5"},
        {"er2", "ér", "er2", "er", "er2"},
        {"r5", "r", "r5", "r", "r5"},
        // No vowel: on the m or n, precomposed where Unicode has the letter.
        {"m2", "\u1E3F", "m2", "m", "m2"},
        {"m1", "m\u0304", "m1", "m", "m1"},
        {"m4", "m\u0300", "m4", "m", "m4"},
        {"ng3", "\u0148g", "ng3", "ng", "ng3"},
        {"n2", "\u0144", "n2", "n", "n2"},
        {"hng4", "h\u01F9g", "hng4", "hng", "hng4"},
        {"hm1", "hm\u0304", "hm1", "hm", "hm1"},
        {"mangmi", "mangmi", "mangmi", "mangmi", "mangmi"}, // no tone digit: as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderSyllable(c.syllable, ToneStyle::Marks, false), c.marks) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, ToneStyle::Numbers, false), c.numbers) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, ToneStyle::None, false), c.none) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, ToneStyle::Numbers, true), c.numbersV) << c.syllable;
    }
}

// The digit goes where the mark would sit, not at the end: zhong4 marks the o and gives zho4ng. In
// liu2 the marked u is last, so nothing seems to move. A neutral syllable loses its digit, de5
// giving de, whereas ToneStyle::Numbers keeps it.
TEST(Syllable, ToneDigitAfterTheMarkedLetter)
{
    const struct {
        const char* syllable;
        bool v;
        const char* written;
    } cases[] = {
        {"zhong4", false, "zho4ng"}, {"liu2", false, "liu2"}, {"dou1", false, "do1u"}, {"lve4", false, "lüe4"},
        {"lve4", true, "lve4"},      {"nv3", false, "nü3"},   {"de5", false, "de"},    {"ng2", false, "n2g"},
        {"hm1", false, "hm1"},       {"er2", false, "e2r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderSyllable(c.syllable, ToneStyle::AfterVowel, c.v), c.written) << c.syllable;
}

// The strict final restores what the spelling shortens or hides: gui4 gives uèi, lun2 gives uén,
// and ju2 gives ǘ because u after j stands for ü. The mark is placed anew on the full final, so
// liu4 has iòu in strict form but iù in loose form.
TEST(Syllable, InitialsFinalsFirstLettersAndZhuyin)
{
    // Strict: y and w are no initials, finals in full; loose: as written.
    const struct {
        const char* syllable;
        const char* initial;
        const char* final;
        // In these rows the loose initial and loose final joined together give back the whole
        // marked syllable, as y and ǒu do for you3.
        const char* looseInitial;
        const char* looseFinal;
        // First tone carries no mark, tones 2 to 4 follow the letters, and the neutral dot comes
        // before them, as in ˙ㄗ for zi5.
        const char* zhuyin;
    } cases[] = {
        {"zhong1", "zh", "ōng", "zh", "ōng", "ㄓㄨㄥ"},
        {"yi1", "", "ī", "y", "ī", "ㄧ"},
        {"you3", "", "iǒu", "y", "ǒu", "ㄧㄡˇ"},
        {"yu2", "", "ǘ", "y", "ú", "ㄩˊ"},
        {"yue4", "", "üè", "y", "uè", "ㄩㄝˋ"},
        {"yong3", "", "iǒng", "y", "ǒng", "ㄩㄥˇ"},
        {"ying2", "", "íng", "y", "íng", "ㄧㄥˊ"},
        {"wu3", "", "ǔ", "w", "ǔ", "ㄨˇ"},
        {"wei4", "", "uèi", "w", "èi", "ㄨㄟˋ"},
        {"weng1", "", "uēng", "w", "ēng", "ㄨㄥ"},
        {"liu4", "l", "iòu", "l", "iù", "ㄌㄧㄡˋ"},
        {"gui4", "g", "uèi", "g", "uì", "ㄍㄨㄟˋ"},
        {"lun2", "l", "uén", "l", "ún", "ㄌㄨㄣˊ"},
        {"ju2", "j", "ǘ", "j", "ú", "ㄐㄩˊ"},
        {"xun4", "x", "ǜn", "x", "ùn", "ㄒㄩㄣˋ"},
        {"lve4", "l", "üè", "l", "üè", "ㄌㄩㄝˋ"},
        {"nv3", "n", "ǚ", "n", "ǚ", "ㄋㄩˇ"},
        {"shi4", "sh", "ì", "sh", "ì", "ㄕˋ"},
        {"zi5", "z", "i", "z", "i", "˙ㄗ"},
        {"bo2", "b", "ó", "b", "ó", "ㄅㄛˊ"},
        {"jie3", "j", "iě", "j", "iě", "ㄐㄧㄝˇ"},
        {"xin1", "x", "īn", "x", "īn", "ㄒㄧㄣ"},
        {"er2", "", "ér", "", "ér", "ㄦˊ"},
        {"r5", "", "r", "", "r", "˙ㄦ"},
        {"m2", "", "\u1E3F", "", "\u1E3F", "ㄇˊ"},
        {"ng2", "", "\u0144g", "", "\u0144g", "ㄫˊ"},
        {"hm1", "h", "m\u0304", "h", "m\u0304", "ㄏㄇ"},
        {"xx5", "", "xx", "", "xx", "xx"}, // no vowel, no bopomofo: as it is
    };
    // Sets only the form and the y/w choice. Tone and v keep their defaults, and the marked finals
    // in the table hold only while the default tone is marks.
    const auto as = [](SyllableForm form, bool loose) {
        SyllableStyle s;
        s.form = form;
        s.ywInitials = loose;
        return s;
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::Initial, false)), c.initial) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::Final, false)), c.final) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::Initial, true)), c.looseInitial) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::Final, true)), c.looseFinal) << c.syllable;
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::Zhuyin, false)), c.zhuyin) << c.syllable;
        // The first letter is the one written, even in strict form: you3 gives y although its
        // strict initial is empty. Taking one byte as the expected value works because every row
        // starts with an ASCII letter.
        EXPECT_EQ(RenderSyllable(c.syllable, as(SyllableForm::FirstLetter, false)),
                  std::string(c.syllable).substr(0, 1))
            << c.syllable;
    }
    // Tone styles apply to finals; none leaves bopomofo bare.
    SyllableStyle numbers = as(SyllableForm::Final, false);
    // With digits and v together, xue2 loses its x, its u is read as ü and written v, and the
    // digit closes the final: ve2.
    numbers.tone = ToneStyle::Numbers;
    numbers.v = true;
    EXPECT_EQ(RenderSyllable("xue2", numbers), "ve2");
    SyllableStyle bare = as(SyllableForm::Zhuyin, false);
    // Without this, men5 would carry the neutral dot in front.
    bare.tone = ToneStyle::None;
    EXPECT_EQ(RenderSyllable("men5", bare), "ㄇㄣ");
}

// The apostrophe marks aspiration and is all that separates some pairs: zhi1 is chih¹ but chi1 is
// ch'ih¹. Similar finals can part ways by initial, so gui4 keeps its e as kuei⁴ while dui4 becomes
// tui⁴. Neutral tone gets no superscript, as in de5.
TEST(Syllable, WadeGiles)
{
    const struct {
        const char* syllable;
        const char* written;
    } cases[] = {
        {"zhong1", "chung¹"}, {"guo2", "kuo²"},   {"ren2", "jên²"},   {"qi1", "ch'i¹"},   {"xue2", "hsüeh²"},
        {"zi4", "tzŭ⁴"},     {"ci2", "tz'ŭ²"},   {"si4", "ssŭ⁴"},   {"zhi1", "chih¹"},  {"chi1", "ch'ih¹"},
        {"ri4", "jih⁴"},     {"ke3", "k'o³"},    {"de2", "tê²"},    {"gui4", "kuei⁴"},  {"hui2", "hui²"},
        {"dui4", "tui⁴"},    {"duo1", "to¹"},    {"shuo1", "shuo¹"}, {"lian2", "lien²"}, {"jie3", "chieh³"},
        {"yi1", "i¹"},       {"yin1", "yin¹"},   {"ye3", "yeh³"},   {"yan2", "yen²"},   {"you3", "yu³"},
        {"yue4", "yüeh⁴"},   {"yong3", "yung³"}, {"wei4", "wei⁴"},  {"wen2", "wên²"},   {"weng1", "wêng¹"},
        {"er2", "êrh²"},     {"ju2", "chü²"},    {"lve4", "lüeh⁴"}, {"xiong2", "hsiung²"}, {"de5", "tê"},
    };
    // The tone stays at its default for the loop, which this form writes as superscript digits.
    SyllableStyle wade;
    wade.form = SyllableForm::WadeGiles;
    for (const auto& c : cases)
        EXPECT_EQ(RenderSyllable(c.syllable, wade), c.written) << c.syllable;
    // Changes the style object the loop used, so it has to come after the loop.
    wade.tone = ToneStyle::None;
    EXPECT_EQ(RenderSyllable("zhong1", wade), "chung");
}

// Text with neither mark nor digit is taken as neutral, so de becomes de5. Only a written ü turns
// into v: lüè gives lve4 but luè gives lue4. The input is not checked for being one syllable, as
// mangmi5 shows.
TEST(Syllable, ReadFromToneMarksOrDigits)
{
    const struct {
        const char16_t* marked;
        const char* syllable;
    } cases[] = {
        {u"zhōng", "zhong1"}, {u"jun1", "jun1"}, {u"jun4", "jun4"}, {u"de", "de5"},
        {u"lüè", "lve4"},     {u"nǚ", "nv3"},    {u"luè", "lue4"},  {u"mangmi", "mangmi5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyllableFromMarked(c.marked), c.syllable);
}
