/*
 * Holds the native conversion rule and the script to the same results. Rule() converts directly,
 * ByScript() runs the script template on text boxes, and both use the one embedded dictionary that
 * Dictionary() loads on first use. A table pins the expected text for both, including characters
 * that match in the middle of a reading. Hand-written dictionaries then check the lookup of the
 * native rule alone, and random lines compare the two ways without any expected text.
 */
#include "conversion/command.h"
#include "conversion/dictionary.h"
#include "conversion/script.h"
#include "conversion/transliterator.h"
#include "platform/scripthost.h"
#include "platform/textbox.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumetra;

namespace {

const QString& Dictionary()
{
    static const QString text = EmbeddedDictionaryText();
    return text;
}

const Transliterator& Rule()
{
    static const Transliterator rule(Dictionary());
    return rule;
}

// What the script template gives, through the whole assembly.
QString ByScript(const QString& line, const QString& dictionary = Dictionary())
{
    // New boxes for each call, so nothing a script leaves in them can reach the next line. The
    // dictionary goes in through memoPY and the script source through memoJSMB; memoJS starts
    // empty.
    StringBox memoJS, memoPY(dictionary), memoJSMB(ScriptTemplate());
    return ConvertLineByScript(line, memoJS, memoPY, memoJSMB);
}

} // namespace

TEST(Transliterator, ConvertsAsDocumented)
{
    // A character found in the dictionary is replaced by the text that follows it up to the next
    // comma, plus a space; one that is not found is copied without a space. So 中A文 gives "zhōng ",
    // then "A", then "wén ".
    const struct {
        QString input, expected;
    } cases[] = {
        {QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。"),
         QStringLiteral("diào yú dǎo shì zhōng guó gù yǒu lǐng tǔ ，yòu chēng zuò diào yú shān 、diào yǔ 、diào tái "
                        "huò zhě shì diào yú tái dǎo 。")},
        {QStringLiteral("你好，世界！"), QStringLiteral("nǐ hǎo ，shì jiè ！")},
        {QStringLiteral("拼音"), QStringLiteral("pīn yīn ")},
        {QStringLiteral("君子"), QStringLiteral("jun1 zǐ ")},
        {QStringLiteral("的"), QStringLiteral("de ")},
        {QStringLiteral("行"), QStringLiteral("háng ")},
        {QStringLiteral("中A文"), QStringLiteral("zhōng Awén ")},
        {QStringLiteral("abc 123,"), QStringLiteral("abc 123,")},
        {QStringLiteral("È"), QStringLiteral("È")}, // 200 itself is copied
        {QStringLiteral("〇兙瓩ü"), QStringLiteral("〇兙瓩ü")},
        {QStringLiteral("𠀀"), QStringLiteral("𠀀")}, // both surrogate halves copied
        {QString(), QString()},
        // A tone-marked letter occurs inside readings: it gets the rest of the
        // first reading holding it, and a space ("ǎ" first occurs in "ǎi").
        {QStringLiteral("ā"), QStringLiteral(" ")},
        {QStringLiteral("á"), QStringLiteral(" ")},
        {QStringLiteral("ǎ"), QStringLiteral("i ")},
        {QStringLiteral("à"), QStringLiteral("i ")},
        {QStringLiteral("ē"), QStringLiteral("i ")},
        {QStringLiteral("é"), QStringLiteral("ng ")},
        {QStringLiteral("ě"), QStringLiteral("i ")},
        {QStringLiteral("è"), QStringLiteral("i ")},
        {QStringLiteral("ī"), QStringLiteral(" ")},
        {QStringLiteral("í"), QStringLiteral(" ")},
        {QStringLiteral("ǐ"), QStringLiteral(" ")},
        {QStringLiteral("ì"), QStringLiteral(" ")},
        {QStringLiteral("ō"), QStringLiteral(" ")},
        {QStringLiteral("ó"), QStringLiteral(" ")},
        {QStringLiteral("ǒ"), QStringLiteral(" ")},
        {QStringLiteral("ò"), QStringLiteral(" ")},
        {QStringLiteral("ū"), QStringLiteral(" ")},
        {QStringLiteral("ú"), QStringLiteral(" ")},
        {QStringLiteral("ǔ"), QStringLiteral(" ")},
        {QStringLiteral("ù"), QStringLiteral(" ")},
        {QStringLiteral("ǘ"), QStringLiteral(" ")},
        {QStringLiteral("ǚ"), QStringLiteral(" ")},
        {QStringLiteral("ǜ"), QStringLiteral(" ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rule().Convert(c.input), c.expected) << c.input.toStdString();
        EXPECT_EQ(ByScript(c.input), c.expected) << "script: " << c.input.toStdString();
    }
}

TEST(Transliterator, HandMadeDictionaries)
{
    // An empty dictionary finds nothing, so the input is copied. A head with no text after it
    // still counts as found, with an empty reading, so only the space comes out.
    const struct {
        QString dictionary, input, expected;
    } cases[] = {
        {QString(), QStringLiteral("中文"), QStringLiteral("中文")},
        {QStringLiteral("中zhong,中x,"), QStringLiteral("中"), QStringLiteral("zhong ")},    // first occurrence wins
        {QStringLiteral("中zhong"), QStringLiteral("中中"), QStringLiteral("zhong zhong ")}, // no comma: to the end
        {QStringLiteral("文"), QStringLiteral("文"), QStringLiteral(" ")},
        {QStringLiteral("中") + QString(300, QLatin1Char('a')) + QLatin1Char(','), QStringLiteral("中"),
         QString(300, QLatin1Char('a')) + QLatin1Char(' ')}, // a very long reading
    };
    for (const auto& c : cases)
        EXPECT_EQ(Transliterator(c.dictionary).Convert(c.input), c.expected) << c.dictionary.left(20).toStdString();
}

TEST(Transliterator, NativeRuleEqualsTheScriptOnRandomLines)
{
    // Pieces the lines are made of: heads, characters without entry, marked
    // vowels, ASCII, characters the literal escapes, punctuation, È/É and
    // characters outside the BMP.
    QStringList pieces;
    const QString& dict = Dictionary();
    // Samples the dictionary at steps of 97 characters. The bound lets Chinese heads through and
    // drops the commas and the Latin letters of the readings.
    for (qsizetype i = 0; i < dict.size(); i += 97)
        if (dict[i].unicode() > 0x4000)
            pieces << QString(dict[i]);
    // Pieces are strings and not single QChars, so that a surrogate pair stays whole.
    for (const char* s :
         {"兙", "瓩", "〇", "㐀",     "ā",      "à",  "ǚ",  "ü",  "a",  "Z", "1", "4",  ",",  " ", "\"",
          "\\", "\r", "\n", "\u2028", "\u2029", "，", "。", "、", "！", "È", "É", "\t", "𠀀", "😀", "\xc2\xa0"})
        pieces << QString::fromUtf8(s);

    // The fixed seed makes a failing line come back on the next run.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length(0, 24);
    // Both bounds are inclusive, hence the minus 1.
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    QStringList lines;
    for (int i = 0; i < 2000; ++i) {
        QString line;
        // The length is drawn once per line; 0 gives an empty line, on which both ways must agree
        // too.
        for (int n = length(random); n > 0; --n)
            line += pieces[pick(random)];
        lines << line;
    }
    // ASSERT ends the test at the first line that differs, instead of reporting up to 2000 of
    // them.
    for (const QString& line : lines)
        ASSERT_EQ(Rule().Convert(line), ByScript(line)) << line.toStdString();
}
