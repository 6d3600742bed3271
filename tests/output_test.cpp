/*
 * Checks what happens to the output file when the conversion tool writes it: whether it is
 * replaced or written in place, which attributes survive, and what is left after errors, signals
 * or lack of memory. RunTool calls the tool inside the test process. RunShell and Spawn start the
 * built program where a umask, a limit, a closed descriptor or a signal must apply to it alone.
 * Relative names are used throughout, so a ScopedWorkDir has to exist before files are made or the
 * tool runs. Most tests end by looking for forgotten temporary files.
 */
#include "cli/pinyincli.h"
#include "tests/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <csignal>
#include <cstdlib>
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
    // Truncation matters because a test may run the tool several times in one directory: "stdout"
    // and "stderr" then hold the last run's text only.
    const int out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int status = cli::RunPinyin(args, {in, out, err});
    for (int fd : {in, out, err})
        ::close(fd);
    return status;
}

struct stat Lstat(const char* path)
{
    // lstat does not follow a symbolic link, so the checks that a link is still a link see the
    // link itself and not its target.
    struct stat st {};
    ::lstat(path, &st);
    return st;
}

QStringList Temporaries(const QString& dir)
{
    // The pattern wants a leading dot, a later dot and at least six characters after that, so
    // ".out.txt.Ab12Cd" matches and ".out.txt" does not. Names with a leading dot are listed only
    // with the Hidden flag.
    return QDir(dir).entryList({QStringLiteral(".*.??????*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// The temporary files of `dir` once there is one (or after five seconds).
QStringList WaitForTemporary(const QString& dir)
{
    for (int i = 0; i < 500 && Temporaries(dir).isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The folder is read once more here, so after a timeout the list is empty and the caller's own
    // check fails.
    return Temporaries(dir);
}

} // namespace

TEST(Output, RegularFileIsReplacedKeepingPermissionsAndOwner)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中\n");
    WriteFile(dir.file(QStringLiteral("p")), "old");
    ::chmod("p", 0640);
    // Giving a file to another owner needs root, so without root only the permission bits are
    // checked.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown("p", 65534, 65534), 0);
    }
    EXPECT_EQ(RunTool({"-o", "p", "in"}), 0);
    // A reading is followed by a space, even at the end of a line, hence the space before the
    // newline.
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("p"))), "zhōng \n");
    const struct stat st = Lstat("p");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // A new name gets 0666 less the umask.
    const mode_t mask = ::umask(022);
    // 0666 with the bits of 022 cleared is 0644. The umask belongs to the whole process, so the
    // old one is put back straight after the run.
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
    // Two steps to the file: link2 leads to link, and link to sub/target. A rename onto either
    // name would turn that link into a regular file.
    ASSERT_EQ(::symlink("link", "link2"), 0);
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);

    EXPECT_EQ(RunTool({"-o", "link2", "in"}), 0);
    EXPECT_TRUE(S_ISLNK(Lstat("link").st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat("link2").st_mode));
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("sub/target"))), "wén ");
    EXPECT_EQ(Lstat("sub/target").st_mode & 07777, 0600u);

    // The link's target does not exist yet, so the run has to create "nowhere" and leave the link
    // as it is.
    EXPECT_EQ(RunTool({"-o", "dangling", "in"}), 0);
    EXPECT_TRUE(S_ISLNK(Lstat("dangling").st_mode));
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("nowhere"))), "wén ");
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
    // Both folders are searched, since a temporary file could lie beside the link or beside the
    // file it leads to.
    EXPECT_TRUE(Temporaries(dir.file(QStringLiteral("sub"))).isEmpty());
}

TEST(Output, OtherFilesAreWrittenInPlace)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");

    EXPECT_EQ(RunTool({"-o", "/dev/null", "in"}), 0);
    // Renaming a new file over the device would leave a regular file in its place.
    EXPECT_TRUE(S_ISCHR(Lstat("/dev/null").st_mode));

    // /dev/stdout is this run's standard output, not a file to replace.
    EXPECT_EQ(RunTool({"-o", "/dev/stdout", "in"}), 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stdout"))), "zhōng ");

    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    QByteArray read;
    // Opening a FIFO for writing blocks until someone opens it for reading, so the reader needs a
    // thread of its own. The join comes before the comparison because that thread fills the byte
    // array.
    std::thread reader([&] { read = ReadFile(dir.file(QStringLiteral("fifo"))); });
    EXPECT_EQ(RunTool({"-o", "fifo", "in"}), 0);
    reader.join();
    EXPECT_EQ(read, "zhōng ");
    EXPECT_TRUE(S_ISFIFO(Lstat("fifo").st_mode));

    // A directory cannot be written: its name is in the message.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("d")));
    // Status 3 stands for input and output errors, and the message gives the system's reason after
    // the name.
    EXPECT_EQ(RunTool({"-o", "d", "in"}), 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stderr"))), "lumetra-pinyin: d: Is a directory\n");
}

TEST(Output, AFailedTemporaryFileNamesItsDirectory)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");
    // The temporary file is made in the target's own folder, so with that folder missing the
    // message names '/nonexistent' and not out.txt.
    EXPECT_EQ(RunTool({"-o", "/nonexistent/out.txt", "in"}), 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stderr"))),
              "lumetra-pinyin: cannot create a temporary file in '/nonexistent': No such file or directory\n");
}

