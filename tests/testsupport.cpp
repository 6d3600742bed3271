/*
 * Gives tests whole-file access, a temporary loss of root's file rights, and child processes that
 * either run a function or execute a program. For a program, Spawn hands out the pipe ends,
 * WriteAll and ReadFor move bytes through them, and ChildProcess::Wait closes them and reaps the
 * child.
 */
#include "tests/testsupport.h"

#include <algorithm>
#include <string_view>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetra::test {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

ScopedUnprivilegedFiles::ScopedUnprivilegedFiles()
{
    // Leaving file-system user 0 makes Linux drop the capabilities that bypass permission bits.
    // The effective user stays root, so the destructor can switch back; it must run on the same
    // thread, as these ids are per thread.
    if (::geteuid() == 0) {
        ::setfsgid(65534);
        ::setfsuid(65534);
        switched_ = true;
    }
}

ScopedUnprivilegedFiles::~ScopedUnprivilegedFiles()
{
    if (switched_) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
}

std::string RunInChild(const std::function<std::string()>& body, bool dropPrivileges)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        // The group goes first: after setuid the process no longer has the right to change it.
        if (dropPrivileges && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = "cannot drop privileges";
        else
            result = body();
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reading to end of file comes before waitpid, since a result larger than the pipe's buffer
    // would otherwise leave the child blocked in write and the parent waiting for it.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

} // namespace lumetra::test

namespace lumetra::test {

int ChildProcess::Wait()
{
    // Closing its input lets a child that reads to end of file finish, so the wait can return.
    // Output not read by now is lost. The -1 keeps a second call from closing a reused descriptor.
    for (int* fd : {&in, &out, &err})
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

ChildProcess Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::vector<int>& ignored)
{
    std::signal(SIGPIPE, SIG_IGN); // a child that quits early must not end the tests
    int in[2], out[2], err[2];
    // Without O_CLOEXEC the program would inherit the write end of its own input and never see it
    // end. The copies dup2 makes on 0, 1 and 2 do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The given entries replace inherited ones of the same name.
    std::vector<char*> env;
    const auto overridden = [&](std::string_view inherited) {
        // Whole names are compared, up to the '=': "LANG=C" replaces "LANG=de" but leaves
        // "LANGUAGE=de".
        const std::string_view name = inherited.substr(0, inherited.find('='));
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& e) { return std::string_view(e).substr(0, e.find('=')) == name; });
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            env.push_back(*e);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ignored signals stay ignored across execve, unlike handlers, which are reset.
        for (const int sig : ignored)
            std::signal(sig, SIG_IGN);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    return {pid, in[1], out[0], err[0]};
}

QByteArray ReadFor(int fd, qsizetype wanted, int timeoutMs)
{
    QByteArray got;
    char buf[65536];
    while (got.size() < wanted) {
        // The timeout starts afresh for each chunk, so the whole call can last longer than
        // timeoutMs.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        // Takes whatever is there, so the result can be longer than wanted.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A pipe may accept only part of the bytes, so the loop goes on from the count already
        // written.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace lumetra::test
