/*
 * Runs the pinyin command-line converter on small, broken and very large inputs and compares its
 * exit status, standard output and error text with exact bytes. Most tests go through RunCli,
 * which calls the tool's entry point inside the test process with temporary files as its three
 * descriptors. Where the timing of a pipe or the place of the program matters, a real child
 * process is started instead. For long inputs the expected text comes from Native, which converts
 * the whole text in memory with the embedded dictionary, so the tool's work in pieces and threads
 * is held against one plain pass.
 */
#include "cli/pinyincli.h"
#include "conversion/dictionary.h"
#include "conversion/transliterator.h"
#include "stream/streamconverter.h"
#include "tests/testsupport.h"
#include "text/encoding.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumetra;
using lumetra::test::ReadFile;
using lumetra::test::ScopedWorkDir;
using lumetra::test::WriteFile;

namespace {

// What one run left behind: the exit status and the full bytes of both output streams. The
// expectations use 0 for success, 1 for undecodable input, 2 for a bad command line or word file,
// 3 for input and output errors and 4 for a failing script engine.
struct RunResult {
    int status;
    QByteArray out, err;
};

// Runs lumetra-pinyin in-process with `input` as standard input.
RunResult RunCli(std::vector<std::string> args, const QByteArray& input = {})
{
    QTemporaryDir io; // not the current directory: inputs are named relative to that
    WriteFile(io.filePath(QStringLiteral("in")), input);
    // The tool gets plain descriptors, so each run needs its own three; real files also mean that
    // large outputs cannot block as a pipe with no reader would. They are opened and closed here,
    // and a file the tool never writes to still exists and reads back empty.
    const int in = ::open(QFile::encodeName(io.filePath(QStringLiteral("in"))).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(io.filePath(QStringLiteral("out"))).constData(), O_WRONLY | O_CREAT, 0600);
    const int err = ::open(QFile::encodeName(io.filePath(QStringLiteral("err"))).constData(), O_WRONLY | O_CREAT, 0600);
    const int status = cli::RunPinyin(args, {in, out, err});
    ::close(in);
    ::close(out);
    ::close(err);
    // Both files are read into the result before `io` goes out of scope, as its destructor removes
    // the directory with them.
    return {status, ReadFile(io.filePath(QStringLiteral("out"))), ReadFile(io.filePath(QStringLiteral("err")))};
}

// The expected output of the default mode, computed without the tool's reading, splitting or
// threading. The rule is a function-local static, so the dictionary text is parsed on the first
// call only and shared by the tests that follow in the same process.
QByteArray Native(const QByteArray& utf8)
{
    static const Transliterator rule(EmbeddedDictionaryText());
    return rule.Convert(QString::fromUtf8(utf8)).toUtf8();
}

// Encodes without a byte-order mark; callers add one where a case needs it. It works on UTF-16
// code units, so a character outside the basic plane would come out as its two surrogates in
// order. For 中, U+4E2D, big-endian gives 4E 2D and little-endian 2D 4E.
QByteArray Utf16(const QString& s, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : s) {
        out.append(char(bigEndian ? c.unicode() >> 8 : c.unicode() & 0xFF));
        out.append(char(bigEndian ? c.unicode() & 0xFF : c.unicode() >> 8));
    }
    return out;
}

// 31 characters, 93 bytes in UTF-8, with no line end: tests append the one they need. 钓鱼岛 and the
// punctuation show the output form, a space after each reading and none after copied text.
const QByteArray kSample = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。").toUtf8();
const QByteArray kSamplePinyin = QStringLiteral(
                                     "diào yú dǎo shì zhōng guó gù yǒu lǐng tǔ ，yòu chēng zuò diào yú shān 、diào yǔ "
                                     "、diào tái huò zhě shì diào yú "
                                     "tái dǎo 。")
                                     .toUtf8();

} // namespace

TEST(PinyinCli, ConvertsLinesKeepingTheirEnds)
{
    // A line end is copied as it came, `\r\n` or `\n`, and a last line without one does not gain
    // one. Empty input gives empty output. 𠀀 lies outside the basic plane and has no reading here,
    // so its four bytes must pass through whole.
    const struct {
        QByteArray in, out;
    } cases[] = {
        {kSample + "\n", kSamplePinyin + "\n"},
        {kSample, kSamplePinyin},
        {"中\r\n\r\n文", "zhōng \r\n\r\nwén "},
        {"\"中\"\na\\b\n", "\"zhōng \"\na\\b\n"},
        {"", ""},
        {"\n\n", "\n\n"},
        {"\xEF\xBB\xBF中", "zhōng "}, // the mark is not copied
        {"𠀀中", "𠀀zhōng "},
        {"a\n\uFFFE中文\n\uFEFF中\n", "a\n\uFFFEzhōng wén \n\uFEFFzhōng \n"}, // data, not marks
    };
    for (const auto& c : cases) {
        // One expected text serves both engines, so this also checks that they agree with each
        // other.
        for (const char* engine : {"--engine=native", "--engine=script"}) {
            const RunResult r = RunCli({engine}, c.in);
            EXPECT_EQ(r.status, 0) << engine << r.err.toStdString();
            EXPECT_EQ(r.out, c.out) << engine << " on " << c.in.toStdString();
        }
    }
}

TEST(PinyinCli, ReadsFilesInOrderAndWritesAtomically)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("a.txt")), "中\n");
    WriteFile(dir.file(QStringLiteral("b.txt")), "文");
    // `-` stands for standard input at its place among the named files. b.txt has no line end, so
    // the output ends without one as well.
    const RunResult r = RunCli({"a.txt", "-", "b.txt"}, "的\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zhōng \nde \nwén ");

    EXPECT_EQ(RunCli({"-o", "out.txt", "a.txt"}).status, 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "zhōng \n");

    // The bad byte is on the second line, after a line that converts. Output for a.txt and for 文
    // can thus exist already when the error is met, and still none of it may reach out.txt.
    WriteFile(dir.file(QStringLiteral("bad.txt")), "文\n\xC0\n");
    const RunResult failed = RunCli({"--output=out.txt", "a.txt", "bad.txt"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "zhōng \n") << "untouched on error";
    EXPECT_EQ(RunCli({"-oout.txt", "missing.txt"}).status, 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "zhōng \n");
    // The four are a.txt, b.txt, bad.txt and out.txt. RunCli keeps its own files in another
    // directory, so they do not count, and hidden names are included to catch a leftover dot file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file left";
}