namespace {

// Runs the tool through the shell (for umask, ulimit and closed
// descriptors) with `input` as standard input; returns the raw wait status.
int RunShell(const std::string& script, const QByteArray& input = {}, QByteArray* err = nullptr)
{
    // The program's path travels in the TOOL variable, so scripts can write "$TOOL" without
    // quoting the path themselves.
    test::ChildProcess child = test::Spawn({"/bin/sh", "-c", script}, {"TOOL=" LUMETRA_PINYIN});
    // Closing the pipe after the input gives the program its end of file. The exchange leaves -1
    // behind, so the closed number is not used again.
    test::WriteAll(child.in, input);
    ::close(std::exchange(child.in, -1));
    if (err)
        *err = test::ReadFor(child.err, 1 << 20, 5000);
    // Callers take the result apart with WIFEXITED and WEXITSTATUS, which tell an exit code from
    // an end by signal.
    return child.Wait();
}

std::string XAttr(const char* path, const char* name)
{
    char value[256];
    // A missing attribute and one longer than 256 bytes both make the call fail and come back as
    // an empty string.
    const ssize_t n = ::lgetxattr(path, name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

std::string AclText(const char* path)
{
    acl_t acl = ::acl_get_file(path, ACL_TYPE_ACCESS);
    if (!acl)
        return {};
    // The entries are joined with commas into one line, so two lists can be compared as strings.
    // The text and the list are separate allocations and each needs its own acl_free.
    char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string s = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return s;
}

} // namespace

TEST(Output, TheTemporaryFileIsReadableByItsOwnerOnly)
{
    // An existing file keeps its 0640. A new name gets the full 0666, because the script's umask
    // of 000 clears nothing. With that umask, the 0600 checked below can come only from the mode
    // the tool itself asks for.
    const struct {
        bool exists;
        mode_t finalMode;
    } cases[] = {{true, 0640}, {false, 0666}}; // a new name under umask 000
    for (const auto& c : cases) {
        ScopedWorkDir dir;
        if (c.exists) {
            WriteFile(dir.file(QStringLiteral("out.txt")), "old");
            ::chmod("out.txt", c.finalMode);
        }
        test::ChildProcess child =
            test::Spawn({"/bin/sh", "-c", "umask 000; exec \"$TOOL\" -o out.txt"}, {"TOOL=" LUMETRA_PINYIN});
        ASSERT_TRUE(test::WriteAll(child.in, "中\n"));
        // Standard input is still open, so the tool is waiting for more and its temporary file can
        // be examined before it takes the final name.
        const QStringList temporaries = WaitForTemporary(dir.path());
        ASSERT_EQ(temporaries.size(), 1);
        EXPECT_EQ(Lstat(temporaries[0].toLocal8Bit().constData()).st_mode & 07777, 0600u);
        const int status = child.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Lstat("out.txt").st_mode & 07777, c.finalMode);
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "zhōng \n");
    }
}

TEST(Output, KeepsWhatTheFileIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up owners";
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中\n");
    ::chmod(dir.path().toLocal8Bit().constData(), 0777);

    // Extended attributes and an access control list: the file is replaced
    // and they come along.
    WriteFile(dir.file(QStringLiteral("tagged")), "old");
    ASSERT_EQ(::setxattr("tagged", "user.note", "kept", 4, 0), 0);
    // The entry for user 65534 goes beyond the plain owner, group and other bits, so keeping the
    // mode alone would lose it.
    acl_t acl = ::acl_from_text("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");
    ASSERT_EQ(::acl_set_file("tagged", ACL_TYPE_ACCESS, acl), 0);
    ::acl_free(acl);
    // The list is read back before the run, so the comparison is between two texts written by the
    // same function.
    const std::string aclBefore = AclText("tagged");
    EXPECT_EQ(RunTool({"-o", "tagged", "in"}), 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("tagged"))), "zhōng \n");
    EXPECT_EQ(XAttr("tagged", "user.note"), "kept");
    EXPECT_EQ(AclText("tagged"), aclBefore);

    // Hard links: every name sees the new text.
    WriteFile(dir.file(QStringLiteral("a")), "old");
    // Replacing "b" by a rename would leave "a" with the old text and another inode. Equal inodes
    // show that the text went into the shared file.
    ASSERT_EQ(::link("a", "b"), 0);
    EXPECT_EQ(RunTool({"-o", "b", "in"}), 0);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("a"))), "zhōng \n");
    EXPECT_EQ(Lstat("a").st_ino, Lstat("b").st_ino);

    // A group the caller cannot give a new file: the text goes into the
    // file, which keeps its group (as with sort -o).
    WriteFile(dir.file(QStringLiteral("shared")), "old");
    ASSERT_EQ(::chown("shared", 65534, 0), 0);
    ::chmod("shared", 0664);
    const std::string result = test::RunInChild([] {
        const int status = RunTool({"-o", "shared", "in"});
        return std::to_string(status) + " " + std::to_string(Lstat("shared").st_gid);
    });
    // The first 0 is the tool's status and the second the group of "shared", which is still
    // root's.
    EXPECT_EQ(result, "0 0");
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("shared"))), "zhōng \n");

    // The caller's file in a directory it may not write: written into.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("closed")));
    WriteFile(dir.file(QStringLiteral("closed/mine")), "old");
    ASSERT_EQ(::chown("closed/mine", 65534, 65534), 0);
    ::chmod("closed", 0755);
    // A replaced file would have a new inode, so the number noted here shows later that the old
    // file itself was written.
    const ino_t inode = Lstat("closed/mine").st_ino;
    EXPECT_EQ(test::RunInChild([] {
                  // sort serves as the yardstick: it has to manage the same write in the same
                  // folder, and the tool must then do as well.
                  const int sort = std::system("sort -o closed/mine closed/mine 2>/dev/null");
                  return std::to_string(sort) + " " + std::to_string(RunTool({"-o", "closed/mine", "in"}));
              }),
              "0 0");
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("closed/mine"))), "zhōng \n");
    EXPECT_EQ(Lstat("closed/mine").st_ino, inode);
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
}

TEST(Output, RefusesWhatSortRefuses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up owners";
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"protected", 65534, 0444}, // the caller's own, write-protected
        {"roots", 0, 0644},         // another user's, in a directory the caller may write
    };
    // The folder is open to everyone, so a rename over the file could succeed there. The refusal
    // therefore has to follow from the permissions of the file itself.
    for (const auto& c : cases) {
        ScopedWorkDir dir;
        ::chmod(dir.path().toLocal8Bit().constData(), 0777);
        WriteFile(dir.file(QStringLiteral("in")), "中\n");
        WriteFile(dir.file(QString::fromUtf8(c.name)), "old");
        ASSERT_EQ(::chown(c.name, c.owner, c.owner), 0);
        ::chmod(c.name, c.mode);
        const std::string result = test::RunInChild([&] {
            const int sort = std::system((std::string("sort -o ") + c.name + " in 2>/dev/null").c_str());
            const int status = RunTool({"-o", c.name, "in"});
            // A comparison with 0 turns sort's raw status into 0 or 1. For "protected" the whole
            // string is "1 3 lumetra-pinyin: protected: Permission denied" and a newline: sort
            // failed, the tool ended with 3, then its message.
            return std::to_string(sort != 0) + " " + std::to_string(status) + " " +
                   ReadFile(QStringLiteral("stderr")).toStdString();
        });
        EXPECT_EQ(result, std::string("1 3 lumetra-pinyin: ") + c.name + ": Permission denied\n") << c.name;
        EXPECT_EQ(ReadFile(dir.file(QString::fromUtf8(c.name))), "old") << c.name;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
    }
}

