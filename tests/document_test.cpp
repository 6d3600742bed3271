/*
 * Checks how a page is described and wrapped. DescribeDocument derives a title and a script from a
 * file name, a sample of the text and the reading table; DocumentHead and DocumentTail turn such a
 * description and the write options into the HTML around the text. The markup is compared by exact
 * prefixes, suffixes and substrings, so a change to its wording has to be made here too.
 */
#include "render/document.h"

#include "reading/engine.h"
#include "reading/readingtable.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumetra::render;
using lumetra::reading::ReadingTable;

namespace {

const ReadingTable& Installed()
{
    // Opened on first use and kept until the program ends, so the reference returned stays valid
    // and the tests in this file share one table.
    static const auto table = lumetra::reading::OpenTable({});
    return *table;
}

} // namespace

// One rule for a page's title, the tool's and the window's: the file's
// name, else the first words of the text.
TEST(Document, TitledByTheFileNameOrTheFirstWords)
{
    // A file name wins over the sample and loses its directories. Without one, leading white space
    // is skipped and the title stops at the line's end, so the third case yields only 春眠不觉晓. The
    // limit counts characters, not UTF-8 bytes.
    const struct {
        const char* fileName;
        const char* sample;
        const char* title;
    } cases[] = {
        {"/home/teacher/课文/第一课.txt", "春眠不觉晓", "第一课.txt"},
        {"notes", "", "notes"},
        {"", "\n \r\n\t春眠不觉晓\r\n处处闻啼鸟", "春眠不觉晓"},
        {"", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},                     // twenty: whole
        {"", "一二三四五六七八九十一二三四五六七八九十一", "一二三四五六七八九十一二三四五六七八九十…"}, // cut after twenty
        {"", "", ""},
        {"", " \n\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeDocument(c.fileName, c.sample, Installed()).title, c.title) << c.sample;
}

TEST(Document, ScriptByTheCharactersWrittenOnlyInOne)
{
    const struct {
        const char* sample;
        Script script;
    } cases[] = {
        {"這行代碼很長", Script::Traditional},
        {"这行代码很长", Script::Simplified},
        {"中文 and 中文", Script::Simplified}, // neither shows: simplified
        {"", Script::Simplified},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeDocument("", c.sample, Installed()).script, c.script) << c.sample;
}

TEST(Document, HeadAndTailOfAPageOnly)
{
    WriteOptions ruby;
    ruby.format = Format::Ruby;
    // The title can hold whatever the file name or text holds, so markup characters and both kinds
    // of quote must come out as entities.
    const std::string head = DocumentHead({"<b>\"Tom\" & 'Jerry'</b>", Script::Traditional}, ruby);
    EXPECT_TRUE(head.starts_with("<!DOCTYPE html>\n<html lang=\"zh-Hant\">\n"));
    EXPECT_NE(head.find("<title>&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;</title>"), std::string::npos);
    EXPECT_TRUE(head.ends_with("<main>\n"));
    EXPECT_EQ(head.find(".t1 > rt"), std::string::npos) << "tone colours only when asked";
    EXPECT_NE(DocumentHead({"", Script::Simplified}, ruby).find("<title>拼音</title>"), std::string::npos);
    const std::string tail = DocumentTail(ruby);
    EXPECT_TRUE(tail.starts_with("</main>\n<script>\n") && tail.ends_with("</script>\n</body>\n</html>\n"));
    EXPECT_EQ(tail.find("innerHTML"), std::string::npos) << "the page's text never becomes markup";
    EXPECT_EQ(tail.find("fetch"), std::string::npos);
    ruby.toneColours = ruby.markUncertain = true;
    const std::string coloured = DocumentHead({"t", Script::Simplified}, ruby);
    EXPECT_NE(coloured.find(".t1 > rt"), std::string::npos);
    EXPECT_NE(coloured.find(".u > rt"), std::string::npos);
    // Readings a words file cannot hold offer no download.
    ruby.tone = ToneStyle::None;
    EXPECT_TRUE(DocumentHead({"t", Script::Simplified}, ruby).ends_with("<main data-tone=\"none\">\n"));
    // Back to marks, so that data-tone goes and the zhuyin form alone accounts for data-no-words.
    ruby.tone = ToneStyle::Marks;
    ruby.form = SyllableForm::Zhuyin;
    EXPECT_TRUE(DocumentHead({"t", Script::Simplified}, ruby).ends_with("<main data-no-words>\n"));
    // Plain text and JSON have no page around them, so both ends must be empty.
    for (const Format format : {Format::Text, Format::Json}) {
        WriteOptions options;
        options.format = format;
        EXPECT_EQ(DocumentHead({"title", Script::Simplified}, options), "");
        EXPECT_EQ(DocumentTail(options), "");
    }
}
