#include "reading/reader.h"
#include "stream/streamconverter.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

using namespace lumetra::reading;
using lumetra::stream::DefaultTablePath;
using lumetra::stream::WindowReadingTable;

namespace {

// The syllables Reader chooses for `text`, joined by spaces ("-" for a
// character it does not read).
std::string Read(const std::shared_ptr<const ReadingTable>& table, const char* text, bool sandhi = false)
{
    Reader reader(table, ReaderOptions{sandhi, false});
    const std::u32string s = QString::fromUtf8(text).toStdU32String();
    std::vector<std::uint16_t> out(s.size());
    reader.Read(s.data(), s.size(), out.data());
    std::string joined;
    for (const std::uint16_t id : out) {
        if (!joined.empty())
            joined += ' ';
        joined += id == ReadingTable::kNoSyllable ? std::string("-") : std::string(table->SyllableName(id));
    }
    return joined;
}

const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = ReadingTable::Open(DefaultTablePath());
    return table;
}

} // namespace

// The installed table read in context: the same character takes the
// reading its word calls for.
TEST(Reader, ReadsCharactersInTheirWords)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"银行", "yin2 hang2"},
        {"行走", "xing2 zou3"},
        {"为了", "wei4 le5"},
        {"作为", "zuo4 wei2"},
        {"长大", "zhang3 da4"},
        {"很长", "hen3 chang2"},
        {"东西", "dong1 xi5"},
        {"这是什么东西", "zhe4 shi4 shen2 me5 dong1 xi5"},
        {"重庆", "chong2 qing4"},
        {"重要", "zhong4 yao4"},
        {"我们走了", "wo3 men5 zou3 le5"},
        {"他跑得很快", "ta1 pao3 de5 hen3 kuai4"},
        {"我还没吃饭", "wo3 hai2 mei2 chi1 fan4"},
        {"睡觉", "shui4 jiao4"},
        {"你觉得呢", "ni3 jue2 de5 ne5"},
        {"教书", "jiao1 shu1"},
        {"教育", "jiao4 yu4"},
        {"种子", "zhong3 zi5"},
        {"种树", "zhong4 shu4"},
        {"爱好", "ai4 hao4"},
        {"首都", "shou3 du1"},
        {"都是", "dou1 shi4"},
        {"快乐", "kuai4 le4"},
        {"音乐", "yin1 yue4"},
        {"睡着了", "shui4 zhao2 le5"},
        // Characters standing alone: grammar around them.
        {"一只猫", "yi1 zhi1 mao1"},
        {"这种人", "zhe4 zhong3 ren2"},
        {"路很长。", "lu4 hen3 chang2 -"},
        {"慢慢地走", "man4 man4 de5 zou3"},
        {"还书", "huan2 shu1"},
        // Traditional characters read as their simplified forms do.
        {"銀行", "yin2 hang2"},
        {"路很長", "lu4 hen3 chang2"},
        {"他還沒有還書", "ta1 hai2 mei2 you3 huan2 shu1"},
        // Other characters break runs and are not read.
        {"A中b国。", "- zhong1 - guo2 -"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

TEST(Reader, SandhiOfYiAndBuOnlyWhenAsked)
{
    const struct {
        const char* text;
        const char* plain;
        const char* sandhi;
    } cases[] = {
        {"不是", "bu4 shi4", "bu2 shi4"},
        {"不好", "bu4 hao3", "bu4 hao3"},
        {"一样", "yi1 yang4", "yi2 yang4"},
        {"一天", "yi1 tian1", "yi4 tian1"},
        {"一年", "yi1 nian2", "yi4 nian2"},
        {"一起", "yi1 qi3", "yi4 qi3"},
        {"第一", "di4 yi1", "di4 yi1"},   // ordinal
        {"十一", "shi2 yi1", "shi2 yi1"}, // numeral
        {"一九九一年", "yi1 jiu3 jiu3 yi1 nian2", "yi1 jiu3 jiu3 yi1 nian2"},
        {"一", "yi1", "yi1"}, // end of the run
        {"不", "bu4", "bu4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(Installed(), c.text), c.plain) << c.text;
        EXPECT_EQ(Read(Installed(), c.text, true), c.sandhi) << c.text;
    }
}

// Without words every character is read alone with its one reading; the
// window's table works that way.
TEST(Reader, TableOfOneReadingPerCharacter)
{
    const auto table = ReadingTable::FromCharacters({{U'行', "hang2"}, {U'走', "zou3"}, {U'行', "xing2"}});
    EXPECT_EQ(Read(table, "行走x行"), "hang2 zou3 - hang2"); // the first listed wins
    EXPECT_EQ(Read(WindowReadingTable(), "行走的"), "hang2 zou3 de5");
}
