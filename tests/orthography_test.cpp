// Pinyin written by word over the installed table: the word division,
// capitals and numbers of the national orthography, rule group by rule
// group. The table's own data is the point here (CC-CEDICT's capitals, its
// idioms and words), so these read the real table.
#include "reading/engine.h"
#include "reading/readingtable.h"
#include "reading/userwords.h"
#include "render/readinglines.h"

#include <gtest/gtest.h>

#include <string>

using lumetra::reading::DefaultTablePath;
using lumetra::reading::ReadingTable;
using lumetra::reading::ReadOptions;
using lumetra::reading::UserWords;
using namespace lumetra::render;

namespace {

// Returns the shared pointer itself, since ReadingLines and UserWords are both built from it and
// so work on the same table.
const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = ReadingTable::Open(DefaultTablePath());
    return table;
}

// Converts text with pinyin by word switched on. The options come by value, so setting the flag
// here leaves the caller's copies alone, and a new ReadingLines is built for each call.
std::string ByWord(const std::string& text, WriteOptions write = {}, ReadOptions read = {},
                   std::shared_ptr<const UserWords> user = nullptr)
{
    // The reading and the writing options each have their own flag; callers need to set neither.
    read.byWord = write.byWord = true;
    return ReadingLines(Installed(), read, write, std::move(user)).ConvertText(text);
}

} // namespace

