/*
 * Checks SignalCatcher with real signals, raised in forked children because a default action would
 * end the test process. CountSignal counts in gHandled, the child passes the count on as its exit
 * code, and the parent reads it from the wait status.
 */
#include "base/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace lumetra;

namespace {

volatile sig_atomic_t gHandled = 0;
extern "C" void CountSignal(int)
{
    gHandled = gHandled + 1;
}

// Runs `body` in a child process; returns its wait status.
template <typename F>
int InChild(F body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A body may end the child itself with its own exit code; one that returns gives 0. _exit
        // skips the exit handlers and buffered output copied from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(SignalCatcher, FirstSignalHandledNextOneDefaultIgnoredOnesStayIgnored)
{
    const struct {
        const char* name;
        bool ignoredBefore;
        int raised;
        int handled;  // how many the handler saw (the child's exit code)
        int killedBy; // 0: exits normally
    } cases[] = {
        {"one signal: handled", false, 1, 1, 0},
        {"second signal: default action", false, 2, 0, SIGUSR1},
        {"ignored by the launcher: stays ignored", true, 2, 0, 0},
    };
    for (const auto& c : cases) {
        const int status = InChild([&] {
            if (c.ignoredBefore)
                std::signal(SIGUSR1, SIG_IGN);
            SignalCatcher catcher;
            catcher.Catch({SIGUSR1}, CountSignal);
            for (int i = 0; i < c.raised; ++i)
                ::raise(SIGUSR1);
            ::_exit(gHandled);
        });
        // In the second case the first raise runs the handler and the next one kills the child
        // before it can report a count, so only the signal is checked.
        if (c.killedBy) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.killedBy) << c.name;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << c.name;
            EXPECT_EQ(WEXITSTATUS(status), c.handled) << c.name;
        }
    }
}

TEST(SignalCatcher, RestorePutsBackWhatWasThere)
{
    const int status = InChild([] {
        std::signal(SIGUSR2, CountSignal);
        {
            SignalCatcher catcher;
            // Leaving the block must bring CountSignal back: the raise then counts 1, whereas a
            // signal still ignored would give 0.
            catcher.Catch({SIGUSR2}, SIG_IGN);
        } // restored
        ::raise(SIGUSR2);
        ::_exit(gHandled);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
