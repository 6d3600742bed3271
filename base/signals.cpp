/*
 * Lists the signals that end a process by default and swaps their actions for a handler, keeping
 * each earlier action so that it can be put back.
 */
#include "base/signals.h"

#include <utility>

namespace lumetra {

std::vector<int> FatalSignals()
{
    std::vector<int> s = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                          SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
    // Real-time limits are run-time values; 65 is also kMaxSignal, from which on Catch skips.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < 65; ++sig)
        s.push_back(sig);
    return s;
}

void SignalCatcher::Catch(const std::vector<int>& which, void (*handler)(int))
{
    for (const int sig : which) {
        // Catching a signal twice would store our own handler as the previous action.
        if (sig <= 0 || sig >= kMaxSignal || installed_[sig])
            continue;
        struct sigaction now {};
        now.sa_handler = handler;
        now.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&now.sa_mask);
        if (::sigaction(sig, nullptr, &previous_[sig]) != 0 || previous_[sig].sa_handler == SIG_IGN)
            continue;
        installed_[sig] = ::sigaction(sig, &now, nullptr) == 0;
    }
}

void SignalCatcher::Restore()
{
    // Clearing each flag makes a second Restore, as from the destructor, do nothing.
    for (int sig = 0; sig < kMaxSignal; ++sig)
        if (std::exchange(installed_[sig], false))
            ::sigaction(sig, &previous_[sig], nullptr);
}

} // namespace lumetra
