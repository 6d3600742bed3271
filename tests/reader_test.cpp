#include "reading/linedecoder.h"
#include "reading/reader.h"
#include "reading/engine.h"
#include "stream/defaultrule.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

using namespace lumetra::reading;
using lumetra::reading::DefaultTablePath;
using lumetra::stream::WindowReadingTable;

namespace {

// The syllables Reader chooses for `text`, joined by spaces ("-" for a
// character it does not read).
std::string Read(const std::shared_ptr<const ReadingTable>& table, const char* text, bool sandhi = false)
{
    Reader reader(table, ReadOptions{sandhi, false});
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
    // A function-local static is initialised on the first call and kept until the program ends, so
    // the tests share one table and the returned reference stays valid.
    static const auto table = ReadingTable::Open(DefaultTablePath());
    return table;
}

} // namespace

// The installed table read in context: the same character takes the
// reading its word calls for.
TEST(Reader, ReadsCharactersInTheirWords)
{
    // Many cases come in pairs that hold one character in two readings, so a fixed default cannot
    // satisfy both: 长 is zhang3 in 长大 but chang2 in 很长. 他還沒有還書 needs hai2 and huan2 for 還 within a
    // single sentence.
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
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed text tells which row
    // failed.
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
        {"一个", "yi1 ge4", "yi2 ge4"}, // 个 after a numeral is only optionally light: gè
        {"一百", "yi1 bai3", "yi4 bai3"},
        {"一万", "yi1 wan4", "yi2 wan4"},
        {"一千块", "yi1 qian1 kuai4", "yi4 qian1 kuai4"},
        {"每周一次", "mei3 zhou1 yi1 ci4", "mei3 zhou1 yi2 ci4"},
        {"看一看", "kan4 yi1 kan4", "kan4 yi5 kan4"}, // between a doubled verb
        {"去不去", "qu4 bu4 qu4", "qu4 bu5 qu4"},
        // 一 as a number keeps yī.
        {"第一", "di4 yi1", "di4 yi1"},
        {"十一", "shi2 yi1", "shi2 yi1"},
        {"一二三", "yi1 er4 san1", "yi1 er4 san1"},
        {"一九九一年", "yi1 jiu3 jiu3 yi1 nian2", "yi1 jiu3 jiu3 yi1 nian2"},
        {"三月一日", "san1 yue4 yi1 ri4", "san1 yue4 yi1 ri4"},
        {"星期一下午", "xing1 qi1 yi1 xia4 wu3", "xing1 qi1 yi1 xia4 wu3"},
        {"统一", "tong3 yi1", "tong3 yi1"},
        {"万一", "wan4 yi1", "wan4 yi1"},
        {"兩萬一千", "liang3 wan4 yi1 qian1", "liang3 wan4 yi1 qian1"}, // traditional numerals count as numerals
        {"一", "yi1", "yi1"}, // end of the run
        {"不", "bu4", "bu4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(Installed(), c.text), c.plain) << c.text;
        EXPECT_EQ(Read(Installed(), c.text, true), c.sandhi) << c.text;
    }
    // A syllable read neutral changes 一 by its own tone (gè): a user who
    // writes 一个 yī ge gets yí ge.
    auto words = std::make_shared<UserWords>(Installed());
    words->Add("一个 yī ge\n", "words.txt");
    Reader reader(Installed(), ReadOptions{true, false}, words);
    const std::u32string text = U"一个";
    std::uint16_t out[2];
    reader.Read(text.data(), text.size(), out);
    EXPECT_EQ(words->SyllableName(out[0]), "yi2");
    EXPECT_EQ(words->SyllableName(out[1]), "ge5");
}

