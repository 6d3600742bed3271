#include "reading/reader.h"
#include "reading/userwords.h"
#include "reading/engine.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>

#include <thread>

#include <unistd.h>
#include <string>

using namespace lumetra::reading;
using lumetra::reading::DefaultTablePath;

namespace {

const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = ReadingTable::Open(DefaultTablePath());
    return table;
}

// The syllables read for `text` with the user's words of `file`.
std::string Read(const std::string& file, const char* text)
{
    auto words = std::make_shared<UserWords>(Installed());
    words->Add(file, "words.txt");
    Reader reader(Installed(), {}, words);
    const std::u32string s = QString::fromUtf8(text).toStdU32String();
    std::vector<std::uint16_t> out(s.size());
    std::vector<Source> sources(s.size());
    reader.Read(s.data(), s.size(), out.data(), sources.data());
    std::string joined;
    for (std::size_t i = 0; i < s.size(); ++i) {
        joined += joined.empty() ? "" : " ";
        joined += out[i] == ReadingTable::kNoSyllable ? std::string("-") : std::string(reader.SyllableName(out[i]));
        if (sources[i] == Source::User)
            joined += "*";
    }
    return joined;
}

} // namespace

// Tone marks or digits, ü as ü, v or u:, the neutral tone with 5 or no
// digit; comments, blank lines, a byte-order mark and CR LF; a later line
// for a word replaces an earlier one. A star marks a reading from the file.
TEST(UserWords, FormatsOfAWordsFile)
{
    const struct {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"东西 dōng xī\n", "东西", "dong1* xi1*"},
        {"东西 dong1 xi1\n", "东西", "dong1* xi1*"},
        {"东西 DONG1 xi\n", "东西", "dong1* xi5*"},
        {"东西 dong1 xi5\n", "东西", "dong1* xi5*"},
        {"绿女 lü4 nv3\n", "绿女", "lv4* nv3*"},
        {"绿女 lu:4 NÜ3\n", "绿女", "lv4* nv3*"},
        {"绿 lu\xCC\x88\xCC\x80\n", "绿", "lv4*"}, // decomposed: u, diaeresis, grave
        {"东西 do\xCC\x84ng xi\n", "东西", "dong1* xi5*"},
        {"\xEF\xBB\xBF# my words\r\n\r\n  东西 dōng xī\r\n", "东西", "dong1* xi1*"},
        {"东西 dōng xī\n东西 dōng xi\n", "东西", "dong1* xi5*"},
        {"东西\tdōng\u3000xī\n", "东西", "dong1* xi1*"},
        {"", "东西", "dong1 xi5"},
        // A syllable the table has only with other tones.
        {"吧女 bia4 nv3\n", "吧女", "bia4* nv3*"},
        // A comment after the syllables.
        {"东西 dōng xī  # not xi\n", "东西", "dong1* xi1*"},
        {"东西 dōng xī#\n", "东西", "dong1* xi1*"},
        // Written by word: fields of several syllables, spelled out.
        {"东西 dōngxī\n", "东西", "dong1* xi1*"},
        {"东西 DōngXi\n", "东西", "dong1* xi5*"},
        {"东西 dong1xi5\n", "东西", "dong1* xi5*"},
        {"东西南 dōng-xīnán\n", "东西南", "dong1* xi1* nan2*"},
        {"西安 Xī'ān\n", "西安", "xi1* an1*"},
        {"西安 Xī’ān\n", "西安", "xi1* an1*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.file, c.text), c.expected) << c.file;
}

// The user's words win over the table's, in cutting the run into words
// too, and over the rules of characters standing alone. A word of one
// character changes that character's default only: the table's words keep
// their readings and its rules still run.
TEST(UserWords, TakePrecedence)
{
    const struct {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "成长安全", "cheng2 zhang3 an1 quan2"},
        {"长安 cháng ān\n", "成长安全", "cheng2 chang2* an1* quan2"}, // cut where the table would not
        {"单田芳 shàn tián fāng\n", "单田芳说书", "shan4* tian2* fang1* shuo1 shu1"},
        {"单田 dan1 tian2\n单田芳 shàn tián fāng\n", "单田芳", "shan4* tian2* fang1*"}, // the longest
        {"为去 wéi qu4\n", "他为去做饭", "ta1 wei2* qu4* zuo4 fan4"},
        {"行 háng\n", "行", "hang2*"},
        {"行 háng\n", "银行里行人多", "yin2 hang2 li3 xing2 ren2 duo1"},
        {"银行 yín xíng\n", "銀行和银行", "yin2* xing2* he2 yin2* xing2*"}, // both scripts
        {"銀行 yín xíng\n", "银行", "yin2* xing2*"},
        {"长 zhǎng\n", "长", "zhang3*"},
        {"长 zhǎng\n", "路很长", "lu4 hen3 chang2"}, // after a degree adverb: its rule
        {"乐乐 yuè yue\n", "乐乐和乐乐", "yue4* yue5* he2 yue4* yue5*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.file, c.text), c.expected) << c.file;
}

TEST(UserWords, MalformedLinesNameTheFileAndLine)
{
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {"东西 dong1\n", "words.txt:1: '东西' has 2 characters but 1 syllable"},
        {"东 dong1 xi1\n", "words.txt:1: '东' has 1 character but 2 syllables"},
        {"# ok\n东西 dong1 xi1 ma5\n", "words.txt:2: '东西' has 2 characters but 3 syllables"},
        {"东西\n", "words.txt:1: '东西' has no reading"},
        {"东西 dong1 xyz1\n", "words.txt:1: unknown syllable 'xyz1'"},
        {"东西 dong1 xi7\n", "words.txt:1: unknown syllable 'xi7'"},
        {"东西 dōng xǐ1\n", "words.txt:1: unknown syllable 'xǐ1'"},
        {"东西 dōng 1\n", "words.txt:1: unknown syllable '1'"},
        {"\n\n东\xFF西 dong1 xi1\n", "words.txt:3: invalid UTF-8"},
        {"东x dong1 x\n", "words.txt:1: '东x': 'x' is not a Chinese character the reading table reads"},
        // One entry a line: a field after a complete reading is no second entry.
        {"银行 yin2 xing2 长安 chang2 an1\n", "words.txt:1: '长安' after the reading of '银行' (one word a line)"},
        {"银行 yín xíng 长安\n", "words.txt:1: '长安' after the reading of '银行' (one word a line)"},
        // Control characters of the file are shown escaped.
        {"东西 dong1 x\x1B[2Ji1\n", "words.txt:1: unknown syllable 'x\\033[2Ji1'"},
        {"东\x01 dong1\n", "words.txt:1: '东\\001': '\\001' is not a Chinese character the reading table reads"},
        // The bounds of a line and a file.
        {"东西 dong1 xi1\n东 " + std::string(5000, 'x') + "\n", "words.txt:2: the line is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        UserWords words(Installed());
        try {
            words.Add(c.file, "words.txt");
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const UserWordsError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_FALSE(e.unreadable);
        }
    }
    UserWords words(Installed());
    try {
        words.AddFile("/nonexistent/words.txt");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const UserWordsError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/words.txt: No such file or directory");
        EXPECT_TRUE(e.unreadable);
    }
}

TEST(UserWords, ThePerUserFileFollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    const struct {
        const char* config;
        const char* expected;
    } cases[] = {
        {"/tmp/config", "/tmp/config/lumetra/words.txt"},
        {"relative/config", "/home/user/.config/lumetra/words.txt"}, // not absolute: ignored
        {nullptr, "/home/user/.config/lumetra/words.txt"},
    };
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", "/home/user", 1);
    for (const auto& c : cases) {
        if (c.config)
            ::setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(UserWords::UserFilePath(), c.expected);
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    if (saved)
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// A words file may be a pipe, as --words=<(…) gives it; a folder is not a
// file.
TEST(UserWords, ReadFromAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "长安 chang2 an1\n";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    UserWords words(Installed());
    words.AddFile("/dev/fd/" + std::to_string(fds[0]));
    ::close(fds[0]);
    EXPECT_EQ(words.Size(), 1u);
    try {
        words.AddFile("/");
        ADD_FAILURE() << "a folder was read";
    } catch (const UserWordsError& e) {
        EXPECT_TRUE(e.unreadable);
        EXPECT_STREQ(e.what(), "/: Is a directory");
    }
}

// Lines end in LF, CR LF or a lone CR; a field of hundreds of syllables is
// spelled without recursion.
TEST(UserWords, LineEndsAndLongFields)
{
    EXPECT_EQ(Read("东西 dōng xi\r银行 yín xíng\r中 zhòng\r", "银行东西中"), "yin2* xing2* dong1* xi5* zhong4*");
    EXPECT_EQ(Read("东西 dōng xi\r\n银行 yín xíng\n", "银行东西"), "yin2* xing2* dong1* xi5*");
    std::string field;
    std::string word;
    for (int i = 0; i < 400; ++i) {
        field += "zhong1";
        word += "中";
    }
    UserWords words(Installed());
    EXPECT_NO_THROW(words.Add(word + " " + field + "\n", "words.txt"));
    EXPECT_EQ(words.LongestWord(std::u32string(400, U'中').data(), 400).length, 400u);
}

// Endless or huge inputs stop at their bounds, with the line they reached:
// /dev/zero at its first line, a pipe that never ends at 16 MiB.
TEST(UserWords, EndlessInputsStopAtTheirBounds)
{
    {
        UserWords words(Installed());
        try {
            words.AddFile("/dev/zero");
            ADD_FAILURE() << "/dev/zero was accepted";
        } catch (const UserWordsError& e) {
            EXPECT_EQ(std::string(e.what()), "/dev/zero:1: the line is longer than 4096 bytes");
            EXPECT_EQ(e.fault.kind, WordsFault::LineTooLong);
        }
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([w = fds[1]] {
        const std::string line = "东西 dōng xi\n";
        std::string block;
        while (block.size() < 65536)
            block += line;
        while (::write(w, block.data(), block.size()) > 0) {
        }
        ::close(w);
    });
    UserWords words(Installed());
    try {
        words.AddFile("/dev/fd/" + std::to_string(fds[0]));
        ADD_FAILURE() << "an endless pipe was accepted";
    } catch (const UserWordsError& e) {
        EXPECT_EQ(e.fault.kind, WordsFault::FileTooLarge) << e.what();
        EXPECT_NE(std::string(e.what()).find("larger than 16 MiB"), std::string::npos) << e.what();
    }
    ::close(fds[0]);
    writer.join();
}