TEST(PinyinCli, Encodings)
{
    const QString text = QStringLiteral("中文\r\nā");
    // ā belongs in the text because the default rule rewrites tone-marked letters; it would show a
    // wrong decoding just as 中文 would. In the GBK row it is the pair A8 A1. Every row holds the
    // same text, so one expected value serves them all.
    const QByteArray expected = Native(text.toUtf8());
    const struct {
        const char* option;
        QByteArray in;
    } cases[] = {
        {"--encoding=auto", text.toUtf8()},
        {"--encoding=auto", "\xEF\xBB\xBF" + text.toUtf8()},
        {"--encoding=auto", "\xFF\xFE" + Utf16(text, false)},
        {"--encoding=auto", "\xFE\xFF" + Utf16(text, true)},
        {"--encoding=utf-16le", Utf16(text, false)},
        {"--encoding=utf-16be", "\xFE\xFF" + Utf16(text, true)},
        {"--encoding=gbk", QByteArray("\xD6\xD0\xCE\xC4\r\n\xA8\xA1")},
        {"--encoding=utf-8", "\xEF\xBB\xBF" + text.toUtf8()},
    };
    for (const auto& c : cases)
        for (const char* engine : {"--engine=native", "--engine=script"}) {
            const RunResult r = RunCli({c.option, engine}, c.in);
            EXPECT_EQ(r.status, 0) << c.option << r.err.toStdString();
            EXPECT_EQ(r.out, expected) << c.option << " " << engine << " " << c.in.toHex().toStdString();
        }
}

TEST(PinyinCli, InvalidInputIsReportedExactlyOrReplaced)
{
    const struct {
        std::vector<std::string> args;
        QByteArray in;
        std::string error;   // with --invalid=error
        // How many U+FFFD appear depends on the sequence. ED A0 80 is three illegal bytes and
        // gives three, while the truncated E4 B8 and the GBK pair D6 FF give one each.
        QByteArray replaced; // with --invalid=replace
    } cases[] = {
        {{},
         "ab\n中\xFF"
         "x\n",
         "(standard input):2:2: invalid UTF-8 (illegal sequence FF) at byte offset 6\n",
         "ab\nzhōng \xEF\xBF\xBDx\n"},
        {{},
         "\xE4\xB8",
         "(standard input):1:1: invalid UTF-8 (truncated sequence E4 B8) at byte offset 0\n",
         "\xEF\xBF\xBD"},
        {{},
         "a\xED\xA0\x80",
         "(standard input):1:2: invalid UTF-8 (illegal sequence ED) at byte offset 1\n",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{},
         "\xEF\xBB\xBF\n\xC0\x80",
         "(standard input):2:1: invalid UTF-8 (illegal sequence C0) at byte offset 4\n",
         "\n\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{"--encoding=gbk"},
         "\xD6\xD0\n\xD6\xFF",
         "(standard input):2:1: invalid GBK (illegal sequence D6 FF) at byte offset 3\n",
         "zhōng \n\xEF\xBF\xBD"},
        {{"--encoding=utf-16le"},
         QByteArray("a\0\x00\xDC", 4),
         "(standard input):1:2: invalid UTF-16LE (illegal sequence 00 DC) at byte offset 2\n",
         "a\xEF\xBF\xBD"},
        {{},
         "中文\n中\xFF",
         "(standard input):2:2: invalid UTF-8 (illegal sequence FF) at byte offset 10\n",
         "zhōng wén \nzhōng \xEF\xBF\xBD"},
        {{"--encoding=utf-16le"},
         QByteArray("a\0b", 3),
         "(standard input):1:2: invalid UTF-16LE (truncated sequence 62) at byte offset 2\n",
         "a\xEF\xBF\xBD"},
        // Illegal, not truncated: an overlong form, a value past U+10FFFF; a
        // lead byte stopped by ASCII is truncated.
        {{},
         "\xE0\x80\x80",
         "(standard input):1:1: invalid UTF-8 (illegal sequence E0) at byte offset 0\n",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{},
         "\xF4\x90\x80\x80",
         "(standard input):1:1: invalid UTF-8 (illegal sequence F4) at byte offset 0\n",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{},
         "\xE4\xB8"
         "a",
         "(standard input):1:1: invalid UTF-8 (truncated sequence E4 B8) at byte offset 0\n",
         "\xEF\xBF\xBD"
         "a"},
    };
    for (const auto& c : cases) {
        // Holds the output of the first engine, so that the second can be compared with it. In the
        // first round it is empty and value_or makes the output compare with itself.
        std::optional<QByteArray> nativeOut;
        for (const char* engine : {"--engine=native", "--engine=script"}) {
            auto args = c.args;
            args.push_back(engine);
            const RunResult failed = RunCli(args, c.in);
            EXPECT_EQ(failed.status, 1) << c.in.toHex().toStdString();
            // Both engines write the same bytes before stopping.
            EXPECT_EQ(failed.out, nativeOut.value_or(failed.out)) << engine << " " << c.in.toHex().toStdString();
            nativeOut = failed.out;
            EXPECT_EQ(failed.err.toStdString(), "lumetra-pinyin: " + c.error) << engine;
            // The same arguments are run again with one option added, so the only difference
            // between the two runs is how the bad bytes are treated.
            args.push_back("--invalid=replace");
            const RunResult replaced = RunCli(args, c.in);
            EXPECT_EQ(replaced.status, 0);
            EXPECT_EQ(replaced.out, c.replaced) << engine << " " << c.in.toHex().toStdString();
        }
    }
}

