// The library through its C++ header: the same bytes as lumetra-pinyin in
// every style, the same from several threads at once, and the C++ side's
// errors. Only include/ is on the include path and only the shared library
// is linked.
#include "lumetra/pinyin.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Binary mode keeps line ends as they are, which matters for comparing bytes. A file that cannot
// be opened gives an empty string, so callers that depend on the content assert that it is not
// empty.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The command goes through the shell, which splits args into separate options. An exit status
// other than 0 is recorded as a failure naming the command, and whatever was read is still
// returned.
std::string Tool(const std::string& args, const std::string& file)
{
    const std::string command = std::string(LUMETRA_PINYIN_TOOL) + " --no-user-words " + args + " " + file;
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    // Appends exactly the n bytes read, so a short last block and zero bytes come through
    // unchanged.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    return out;
}

// The defaults are tone marks and pinyin, so most callers name only the flags.
lumetra::Style StyleOf(std::uint32_t flags, lumetra_tone tone = LUMETRA_TONE_MARKS,
                       lumetra_form form = LUMETRA_FORM_PINYIN)
{
    lumetra::Style s;
    s.flags = flags;
    s.tone = tone;
    s.form = form;
    return s;
}

// Each row says the same style twice, as options of the tool and as values for the library; the
// two halves must be changed together. The threads test also uses a row's index as the place of
// its result.
const struct StyleCase {
    const char* args;
    std::uint32_t flags;
    lumetra_tone tone;
    lumetra_form form;
} kStyles[] = {
    {"", 0, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--tone=numbers --v", LUMETRA_V, LUMETRA_TONE_NUMBERS, LUMETRA_FORM_PINYIN},
    {"--sandhi", LUMETRA_SANDHI, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--context", LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--context --tone=numbers", LUMETRA_CONTEXT, LUMETRA_TONE_NUMBERS, LUMETRA_FORM_PINYIN},
    {"--context --tone=none --v", LUMETRA_CONTEXT | LUMETRA_V, LUMETRA_TONE_NONE, LUMETRA_FORM_PINYIN},
    {"--context --tone=after-vowel", LUMETRA_CONTEXT, LUMETRA_TONE_AFTER_VOWEL, LUMETRA_FORM_PINYIN},
    {"--context --sandhi", LUMETRA_CONTEXT | LUMETRA_SANDHI, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--names", LUMETRA_NAMES, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--by-word", LUMETRA_BY_WORD, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN},
    {"--by-word --tone=numbers", LUMETRA_BY_WORD, LUMETRA_TONE_NUMBERS, LUMETRA_FORM_PINYIN},
    {"--context --form=initials", LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_INITIALS},
    {"--context --form=finals --y-w-initials", LUMETRA_CONTEXT | LUMETRA_Y_W_INITIALS, LUMETRA_TONE_MARKS,
     LUMETRA_FORM_FINALS},
    {"--context --form=first-letters", LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_FIRST_LETTERS},
    {"--context --form=zhuyin", LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_ZHUYIN},
    {"--context --form=wade-giles", LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_WADE_GILES},
};

} // namespace

TEST(Library, WritesWhatTheToolWritesInEveryStyle)
{
    lumetra::Engine engine;
    for (const char* file : {LUMETRA_SAMPLE_TEXT, LUMETRA_SENTENCES}) {
        const std::string text = Read(file);
        // Two empty outputs would be equal, so an unreadable sample must stop the test here.
        ASSERT_FALSE(text.empty()) << file;
        for (const StyleCase& c : kStyles) {
            lumetra::Session session(engine, StyleOf(c.flags, c.tone, c.form));
            // Comparing inside EXPECT_TRUE makes a mismatch print the options and the file instead
            // of two whole texts.
            EXPECT_TRUE(session.Convert(text) == Tool(c.args, file)) << c.args << " on " << file;
        }
    }
}

