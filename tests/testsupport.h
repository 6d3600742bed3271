#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace lumetra::test {

// Runs the test body inside a fresh temporary directory as the current
// directory, and returns to the previous one afterwards.
class ScopedWorkDir {
public:
    ScopedWorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScopedWorkDir() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

// While alive, file access of this thread is checked as an unprivileged
// user (when the tests run as root), so permission bits apply to it.
class ScopedUnprivilegedFiles {
public:
    ScopedUnprivilegedFiles();
    ~ScopedUnprivilegedFiles();
    ScopedUnprivilegedFiles(const ScopedUnprivilegedFiles&) = delete;
    ScopedUnprivilegedFiles& operator=(const ScopedUnprivilegedFiles&) = delete;

private:
    bool switched_ = false;
};

// Runs `body` in a child process, as an unprivileged user when the tests run
// as root (so permission checks apply), and returns what it returned.
std::string RunInChild(const std::function<std::string()>& body, bool dropPrivileges = true);

} // namespace lumetra::test

namespace lumetra::test {

// A program started with pipes to its standard input and output (standard
// error goes to a pipe too).
struct ChildProcess {
    pid_t pid = -1;
    int in = -1;  // write end of its standard input
    int out = -1; // read end of its standard output
    int err = -1; // read end of its standard error
    // Closes our pipe ends and waits; returns the raw wait status.
    int Wait();
};
// `environment` entries ("NAME=value") are added to this process's own,
// replacing an inherited entry of the same name.
// `ignored` signals are ignored in the child from its start, as nohup does.
ChildProcess Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   const std::vector<int>& ignored = {});

// Reads from `fd` until `wanted` bytes came, the other end closed, or
// `timeoutMs` passed without data.
QByteArray ReadFor(int fd, qsizetype wanted, int timeoutMs);
bool WriteAll(int fd, const QByteArray& bytes);

} // namespace lumetra::test
