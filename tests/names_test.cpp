// Personal names in running text, on the installed table: found by their
// evidence, read and written as names; words that look like names left
// alone.
#include "reading/engine.h"
#include "reading/readingtable.h"
#include "render/readinglines.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumetra;
using reading::ReadingTable;

namespace {

const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = reading::OpenTable({});
    return table;
}

std::string ByWord(const std::string& text, bool names = false)
{
    reading::ReadOptions read;
    read.byWord = true;
    read.names = names;
    render::WriteOptions write;
    write.byWord = true;
    return render::ReadingLines(Installed(), read, write, nullptr).ConvertText(text);
}

} // namespace

// A surname and a given name of one or two characters, by how often each
// character begins or is in the dictionary's names, against the words the
// cut makes of them, and by the words around (a title, a verb of saying, 叫).
TEST(Names, FoundInRunningText)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"李秀兰昨天来了。", "Lǐ Xiùlán zuótiān lái le."},
        {"我的同学张伟很聪明。", "Wǒ de tóngxué Zhāng Wěi hěn cōngming."},
        {"陈小燕和周海波结婚了。", "Chén Xiǎoyàn hé Zhōu Hǎibō jiéhūn le."},
        {"他叫周杰。", "Tā jiào Zhōu Jié."},
        {"黄海涛先生是工程师。", "Huáng Hǎitāo xiānsheng shì gōngchéngshī."}, // 黄海 a word, parted by the title
        {"欧阳明月说她不去了。", "Ōuyáng Míngyuè shuō tā bù qù le."},         // a compound surname
        {"王老师走进了教室。", "Wáng lǎoshī zǒujìnle jiàoshì."},               // a surname before a title
        {"老张和小李都来了。", "Lǎo Zhāng hé Xiǎo Lǐ dōu lái le."},           // forms of address
        // After a clause of its length, where the words around call for it.
        {"今天上午，李秀兰说要来。", "Jīntiān shàngwǔ, Lǐ Xiùlán shuō yào lái."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByWord(c.text), c.written) << c.text;
}

// A surname read otherwise as a word reads as a surname in a name, its
// given name as its characters read; the form of address and the reading
// follow the one finding (阿曾 Ā Zēng).
TEST(Names, SurnamesReadAsSurnames)
{
    const struct {
        const char* text;
        const char* read;
    } cases[] = {
        {"曾思远是班长", "zeng1 si1 yuan3 shi4 ban1 zhang3 "},
        {"单晓东喜欢画画", "shan4 xiao3 dong1 xi3 huan5 hua4 hua4 "},
        {"查丽娜在上海", "zha1 li4 na4 zai4 shang4 hai3 "},
        {"朴成浩来自韩国", "piao2 cheng2 hao4 lai2 zi4 han2 guo2 "},
        {"阿曾来了", "a1 zeng1 lai2 le5 "},
        // Not names: the words' and the adverb's readings.
        {"他曾经来过", "ta1 ceng2 jing1 lai2 guo4 "},
        {"单位的领导", "dan1 wei4 de5 ling3 dao3 "},
        {"解决问题", "jie3 jue2 wen4 ti2 "},
    };
    for (const auto& c : cases) {
        render::WriteOptions write;
        write.tone = render::ToneStyle::Numbers;
        EXPECT_EQ(render::ReadingLines(Installed(), {}, write, nullptr).ConvertText(c.text), c.read) << c.text;
    }
    EXPECT_EQ(ByWord("阿曾来了。"), "Ā Zēng lái le.");
}

// Words that look like names, and characters that are surnames in other
// places, are no names: a place's generic part, a function word, a word of
// the dictionary with nothing around that calls for a name, a foreign name,
// characters in verse, where most characters stand alone as words or a
// clause follows one just as long, a name hardly likelier than the words.
TEST(Names, LookAlikesAreNoNames)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"老农在田里干活。", "Lǎo nóng zài tián lǐ gànhuó."},
        {"他的办法很高明。", "Tā de bànfǎ hěn gāomíng."},
        {"我们要讲文明礼貌。", "Wǒmen yào jiǎng wénmíng lǐmào."},
        {"这是人类的一小步。", "Zhè shì rénlèi de yī xiǎo bù."},
        {"我和高平镇的朋友去。", "Wǒ hé Gāopíng zhèn de péngyou qù."},
        {"黄金的价格上涨了。", "Huángjīn de jiàgé shàngzhǎng le."},
        {"马丁·路德·金", "Mǎdīng Lùdé Jīn"},
        {"风急天高猿啸哀", "Fēng jí tiān gāo yuán xiào āi"},
        // Part of a clause after one just as long: verse's parallel clauses.
        {"小桥流水，枯藤老树，黄叶林边。", "Xiǎoqiáo liúshuǐ, kū téng lǎo shù, huáng yè lín biān."},
        {"江上风清，楼头月冷，红梅枝上。", "Jiāng shàngfēng qīng, lóu tóu yuè lěng, hóng méi zhī shàng."},
        // Hardly likelier than the words, with nothing around.
        {"我们喝了牛骨汤。", "Wǒmen hēle niú gǔ tāng."},
        {"这里有一座古佛。", "Zhèlǐ yǒu yī zuò gǔ fó."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByWord(c.text), c.written) << c.text;
}

// In names mode the whole run is the name, whatever the words in it.
TEST(Names, NamesModeReadsTheRunAsOneName)
{
    EXPECT_EQ(ByWord("单田芳", true), "Shàn Tiánfāng");
    EXPECT_EQ(ByWord("欧阳修", true), "Ōuyáng Xiū");
}