TEST(Output, PathsAreBytesTheKernelResolves)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("sub/dir")));
    // The kernel enters sub/dir through the link before it takes "..", so link/../out.txt is
    // sub/out.txt. Shortening the path as text would give out.txt in the current folder, which
    // must not exist at the end.
    ASSERT_EQ(::symlink("sub/dir", "link"), 0);
    ASSERT_EQ(::symlink("loop2", "loop1"), 0);
    ASSERT_EQ(::symlink("loop1", "loop2"), 0);
    // Linux file names usually end at 255 bytes. A temporary name made of a dot, these 250
    // letters, a dot and six characters would need 258, so the full name cannot be part of it.
    const std::string longName(250, 'n');
    const struct {
        std::string target;  // as given to -o
        const char* written; // where the text lands, or null
        int status;
        std::string error;
    } cases[] = {
        {"link/../out.txt", "sub/out.txt", 0, ""},
        {"old\xE9", "old\xE9", 0, ""},
        {longName, nullptr, 0, ""},
        {"loop1", nullptr, 3, "lumetra-pinyin: loop1: Too many levels of symbolic links\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool({"-o", c.target, "in"}), c.status) << c.target;
        EXPECT_EQ(ReadFile(QStringLiteral("stderr")).toStdString(), c.error) << c.target;
        if (c.status == 0) {
            const std::string written = c.written ? c.written : c.target;
            char text[64] = {};
            const int fd = ::open(written.c_str(), O_RDONLY); // the name as bytes
            EXPECT_GE(fd, 0) << c.target;
            // A failed read returns -1. The maximum makes that 0, so it shows as an empty string
            // and not as an enormous length.
            EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, text, sizeof text)))),
                      "zhōng ")
                << c.target;
            ::close(fd);
        }
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("out.txt")));
    EXPECT_TRUE(S_ISLNK(Lstat("loop1").st_mode));
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
}

TEST(Output, SignalsRemoveTheTemporaryFileAndKeepTheTarget)
{
    // Every signal that ends the run, and a file-size limit.
    const struct {
        int signal; // sent to the running tool, or 0
        // The tool has to end by the signal itself, so that a calling shell sees it as
        // interrupted; an exit code would not pass the check below.
        int ended;  // the signal it ends by
        // SIGQUIT normally dumps core, and the limit of 0 keeps a core file out of the folder.
        const char* limits;
    } cases[] = {
        {SIGINT, SIGINT, ""},     {SIGTERM, SIGTERM, ""},
        {SIGHUP, SIGHUP, ""},     {SIGQUIT, SIGQUIT, "ulimit -c 0;"},
        {SIGUSR1, SIGUSR1, ""},   {SIGALRM, SIGALRM, ""},
        {SIGRTMIN, SIGRTMIN, ""}, {0, SIGXFSZ, "ulimit -f 1;"}, // 512 bytes
    };
    for (const auto& c : cases) {
        ScopedWorkDir dir;
        WriteFile(dir.file(QStringLiteral("out.txt")), "precious");
        // With exec the tool takes over the shell's process, so child.pid is the tool and the
        // signal reaches it directly.
        test::ChildProcess child = test::Spawn({"/bin/sh", "-c", std::string(c.limits) + " exec \"$TOOL\" -o out.txt"},
                                               {"TOOL=" LUMETRA_PINYIN});
        if (c.signal) {
            // Stop the run while it waits for more input.
            ASSERT_TRUE(test::WriteAll(child.in, "中文\n"));
            // Once the temporary file exists there is something to clean up, so a signal sent now
            // tests the removal.
            ASSERT_FALSE(WaitForTemporary(dir.path()).isEmpty()) << c.signal;
            ::kill(child.pid, c.signal);
        } else {
            // 2001 bytes of input give more output than 512 bytes can hold. The result of the
            // write is not checked, because the tool may end before it has read everything.
            test::WriteAll(child.in, QByteArray(2000, 'a') + "\n");
        }
        const int status = child.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ended) << c.ended << " " << status;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << c.ended;
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "precious") << c.ended;
    }
}

