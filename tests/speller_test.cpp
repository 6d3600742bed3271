// Pinyin text by word over a fixture of a few characters, each a word of
// its own: punctuation, spacing and sentence capitals.
#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/userwords.h"
#include "render/readinglines.h"

#include <gtest/gtest.h>

#include <string>

using lumetra::reading::ReadingTable;
using lumetra::reading::ReadOptions;
using lumetra::reading::UserWords;
using namespace lumetra::render;

namespace {

std::shared_ptr<const ReadingTable> Fixture()
{
    static const auto table = ReadingTable::FromCharacters(
        {{U'中', "zhong1"}, {U'文', "wen2"}, {U'西', "xi1"}, {U'安', "an1"}, {U'欧', "ou1"}});
    return table;
}

ReadingLines ByWord(std::shared_ptr<const UserWords> user = nullptr)
{
    ReadOptions read;
    read.byWord = true;
    WriteOptions write;
    write.byWord = true;
    return ReadingLines(Fixture(), read, write, std::move(user));
}

} // namespace

TEST(Speller, PunctuationAndSpacingOfWesternText)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"中文", "Zhōng wén"},
        {"中。文", "Zhōng. Wén"},
        {"中，文、中；文：中", "Zhōng, wén, zhōng; wén: zhōng"},
        {"中？文！中", "Zhōng? Wén! Zhōng"},
        {"中“文”中", "Zhōng \"wén\" zhōng"},
        {"中：“文”", "Zhōng: \"Wén\""},
        {"中‘文’", "Zhōng 'wén'"},
        {"中（文）中", "Zhōng (wén) zhōng"},
        {"《中》〈文〉", "\"Zhōng\" 'wén'"},
        {"【中】", "[Zhōng]"},
        {"中……文", "Zhōng... wén"},
        {"中——文", "Zhōng—wén"},
        {"中·文", "Zhōng Wén"},
        {"中\u3000文", "Zhōng wén"},
        {"中  文\t中", "Zhōng  wén\tzhōng"},
        {"中abc文", "Zhōng abc wén"},
        {"3中", "3 zhōng"},
        {"中３文", "Zhōng 3 wén"},
        {"3.5中", "3.5 zhōng"},
        {"中. 文", "Zhōng. Wén"},
        {"中,文", "Zhōng, wén"},
        {"(中)", "(Zhōng)"},
        {"中😀文", "Zhōng 😀 wén"},
        {"中&文", "Zhōng & wén"},
        {"中%", "Zhōng%"},
        {"中\r", "Zhōng\r"},
        {"。中", ". Zhōng"},
        {"", ""},
    };
    const ReadingLines lines = ByWord();
    for (const auto& c : cases)
        EXPECT_EQ(lines.ConvertText(c.text), c.written) << c.text;
}

TEST(Speller, ApostrophesAndCapitalsInsideWords)
{
    auto user = std::make_shared<UserWords>(Fixture());
    user->Add("西安 Xī'ān\n中文 zhong1 wen2\n欧安 ōu'ān\n", "w");
    const ReadingLines lines = ByWord(user);
    EXPECT_EQ(lines.ConvertText("中文西安，中欧安。"), "Zhōngwén Xī'ān, zhōng ōu'ān.");
    // A capital with a tone mark.
    EXPECT_EQ(lines.ConvertText("欧安"), "Ōu'ān");
}

TEST(Speller, StretchesOfAParagraphKeepTheirWriting)
{
    auto user = std::make_shared<UserWords>(Fixture());
    user->Add("西安 Xī'ān\n", "w");
    const ReadingLines lines = ByWord(user);
    // Stretches split inside a word and between words: together they are
    // the paragraph's writing.
    const std::string paragraph = "中西安。文";
    const std::size_t ends[] = {3, 6, 12, 15};
    const std::vector<std::string> rows = lines.ConvertStretches(paragraph, ends);
    std::string joined;
    for (const std::string& r : rows)
        joined += r;
    EXPECT_EQ(joined, "Zhōng Xī'ān. Wén");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Zhōng ");
}

// Text the writer does not read is copied byte for byte: an interpunct
// parts a foreign name's words only between two read characters, and the
// punctuation of a stretch that no read character touches keeps its form.
TEST(Speller, CopiesTextItDoesNotRead)
{
    const ReadingLines lines = ByWord();
    for (const char* dot : {"·", "・", "‧", "•", "･"}) {
        const std::string d = dot;
        const struct {
            std::string text, written;
        } cases[] = {
            {"中" + d + "文", "Zhōng Wén"}, // a foreign name's two words
            {"col" + d + "lecció", "col" + d + "lecció"},
            {"x" + d + "y 3" + d + "5", "x" + d + "y 3" + d + "5"},
            {"ジョン" + d + "スミス", "ジョン" + d + "スミス"},
            {d + " 中文", d + " Zhōng wén"}, // a bullet
            {"中a" + d + "b", "Zhōng a" + d + "b"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(lines.ConvertText(c.text), c.written) << c.text;
    }
    // The marks the writer gives their Latin forms, in a line without
    // Chinese characters: as they are.
    for (const char* text : {"Hello，world。", "（a）“b”《c》【d】……——", "ａｂｃ　１２３！", "？！；："})
        EXPECT_EQ(lines.ConvertText(text), text) << text;
}
