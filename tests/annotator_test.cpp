/*
 * Checks how an annotator writes pinyin for the characters of a small table, as plain text and as
 * the body of a ruby page. Convert runs one style over one input and returns the output with the
 * stopping point, and TextOfPage turns a finished page back into its text, so a page can be
 * compared with the input it came from. Fixed cases cover tone styles, line ends and invalid
 * bytes; pseudo-random texts then repeat the round trip.
 */
#include "reading/annotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using namespace lumetra::reading;

namespace {

// Built once and shared by the tests. Only these four characters have readings here; the ü of 绿 is
// spelled v in the table, whatever form the output takes.
std::shared_ptr<const ReadingTable> Fixture()
{
    static const auto table =
        ReadingTable::FromCharacters({{U'中', "zhong1"}, {U'文', "wen2"}, {U'绿', "lv4"}, {U'的', "de5"}});
    return table;
}

struct Converted {
    std::string out;
    std::size_t consumed;
    bool invalid;
    std::uint64_t lineFeeds;
};

Converted Convert(const Style& style, const std::string& in, bool replace = false)
{
    const Annotator a(Fixture(), style);
    // The converter writes through a raw pointer, so the string is first sized to the bound for
    // this input and then cut back to where r.out stopped.
    std::string out(a.OutputBound(in.size()), '\0');
    const lumetra::LineConverter::Result r = a.Convert(in.data(), in.size(), out.data(), replace, 1);
    out.resize(static_cast<std::size_t>(r.out - out.data()));
    // r.stop points into the input, so the difference is the number of bytes read: the whole size,
    // or the offset of the first invalid byte.
    return {out, static_cast<std::size_t>(r.stop - in.data()), r.invalid, r.lineFeeds};
}

// The text of a ruby page with the annotations taken out and the escapes
// undone; fails the test on anything else that looks like markup.
std::string TextOfPage(const std::string& page, std::string* readings = nullptr)
{
    const std::size_t body = page.find("<body>");
    const std::size_t end = page.rfind("</body>\n</html>\n");
    EXPECT_NE(body, std::string::npos);
    // 16 is the length of the closing text searched for above, so nothing may follow it.
    EXPECT_EQ(end + 16, page.size());
    // The EXPECT checks above record a failure but carry on, so this return keeps the loop from
    // running on npos.
    if (body == std::string::npos || end == std::string::npos)
        return {};
    std::string text;
    for (std::size_t i = body + 6; i < end;) {
        // A ruby group gives its base to the text and its annotation to the readings:
        // <ruby>中<rt>zhōng</rt></ruby> adds 中 and "zhōng ". The offsets 6, 4 and 12 are the
        // lengths of the tags skipped.
        if (page.compare(i, 6, "<ruby>") == 0) {
            const std::size_t rt = page.find("<rt>", i);
            const std::size_t close = page.find("</rt></ruby>", i);
            text += page.substr(i + 6, rt - i - 6);
            if (readings)
                *readings += page.substr(rt + 4, close - rt - 4) + " ";
            i = close + 12;
        } else if (page[i] == '&') {
            static const std::pair<const char*, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : kEntities)
                if (page.compare(i, std::strlen(entity), entity) == 0) {
                    text += c;
                    // Moving past the whole entity undoes exactly one level of escaping: &amp;amp;
                    // yields & and then the plain letters amp; which together are the original
                    // &amp;.
                    i += std::strlen(entity);
                    known = true;
                    break;
                }
            EXPECT_TRUE(known) << page.substr(i, 8);
            // Without this return i would stay on the same ampersand and the loop would not end.
            if (!known)
                return {};
        } else {
            // A bare angle bracket outside a ruby group means that the text was not escaped.
            EXPECT_NE(page[i], '<') << "markup at " << i << ": " << page.substr(i, 20);
            EXPECT_NE(page[i], '>');
            text += page[i++];
        }
    }
    return text;
}

} // namespace

