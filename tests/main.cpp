#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv)
{
    // As in the tool's process: writing to a closed pipe is an error to
    // report, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // No words file of the user's running the tests reaches them: the
    // per-user configuration is an empty folder of their own.
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