TEST(PinyinCli, UsageAndInputOutputErrors)
{
    // Rows with status 2 are mistakes in the command line, rows with status 3 are paths that
    // cannot be read or written. `/` is there because a directory can be opened for reading and
    // fails only when it is read. `-o` alone lacks its value.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* stdoutStart;
    } cases[] = {
        {{"--help"}, 0, "Usage: lumetra-pinyin"},
        {{"-h"}, 0, "Usage: lumetra-pinyin"},
        {{"--version"}, 0, "lumetra-pinyin (Lumetra) 1.0.201400805\n"},
        {{"--engine=perl"}, 2, ""},
        {{"--encoding=latin1"}, 2, ""},
        {{"--frobnicate"}, 2, ""},
        {{"-o"}, 2, ""},
        {{"/nonexistent/in.txt"}, 3, ""},
        {{"/"}, 3, ""},
        {{"-o", "/nonexistent/out.txt"}, 3, ""},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, "中");
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_TRUE(r.out.startsWith(c.stdoutStart)) << c.args[0] << ": " << r.out.toStdString();
        // Checks both directions: a successful run says nothing on standard error, and a failed
        // one must say something.
        EXPECT_EQ(r.err.isEmpty(), c.status == 0) << c.args[0] << ": " << r.err.toStdString();
    }

    {
        // The directory is also the current one while `dir` lives, which is why the files can be
        // opened below by their bare names. The block ends its life before the next ScopedWorkDir
        // is made.
        ScopedWorkDir dir;
        WriteFile(dir.file(QStringLiteral("in")), kSample);
        const int in = ::open("in", O_RDONLY);
        // On Linux each write to /dev/full fails with ENOSPC, so a full disk can be tested without
        // filling one.
        const int full = ::open("/dev/full", O_WRONLY);
        const int err = ::open("err", O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(cli::RunPinyin({}, {in, full, err}), 3) << "disk full";
        ::close(in);
        ::close(full);
        ::close(err);
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("err"))), "lumetra-pinyin: write error: No space left on device\n");
    }

    // Writing to a pipe with no reader raises SIGPIPE, whose default action ends the process. As
    // the tool runs inside the test process here, that would end the whole test program; getting
    // status 3 back shows that the failed write came back as an error instead.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]); // nobody reads
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), kSample);
    const int in = ::open("in", O_RDONLY);
    EXPECT_EQ(cli::RunPinyin({}, {in, fds[1], 2}), 3) << "a closed pipe is an output error, not a crash";
    ::close(in);
    ::close(fds[1]);
}

TEST(PinyinCli, LocatesInvalidInputDeepInALargeFile)
{
    // Several read buffers' worth, converted on two threads: the error is
    // still the first bad byte, and what precedes it is written.
    QByteArray in;
    int lines = 0;
    while (in.size() < 3'000'000) {
        in += kSample + (lines % 3 ? "\n" : "\r\n");
        ++lines;
    }
    // `abc` is three bytes and 中 three more, so the bad byte F5 comes 6 bytes after the good
    // lines. Counted in characters it is the fifth of its line, hence the column 5 expected below.
    const qsizetype offset = in.size() + 6;
    in += "abc中\xF5tail\n" + kSample + "\n";
    const RunResult r = RunCli({}, in);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(), "lumetra-pinyin: (standard input):" + std::to_string(lines + 1) +
                                       ":5: invalid UTF-8 (illegal sequence F5) at byte offset " +
                                       std::to_string(offset) + "\n");
    // `in.left(offset)` ends just before F5, so the output must hold the good lines and also
    // `abc中` from the line that failed.
    EXPECT_EQ(r.out, Native(in.left(offset)));
}

TEST(PinyinCli, KeepsEveryLineOfRandomInputs)
{
    // Random inputs, some longer than the tool's read buffer and with lines
    // longer than it, must give the rule's output: same line count, same ends.
    const char* pieces[] = {"中", "文", "ā", "a", " ", "\r", "\n", "\r\n", "，", "𠀀", "兙", "\"", "\\"};
    // A fixed seed: the sequence of std::mt19937 is laid down by the C++ standard, so each run
    // builds the same inputs and a failing round can be repeated by its number.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        // The first ten rounds take 0 to 199 pieces, so short and possibly empty inputs are
        // covered; the last two take 900000 pieces each.
        const int size = round < 10 ? int(random() % 200) : 900000; // ~2.5 MB in the last rounds
        QByteArray in;
        for (int i = 0; i < size; ++i) {
            const bool longLine = round == 11;
            const char* piece = pieces[random() % std::size(pieces)];
            if (longLine && piece[0] == '\n')
                continue;
            in += piece;
        }
        const RunResult r = RunCli({}, in);
        ASSERT_EQ(r.status, 0);
        // The count and the last byte are checked before the full text, so that a lost or added
        // line end is reported as such and not only as a difference between two huge strings.
        ASSERT_EQ(r.out.count('\n'), in.count('\n'));
        ASSERT_EQ(r.out.endsWith('\n'), in.endsWith('\n'));
        ASSERT_EQ(r.out, Native(in)) << "round " << round;
    }
}

TEST(PinyinCli, UnreadableInputsAreReportedAndTheOthersStillRun)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("a.txt")), "中\n");
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("sub")));
    // a.txt is named twice and must be converted twice. The failures before and between do not
    // stop the run, but they do decide its status.
    const RunResult r = RunCli({"missing.txt", "a.txt", "sub", "a.txt"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "zhōng \nzhōng \n");
    EXPECT_EQ(r.err, "lumetra-pinyin: missing.txt: No such file or directory\nlumetra-pinyin: sub: Is a directory\n");

    // With -o the target is replaced only when every input succeeded.
    WriteFile(dir.file(QStringLiteral("out.txt")), "old");
    EXPECT_EQ(RunCli({"-o", "out.txt", "a.txt", "missing.txt"}).status, 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "old");
}

TEST(PinyinCli, AnInputThatIsTheOutputFileIsRefused)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("f")), "中\n");
    WriteFile(dir.file(QStringLiteral("g")), "文\n");
    const int f = ::open("f", O_RDONLY);
    // Input and output are now the same file through two descriptors. Reading f while appending to
    // it would let the tool meet its own output as new input, so f must be refused both by its
    // name and as standard input, while g is still converted and appended.
    const int out = ::open("f", O_WRONLY | O_APPEND); // lumetra-pinyin f g - >> f
    const int err = ::open("err", O_WRONLY | O_CREAT, 0600);
    // The file ends as its old line plus the reading of g. The status is 3 although one input was
    // converted, as with other inputs that fail.
    EXPECT_EQ(cli::RunPinyin({"f", "g", "-"}, {f, out, err}), 3);
    for (int fd : {f, out, err})
        ::close(fd);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("f"))), "中\nwén \n");
    EXPECT_EQ(
        ReadFile(dir.file(QStringLiteral("err"))),
        "lumetra-pinyin: f: input file is output file\nlumetra-pinyin: (standard input): input file is output file\n");
}