TEST(Output, ClosedDescriptorsAndDescriptorNames)
{
    ScopedWorkDir dir;
    WriteFile(dir.file(QStringLiteral("in")), "中");
    // A descriptor number out of range names no descriptor: no such file.
    EXPECT_EQ(RunTool({"-o", "/dev/fd/99999999999", "in"}), 3);
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("stderr"))),
              "lumetra-pinyin: /dev/fd/99999999999: No such file or directory\n");

    QByteArray err;
    // The shell closes descriptor 1 before the tool starts, so the first write fails with "Bad
    // file descriptor".
    int status = RunShell("exec \"$TOOL\" in >&-", {}, &err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(err, "lumetra-pinyin: write error: Bad file descriptor\n");

    // With standard error closed, messages are lost, never written as data.
    status = RunShell("exec \"$TOOL\" missing in 2>&- >out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    // With 0 and 1 open, the next file opened gets the free number 2, and messages sent there
    // would land in it. The output holding nothing but the reading shows that the complaint about
    // "missing" did not get into the data.
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out.txt"))), "zhōng ");
}

// A file the caller may write in a folder it may not: as sort -o, the text
// waits in TMPDIR, or in memory when TMPDIR is missing or not writable, and
// then goes into the file itself.
TEST(Output, AWritableFileInAReadOnlyFolderWhateverTmpdir)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up owners";
    ScopedWorkDir dir;
    ::chmod(dir.path().toLocal8Bit().constData(), 0755); // root's: the caller may not add files
    WriteFile(dir.file(QStringLiteral("in")), "中文\n");
    const std::string readOnly = (dir.path() + QStringLiteral("/ro")).toStdString();
    ::mkdir(readOnly.c_str(), 0755);
    // The list covers an unset variable, an empty one, a missing folder, one the caller may not
    // write, and a relative name that does not exist. The outcome must be the same for each.
    const char* const tmpdirs[] = {nullptr, "", "/nonexistent", readOnly.c_str(), "relative"};
    for (const char* tmpdir : tmpdirs) {
        WriteFile(dir.file(QStringLiteral("out")), "old");
        ASSERT_EQ(::chown("out", 65534, 65534), 0);
        const std::string result = test::RunInChild([&] {
            if (tmpdir)
                ::setenv("TMPDIR", tmpdir, 1);
            else
                ::unsetenv("TMPDIR");
            const int status = RunTool({"-o", "out", "in"});
            return std::to_string(status) + " " + ReadFile(QStringLiteral("stderr")).toStdString();
        });
        const std::string name = tmpdir ? tmpdir : "(unset)";
        // "0 " is status 0 followed by an empty error output, so the fallback happens without a
        // warning.
        EXPECT_EQ(result, "0 ") << name;
        EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out"))), "zhōng wén \n") << name;
        EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << name;
    }
}

// Under a limit on its memory the tool converts, or says that memory (or a
// thread) was lacking and leaves the target as it was; it never aborts.
TEST(Output, MemoryExhaustedIsAnErrorThatKeepsTheTarget)
{
    ScopedWorkDir dir;
    QByteArray text;
    // The shift is done before the comparison, so the loop stops at 3 MiB or just over.
    while (text.size() < 3 << 20)
        text += "银行行长说：这行代码很长，abc 123。\n";
    WriteFile(dir.file(QStringLiteral("in")), text);
    const char* const modes[] = {"", "--context", "--format=ruby"};
    for (const char* mode : modes) {
        // A run without a limit supplies the text that a successful limited run must match byte
        // for byte.
        ASSERT_EQ(RunShell(std::string("exec \"$TOOL\" ") + mode + " -o expected in"), 0);
        const QByteArray expected = ReadFile(dir.file(QStringLiteral("expected")));
        for (const int megabytes : {64, 72, 80, 96, 112, 136}) {
            const std::string what = std::string(mode) + " " + std::to_string(megabytes) + " MB";
            WriteFile(dir.file(QStringLiteral("out")), "precious");
            QByteArray err;
            // ulimit -v counts in KiB, so 64 is passed as 64 << 10 = 65536, which is 64 MiB of
            // address space.
            const int status = RunShell("ulimit -v " + std::to_string(megabytes << 10) + "; exec \"$TOOL\" " + mode +
                                            " -o out in",
                                        {}, &err);
            ASSERT_TRUE(WIFEXITED(status)) << what << ": ended by signal " << WTERMSIG(status);
            // Status 127 with the loader's message means the program's own code never ran, so
            // there is nothing to judge at this size.
            if (WEXITSTATUS(status) == 127 && err.contains("error while loading shared libraries"))
                continue; // too little to start at all
            if (WEXITSTATUS(status) == 0) {
                EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out"))), expected) << what;
            } else {
                // Either outcome is accepted at each size, since the memory needed depends on the
                // system. What is fixed is the pairing: status 0 with the full text, or status 3
                // with the old text.
                EXPECT_EQ(WEXITSTATUS(status), 3) << what;
                EXPECT_TRUE(err == "lumetra-pinyin: memory exhausted\n" || err.contains("Cannot allocate memory") ||
                            err.contains("cannot start a thread"))
                    << what << ": " << err.toStdString();
                EXPECT_EQ(ReadFile(dir.file(QStringLiteral("out"))), "precious") << what;
            }
            EXPECT_TRUE(Temporaries(dir.path()).isEmpty()) << what;
        }
    }
}