TEST(Orthography, WritesWordsAsTheStandardDoes)
{
    // Many rows work in pairs that show where a rule stops. 了 joins its verb in 看了三天 (kànle) but
    // stands apart at the end of 他来了 (lái le). 万 joins a numeral of one syllable (五万 wǔwàn, 十万
    // shíwàn) and stands apart after a longer one (十五万 shíwǔ wàn, 三百万 sānbǎi wàn).
    const struct {
        // A label for the failure message only; it has no part in the conversion.
        const char* rule;
        const char* text;
        const char* written;
    } cases[] = {
        {"a word's syllables joined", "我们明天去北京。", "Wǒmen míngtiān qù Běijīng."},
        {"aspect particles joined", "我看了三天的书。", "Wǒ kànle sān tiān de shū."},
        {"aspect particles joined", "他正看着电视。", "Tā zhèng kànzhe diànshì."},
        {"了 ending a sentence apart", "他来了。", "Tā lái le."},
        {"modal particles apart", "你知道吗？", "Nǐ zhīdào ma?"},
        {"的 地 得 apart", "吃得完，跑得快，慢慢地走。", "Chī de wán, pǎo de kuài, mànmàn de zǒu."},
        // 地 after a doubling is the particle, whatever word it would begin.
        {"的 地 得 apart", "他悄悄地下了床，轻轻地上了车。", "Tā qiāoqiāo de xiàle chuáng, qīngqīng de shàngle chē."},
        {"suffixes joined", "孩子们是科学家。", "Háizimen shì kēxuéjiā."},
        {"prefixes joined", "副部长，非金属。", "Fùbùzhǎng, fēijīnshǔ."},
        {"one-syllable complements joined", "看见，打死，听懂。", "Kànjiàn, dǎsǐ, tīngdǒng."},
        {"two-syllable complements apart", "他走进来了。", "Tā zǒu jìnlái le."},
        {"modal verbs apart", "我要去学校。", "Wǒ yào qù xuéxiào."},
        {"reduplication", "看看，人人，天天。", "Kànkan, rénrén, tiāntiān."},
        {"AABB with a hyphen", "他高高兴兴地走了。", "Tā gāogāo-xìngxìng de zǒu le."},
        {"idioms in halves", "一帆风顺", "Yīfān-fēngshùn"},
        {"idioms not in halves", "总而言之", "Zǒng'éryánzhī"},
        {"long words divided", "环境保护规划", "Huánjìng bǎohù guīhuà"},
        {"pronouns apart", "你好！", "Nǐ hǎo!"},
        {"每 各 apart", "每天，各国，各自。", "Měi tiān, gè guó, gèzì."},
        {"demonstratives as the dictionary writes them", "这个人，那些书。", "Zhège rén, nàxiē shū."},
        {"erhua", "孩子们在玩儿。等一会儿。", "Háizimen zài wánr. Děng yīhuìr."},
        {"apostrophes", "西安，天安门广场，平安。", "Xī'ān, Tiān'ānmén Guǎngchǎng, píng'ān."},
        {"proper nouns", "我们学习汉语。", "Wǒmen xuéxí Hànyǔ."},
        {"places: specific and generic", "北京大学在海淀区。", "Běijīng Dàxué zài Hǎidiàn Qū."},
        {"places: specific and generic", "他去了长江和黄河。", "Tā qùle Cháng Jiāng hé Huáng Hé."},
        {"places: specific and generic", "上海市和浙江省。", "Shànghǎi Shì hé Zhèjiāng Shěng."},
        {"places divided into their words", "四川盆地和青藏高原", "Sìchuān Péndì hé Qīng-Zàng Gāoyuán"},
        {"names", "毛泽东，诸葛亮，孔子。", "Máo Zédōng, Zhūgě Liàng, Kǒngzǐ."},
        {"names: compound surnames", "欧阳明是司马光的朋友。", "Ōuyáng Míng shì Sīmǎ Guāng de péngyou."},
        {"names: titles", "王老师，李先生。", "Wáng lǎoshī, Lǐ xiānsheng."},
        {"names: 老 小", "老张和小李。", "Lǎo Zhāng hé Xiǎo Lǐ."},
        {"foreign names", "马丁·路德·金", "Mǎdīng Lùdé Jīn"},
        {"foreign names: parts the word cut split", "她本名南茜·威彻·兰霍恩，生于美国。",
         "Tā běnmíng Nánxī Wēichè Lánhuò'ēn, shēng yú Měiguó."},
        {"numbers: 多 of an estimate", "约有40多种，三十多种，多年来。", "Yuē yǒu 40 duō zhǒng, sānshí duō zhǒng, duōnián lái."},
        {"numbers by groups", "一百二十五", "Yībǎi èrshíwǔ"},
        {"numbers by groups", "三千五百六十四", "Sānqiān wǔbǎi liùshísì"},
        {"numbers: zero apart", "四千零九十五", "Sìqiān líng jiǔshíwǔ"},
        {"numbers: 万", "三百万，十五万，五万，十万。", "Sānbǎi wàn, shíwǔ wàn, wǔwàn, shíwàn."},
        {"numbers: years digit by digit", "一九九七年", "Yī jiǔ jiǔ qī nián"},
        {"numbers: 第 with a hyphen", "第一，第二十，第一百二十名。", "Dì-yī, dì-èrshí, dì-yībǎi èrshí míng."},
        {"numbers: measure words apart", "三个人，一本书，两天。", "Sān gè rén, yī běn shū, liǎng tiān."},
        {"numbers: 十几 几十", "十几个，几十个。", "Shíjǐ gè, jǐshí gè."},
        {"Arabic digits kept", "2008年3月15日我有3个苹果。", "2008 nián 3 yuè 15 rì wǒ yǒu 3 gè píngguǒ."},
        {"citation tones", "一样，一定，不去。", "Yīyàng, yīdìng, bù qù."},
        {"quotes after a colon", "他说：“快来吧！”", "Tā shuō: \"Kuài lái ba!\""},
        {"book titles as quotes", "《红楼梦》是一本书。", "\"Hónglóu Mèng\" shì yī běn shū."},
        {"lines kept", "你好\n\n他来了。\r\n", "Nǐ hǎo\n\nTā lái le.\r\n"},
    };
    // Several rows share a rule name, so the text is printed too, to tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(ByWord(c.text), c.written) << c.rule << ": " << c.text;
}

TEST(Orthography, TonesInEveryStyle)
{
    // One sentence shows each setting's effect. 一个 becomes yí gè only with sandhi on. 绿 keeps its
    // ü with numbers, as lü4, and turns into lv only where v is set. A light syllable is 5 with
    // numbers and bare with marks. The apostrophe of Xī'ān stays in each style.
    const struct {
        ToneStyle tone;
        bool v;
        bool sandhi;
        const char* written;
    } cases[] = {
        {ToneStyle::Marks, false, false, "Xī'ān de péngyou yī gè lǜ de."},
        {ToneStyle::Marks, false, true, "Xī'ān de péngyou yí gè lǜ de."},
        {ToneStyle::Numbers, false, false, "Xi1'an1 de5 peng2you5 yi1 ge4 lü4 de5."},
        {ToneStyle::None, true, false, "Xi'an de pengyou yi ge lv de."},
    };
    for (const auto& c : cases) {
        // New options for each row, so no setting carries over from the row before.
        WriteOptions write;
        write.tone = c.tone;
        write.v = c.v;
        ReadOptions read;
        read.sandhi = c.sandhi;
        EXPECT_EQ(ByWord("西安的朋友一个绿的。", write, read), c.written);
    }
}

