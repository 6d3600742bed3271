#include "reading/model.h"
#include "reading/reader.h"
#include "reading/userwords.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace lumetra::reading;

namespace {

// The tiny table's 长 has a model, learned from a dozen sentences (tests/
// data/tiny-table/train.sent): zhǎng before 了, cháng before 的. The same
// table fitted but not trained has none.
std::shared_ptr<const ReadingTable> Trained()
{
    static const auto table = ReadingTable::Open(LUMETRA_TINY_TABLES "/tiny-little.dat");
    return table;
}
std::shared_ptr<const ReadingTable> Untrained()
{
    static const auto table = ReadingTable::Open(LUMETRA_TINY_TABLES "/tiny-fitted-little.dat");
    return table;
}

constexpr const char* kSources[] = {"-", "word", "user", "rule", "default", "model", "name"};

// Each character's syllable and source ("zhang3/model").
std::string Read(const std::shared_ptr<const ReadingTable>& table, const char* text,
                 std::shared_ptr<const UserWords> user = nullptr)
{
    Reader reader(table, {}, user);
    const std::u32string s = QString::fromUtf8(text).toStdU32String();
    std::vector<std::uint16_t> out(s.size());
    std::vector<Source> sources(s.size());
    reader.Read(s.data(), s.size(), out.data(), sources.data());
    std::string joined;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (out[i] == ReadingTable::kNoSyllable)
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += std::string(reader.SyllableName(out[i])) + "/" + kSources[static_cast<int>(sources[i])];
    }
    return joined;
}

} // namespace

TEST(Model, ReadsAStandingCharacterByItsContext)
{
    ASSERT_NE(Trained()->Find(U'长')->ruleKinds & format::kHasModel, 0);
    ASSERT_EQ(Trained()->Models().size(), 1u);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        // Sentences of its own, not those it learned from.
        {"老师长了", "lao3/word shi1/word zhang3/model le5/default"},
        {"这个城是长的", "zhe4/default ge4/default cheng2/default shi4/default chang2/model de5/default"},
        // A grammar rule decides before the model (长 after a degree adverb).
        {"城很长了", "cheng2/default hen3/default chang2/rule le5/default"},
        // A word holds its own reading.
        {"长城", "chang2/word cheng2/word"},
        // Alone in its run, with no word around it, the model does not read it.
        {"长。", "zhang3/default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Trained(), c.text), c.expected) << c.text;
}

// The user's own reading of a character is never the model's to change.
TEST(Model, TheUsersWordsWinOverIt)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("words.txt")).toStdString();
    std::ofstream(path) << "长 chang2\n";
    const auto user = LoadUserWords(Trained(), {path}, false);
    EXPECT_EQ(Read(Trained(), "老师长了", user), "lao3/word shi1/word chang2/user le5/default");
}

// A model changes only what it reads: with and without it, every other
// character reads alike.
TEST(Model, ChangesOnlyWhatItReads)
{
    const char* const lines[] = {"他们在银行长大", "老师长了", "这是长的", "我们行走",
                                 "个子长得快",     "一行字",   "城长",     "李老师姓曾"};
    auto split = [](const std::string& s) {
        std::vector<std::string> out;
        for (std::size_t a = 0; a <= s.size();) {
            const std::size_t e = std::min(s.find(' ', a), s.size());
            out.push_back(s.substr(a, e - a));
            a = e + 1;
        }
        return out;
    };
    for (const char* text : lines) {
        const std::vector<std::string> with = split(Read(Trained(), text)), without = split(Read(Untrained(), text));
        ASSERT_EQ(with.size(), without.size()) << text;
        for (std::size_t k = 0; k < with.size(); ++k) {
            if (with[k].find("/model") == std::string::npos) {
                EXPECT_EQ(with[k], without[k]) << text;
            }
        }
    }
}

TEST(Model, ScoresEachClass)
{
    const auto& table = *Trained();
    const format::ModelHead& model = table.Models()[0];
    ASSERT_EQ(model.classCount, 2);
    ReadLine line;
    const std::u32string text = U"城长了";
    line.Reserve(text.size());
    Reader reader(Trained());
    std::vector<std::uint16_t> out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        line.text[i] = text[i];
        line.entries[i] = table.Find(text[i]);
    }
    line.size = line.context = text.size();
    reader.Read(line);
    std::int32_t scores[format::kModelClasses];
    const Around around(line, 0, 1);
    ModelScores(table, model, around, table.Find(U'长')->syllable, false, scores);
    const std::uint16_t best = scores[0] >= scores[1] ? model.classes[0] : model.classes[1];
    EXPECT_EQ(table.SyllableName(best), "zhang3");
    EXPECT_EQ(ModelReading(table, model, around, table.Find(U'长')->syllable, false), best);
}
