/*
 * Checks two conversions by table: RenderSyllable turns a syllable with a tone digit, and v for ü,
 * into a display style, and SyllableFromMarked turns marked or numbered text into that digit form.
 */
#include "reading/syllable.h"

#include <gtest/gtest.h>

using namespace lumetra::reading;

TEST(Syllable, RenderedInEachStyle)
{
    // The last column is the Numbers style with the flag set, which keeps v: "lve4" gives "lüe4"
    // without it and "lve4" with it. Tone 5 has no mark but keeps its digit in the Numbers style,
    // so "xi5" gives "xi" and "xi5".
    const struct {
        const char* syllable;
        const char* marks;
        const char* numbers;
        const char* none;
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

TEST(Syllable, ReadFromToneMarksOrDigits)
{
    // Text without mark or digit is read as tone 5, so "de" gives "de5". Only ü becomes v: "lüè"
    // gives "lve4", but "luè" stays "lue4". The two conversions are not exact inverses, since
    // "mangmi" renders as itself and reads back as "mangmi5".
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