// A character standing alone takes a full tone; only particles default to
// the neutral tone.
TEST(Reader, StandingAloneOnlyParticlesAreNeutral)
{
    // 地 is de5 after 慢慢 or 高兴 but di4 after the measure word in 这块地, and 得 is de5 between a verb
    // and its complement but de2 in 得了.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"李华来了", "li3 hua2 lai2 le5"},
        {"老伍和小傅", "lao3 wu3 he2 xiao3 fu4"},
        {"他在候车", "ta1 zai4 hou4 che1"},
        {"天气宜人", "tian1 qi4 yi2 ren2"},
        {"张友来吃饭", "zhang1 you3 lai2 chi1 fan4"},
        {"我们走了吧", "wo3 men5 zou3 le5 ba5"},
        {"你好吗", "ni3 hao3 ma5"},
        {"好啊", "hao3 a5"},
        {"我的书", "wo3 de5 shu1"},
        {"他们呢", "ta1 men5 ne5"},
        // 地 and 得 by their role.
        {"慢慢地走", "man4 man4 de5 zou3"},
        {"他高兴地说", "ta1 gao1 xing4 de5 shuo1"},
        {"这块地很大", "zhe4 kuai4 di4 hen3 da4"},
        {"他跑得很快", "ta1 pao3 de5 hen3 kuai4"},
        {"他得了第一名", "ta1 de2 le5 di4 yi1 ming2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

TEST(Reader, WeiForSomeoneWeiAsBe)
{
    // The word after 为 does not settle the tone by itself: 为我们做饭 takes wei4, yet 为大家所喜爱 takes wei2
    // because 所 further on makes it passive. In 为120平方米 each digit is a character of its own,
    // hence three dashes after wei2.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"他为我们做饭", "ta1 wei4 wo3 men5 zuo4 fan4"},
        {"大家为她加油", "da4 jia1 wei4 ta1 jia1 you2"},
        {"为这次比赛准备了很久", "wei4 zhe4 ci4 bi3 sai4 zhun3 bei4 le5 hen3 jiu3"},
        {"我为你骄傲", "wo3 wei4 ni3 jiao1 ao4"},
        {"以学习为主", "yi3 xue2 xi2 wei2 zhu3"},
        {"这本书为大家所喜爱", "zhe4 ben3 shu1 wei2 da4 jia1 suo3 xi3 ai4"},
        {"面积为120平方米", "mian4 ji1 wei2 - - - ping2 fang1 mi3"},
        {"他被贬为庶民", "ta1 bei4 bian3 wei2 shu4 min2"},
        {"认为", "ren4 wei2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

// After a numeral, an ordinal or a demonstrative a measure word takes the
// reading CC-CEDICT cites it with as a classifier.
TEST(Reader, MeasureWords)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"两行字", "liang3 hang2 zi4"},
        {"第四行", "di4 si4 hang2"},
        {"这行代码", "zhe4 hang2 dai4 ma3"},
        {"每行十个字", "mei3 hang2 shi2 ge4 zi4"},
        {"一行字", "yi1 hang2 zi4"}, // 一行 is a word ("a party"), but before a noun it counts
        {"金木水火土五行", "jin1 mu4 shui3 huo3 tu3 wu3 xing2"}, // no noun after it: the word's reading
        {"那只猫", "na4 zhi1 mao1"},
        {"两种方法", "liang3 zhong3 fang1 fa3"},
        {"三把椅子", "san1 ba3 yi3 zi5"},
        {"行走", "xing2 zou3"},
        // The same grammar in traditional text.
        {"這行代碼", "zhe4 hang2 dai4 ma3"},
        {"兩種方法", "liang3 zhong3 fang1 fa3"},
        {"幾行字", "ji3 hang2 zi4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

// A word of two readings by role reads as its neighbours make it: an
// adjective after a degree adverb, a verb before an aspect particle, a noun
// after a measure word; as jieba tags it, or its light twin, where nothing
// calls for a role.
TEST(Reader, WordsOfTwoReadingsByTheirRole)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"他为人很大方", "ta1 wei2 ren2 hen3 da4 fang5"},
        {"你怎么这么大意", "ni3 zen3 me5 zhe4 me5 da4 yi5"},
        {"他今天很精神", "ta1 jin1 tian1 hen3 jing1 shen5"},
        {"这是一种精神", "zhe4 shi4 yi1 zhong3 jing1 shen2"},
        {"他教会了我", "ta1 jiao1 hui4 le5 wo3"},
        {"苹果树开始结果了", "ping2 guo3 shu4 kai1 shi3 jie1 guo3 le5"},
        {"考试结果", "kao3 shi4 jie2 guo3"},
        {"一位教授在讲课", "yi1 wei4 jiao4 shou4 zai4 jiang3 ke4"},
        {"这个地方真漂亮", "zhe4 ge5 di4 fang5 zhen1 piao4 liang5"},
        {"他很有本事", "ta1 hen3 you3 ben3 shi5"},
        {"这道菜真好吃", "zhe4 dao4 cai4 zhen1 hao3 chi1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

TEST(Reader, VerbsAndTheirNouns)
{
    // The neighbours decide here: 看 is kan1 with 孩子 but kan4 with 书, and 重 is chong2 before 写 but
    // zhong4 before 达. 这种树 guards against taking 种树 as the verb phrase, since 这 makes 种 a measure
    // word.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"明天我得上班", "ming2 tian1 wo3 dei3 shang4 ban1"},
        {"你得好好学习", "ni3 dei3 hao3 hao3 xue2 xi2"},
        {"她在家看孩子", "ta1 zai4 jia1 kan1 hai2 zi5"},
        {"他在看书", "ta1 zai4 kan4 shu1"},
        {"他种了三棵树", "ta1 zhong4 le5 san1 ke1 shu4"},
        {"春天种了很多菜", "chun1 tian1 zhong4 le5 hen3 duo1 cai4"},
        {"这种树", "zhe4 zhong3 shu4"},
        {"数一数", "shu3 yi1 shu3"},
        {"还差十分钟", "hai2 cha4 shi2 fen1 zhong1"},
        {"他的成绩很差", "ta1 de5 cheng2 ji4 hen3 cha4"},
        {"个子长得快", "ge4 zi5 zhang3 de5 kuai4"},
        {"路很长", "lu4 hen3 chang2"},
        {"干啥", "gan4 sha2"},
        {"你在干什么", "ni3 zai4 gan4 shen2 me5"},
        {"把这里当自己家", "ba3 zhe4 li3 dang4 zi4 ji3 jia1"},
        {"他重写了一遍", "ta1 chong2 xie3 le5 yi1 bian4"},
        {"箱子重达五十公斤", "xiang1 zi5 zhong4 da2 wu3 shi2 gong1 jin1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

TEST(Reader, SurnamesReadAsSurnamesWhereTheyNameSomeone)
{
    // A surname reading needs a sign of a name, such as a title after it, 姓 before it or 小 before
    // it. The last rows bound that rule: 小区 keeps qu1 despite 小, and 那先生 keeps na4 despite the
    // title.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"曾老师", "zeng1 lao3 shi1"},
        {"他姓单", "ta1 xing4 shan4"},
        {"仇先生来了", "qiu2 xian1 sheng5 lai2 le5"},
        {"区经理", "ou1 jing1 li3"},
        {"解先生", "xie4 xian1 sheng5"},
        {"查老师", "zha1 lao3 shi1"},
        {"朴先生", "piao2 xian1 sheng5"},
        {"覃老师", "qin2 lao3 shi1"},
        {"翟先生", "zhai2 xian1 sheng5"},
        {"盖先生", "ge3 xian1 sheng5"},
        {"缪老师", "miao4 lao3 shi1"},
        {"小单", "xiao3 shan4"},
        {"尉迟恭", "yu4 chi2 gong1"},
        {"万俟先生", "mo4 qi2 xian1 sheng5"},
        // Not names.
        {"他曾经来过", "ta1 ceng2 jing1 lai2 guo4"},
        {"报仇", "bao4 chou2"},
        {"小区", "xiao3 qu1"},
        {"那先生", "na4 xian1 sheng5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

TEST(Reader, NamesModeReadsEachRunAsAName)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"单田芳", "shan4 tian2 fang1"},
        {"曾小明", "zeng1 xiao3 ming2"},
        {"解放", "xie4 fang4"},
        {"尉迟敬德", "yu4 chi2 jing4 de2"},
        {"欧阳修", "ou1 yang2 xiu1"},
        {"王乐", "wang2 le4"},
    };
    for (const auto& c : cases) {
        Reader reader(Installed(), ReadOptions{false, true});
        const std::u32string s = QString::fromUtf8(c.text).toStdU32String();
        std::vector<std::uint16_t> out(s.size());
        reader.Read(s.data(), s.size(), out.data());
        std::string joined;
        for (const std::uint16_t id : out)
            joined += (joined.empty() ? "" : " ") + std::string(Installed()->SyllableName(id));
        EXPECT_EQ(joined, c.expected) << c.text;
    }
}

// A handful of annotations in the development set does not overrule the
// dictionary, nor does a reading it gives only in a rare sense.
TEST(Reader, DefaultsStayWithTheDictionary)
{
    // 个子 must give ge4 although 一个 in the sandhi test gives ge5, so the neutral tone of one word
    // must not spread to another.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"咋办", "za3 ban4"},
        {"他抡起锤子", "ta1 lun1 qi3 chui2 zi5"},
        {"你说啥", "ni3 shuo1 sha2"},
        {"一只燕飞过", "yi1 zhi1 yan4 fei1 guo4"},
        {"罗先生", "luo2 xian1 sheng5"},
        {"佛", "fo2"},
        {"个子", "ge4 zi5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

// Without words every character is read alone with its one reading; the
// window's table works that way.
TEST(Reader, TableOfOneReadingPerCharacter)
{
    const auto table = ReadingTable::FromCharacters({{U'行', "hang2"}, {U'走', "zou3"}, {U'行', "xing2"}});
    EXPECT_EQ(Read(table, "行走x行"), "hang2 zou3 - hang2"); // the first listed wins
    EXPECT_EQ(Read(WindowReadingTable(), "行走的"), "hang2 zou3 de5");
    // Each character its own word, in order, its reading its default.
    const std::string text = "行走x行走行";
    ReadLine line;
    line.Reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    DecodeLine(p, p + text.size(), *table, false, line);
    Reader(table, ReadOptions{}).Read(line, true);
    const std::uint32_t begins[] = {0, 1, 3, 4, 5};
    ASSERT_EQ(line.wordCount, std::size(begins));
    for (std::size_t k = 0; k < line.wordCount; ++k) {
        EXPECT_EQ(line.words[k].begin, begins[k]);
        EXPECT_EQ(line.words[k].end, begins[k] + 1);
        EXPECT_EQ(line.words[k].kind, ReadWord::Alone);
        EXPECT_EQ(line.sources[begins[k]], Source::Default);
    }
    EXPECT_EQ(line.sources[2], Source::None);
}

// The word cut stays in the line for the writers: each run's words in
// order, with their classes; what the table does not read is in no word.
TEST(Reader, KeepsTheWordsOfTheLine)
{
    const struct {
        const char* text;
        bool names;
        const char* words; // each word's characters, "|" between words
    } cases[] = {
        {"我们去银行工作", false, "我们|去|银行|工作"},
        {"你好，世界！\r", false, "你好|世界"},
        {"abc 中国 def", false, "中国"},
        {"", false, ""},
        {"单田芳", true, "单田芳"},
        {"欧阳修", true, "欧阳修"},     // a name the dictionary lists
    };
    // The line of `text` decoded and read.
    auto read = [](ReadLine& line, std::string_view text, bool names) {
        Reader reader(Installed(), ReadOptions{false, names});
        line.Reserve(text.size());
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        DecodeLine(p, p + text.size(), *Installed(), false, line);
        reader.Read(line);
    };
    for (const auto& c : cases) {
        ReadLine line;
        read(line, c.text, c.names);
        std::string words;
        for (std::size_t k = 0; k < line.wordCount; ++k) {
            const ReadWord& w = line.words[k];
            ASSERT_LT(w.begin, w.end);
            ASSERT_LE(w.end, line.context);
            if (k > 0) {
                ASSERT_LE(line.words[k - 1].end, w.begin);
                words += '|';
            }
            words += line.Bytes(w.begin, w.end);
        }
        EXPECT_EQ(words, c.words) << c.text;
    }
    ReadLine line;
    read(line, "我们去银行", false);
    ASSERT_EQ(line.wordCount, 3u);
    EXPECT_EQ(line.words[0].Class(), WordClass::Pronoun);
    EXPECT_EQ(line.words[2].Class(), WordClass::Noun);
}

// Readings by a character's role and by what the dictionary's data says
// of its readings, in sentences of everyday text.
TEST(Reader, ReadsByRoleAndByTheDictionarysData)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        // 佛 alone is the Buddha (fú only in 仿佛).
        {"这尊佛很高", "zhe4 zun1 fo2 hen3 gao1"},
        // Only optionally light: locatives and directions ending a word, 个
        // after a numeral, 是 and 不 inside a word; other neutral tones stay.
        {"晚上回去", "wan3 shang4 hui2 qu4"},
        {"可是对不起", "ke3 shi4 dui4 bu4 qi3"},
        {"三个朋友", "san1 ge4 peng2 you5"},
        {"桌子上的东西", "zhuo1 zi5 shang4 de5 dong1 xi5"},
        // A particle never opens a clause.
        {"啊，你来了啊", "a4 - ni3 lai2 le5 a5"},
        // 地 links an adverbial also before a preposition phrase.
        {"他认真地对我说", "ta1 ren4 zhen1 de5 dui4 wo3 shuo1"},
        {"她轻轻地把门关上", "ta1 qing1 qing1 de5 ba3 men2 guan1 shang4"},
        // 为 with no verb after it in its clause is "is".
        {"他的职业为律师", "ta1 de5 zhi2 ye4 wei2 lv4 shi1"},
        {"他为我们唱歌", "ta1 wei4 wo3 men5 chang4 ge1"},
        // 甚 alone is "very"; shén only as 什 in 甚么.
        {"人数甚多", "ren2 shu4 shen4 duo1"},
        // A character no source reads takes its variant's reading.
        {"𠮷", "ji2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Installed(), c.text), c.expected) << c.text;
}

// Without the user's words the word cut gives the table's readings and the
// chooser looks only at what has rules; with them every word goes through
// the chooser. A words file that names none of a text's words reads it as
// no file does, with and without sources: words of two characters and
// longer, numerals before measure words, rules by role, runs of one
// character.
TEST(Reader, ReadsAlikeWithAndWithoutTheUsersWords)
{
    const char* const texts[] = {
        "中华人民共和国成立了", "他写了两行字，一行长", "王老师为我们唱歌", "银行行长走了",
        "我们重新开始吧", "行", "了！为？长。", "这尊佛很高，人数甚多", "她轻轻地把门关上了",
        "三个朋友在北京大学读书",
    };
    auto user = std::make_shared<UserWords>(Installed());
    user->Add("乒乓 ping1 pang1\n", "words.txt");
    Reader bulk(Installed()), chosen(Installed(), {}, user);
    for (const char* text : texts) {
        const std::u32string s = QString::fromUtf8(text).toStdU32String();
        std::vector<std::uint16_t> a(s.size()), b(s.size());
        std::vector<Source> sa(s.size()), sb(s.size());
        bulk.Read(s.data(), s.size(), a.data(), sa.data());
        chosen.Read(s.data(), s.size(), b.data(), sb.data());
        EXPECT_EQ(a, b) << text;
        EXPECT_EQ(sa, sb) << text;
        chosen.Read(s.data(), s.size(), b.data());
        EXPECT_EQ(a, b) << text;
    }
}