// A copy of the program in a tree of its own: with the script-lines module
// beside it but no script engine, each line fails as the window's host does
// without one; without the module, the run says so at once.
TEST(PinyinCli, ScriptEngineFailuresAreReported)
{
    // The two macros are paths where an installed copy would be. If either exists the copied
    // program would not be without its engine, and the messages expected below would not appear.
    for (const char* installed : {LUMETRA_SCRIPT_ENGINE_INSTALLED, LUMETRA_SCRIPT_LINES_INSTALLED})
        if (::access(installed, F_OK) == 0)
            GTEST_SKIP() << installed << " is installed: the copy would find it";
    ScopedWorkDir dir;
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("tree/bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_PINYIN), QStringLiteral("tree/bin/lumetra-pinyin")));
    // The module's place relative to the program can include directories, so its parent path is
    // made before the copy. QFile::copy keeps the permissions, which leaves the copied program
    // executable.
    const QString module = QStringLiteral("tree/bin/" LUMETRA_SCRIPT_LINES_BESIDE);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(module).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_SCRIPT_LINES), module));
    // Starts the copy as a separate process, as what is tested is what the program finds beside
    // itself. Closing its input gives it the end of file; std::exchange leaves -1 in the field, so
    // the closed descriptor is not kept there. A child ended by a signal gives status -1, which
    // matches no expected value.
    auto run = [] {
        test::ChildProcess child = test::Spawn({"tree/bin/lumetra-pinyin", "--engine=script"}, {});
        test::WriteAll(child.in, "中\n文\n");
        ::close(std::exchange(child.in, -1));
        RunResult r;
        r.out = test::ReadFor(child.out, 1 << 20, 10000);
        r.err = test::ReadFor(child.err, 1 << 20, 10000);
        const int status = child.Wait();
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    };
    // Two lines are sent but one message is expected: the run stops at the first line that fails
    // and has written nothing by then.
    const RunResult noEngine = run();
    EXPECT_EQ(noEngine.status, 4);
    EXPECT_EQ(noEngine.out, "");
    EXPECT_EQ(noEngine.err, "lumetra-pinyin: (standard input):1: the script engine failed: Class not registered\n");

    // Only the module is removed, the rest of the tree stays. The message then names no input and
    // no line, since the failure comes before a line is converted.
    ASSERT_TRUE(QFile::remove(module));
    const RunResult noModule = run();
    EXPECT_EQ(noModule.status, 4);
    EXPECT_EQ(noModule.out, "");
    EXPECT_TRUE(noModule.err.startsWith("lumetra-pinyin: cannot load the script engine: ")) << noModule.err.toStdString();
}

// The tool's script host has no time limit (the script always ends on the
// embedded dictionary): a long line only takes long.
TEST(PinyinCli, ScriptEngineTakesLongLinesWhole)
{
    // 400 copies of the 31-character sample make 12,400 characters, long for one line but well
    // under the limit of 100000 tested below.
    QByteArray longLine;
    for (int i = 0; i < 400; ++i)
        longLine += kSample;
    const RunResult r = RunCli({"--engine=script"}, "中\n" + longLine + "\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "zhōng \n" + Native(longLine) + "\n");

    // Its memory grows with the line: lines past the stated size are refused
    // before the engine runs, the lines before them converted.
    const QByteArray tooLong = QString(100001, QChar(u'中')).toUtf8();
    // The line is refused both with its line end and as an unterminated last line, and both give
    // the same message.
    for (const QByteArray& ending : {QByteArray("\n"), QByteArray()}) {
        const RunResult refused = RunCli({"--engine=script"}, "中\n" + tooLong + ending);
        EXPECT_EQ(refused.status, 4);
        EXPECT_EQ(refused.out, "zhōng \n");
        EXPECT_EQ(refused.err,
                  "lumetra-pinyin: (standard input):2: the line is too long for the script engine "
                  "(more than 100000 characters)\n");
    }
}

TEST(PinyinCli, Utf32IsRefusedNotReadAsUtf16)
{
    // The little-endian mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so a check for the
    // shorter mark first would read this text as UTF-16 with U+0000 between the characters. The
    // explicit length 8 is needed because the data holds zero bytes, at which a plain C string
    // would end.
    const struct {
        QByteArray in;
        const char* mark;
    } cases[] = {
        {QByteArray("\xFF\xFE\0\0\x2D\x4E\0\0", 8), "FF FE 00 00"},
        {QByteArray("\0\0\xFE\xFF\0\0\x4E\x2D", 8), "00 00 FE FF"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli({}, c.in);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.toStdString(), std::string("lumetra-pinyin: (standard input): UTF-32 input (byte-order mark ") +
                                           c.mark + ") is not supported; convert it to UTF-8 first\n");
    }
}

TEST(PinyinCli, HanOnlyLeavesEverythingButChineseCharactersAlone)
{
    // With this option a second run over converted text changes nothing, as tone-marked letters
    // are left alone. 兙 and 〇 are copied too.
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"café nǐ hǎo", "café nǐ hǎo"},
        {"你好，世界！", "nǐ hǎo ，shì jiè ！"},
        {"nǐ hǎo ，shì jiè ！", "nǐ hǎo ，shì jiè ！"}, // its own output passes through
        {"兙〇ü", "兙〇ü"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli({"--han-only"}, c.in);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out) << c.in.toStdString();
    }
    EXPECT_NE(RunCli({}, "hǎo").out, "hǎo") << "without it, tone-marked letters are rewritten";
}

TEST(PinyinCli, HelpAndVersionReportWriteErrors)
{
    // These options print only a short text, so a failed write must still turn into status 3 and a
    // message, not a success with lost output.
    for (const char* option : {"--help", "--version"}) {
        ScopedWorkDir dir;
        const int full = ::open("/dev/full", O_WRONLY);
        const int err = ::open("err", O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(cli::RunPinyin({option}, {0, full, err}), 3) << option;
        ::close(full);
        ::close(err);
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("err"))), "lumetra-pinyin: write error: No space left on device\n");
    }
}