TEST(Library, OneEngineOnSeveralThreadsGivesWhatOneGives)
{
    lumetra::Engine engine;
    // The cut is by bytes and may fall inside a character. That does no harm here, since the
    // expected and the threaded results come from the same string.
    const std::string text = Read(LUMETRA_SENTENCES).substr(0, 200000);
    std::vector<std::string> expected;
    for (const StyleCase& c : kStyles)
        expected.push_back(lumetra::Session(engine, StyleOf(c.flags, c.tone, c.form)).Convert(text));
    // Each thread its own sessions, every style, in an order of its own.
    constexpr std::size_t kThreads = 4;
    const std::size_t styles = std::size(kStyles);
    // Every slot exists before a thread starts, and each thread writes only to its own row, so the
    // results need no lock and no vector grows while threads run.
    std::vector<std::vector<std::string>> got(kThreads, std::vector<std::string>(styles));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < styles; ++i) {
                // Thread t begins at style t and wraps round: with 16 styles, thread 3 takes 3 to
                // 15 and then 0 to 2. Different styles are thus in use on the one engine at the
                // same time.
                const StyleCase& c = kStyles[(i + t) % styles];
                lumetra::Session session(engine, StyleOf(c.flags, c.tone, c.form));
                session.Annotate(text.substr(0, 2000)); // the per-character calls share nothing either
                got[t][(i + t) % styles] = session.Convert(text);
            }
        });
    // All threads must have ended before got is read, and before the locals they hold by reference
    // go out of scope.
    for (std::thread& t : threads)
        t.join();
    for (std::size_t t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < styles; ++i)
            EXPECT_TRUE(got[t][i] == expected[i]) << "thread " << t << ", " << kStyles[i].args;
}

// Mapped, the table is the file's pages (one copy for every process that
// maps it), and reads as the copy does.
TEST(Library, ATableMappedReadsAsOneCopied)
{
    lumetra::Data mapped;
    mapped.mapTable = true;
    const std::string text = Read(LUMETRA_SAMPLE_TEXT);
    const std::string copied = lumetra::Session(lumetra::Engine(), StyleOf(LUMETRA_CONTEXT)).Convert(text);
    // This engine has a name, unlike the temporary one above, so that it is still open when the
    // process's maps are read below.
    lumetra::Engine engine(mapped);
    EXPECT_TRUE(lumetra::Session(engine, StyleOf(LUMETRA_CONTEXT)).Convert(text) == copied);
    EXPECT_NE(Read("/proc/self/maps").find("readings.dat"), std::string::npos) << "the file is mapped";
}

// Annotate gives one entry for each character, five here, while Words keeps 银行 together and gives
// four. The size assertions stop the test before an index could go out of range.
TEST(Library, AnnotatesAndCutsWords)
{
    lumetra::Engine engine;
    lumetra::Session session(engine, StyleOf(LUMETRA_CONTEXT));
    const std::vector<lumetra::Char> chars = session.Annotate("我在银行。");
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[2].text, "银");
    EXPECT_EQ(chars[3].reading.value_or(""), "háng");
    // The reading chosen in context stands first among the candidates.
    EXPECT_EQ(chars[3].candidates.front(), "háng");
    EXPECT_FALSE(chars[4].reading.has_value());

    const std::vector<lumetra::Word> words = session.Words("我在银行。");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[2].text, "银行");
    EXPECT_EQ(words[2].written, "yínháng");
    EXPECT_EQ(words[2].kind, LUMETRA_WORD_TABLE);
    EXPECT_EQ(words[3].kind, LUMETRA_WORD_OTHER);

    // By word, the first word of the sentence takes a capital and the Chinese full stop is written
    // as an ASCII one.
    lumetra::Session byWord(engine, StyleOf(LUMETRA_BY_WORD));
    const std::vector<lumetra::Word> written = byWord.Words("我们去北京。");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front().written, "Wǒmen");
    EXPECT_EQ(written.back().written, ".");
}

