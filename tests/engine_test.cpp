/*
 * Checks the opening of the reading table and the loading of words files, above all how failures
 * are reported. LoadError turns a thrown EngineError into an optional kind, so that success and
 * failure fit in one table of cases. The tests write their own files in a scratch directory, and
 * the last one points XDG_CONFIG_HOME into it to control which per-user file is found.
 */
#include "reading/engine.h"

#include "reading/userwords.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace lumetra::reading;

namespace {

const std::shared_ptr<const ReadingTable>& Installed()
{
    static const auto table = OpenTable({});
    return table;
}

// The kind of error loading `files` raises, or none.
std::optional<EngineError::Kind> LoadError(const std::vector<std::string>& files, bool userFile)
{
    try {
        LoadUserWords(Installed(), files, userFile);
        return std::nullopt;
    } catch (const EngineError& e) {
        return e.kind;
    }
}

} // namespace

// A file that cannot be read and a file read but wrong are told apart: the
// tool gives them different statuses, the window different messages.
TEST(Engine, WordsFilesFailByKind)
{
    lumetra::test::ScopedWorkDir dir;
    lumetra::test::WriteFile("good.txt", "长安 chang2 an1\n");
    lumetra::test::WriteFile("short.txt", "词语 ci2\n");
    lumetra::test::WriteFile("unknown.txt", "词 xyz1\n");
    ::mkdir("folder", 0755);
    using Kind = EngineError::Kind;
    // short.txt gives one syllable for two characters. The third case shows that one bad file
    // fails the whole load, even after a good one.
    const struct {
        std::vector<std::string> files;
        std::optional<Kind> error;
    } cases[] = {
        {{"good.txt"}, std::nullopt},
        {{"short.txt"}, Kind::Malformed},
        {{"good.txt", "unknown.txt"}, Kind::Malformed},
        {{"missing.txt"}, Kind::Unreadable},
        {{"folder"}, Kind::Unreadable},
    };
    // files.back() needs a list that is not empty, so the empty list is checked on its own below.
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(c.files, false), c.error) << c.files.back();
    EXPECT_EQ(LoadUserWords(Installed(), {}, false), nullptr);
    try {
        OpenTable("/nonexistent/readings.dat");
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind, Kind::Unreadable);
        EXPECT_STREQ(e.what(), "cannot load the reading table '/nonexistent/readings.dat': No such file or directory");
    }
}

// The per-user file is read only when asked for and when it exists.
TEST(Engine, ThePerUserWordsFile)
{
    lumetra::test::ScopedWorkDir dir;
    const char* const old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may not survive the setenv below.
    const std::string saved = old ? old : "";
    const std::string config = dir.path().toStdString() + "/config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(LoadUserWords(Installed(), {}, true), nullptr) << "no file: no words";
    ::mkdir(config.c_str(), 0755);
    ::mkdir((config + "/lumetra").c_str(), 0755);
    lumetra::test::WriteFile(QString::fromStdString(config + "/lumetra/words.txt"), "词语 ci2\n");
    // The malformed file serves as a probe: an error proves it was read, and its absence on the
    // next line proves it was left alone.
    EXPECT_EQ(LoadError({}, true), EngineError::Kind::Malformed);
    EXPECT_EQ(LoadError({}, false), std::nullopt);
    lumetra::test::WriteFile(QString::fromStdString(config + "/lumetra/words.txt"), "长安 chang2 an1\n");
    const auto words = LoadUserWords(Installed(), {}, true);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->Size(), 1u);
    // A variable that was unset must be unset again, not left set to an empty string.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
