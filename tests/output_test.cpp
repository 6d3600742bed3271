#include "pinyincli.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumetra;
using lumetra::test::ReadFile;
using lumetra::test::ScopedWorkDir;
using lumetra::test::WriteFile;

namespace {

// Runs the tool in-process on files of the current directory, standard
// output going to the file "stdout".
int RunTool(const std::vector<std::string>& args)
{
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int status = cli::RunPinyin(args, {in, out, err});
    for (int fd : {in, out, err})
        ::close(fd);
    return status;
}

struct stat Lstat(const char* path)
{
    struct stat st {};
    ::lstat(path, &st);
    return st;
}

QStringList Temporaries(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".*.??????*")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(Output, RegularFileIsReplacedKeepingPermissionsAndOwner)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中\n");
    WriteFile(dir.file(QStringLiteral("p")), "old");
    ::chmod("p", 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown("p", 65534, 65534), 0);
    }
    EXPECT_EQ(RunTool({"-o", "p", "in"}), 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("p"))), "zhōng \n");
    const struct stat st = Lstat("p");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // A new name gets 0666 less the umask.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(RunTool({"-o", "new", "in"}), 0);
    ::umask(mask);
    EXPECT_EQ(Lstat("new").st_mode & 07777, 0644u);
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
}

TEST(Output, LinksStayLinksAndTheirTargetsGetTheText)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "文");
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("sub")));
    WriteFile(dir.file(QStringLiteral("sub/target")), "old");
    ::chmod("sub/target", 0600);
    ASSERT_EQ(::symlink("sub/target", "link"), 0);
    ASSERT_EQ(::symlink("link", "link2"), 0);
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);

    EXPECT_EQ(RunTool({"-o", "link2", "in"}), 0);
    EXPECT_TRUE(S_ISLNK(Lstat("link").st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat("link2").st_mode));
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("sub/target"))), "wén ");
    EXPECT_EQ(Lstat("sub/target").st_mode & 07777, 0600u);

    EXPECT_EQ(RunTool({"-o", "dangling", "in"}), 0);
    EXPECT_TRUE(S_ISLNK(Lstat("dangling").st_mode));
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("nowhere"))), "wén ");
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
    EXPECT_TRUE(Temporaries(dir.file(QStringLiteral("sub"))).isEmpty());
}

TEST(Output, OtherFilesAreWrittenInPlace)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");

    EXPECT_EQ(RunTool({"-o", "/dev/null", "in"}), 0);
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));

    // /dev/stdout is this run's standard output, not a file to replace.
    EXPECT_EQ(RunTool({"-o", "/dev/stdout", "in"}), 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stdout"))), "zhōng ");

    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    QByteArray read;
    std::thread reader([&] { read = ReadFile(dir.file(QStringLiteral("fifo"))); });
    EXPECT_EQ(RunTool({"-o", "fifo", "in"}), 0);
    reader.join();
    EXPECT_EQ(read, "zhōng ");
    EXPECT_TRUE(S_ISFIFO(Lstat("fifo").st_mode));

    // A directory cannot be written: its name is in the message.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("d")));
    EXPECT_EQ(RunTool({"-o", "d", "in"}), 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stderr"))), "lumetra-pinyin: d: Is a directory\n");
}

TEST(Output, AFailedTemporaryFileNamesItsDirectory)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");
    EXPECT_EQ(RunTool({"-o", "/nonexistent/out.txt", "in"}), 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stderr"))),
              "lumetra-pinyin: cannot create a temporary file in '/nonexistent': No such file or directory\n");
}

TEST(Output, SignalsRemoveTheTemporaryFileAndKeepTheTarget)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ScopedWorkDir dir;
        WriteFile(dir.file(QStringLiteral("out.txt")), "precious");
        const std::string target = dir.file(QStringLiteral("out.txt")).toStdString();
        test::ChildProcess child = test::Spawn({LUMETRA_PINYIN, "-o", target});
        ASSERT_TRUE(test::WriteAll(child.in, "中文\n"));
        // Wait for the temporary file, then stop the run while it waits for
        // more input.
        for (int i = 0; i < 500 && Temporaries(dir.path()).isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(Temporaries(dir.path()).isEmpty()) << sig;
        ::kill(child.pid, sig);
        const int status = child.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << sig;
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "precious") << sig;
    }
}