TEST(Library, FailuresAreErrorsWithTheirDetail)
{
    lumetra::Data data;
    data.wordsText = "# mine\n银行 yin2\n";
    try {
        lumetra::Engine engine(data);
        // Reached only if the constructor did not throw; FAIL leaves the test at once.
        FAIL() << "opened";
    } catch (const lumetra::Error& e) {
        EXPECT_EQ(e.Status(), LUMETRA_E_WORDS_MALFORMED);
        EXPECT_EQ(e.Detail().line, 2u);
        EXPECT_EQ(e.Detail().words_fault, LUMETRA_WORDS_COUNT_MISMATCH);
        EXPECT_EQ(e.Detail().characters, 2u);
        EXPECT_EQ(e.Detail().syllables, 1u);
    }
    // Deliberately not the usual yín háng, so the result shows that the user's entry wins over the
    // table's.
    data.wordsText = "银行 yin2 xing2\n";
    lumetra::Engine mine(data); // the user's words read in context, as the tool reads them
    EXPECT_EQ(lumetra::Session(mine).Convert("银行"), "yín xíng ");
    // Clears wordsText too, so that the missing file is the only cause of the next error.
    data = {};
    data.wordsFiles = {"/nonexistent/words.txt"};
    try {
        lumetra::Engine engine(data);
        FAIL() << "opened";
    } catch (const lumetra::Error& e) {
        EXPECT_EQ(e.Status(), LUMETRA_E_WORDS_UNREADABLE);
        EXPECT_EQ(e.Detail().sys_errno, ENOENT);
        EXPECT_STREQ(e.Detail().file, "/nonexistent/words.txt");
    }
}

// The range found is in bytes, three for each Chinese character here: 股 after 'A' ends at 4, and
// 微信 after 一 and a line feed is 4 to 10. A query may mix initials and whole syllables, must be
// used up entirely ("cqx" fails on 重庆), and an apostrophe forces a syllable break, so "xi'an" does
// not find 先.
TEST(Library, SearchFindsTextByAnyCommonReading)
{
    lumetra::Engine engine;
    lumetra::Session session(engine, StyleOf(LUMETRA_CONTEXT));
    const struct {
        const char* text;
        const char* query;
        bool found;
        std::size_t begin, end; // bytes
    } cases[] = {
        {"微信", "wx", true, 0, 6},     {"微信", "weix", true, 0, 6},  {"微信", "WeiXin", true, 0, 6},
        {"微信", "wxin", true, 0, 6},   {"微信", "xin", true, 3, 6},   {"我用微信", "wx", true, 6, 12},
        {"重庆", "cq", true, 0, 6},     {"重庆", "zq", true, 0, 6},    {"重庆", "cqx", false, 0, 0},
        {"西安", "xi'an", true, 0, 6},  {"先", "xi'an", false, 0, 0},  {"先", "xian", true, 0, 3},
        {"绿色", "lvs", true, 0, 6},    {"绿色", "lus", true, 0, 6},   {"A股", "ag", true, 0, 4},
        {"微信", "", false, 0, 0},      {"", "wx", false, 0, 0},       {"微信", "wxx", false, 0, 0},
        {"一\n微信", "wx", true, 4, 10}, // on its own line
    };
    for (const auto& c : cases) {
        const auto found = session.Match(c.text, c.query);
        EXPECT_EQ(found.has_value(), c.found) << c.text << " / " << c.query;
        // Dereferences only a match that was both found and expected; a disagreement is already
        // reported above.
        if (found && c.found) {
            EXPECT_EQ(*found, std::make_pair(c.begin, c.end)) << c.text << " / " << c.query;
        }
    }
}

TEST(Library, SortKeysOrderByReadingInContext)
{
    lumetra::Engine engine;
    lumetra::Session session(engine, StyleOf(LUMETRA_CONTEXT));
    // Each before the next: digits first; by letters (重庆 chong before
    // 传说 chuan; 长城 chang as read in its word); then by tone (妈 mā
    // before 麻 má); ü after u (路 lù before 旅 lǚ); then by the text.
    const char* const ordered[] = {"2号", "阿姨", "长城", "重庆", "传说", "路", "旅", "妈", "麻", "马", "骂"};
    // Compares neighbours only, and asks Compare and SortKey separately, so that the two cannot
    // disagree about the order unnoticed.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(session.Compare(ordered[i], ordered[i + 1]), 0) << ordered[i] << " " << ordered[i + 1];
        EXPECT_LT(session.SortKey(ordered[i]), session.SortKey(ordered[i + 1])) << ordered[i];
    }
    EXPECT_EQ(session.Compare("银行", "银行"), 0);
}