TEST(Annotator, TextKeepsEverythingButTheReadCharacters)
{
    // Each character read is followed by a space, even at the end of a line, while other text,
    // including letters that already carry tone marks, passes through unchanged. The rows for 绿
    // show the v flag choosing between lü4 and lv4.
    const struct {
        ToneStyle tone;
        bool v;
        std::string in, out;
    } cases[] = {
        {ToneStyle::Marks, false, "中文", "zhōng wén "},
        {ToneStyle::Numbers, false, "中文的", "zhong1 wen2 de5 "},
        {ToneStyle::None, false, "中文", "zhong wen "},
        {ToneStyle::Marks, false, "绿", "lǜ "},
        {ToneStyle::Numbers, false, "绿", "lü4 "},
        {ToneStyle::Numbers, true, "绿", "lv4 "},
        {ToneStyle::None, true, "绿", "lv "},
        // Lines, CR LF, a missing final newline, other text and tone letters.
        {ToneStyle::Marks, false, "a中\r\n\r\nhǎo 文", "azhōng \r\n\r\nhǎo wén "},
        {ToneStyle::Marks, false, "\n\n", "\n\n"},
        {ToneStyle::Marks, false, "", ""},
    };
    for (const auto& c : cases) {
        const Converted r = Convert({c.tone, c.v, Format::Text, false}, c.in);
        EXPECT_EQ(r.out, c.out) << c.in;
        EXPECT_EQ(r.consumed, c.in.size());
        EXPECT_FALSE(r.invalid);
    }
    EXPECT_EQ(Convert({}, "中\n文\n").lineFeeds, 2u);
}

TEST(Annotator, InvalidBytesStopOrAreReplaced)
{
    const Converted stopped = Convert({}, "中\n文\xFF中");
    EXPECT_TRUE(stopped.invalid);
    // 中 takes three bytes, the line feed one and 文 three, so reading stops at offset 7, on the bad
    // byte, and the 中 after it is not converted.
    EXPECT_EQ(stopped.consumed, 7u);
    EXPECT_EQ(stopped.out, "zhōng \nwén "); // what precedes the bad byte
    EXPECT_EQ(stopped.lineFeeds, 1u);
    // The two bytes E4 B8 begin a three-byte character that 文 cuts off; together they become one
    // U+FFFD, not two. The lone FF at the end becomes another.
    const Converted replaced = Convert({},
                                       "中\xE4\xB8"
                                       "文\xFF",
                                       true);
    EXPECT_FALSE(replaced.invalid);
    EXPECT_EQ(replaced.out, "zhōng \xEF\xBF\xBDwén \xEF\xBF\xBD");
    const Converted page = Convert({ToneStyle::Marks, false, Format::Ruby, false}, "<\xFF中", true);
    EXPECT_EQ(page.out, "&lt;\xEF\xBF\xBD<ruby>中<rt>zhōng</rt></ruby>");
}

TEST(Annotator, RubyPageGivesBackItsText)
{
    const Style ruby{ToneStyle::Marks, false, Format::Ruby, false};
    const Annotator a(Fixture(), ruby);
    const std::string in = "中文 <b>\"x\" & 'y'</b>\r\n\n的绿\n";
    std::string readings;
    // Convert yields only the body, so the prologue and epilogue are put around it to give
    // TextOfPage the tags it looks for.
    const std::string page = std::string(a.Prologue()) + Convert(ruby, in).out + std::string(a.Epilogue());
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">"));
    EXPECT_NE(page.find("white-space: pre-wrap"), std::string::npos) << "lines are kept as lines";
    EXPECT_EQ(TextOfPage(page, &readings), in);
    // Readings come in text order across lines, and de5 is written without a mark.
    EXPECT_EQ(readings, "zhōng wén de lǜ ");
    EXPECT_NE(page.find("<ruby>中<rt>zhōng</rt></ruby><ruby>文<rt>wén</rt></ruby> &lt;b&gt;&quot;x&quot; &amp; "
                        "&#39;y&#39;&lt;/b&gt;\r\n"),
              std::string::npos);

    // Any text: the page gives it back, and text output keeps its lines.
    std::mt19937 random(7);
    // The ready-made &amp; piece catches text that is wrongly taken as already escaped; the fixed
    // seed gives the same texts on each run.
    const char* pieces[] = {"中", "文", "的", "a", "<", ">", "&", "\"", "'", "\n", "\r\n", " ", "。", "𠀀", "&amp;"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int k = random() % 30; k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        EXPECT_EQ(TextOfPage(std::string(a.Prologue()) + Convert(ruby, text).out + std::string(a.Epilogue())), text);
        // Plain output cannot be turned back into its input, so only the number of line feeds is
        // compared.
        const std::string plain = Convert({}, text).out;
        EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    }
}