TEST(PinyinCli, EveryCompleteLineIsAnsweredBeforeTheToolWaitsForMore)
{
    QByteArray longLine; // over the size that is converted on two threads
    while (longLine.size() < 900'000)
        longLine += kSample;
    // Each first part ends with a line end, so it is complete and must be answered in full. The
    // last row adds a short line before one of at least 900,000 bytes, so both must come out
    // before the tool waits again.
    const struct {
        std::vector<std::string> options;
        QByteArray first; // written, then the tool must answer before more comes
    } cases[] = {
        {{}, "a\n"},
        {{}, "\n"},
        {{"--encoding=utf-8"}, "\n"},
        {{"--encoding=gbk"}, "\xD6\xD0\n"},
        {{"--engine=script"}, "a\n"},
        {{}, kSample + "\n" + longLine + "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{LUMETRA_PINYIN};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        // A child process is needed here: RunCli hands over the whole input with its end, while
        // this test must keep the input open to see what is written before the end is known.
        test::ChildProcess child = test::Spawn(argv);
        ASSERT_TRUE(test::WriteAll(child.in, c.first));
        // Native takes UTF-8, so the GBK row is given its text 中 in that form. The other rows are
        // UTF-8 already.
        const QByteArray expected = Native(c.options == std::vector<std::string>{"--encoding=gbk"} ? "中\n" : c.first);
        // Input is still open at this point. Asking for exactly the expected number of bytes lets
        // the read finish as soon as the answer is complete; a tool that held back part of it
        // would come up short.
        const QByteArray got = test::ReadFor(child.out, expected.size(), 10'000);
        EXPECT_EQ(got.size(), expected.size()) << c.first.left(20).toStdString();
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text; the size
        // check above already tells a short answer from a wrong one.
        EXPECT_TRUE(got == expected) << c.first.left(20).toStdString();
        test::WriteAll(child.in, "b\n");
        ::close(std::exchange(child.in, -1));
        // Getting just this line next shows that the first part left nothing over and was not
        // written twice.
        EXPECT_EQ(test::ReadFor(child.out, 2, 10'000), "b\n");
        const int status = child.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The default mode's rule is built with the program, so UTF-8 text needs no
// GBK converter; GBK text does, and the tool stops and says so.
TEST(PinyinCli, WithoutAGbkConverterOnlyGbkTextStops)
{
    // The converter name is shared by the whole process, so it must be put back for the tests that
    // follow. Both runs are made first and the checks come after the name is restored.
    SetGbkConverterName("NO-SUCH-CONVERTER");
    const RunResult utf8 = RunCli({}, "中");
    const RunResult gbk = RunCli({"--encoding=gbk"}, "\xD6\xD0");
    SetGbkConverterName("CP936");
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.out, "zhōng ");
    EXPECT_NE(gbk.status, 0);
    EXPECT_EQ(gbk.out, "");
    EXPECT_EQ(gbk.err, "lumetra-pinyin: (standard input): cannot decode the text: this system has no converter for GBK "
                       "(code page 936)\n");
}

TEST(PinyinCli, ReadingsInContextAndTheirStyles)
{
    // 行 is read xíng in 行走 and háng in 银行, 长 zhǎng in 长大 and cháng after 很. With numbers the
    // neutral tone is 5, as in xi5. Sandhi applies only on request: 不是一样 stays bù shì yī yàng
    // without it. Text already in pinyin is copied with `--context`, while the default mode turns
    // hǎo into `hi o`.
    const struct {
        std::vector<std::string> args;
        QByteArray in, out;
    } cases[] = {
        {{"--context"}, "银行行走\n", "yín háng xíng zǒu \n"},
        {{"--context"}, "为了作为，长大很长。hǎo", "wèi le zuò wéi ，zhǎng dà hěn cháng 。hǎo"},
        {{"--context", "--tone=numbers"}, "东西\r\n重庆重要", "dong1 xi5 \r\nchong2 qing4 zhong4 yao4 "},
        {{"--context", "--tone=none", "--v"}, "绿女", "lv nv "},
        {{"--context", "--sandhi"}, "不是一样一天", "bú shì yí yàng yì tiān "},
        {{"--context"}, "不是一样", "bù shì yī yàng "},
        // Without --context: the window's one reading, other text copied.
        {{"--tone=numbers"}, "行走ā\n", "hang2 zou3 ā\n"},
        {{"--tone=none"}, "中文", "zhong wen "},
        {{"--tone=marks"}, "hǎo中", "hi ozhōng "}, // the defaults: today's output
        {{"--context", "--encoding=gbk"}, "\xD0\xD0\xD7\xDF", "xíng zǒu "},
        {{"--context", "--encoding=utf-16le"}, "\xF6\x94\x4C\x88", "yín háng "},
        {{"--context", "--invalid=replace"}, "行\xFF走", "xíng \xEF\xBF\xBDzǒu "},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, c.in);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back() << " on " << c.in.toStdString();
    }
}

TEST(PinyinCli, RubyIsOnePageForAllInputs)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("a.txt")), "行走\n");
    WriteFile(dir.file(QStringLiteral("b.txt")), "<银行>");
    // Two inputs, one page: there must be a single doctype, and the last line of a.txt and the
    // first of b.txt stand in neighbouring blocks. `<` and `>` in the text must come out as
    // entities, or they would be read as markup.
    const RunResult r = RunCli({"--format=ruby", "a.txt", "b.txt"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n"));
    EXPECT_EQ(r.out.count("<!DOCTYPE html>"), 1);
    EXPECT_TRUE(r.out.contains("<title>a.txt</title>")) << "the first input names the page";
    EXPECT_TRUE(r.out.contains("</ruby>&gt;</div>\n</main>\n<script>\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("</script>\n</body>\n</html>\n"));
    EXPECT_TRUE(r.out.contains(">走<rp>(<rt lang=\"zh-Latn-pinyin\">zǒu<rp>)</ruby></div>\n"
                               "<div>&lt;<ruby class=\"t2\" data-w=\"2\">银"));
    // 行 has other readings, listed in `data-r` without the chosen one. With `--one-reading` below,
    // the same character has no such list and takes háng.
    EXPECT_TRUE(r.out.contains("<ruby class=\"t2 p\" data-r=\"háng, héng\" data-w=\"2\">行<rp>(<rt lang=\"zh-Latn-pinyin\">xíng"))
        << "in context: 行走 xíng zǒu";
    const RunResult one = RunCli({"--format=ruby", "--one-reading"}, "行走");
    EXPECT_TRUE(one.out.contains("<ruby class=\"t2\">行<rp>(<rt lang=\"zh-Latn-pinyin\">háng<rp>"))
        << one.out.toStdString();
    // The title comes from the first line that has text, without its leading spaces, and is cut
    // after 20 characters with an ellipsis. Empty input still makes a complete page, under a fixed
    // title.
    const RunResult stdinPage = RunCli({"--format=ruby"}, "\n  床前明月光，疑是地上霜。举头望明月，低头思故乡。\n");
    EXPECT_TRUE(stdinPage.out.contains("<title>床前明月光，疑是地上霜。举头望明月，低头…</title>"));
    const RunResult empty = RunCli({"--format=ruby"}, "");
    EXPECT_TRUE(empty.out.startsWith("<!DOCTYPE html>\n") && empty.out.contains("<main>\n</main>\n<script>") && empty.out.endsWith("</html>\n"));
    EXPECT_TRUE(empty.out.contains("<title>拼音</title>"));
    // The first input converts, yet no page may appear, as a later input failed.
    const RunResult failed = RunCli({"--format=ruby", "-o", "page.html", "a.txt", "missing.txt"});
    EXPECT_EQ(failed.status, 3);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("page.html"))));
    EXPECT_EQ(RunCli({"--tone-colours"}, "").status, 2) << "only for pages";
}

TEST(PinyinCli, ContextReadsLargeInputsAsLineByLine)
{
    // Several read buffers on two threads give what each line gives alone.
    const QByteArray lines[] = {"他还没有还书。\n", "银行\r\n", "长大以后我要去很长的路上行走", "\n"};
    QByteArray in, expected;
    for (int i = 0; in.size() < 3'000'000; ++i) {
        const QByteArray& line = lines[i % std::size(lines)];
        in += line;
        // Only the first cycle is converted entry by entry, each in a run of its own; the large
        // output is then compared with repeats of that.
        if (i < int(std::size(lines)))
            expected += RunCli({"--context", "--tone=numbers"}, line).out;
    }
    const RunResult r = RunCli({"--context", "--tone=numbers"}, in);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.count('\n'), in.count('\n'));
    EXPECT_TRUE(r.out.startsWith(expected.repeated(50)));
    // The input stops at the first entry past 3,000,000 bytes, which falls inside a cycle. The
    // output is therefore not a whole number of repeats: the division gives the complete cycles to
    // compare, and the remainder is taken from the output itself.
    EXPECT_EQ(r.out, expected.repeated(r.out.size() / expected.size()) + r.out.right(r.out.size() % expected.size()));
}

TEST(PinyinCli, AnyNumberOfThreadsGivesOneThreadsOutput)
{
    // A piece of input is cut into a part per CPU the tool may use. However
    // many there are, the output is one thread's: in order, JSON's lines
    // numbered across the parts, and a bad byte in a part that others
    // follow is the error, with only what precedes it written.
    cpu_set_t all;
    // Keeps the CPUs this thread may use, both to choose from and to put back after each run.
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    QByteArray good;
    for (int i = 0; good.size() < 1'300'000; ++i)
        good += kSample + (i % 5 ? "\n" : "银行行长\r\n");
    // Good text ends on a line end, so `abc中` begins a new line: F5 is 6 bytes in and the fifth
    // character, as the message checked below says.
    const qsizetype offset = good.size() + 6;
    // The text after the bad line gives other threads work past the error; none of it may show in
    // the output. It is cut by bytes and could end inside a character, but F5 comes earlier and is
    // the error to report.
    const QByteArray bad = good + "abc中\xF5tail\n" + good.left(600'000);
    const struct {
        std::vector<std::string> args;
        // References, not copies: the test below tells the bad input from the good one by its
        // address.
        const QByteArray& in;
    } cases[] = {{{"--format=json"}, good}, {{"--context", "--sandhi"}, good}, {{}, bad}, {{"--context"}, bad}};
    for (const auto& c : cases) {
        RunResult first;
        cpu_set_t some;
        CPU_ZERO(&some);
        // Each round adds one more allowed CPU to the set, up to four, so the same input runs with
        // 1, 2, 3 and 4 CPUs where the machine has them.
        for (int cpu = 0, used = 0; cpu < CPU_SETSIZE && used < 4; ++cpu) {
            if (!CPU_ISSET(cpu, &all))
                continue;
            CPU_SET(cpu, &some);
            ++used;
            // The mask is set on the calling thread, and threads started by the run inherit it. It
            // is put back right after the run, before the results are checked.
            ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
            const RunResult r = RunCli(c.args, c.in);
            ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
            const std::string what = std::to_string(used) + " CPUs, " + (c.args.empty() ? "" : c.args[0]);
            // The run on one CPU is the reference. It is checked for its own status and message,
            // and the later runs only against it.
            if (used == 1) {
                first = r;
                if (&c.in == &bad) {
                    EXPECT_EQ(r.status, 1) << what;
                    EXPECT_TRUE(r.err.contains(":5: invalid UTF-8 (illegal sequence F5) at byte offset " +
                                               QByteArray::number(offset) + "\n"))
                        << what << ": " << r.err.toStdString();
                } else {
                    EXPECT_EQ(r.status, 0) << what;
                }
                continue;
            }
            EXPECT_EQ(r.status, first.status) << what;
            EXPECT_EQ(r.err, first.err) << what;
            EXPECT_TRUE(r.out == first.out) << what;
        }
    }
    const RunResult json = RunCli({"--format=json"}, good);
    const qsizetype lines = good.count('\n');
    // The comma after the number keeps a longer number from matching, as 12 would match in 120.
    // The next number must be absent: the line end that closes the text does not open another
    // line.
    EXPECT_TRUE(json.out.contains("\n{\"line\":" + QByteArray::number(lines) + ",") &&
                !json.out.contains("{\"line\":" + QByteArray::number(lines + 1) + ","))
        << "the last line's number";
}

TEST(PinyinCli, AMissingReadingTableIsAnError)
{
    stream::StreamSettings settings;
    settings.context = true;
    settings.table = "/nonexistent/readings.dat";
    // The table is loaded while the converter is built, so the failure is thrown there, before any
    // input is read. It carries the exit status and the message without the program's name.
    try {
        stream::StreamConverter converter(settings);
        ADD_FAILURE() << "no error";
    } catch (const stream::Failure& f) {
        EXPECT_EQ(f.status, stream::kIoError);
        EXPECT_EQ(f.message, "cannot load the reading table '/nonexistent/readings.dat': No such file or directory");
    }
}

TEST(PinyinCli, TheUsersOwnWords)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("w.txt")), "# words of mine\n长安 chang2 an1\n");
    WriteFile(dir.file(QStringLiteral("bad.txt")), "长安 chang2 an1\n银行 yín\n");
    // Chosen so that a user's word crosses two ordinary ones. Read as 成长 and 安全, 长 is zhang3; with
    // 长安 given by the user it becomes chang2, and 成 and 全 are read on their own.
    const QByteArray in = "成长安全\n";
    const struct {
        std::vector<std::string> args;
        int status;
        QByteArray out, err;
    } cases[] = {
        {{"--tone=numbers", "--context"}, 0, "cheng2 zhang3 an1 quan2 \n", ""},
        {{"--tone=numbers", "--words=w.txt"}, 0, "cheng2 chang2 an1 quan2 \n", ""}, // implies --context
        {{"--tone=numbers", "--words", "w.txt", "--format=json", "--no-user-words"},
         0,
         "{\"line\":1,\"text\":\"成长安全\",\"tokens\":[{\"text\":\"成\",\"reading\":\"cheng2\",\"readings\":"
         "[\"cheng2\",\"cheng5\"],\"source\":\"default\"},{\"text\":\"长\",\"reading\":\"chang2\",\"readings\":[\"zhang3\","
         "\"chang2\"],\"source\":\"user\"},{\"text\":\"安\",\"reading\":\"an1\",\"readings\":[\"an1\"],\"source\":"
         "\"user\"},{\"text\":\"全\",\"reading\":\"quan2\",\"readings\":[\"quan2\"],\"source\":\"default\"}]}\n",
         ""},
        {{"--words=bad.txt"}, 2, "", "lumetra-pinyin: bad.txt:2: '银行' has 2 characters but 1 syllable\n"},
        {{"--words=w.txt", "--words=missing.txt"}, 3, "", "lumetra-pinyin: missing.txt: No such file or directory\n"},
        {{"--words=w.txt", "--one-reading"},
         2,
         "",
         "lumetra-pinyin: --one-reading cannot be used with --words (they read characters in their words)\n"
         "Try 'lumetra-pinyin --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, in);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    // A malformed file stops the run before anything is written.
    WriteFile(dir.file(QStringLiteral("out.txt")), "old");
    EXPECT_EQ(RunCli({"--words=bad.txt", "-o", "out.txt"}, in).status, 2);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "old");

    // The per-user file, and --no-user-words leaving it out.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QDir(dir.path()).mkpath(QStringLiteral("lumetra"));
    WriteFile(dir.file(QStringLiteral("lumetra/words.txt")), "长安 chang2 an1\n");
    EXPECT_EQ(RunCli({"--context", "--tone=numbers"}, in).out, "cheng2 chang2 an1 quan2 \n");
    EXPECT_EQ(RunCli({"--context", "--tone=numbers", "--no-user-words"}, in).out, "cheng2 zhang3 an1 quan2 \n");
    EXPECT_EQ(RunCli({"--tone=numbers"}, in).out, "cheng2 zhang3 an1 quan2 \n") << "the window's rule reads no words";
    // What the command line names wins over the per-user file.
    WriteFile(dir.file(QStringLiteral("lumetra/words.txt")), "银行 yín héng\n");
    WriteFile(dir.file(QStringLiteral("mine.txt")), "银行 yín xíng\n");
    // The word files may mark tones with letters or numbers; the output follows `--tone`, so yín
    // xíng comes out as yin2 xing2.
    EXPECT_EQ(RunCli({"--tone=numbers", "--words=mine.txt"}, "银行\n").out, "yin2 xing2 \n");
    // A mistake in the per-user file stops the run as one in a named file does, and the message
    // gives the full path because the user did not type it.
    WriteFile(dir.file(QStringLiteral("lumetra/words.txt")), "长安 chang\n");
    const RunResult bad = RunCli({"--context"}, in);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "lumetra-pinyin: " + dir.file(QStringLiteral("lumetra/words.txt")).toUtf8() +
                           ":1: '长安' has 2 characters but 1 syllable\n");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(PinyinCli, JsonLinesAndNames)
{
    // Text without readings forms one token with neither `reading` nor `readings`. An empty line
    // still gets its object, so the numbers match the input's lines, and `\r\n` is not part of the
    // text. Input without a final line end still gives an object that ends in one. Quotes,
    // backslashes and control characters are escaped.
    const struct {
        std::vector<std::string> args;
        QByteArray in, out;
    } cases[] = {
        {{"--format=json", "--tone=numbers"},
         "行走，\"a\\\"\n\n曾老师\r\n",
         "{\"line\":1,\"text\":\"行走，\\\"a\\\\\\\"\",\"tokens\":[{\"text\":\"行\",\"reading\":\"xing2\",\"readings\":"
         "[\"xing2\",\"hang2\",\"heng2\"],\"source\":\"word\"},{\"text\":\"走\",\"reading\":\"zou3\",\"readings\":"
         "[\"zou3\"],\"source\":\"word\"},{\"text\":\"，\\\"a\\\\\\\"\"}]}\n"
         "{\"line\":2,\"text\":\"\",\"tokens\":[]}\n"
         "{\"line\":3,\"text\":\"曾老师\",\"tokens\":[{\"text\":\"曾\",\"reading\":\"zeng1\",\"readings\":"
         "[\"ceng2\",\"zeng1\"],\"source\":\"rule\"},{\"text\":\"老\",\"reading\":\"lao3\",\"readings\":[\"lao3\",\"lao5\"],"
         "\"source\":\"word\"},{\"text\":\"师\",\"reading\":\"shi1\",\"readings\":[\"shi1\"],\"source\":\"word\"}]}\n"},
        {{"--format=json", "--one-reading", "--tone=none"},
         "行\x01",
         "{\"line\":1,\"text\":\"行\\u0001\",\"tokens\":[{\"text\":\"行\",\"reading\":\"hang\",\"readings\":[\"hang\"],"
         "\"source\":\"default\"},{\"text\":\"\\u0001\"}]}\n"},
        {{"--names"}, "单田芳\n欧阳修\n 解放 \n", "shàn tián fāng \nōu yáng xiū \n xiè fàng  \n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, c.in);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

// A line longer than the tool's 1 MiB pieces is read as one line: a word
// across the place of the cut keeps its reading, a page keeps one block and
// JSON one object for it. The line after it reads as before.
TEST(PinyinCli, ALineLongerThanAPieceIsReadAsAWhole)
{
    // The filler is 1,048,575 bytes, so only the first of the three bytes of 银 fits into the first
    // 1 MiB piece. 行 read alone would be xíng, so háng in the output shows that the word was not
    // split there.
    const QByteArray filler((1 << 20) - 1, 'a'); // the piece ends inside 银 (or 一)
    const struct {
        std::vector<std::string> args;
        QByteArray words; // across the cut
        QByteArray tail;  // what the output of that line ends with
        QByteArray next;  // what the next line's output has
    } cases[] = {
        {{"--context"}, "银行", "yín háng ", "xíng zǒu "},
        {{"--context", "--sandhi"}, "一个", "yí gè ", "xíng zǒu "},
        {{"--format=ruby"}, "银行", "<rt lang=\"zh-Latn-pinyin\">háng<rp>)</ruby></div>", "xíng<rp>"},
        // (The text of a line read in windows after its tokens.)
        {{"--format=json"}, "银行", "\"reading\":\"háng\",\"readings\":[\"xíng\",\"háng\",\"héng\"],\"source\":\"word\"}],\"text\":\"",
         "\"reading\":\"xíng\""},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, filler + c.words + "\n行走\n");
        const std::string what = c.args.back();
        ASSERT_EQ(r.status, 0) << what << r.err.toStdString();
        const QList<QByteArray> lines = r.out.split('\n');
        qsizetype at = -1, count = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(filler.left(1 << 16))) { // not the page's title
                at = i;
                ++count;
            }
        ASSERT_EQ(count, 1) << what;
        // In JSON the text of this line follows its tokens, so the end of the line is the filler
        // and not the last reading. Cutting just after the last `"text":"`, 8 characters long,
        // leaves the end of the token list to compare; the tokens have `text` keys too, so the
        // last one must be taken.
        const QByteArray line = what == "--format=json" ? lines[at].left(lines[at].lastIndexOf("\"text\":\"") + 8) : lines[at];
        EXPECT_TRUE(line.endsWith(c.tail)) << what << ": " << line.right(120).toStdString();
        ASSERT_LT(at + 1, lines.size()) << what;
        EXPECT_TRUE(lines[at + 1].contains(c.next)) << what << ": " << lines[at + 1].toStdString();
    }
}

// The list files of a worksheet are read with the inputs: a failure gives
// its reason and the inputs' status, never a usage hint.
TEST(PinyinCli, ListFilesFailAsInputsDo)
{
    ScopedWorkDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("folder"));
    // /dev/zero never ends, so the size must be checked while reading and not after. Being too
    // large counts as a bad argument, status 2, while a list that cannot be read gives 3.
    const struct {
        std::vector<std::string> args;
        int status;
        QByteArray err;
    } cases[] = {
        {{"--format=ruby", "--pinyin-for=@folder"}, 3,
         "lumetra-pinyin: cannot read the character list 'folder': Is a directory\n"},
        {{"--format=ruby", "--blank-for=@missing"}, 3,
         "lumetra-pinyin: cannot read the character list 'missing': No such file or directory\n"},
        {{"--format=ruby", "--blank-for=@/dev/zero"}, 2,
         "lumetra-pinyin: the character list '/dev/zero' is larger than 1 MiB\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunCli(c.args, "行长\n");
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
}

// The answer key reads the text as the page did: a U+FEFF after the
// byte-order mark is text in both.
TEST(PinyinCli, TheAnswerKeyKeepsTheTextsMarks)
{
    const RunResult r = RunCli({"--format=ruby", "--blank-for=长", "--answer-key"}, "\xEF\xBB\xBF\uFEFF长\n");
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray page = r.out.mid(r.out.indexOf("</title>")); // the title is made from the text too
    // Splits the page at the answer key, so that the mark is counted once in the text and once in
    // the key. A missing section would give -1, which the check below rules out.
    const qsizetype key = page.indexOf("<section class=\"key\">");
    ASSERT_GT(key, 0);
    EXPECT_EQ(page.left(key).count("\uFEFF"), 1);
    EXPECT_EQ(page.mid(key).count("\uFEFF"), 1);
}

// A page's head (its language, its title) is the same however a pipe hands
// the text over: one byte, then the rest, or all at once.
TEST(PinyinCli, APagesHeadDoesNotDependOnThePipesTiming)
{
    const QByteArray text = "這是繁體字的課文\n第二行\n";
    auto head = [](const QByteArray& page) { return page.left(page.indexOf("<style>")); };
    // The reference head, from a run that had the whole text at once. It is first checked for
    // zh-Hant, so that two heads that agree on the wrong language would not pass.
    const QByteArray whole = head(RunCli({"--format=ruby"}, text).out);
    ASSERT_TRUE(whole.contains("lang=\"zh-Hant\"")) << whole.toStdString();
    // One byte stops inside 這, three just after it and seven inside the third character, so the
    // first read ends both within and between characters.
    for (const int first : {1, 3, 7}) {
        test::ChildProcess child = test::Spawn({LUMETRA_PINYIN, "--format=ruby"});
        // The pause after this write gives the tool time to read these few bytes by themselves,
        // too few to tell the language or the title from.
        ASSERT_TRUE(test::WriteAll(child.in, text.left(first)));
        ::usleep(200'000);
        ASSERT_TRUE(test::WriteAll(child.in, text.mid(first)));
        ::close(std::exchange(child.in, -1));
        const QByteArray page = test::ReadFor(child.out, 1 << 20, 10'000);
        EXPECT_EQ(head(page), whole) << first;
        child.Wait();
    }
}
