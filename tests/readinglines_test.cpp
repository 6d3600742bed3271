/*
 * Checks how lines of text become pinyin text, ruby pages and JSON, by running ReadingLines and
 * comparing what comes out. Most tests go through Convert or Page with a four-character table, so
 * expected strings depend on nothing installed. Ruby output is parsed back by LinesOfPage and
 * compared with LinesOf, which splits the source text directly, so a page passes only if no
 * character is lost or left unescaped. The later tests use a full table and feed one long line in
 * pieces through FeedInPieces, then compare the result with the same line converted whole. Both
 * tables are built once and shared by the tests that use them.
 */
#include "reading/readingtable.h"
#include "render/document.h"
#include "reading/engine.h"
#include "render/readinglines.h"
#include "reading/userwords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace lumetra::render;
using lumetra::reading::ReadingTable;

namespace {

// A table of single characters and no words. Any word in a test that uses it has to come from
// UserWords.
std::shared_ptr<const ReadingTable> Fixture()
{
    // Built on the first call and kept for the whole run, so later calls hand out the same table.
    static const auto table =
        ReadingTable::FromCharacters({{U'中', "zhong1"}, {U'文', "wen2"}, {U'绿', "lv4"}, {U'的', "de5"}});
    return table;
}

// What one conversion gave: the bytes written, how far into the input it got, whether it stopped
// at bad bytes, and the newlines it counted.
struct Converted {
    std::string out;
    std::size_t consumed;
    bool invalid;
    std::uint64_t lineFeeds;
};

// Converts through the raw buffer interface: allocate the worst case, let the converter write from
// the start, then measure both end pointers against their beginnings.
Converted Convert(const WriteOptions& style, const std::string& in, bool replace = false)
{
    const ReadingLines a(Fixture(), {}, style);
    // The converter writes through a bare pointer, so the string must already have its full bound
    // in size, not merely in capacity.
    std::string out(a.OutputBound(in.size()), '\0');
    const lumetra::LineConverter::Result r = a.Convert(nullptr, in.data(), in.size(), out.data(), replace, 1);
    // Cuts off the unused rest of the bound; otherwise comparisons would see trailing NUL bytes.
    out.resize(static_cast<std::size_t>(r.out - out.data()));
    return {out, static_cast<std::size_t>(r.stop - in.data()), r.invalid, r.lineFeeds};
}

// The lines of a ruby page (one block each) with the annotations taken out
// and the escapes undone; fails the test on anything else that looks like
// markup. `readings` gets each reading and a space, `classes` each ruby's
// class and a space.
std::vector<std::string> LinesOfPage(const std::string& page, std::string* readings = nullptr,
                                     std::string* classes = nullptr)
{
    const std::size_t main = page.find("<main>\n");
    // Searched from the back, so the match is the last such sequence on the page.
    const std::size_t end = page.rfind("</main>\n<script>\n");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
    // returns a value. The early return below does the stopping instead.
    EXPECT_NE(main, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    EXPECT_TRUE(page.ends_with("</script>\n</body>\n</html>\n"));
    std::vector<std::string> lines;
    if (main == std::string::npos || end == std::string::npos)
        return lines;
    // Steps over `s` if it is next and otherwise leaves `i` alone, so alternatives can be tried
    // one after another at the same place.
    auto take = [&](std::size_t& i, std::string_view s) {
        const bool ok = page.compare(i, s.size(), s) == 0;
        if (ok)
            i += s.size();
        return ok;
    };
    // The 7 is the length of "<main>" and its newline. There is no increment: each block moves `i`
    // past itself.
    for (std::size_t i = main + 7; i < end;) {
        if (!take(i, "<div>") && !take(i, "<div lang=\"zh-Hant\">") && !take(i, "<div lang=\"zh-Hans\">")) {
            ADD_FAILURE() << "no block at " << page.substr(i, 20);
            return lines;
        }
        std::string line;
        // An empty line has its own form and must be tested first, since the loop below would
        // report its <br> as stray markup.
        if (take(i, "<br></div>\n")) {
            lines.push_back(line);
            continue;
        }
        while (!take(i, "</div>\n")) {
            if (take(i, "<ruby class=\"")) {
                // `i` stands just after the opening quote of the class, so the next quote ends its
                // value.
                const std::size_t close = page.find('"', i);
                if (classes)
                    *classes += page.substr(i, close - i) + " ";
                i = page.find("\">", close) + 2;
                // These must match the written markup exactly. The missing </rp> and </rt> are no
                // slip: HTML lets both end tags be left out.
                constexpr std::string_view kText = "<rp>(<rt lang=\"zh-Latn-pinyin\">";
                constexpr std::string_view kClose = "<rp>)</ruby>";
                const std::size_t rp = page.find(kText, i);
                // The base text is taken as it stands, with any combining mark or variation
                // selector that was kept inside the ruby.
                line += page.substr(i, rp - i);
                i = rp + kText.size();
                const std::size_t rt = page.find(kClose, i);
                if (readings) {
                    // The reading's text, its syllables' spans (by word) left out.
                    bool inTag = false;
                    // For <span class="t1">Zhōng</span> the '<' switches inTag on, the '>'
                    // switches it off but is itself skipped, and only Zhōng is kept.
                    for (const char c : page.substr(i, rt - i)) {
                        inTag = c == '<' || (inTag && c != '>');
                        if (!inTag && c != '>')
                            *readings += c;
                    }
                    *readings += " ";
                }
                i = rt + kClose.size();
            } else if (page[i] == '&') {
                // Only one entity is undone per pass, so a source text of "&amp;", written as
                // "&amp;amp;", comes back as "&amp;" and not as a bare '&'.
                static const std::pair<const char*, char> kEntities[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
                bool known = false;
                for (const auto& [entity, c] : kEntities)
                    if (take(i, entity)) {
                        line += c;
                        known = true;
                        break;
                    }
                // A '&' that starts none of these entities was not escaped. Returning is necessary
                // too: `i` has not moved, so the loop would never end.
                EXPECT_TRUE(known) << page.substr(i, 8);
                if (!known)
                    return lines;
            } else if (take(i, "<span class=\"cc\">U+")) {
                // Turns a shown code point back into its character: U+0001 is parsed as
                // hexadecimal 1 and added as UTF-8, so the line equals the source again.
                const std::size_t close = page.find("</span>", i);
                const char32_t c = static_cast<char32_t>(std::stoul(page.substr(i, close - i), nullptr, 16));
                line += QString::fromUcs4(&c, 1).toStdString();
                i = close + 7;
            } else {
                // Whatever is left must be plain text. A '<' or newline ends the parse, while a
                // stray '>' only fails the test and is then copied.
                EXPECT_NE(page[i], '<') << "markup at " << i << ": " << page.substr(i, 20);
                EXPECT_NE(page[i], '>');
                EXPECT_NE(page[i], '\n');
                if (page[i] == '<' || page[i] == '\n')
                    return lines;
                // Copies one byte at a time; the bytes of a longer UTF-8 character simply follow
                // each other through here.
                line += page[i++];
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines a page should show for `text`: without their CR.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // A final newline ends the last line without opening another: "a\n" is one line, "a\n\n" is
    // two, and empty text has none.
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::string line = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
        // Drops a single CR at the end of a line. One in the middle stays, as in "a\rb".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
}

// A whole page in the order it is written: head, converted lines, tail. The head needs the
// description of the same text, so that is made first.
std::string Page(const WriteOptions& style, const std::string& text)
{
    const DocumentInfo info = DescribeDocument("title", text, *Fixture());
    return DocumentHead(info, style) + Convert(style, text).out + DocumentTail(style);
}

} // namespace

// A reading is followed by a space even at the end of a line, so "a中\r\n" gives "azhōng \r\n";
// other text, CR included, passes unchanged. The `v` flag chooses between lv and lü where the tone
// is not a mark over the vowel.
TEST(ReadingLines, TextKeepsEverythingButTheReadCharacters)
{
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
        // All input must be used up, including a last line without a newline.
        EXPECT_EQ(r.consumed, c.in.size());
        EXPECT_FALSE(r.invalid);
    }
    EXPECT_EQ(Convert({}, "中\n文\n").lineFeeds, 2u);
}

TEST(ReadingLines, InvalidBytesStopOrAreReplaced)
{
    const Converted stopped = Convert({}, "中\n文\xFF中");
    EXPECT_TRUE(stopped.invalid);
    // 中 takes three bytes, the newline one and 文 three, so the bad byte is at offset 7.
    EXPECT_EQ(stopped.consumed, 7u);
    EXPECT_EQ(stopped.out, "zhōng \nwén "); // what precedes the bad byte
    EXPECT_EQ(stopped.lineFeeds, 1u);
    // The cut-off sequence E4 B8 becomes one replacement character, not one per byte, and the lone
    // FF becomes another.
    const Converted replaced = Convert({},
                                       "中\xE4\xB8"
                                       "文\xFF",
                                       true);
    EXPECT_FALSE(replaced.invalid);
    EXPECT_EQ(replaced.out, "zhōng \xEF\xBF\xBDwén \xEF\xBF\xBD");
    // The block is closed and ended with a newline although the input line has none.
    const Converted page = Convert({ToneStyle::Marks, false, Format::Ruby, false}, "<\xFF中", true);
    EXPECT_EQ(page.out, "<div>&lt;\xEF\xBF\xBD<ruby class=\"t1\">中<rp>(<rt lang=\"zh-Latn-pinyin\">zhōng"
                        "<rp>)</ruby></div>\n");
}

TEST(ReadingLines, RubyPageGivesBackItsLinesAsBlocks)
{
    const WriteOptions ruby{ToneStyle::Marks, false, Format::Ruby, false};
    const std::string in = "中文 <b>\"x\" & 'y'</b>\r\n\n的绿\n";
    std::string readings, classes;
    const std::string page = Page(ruby, in);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">"));
    EXPECT_NE(page.find("<title>title</title>"), std::string::npos);
    EXPECT_EQ(LinesOfPage(page, &readings, &classes), LinesOf(in));
    EXPECT_EQ(readings, "zhōng wén de lǜ ");
    // The class is the tone number after a t, with the neutral de5 as t5.
    EXPECT_EQ(classes, "t1 t2 t5 t4 ");
    EXPECT_NE(page.find("<div><br></div>\n"), std::string::npos) << "an empty line is an empty block";

    // Any text: the page gives back its lines, and text output keeps them.
    std::mt19937 random(7);
    // Chosen to collide with the markup: characters that need escaping, an entity already spelled
    // out, both line endings, and a four-byte character the table does not read.
    const char* pieces[] = {"中", "文", "的", "a", "<", ">", "&", "\"", "'", "\n", "\r\n", " ", "。", "𠀀", "&amp;"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        // Between 0 and 29 pieces, so empty texts come up as well. The fixed seed gives the same
        // texts on every run.
        for (int k = random() % 30; k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        EXPECT_EQ(LinesOfPage(Page(ruby, text)), LinesOf(text)) << text;
        const std::string plain = Convert({}, text).out;
        EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    }
}

// Controls and noncharacters, which HTML does not allow as text, are shown
// by their code points; a variation selector or combining mark stays with
// the character before it.
TEST(ReadingLines, RubyPagesShowWhatHtmlCannotHold)
{
    const WriteOptions ruby{ToneStyle::Marks, false, Format::Ruby, false};
    // The NUL case passes its length because a string built from a plain literal would end at the
    // NUL. A lone CR is shown as a code point, unlike the CR of a CR LF, which is dropped.
    const struct {
        std::string in;
        std::string fragment;
    } cases[] = {
        {std::string("a\0b", 3), "a<span class=\"cc\">U+0000</span>b"},
        {"a\x01\x1F\x7F\tb", "a<span class=\"cc\">U+0001</span><span class=\"cc\">U+001F</span>"
                               "<span class=\"cc\">U+007F</span>\tb"},
        {"\xC2\x85", "<span class=\"cc\">U+0085</span>"},
        {"\xEF\xB7\x90\xEF\xBF\xBE\xF4\x8F\xBF\xBF",
         "<span class=\"cc\">U+FDD0</span><span class=\"cc\">U+FFFE</span><span class=\"cc\">U+10FFFF</span>"},
        {"a\rb", "a<span class=\"cc\">U+000D</span>b"},
        {"中\xEF\xB8\x80文", ">中\xEF\xB8\x80<rp>"},  // U+FE00 inside the ruby of 中
        {"中\xCC\x81", ">中\xCC\x81<rp>"},              // a combining acute
        {"\xEF\xB8\x80中", "<div>\xEF\xB8\x80<ruby"},   // nothing before it: on its own
    };
    for (const auto& c : cases) {
        const std::string page = Page(ruby, c.in);
        EXPECT_NE(page.find(c.fragment), std::string::npos) << page.substr(page.find("<main>"));
        // Showing code points must lose nothing: parsed back, the page still gives the source
        // line.
        EXPECT_EQ(LinesOfPage(page), LinesOf(c.in)) << c.in;
    }
}

// A paragraph read whole and written in stretches (the rows a text box
// wraps it into): a word across two stretches keeps its reading.
TEST(ReadingLines, StretchesOfAParagraphReadAsAWhole)
{
    const ReadingLines lines(lumetra::reading::OpenTable({}), {}, {});
    const std::string paragraph = "我去银行工作";
    // Stretches are given by their end offsets in bytes. This cut falls at 9 of 18, between the
    // two characters of 银行.
    const std::size_t cut = std::string("我去银").size();
    const std::size_t ends[] = {cut, paragraph.size()};
    // 行 opens the second stretch yet reads háng, which it owes to the 银 in the stretch before.
    EXPECT_EQ(lines.ConvertStretches(paragraph, ends), (std::vector<std::string>{"wǒ qù yín ", "háng gōng zuò "}));
    const std::size_t whole[] = {paragraph.size()};
    EXPECT_EQ(lines.ConvertStretches(paragraph, whole), std::vector<std::string>{lines.ConvertText(paragraph)});
    // Ends may repeat: each yields its own string, even when there is nothing to write.
    const std::size_t none[] = {0, 0};
    EXPECT_EQ(lines.ConvertStretches("", none), (std::vector<std::string>{"", ""}));
}

TEST(ReadingLines, PagesAndJsonByWordCarryTheWrittenWords)
{
    // The fixture has no words, so this entry is what makes 中文 one word, written Zhōngwén.
    auto user = std::make_shared<lumetra::reading::UserWords>(Fixture());
    user->Add("中文 zhong1 wen2\n", "w");
    lumetra::reading::ReadOptions read;
    // By-word output is asked for twice, here for the reading and again in each WriteOptions for
    // the writing.
    read.byWord = true;
    const std::string text = "中文的(绿)&<b>\n\n文。\r\n";

    WriteOptions ruby;
    ruby.format = Format::Ruby;
    ruby.byWord = true;
    const DocumentInfo info = DescribeDocument("title", text, *Fixture());
    const std::string page =
        DocumentHead(info, ruby) + ReadingLines(Fixture(), read, ruby, user).ConvertText(text) + DocumentTail(ruby);
    std::string readings, classes;
    EXPECT_EQ(LinesOfPage(page, &readings, &classes), LinesOf(text));
    // Each line begins with a capital, and the syllables of a word are joined under a single ruby.
    EXPECT_EQ(readings, "Zhōngwén de lǜ Wén ");
    EXPECT_EQ(classes, "w w w w "); // (the fixture's 的 and 绿 have no other reading)
    // With tone colours a word needs a span for each syllable, as one class on the ruby cannot
    // hold two tones.
    ruby.toneColours = true;
    const std::string coloured = ReadingLines(Fixture(), read, ruby, user).ConvertText("中文");
    EXPECT_NE(coloured.find("<span class=\"t1\">Zhōng</span><span class=\"t2\">wén</span>"), std::string::npos)
        << coloured;

    WriteOptions json;
    json.format = Format::Json;
    json.byWord = true;
    const std::string lines = ReadingLines(Fixture(), read, json, user).ConvertText(text);
    const QList<QByteArray> rows = QByteArray::fromStdString(lines).split('\n');
    ASSERT_EQ(rows.size(), 4); // three lines and the end
    const QJsonObject first = QJsonDocument::fromJson(rows[0]).object();
    EXPECT_EQ(first["text"].toString(), QString::fromUtf8("中文的(绿)&<b>"));
    // Words are set apart by spaces, but none goes inside the bracket.
    EXPECT_EQ(first["written"].toString(), QString::fromUtf8("Zhōngwén de (lǜ)&<b>"));
    const QJsonArray tokens = first["tokens"].toArray();
    // The tokens are 中文, 的, the opening bracket, 绿, and then ")&<b>" as one piece of other text.
    ASSERT_EQ(tokens.size(), 5);
    EXPECT_EQ(tokens[0].toObject()["written"].toString(), QString::fromUtf8("Zhōngwén"));
    EXPECT_EQ(tokens[0].toObject()["syllables"].toArray(), QJsonArray({QString::fromUtf8("zhōng"), QString::fromUtf8("wén")}));
    EXPECT_EQ(tokens[2].toObject()["text"].toString(), "(");
    EXPECT_FALSE(tokens[2].toObject().contains("syllables"));
    EXPECT_EQ(tokens[4].toObject()["written"].toString(), QString::fromUtf8(")&<b>"));
    // The second row is the empty line, so 文 is in rows[2]. Its full stop is written as "." and
    // its CR is left out.
    EXPECT_EQ(QJsonDocument::fromJson(rows[2]).object()["written"].toString(), QString::fromUtf8("Wén."));
}

namespace {

const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = ReadingTable::Open(lumetra::reading::DefaultTablePath());
    return table;
}

// A line fed as the stream feeds one longer than its buffer: `piece`
// bytes read at a time, what the converter leaves given again.
struct Fed {
    std::string out;
    bool invalid = false;
    std::size_t consumed = 0;
};
// Returns the joined output and the offset in `line` where reading stopped. `piece` must be above
// zero, or the loop would never reach the end.
Fed FeedInPieces(const ReadingLines& lines, const std::string& line, std::size_t piece, bool replace = true)
{
    Fed r;
    const auto write = [&r](const char* data, std::size_t n) { r.out.append(data, n); };
    std::unique_ptr<lumetra::LineConverter::LongLine> long_ = lines.StartLongLine(replace, 7);
    // `have` counts the bytes that have arrived and `dropped` those the converter has finished
    // with. For a line of 250 bytes and pieces of 97, `have` goes 97, 194, 250; if the first call
    // consumes 60, the second is given the 134 bytes from offset 60.
    std::size_t dropped = 0, have = 0;
    for (;;) {
        have = std::min(line.size(), have + piece);
        const bool end = have == line.size();
        const auto fed = long_->Feed(line.data() + dropped, have - dropped, end, true, write);
        dropped += fed.consumed;
        // Stops at a bad sequence even when more pieces remain, so `consumed` is then the offset
        // of that sequence.
        if (fed.invalid || end) {
            r.invalid = fed.invalid;
            r.consumed = dropped;
            return r;
        }
    }
}

} // namespace

// A line read in windows gives what it gives read whole (JSON's layout
// aside), in every format, by word too, however the pieces come; a run
// longer than a window makes the window grow.
TEST(ReadingLines, LongLinesReadInWindowsAsWhole)
{
    std::string text;
    for (const char* s : {"银行行长说：“我们明天去北京。”他高高兴兴地走进来了，", "一百二十五个人在二〇〇八年来到北京大学。",
                          "abc 长大了吗？", "第一百二十名……西安的朋友", "\x01<b>&", "看看，人人，天天。"})
        text += s;
    std::string line;
    while (line.size() < 6000)
        line += text;
    // Only characters that are read, with no punctuation to break the run, and far longer than the
    // 128-byte window set below.
    std::string run;
    while (run.size() < 2000)
        run += "银行行长说我们明天去北京";
    for (const Format format : {Format::Text, Format::Ruby, Format::Json})
        for (const bool byWord : {false, true})
            for (const std::string* input : {&line, &run}) {
                lumetra::reading::ReadOptions read;
                // Ties the two options together so that sandhi is tested both on and off without
                // doubling the combinations.
                read.sandhi = !byWord;
                WriteOptions write;
                write.format = format;
                write.byWord = byWord;
                ReadingLines lines(Installed(), read, write);
                lines.SetWindowBytes(128);
                // The newline is added only here. The fed line carries none, and its output must
                // still end the same way.
                std::string whole = lines.ConvertText(*input + "\n", 7);
                // 97 is less than a window and cuts through characters, since 97 is 32 times 3
                // plus 1; 1000 covers several windows; the last gives everything at once.
                for (const std::size_t piece : {std::size_t{97}, std::size_t{1000}, input->size()}) {
                    const Fed fed = FeedInPieces(lines, *input, piece);
                    EXPECT_FALSE(fed.invalid);
                    std::string expected = whole;
                    if (format == Format::Json) {
                        // The text after the tokens, and other text in as
                        // many tokens as windows cut it.
                        const QJsonObject a = QJsonDocument::fromJson(QByteArray::fromStdString(whole)).object();
                        const QJsonObject b = QJsonDocument::fromJson(QByteArray::fromStdString(fed.out)).object();
                        EXPECT_EQ(a["line"], b["line"]);
                        EXPECT_EQ(a["text"], b["text"]);
                        EXPECT_EQ(a["written"], b["written"]);
                        // Keeps the tokens of characters that were read. Those must agree exactly,
                        // while other text may be divided differently.
                        auto words = [](const QJsonArray& tokens) {
                            QJsonArray out;
                            for (const QJsonValue& t : tokens)
                                if (t.toObject().contains("reading") || t.toObject().contains("syllables"))
                                    out.append(t);
                            return out;
                        };
                        EXPECT_EQ(words(a["tokens"].toArray()), words(b["tokens"].toArray()));
                        // The object must still be closed properly, with a string as its last
                        // value and one newline after it.
                        EXPECT_EQ(fed.out.rfind("\"}\n"), fed.out.size() - 3);
                        continue;
                    }
                    // Used only for the failure message, which then shows 60 bytes from the first
                    // difference instead of thousands. Both ends are given, so outputs of unequal
                    // length are fine.
                    const auto diff = std::mismatch(fed.out.begin(), fed.out.end(), expected.begin(), expected.end());
                    EXPECT_TRUE(fed.out == expected)
                        << int(format) << byWord << " piece " << piece << " input " << input->size() << " at "
                        << (diff.first - fed.out.begin()) << ": "
                        << fed.out.substr(static_cast<std::size_t>(diff.first - fed.out.begin()), 60) << " | "
                        << expected.substr(static_cast<std::size_t>(diff.second - expected.begin()), 60);
                }
            }
}

// Not readable further: what precedes the bad byte, and where it is.
TEST(ReadingLines, ALongLineStopsAtAnInvalidSequence)
{
    std::string line;
    while (line.size() < 3000)
        line += "我们明天去北京。";
    // The sentence is 24 bytes, so the loop stops at exactly 3000 and that is the bad byte's
    // offset. With pieces of 1000 it arrives only in the fourth, after three good ones.
    const std::size_t bad = line.size();
    line += "\xFF银行";
    const ReadingLines lines(Installed(), {}, {});
    ReadingLines small(Installed(), {}, {});
    small.SetWindowBytes(256);
    const Fed fed = FeedInPieces(small, line, 1000, false);
    EXPECT_TRUE(fed.invalid);
    EXPECT_EQ(fed.consumed, bad);
    // The expected text comes from converting just the part before the bad byte, whole and with
    // the default window.
    EXPECT_EQ(fed.out, lines.ConvertText(line.substr(0, bad)));
    // A page shows nothing of a line cut short before any of it was
    // written, as of a line read whole; after, what preceded it, closed.
    WriteOptions ruby;
    ruby.format = Format::Ruby;
    ReadingLines pages(Installed(), {}, ruby);
    pages.SetWindowBytes(256);
    // Here the bad byte follows two characters of three bytes, so it is in the first piece and
    // reading stops at 6.
    const std::string early = "我们" + std::string("\xFF") + line;
    const Fed none = FeedInPieces(pages, early, 1000, false);
    EXPECT_TRUE(none.invalid);
    EXPECT_EQ(none.consumed, 6u);
    EXPECT_EQ(none.out, "");
    const Fed some = FeedInPieces(pages, line, 1000, false);
    EXPECT_TRUE(some.invalid);
    EXPECT_EQ(some.consumed, bad);
    // The block is closed so that the markup stays balanced, but without the newline that a
    // finished line gets.
    EXPECT_TRUE(some.out.starts_with("<div>") && some.out.ends_with("</div>")) << some.out.substr(0, 40);
}