TEST(Orthography, NamesModeWritesSurnameAndGivenName)
{
    // Each line is one name and the line breaks are kept. 欧阳 is taken as a surname of two
    // characters, and 单 gets its surname reading Shàn.
    ReadOptions read;
    read.names = true;
    EXPECT_EQ(ByWord("李小明\n欧阳修\n单田芳\n", {}, read), "Lǐ Xiǎomíng\nŌuyáng Xiū\nShàn Tiánfāng\n");
}

TEST(Orthography, TheUsersWordsSetReadingAndWrittenForm)
{
    // Built on the same table that ByWord reads with.
    auto user = std::make_shared<UserWords>(Installed());
    // Add takes the text of a words file, one word to a line, with tones as marks or as numbers.
    user->Add("北京大学 Běijīng Dàxué\n一帆风顺 yīfān-fēngshùn\n长安 Cháng'ān\n小明 Xiao3 Ming2\n朋友 peng2 you3\n", "w");
    // The user's spaces, hyphens and capitals survive: Xiao3 Ming2 stays two capitalised words,
    // and yīfān-fēngshùn keeps its hyphen. The lower-case peng2 you3 is still joined into one
    // word, and its third tone replaces the light syllable the table gives (péngyou).
    EXPECT_EQ(ByWord("北京大学一帆风顺，长安的小明是朋友。", {}, {}, user),
              "Běijīng Dàxué yīfān-fēngshùn, Cháng'ān de Xiǎo Míng shì péngyǒu.");
}

TEST(Orthography, LeavesEveryOtherModeAlone)
{
    // Without the option the line is read and written as before.
    const ReadingLines plain(Installed(), {}, {});
    // By default each character's syllable stands alone, in lower case even at the start of the
    // sentence and in 北京, and the Chinese full stop is kept.
    EXPECT_EQ(plain.ConvertText("我们明天去北京。"), "wǒ men míng tiān qù běi jīng 。");
}

// The standard's phrase rules where the dictionary's entries or the word
// cut would write otherwise, and the light syllables of pinyin by word.
TEST(Orthography, PhraseRulesOverTheDictionarysEntries)
{
    // Some expected forms hang on a small detail. In 第一次 the numeral is tied to 第 by a hyphen
    // while 次 stays apart (dì-yī cì). 十月 stays in lower case although it names a month. After “走！”
    // the word ér is not capitalised, because the mark inside the quotation does not end the outer
    // sentence. 三萬五千元 must come out just as 三万五千元 does.
    const struct {
        const char* rule;
        const char* text;
        const char* written;
    } cases[] = {
        {"aspect 了 after any verb", "他们结了婚。", "Tāmen jiéle hūn."},
        {"aspect 过 light", "我吃过饺子。", "Wǒ chīguo jiǎozi."},
        {"a doubled verb's second syllable light", "你尝尝看。", "Nǐ chángchang kàn."},
        {"the dictionary's light syllables", "我认识他的朋友。", "Wǒ rènshi tā de péngyou."},
        {"erhua after a word the cut left alone", "我们去那边儿。", "Wǒmen qù nàbiānr."},
        {"AABB across the cut", "他明明白白地说了。", "Tā míngmíng-báibái de shuō le."},
        {"a saying by its words", "好饭不怕晚。", "Hǎo fàn bùpà wǎn."},
        {"第 and its numeral, the measure apart", "这是第一次，第二天，第三天。",
         "Zhè shì dì-yī cì, dì-èr tiān, dì-sān tiān."},
        {"a number's measure word never re-cut", "等了十分钟。", "Děngle shí fēnzhōng."},
        {"the same number in both scripts", "三萬五千元，三万五千元", "Sānwàn wǔqiān yuán, sānwàn wǔqiān yuán"},
        {"months are no proper nouns", "我们十月去。", "Wǒmen shíyuè qù."},
        {"a quotation's end mark ends no sentence", "他说：“走！”而我没动。", "Tā shuō: \"Zǒu!\" ér wǒ méi dòng."},
    };
    // Each rule name occurs once in this table, so the name alone identifies a failing row.
    for (const auto& c : cases)
        EXPECT_EQ(ByWord(c.text), c.written) << c.rule;
}
