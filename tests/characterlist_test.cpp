/*
 * Checks which characters are taken from a list given directly or, after '@', from a file, and how
 * bad lists are refused. A helper turns both outcomes into one string, either the characters or
 * the status and message, so that plain comparisons cover success and failure alike.
 */
#include "cli/characterlist.h"
#include "stream/streamconverter.h"
#include "tests/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using lumetra::cli::CharacterList;
using lumetra::stream::Failure;
using lumetra::test::WriteFile;

namespace {

// The characters, or the failure's status and message.
std::string List(const std::string& value)
{
    // Only Failure is turned into text; any other exception escapes and fails the test.
    try {
        const std::u32string list = CharacterList(value, "--pinyin-for");
        std::string out;
        for (const char32_t c : list)
            out += QString::fromStdU32String(std::u32string(1, c)).toStdString();
        return out;
    } catch (const Failure& f) {
        return std::to_string(f.status) + " " + f.message;
    }
}

} // namespace

TEST(CharacterList, TheChineseCharactersOfTheListOrItsFile)
{
    QTemporaryDir dir;
    const std::string lesson = dir.filePath(QStringLiteral("lesson.txt")).toStdString();
    WriteFile(QString::fromStdString(lesson), "第一课：行、长\n生字 长 重\n");
    // Repeats are dropped and the rest sorted: 行 is U+884C, 重 U+91CD and 长 U+957F.
    EXPECT_EQ(List("长行重行"), "行重长");
    EXPECT_EQ(List("@" + lesson), "一字生第行课重长"); // by code point
}

// Whatever a list names, it is read to its bound and no further, and every
// failure says what and where, with the status of the inputs' failures.
TEST(CharacterList, HostileListsFailWithTheirReason)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    // Writes the file and returns the '@' value that names it, so a case can create its own input.
    auto file = [&](const char* name, const QByteArray& bytes) {
        WriteFile(dir.filePath(QString::fromUtf8(name)), bytes);
        return "@" + path + "/" + name;
    };
    const struct {
        std::string value, expected;
    } cases[] = {
        {"@" + path, "3 cannot read the character list '" + path + "': Is a directory"},
        {"@" + path + "/missing", "3 cannot read the character list '" + path + "/missing': No such file or directory"},
        {"@/dev/zero", "2 the character list '/dev/zero' is larger than 1 MiB"},
        {file("bad.txt", "行\n长\xFF重"),
         "1 character list: " + path + "/bad.txt:2:2: invalid UTF-8 (illegal sequence FF) at byte offset 7"},
        {file("latin.txt", "abc, def."), "2 the character list '" + path + "/latin.txt' holds no Chinese character"},
        {file("marks.txt", "，。！"), "2 the character list '" + path + "/marks.txt' holds no Chinese character"},
        {file("empty.txt", ""), "2 the character list '" + path + "/empty.txt' holds no Chinese character"},
        {file("esc\x1B.txt", "a"), "2 the character list '" + path + "/esc\\033.txt' holds no Chinese character"},
        {"abc", "2 the character list 'abc' holds no Chinese character"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(List(c.value), c.expected) << c.value;
}
