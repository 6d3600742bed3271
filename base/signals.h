#pragma once

#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace lumetra {

// Every catchable signal whose default action ends the process (SIGKILL and
// SIGSTOP cannot be caught), the real-time ones included.
std::vector<int> FatalSignals();

// Memory mapped from a file that another process may truncate while it is
// in use: a fault (SIGBUS) inside a guarded range does not end the process;
// the rest of the range then reads as zero bytes and the range is marked
// as faulted, for its user to notice and report. Faults elsewhere act as
// they would have. Up to eight ranges at a time; Guard and Unguard are not
// thread-safe, Faulted is.
class FaultGuard {
public:
    // Returns a handle for Faulted and Unguard, or -1 when no slot is free
    // (the range is then unguarded). `start` is page-aligned.
    static int Guard(const void* start, std::size_t size);
    static void Unguard(int handle);
    static bool Faulted(int handle);
};

// Signals caught the way both programs catch them:
// - a signal that whoever started the process ignored stays ignored (nohup
//   keeps its promise);
// - the handler runs for the first signal only: the default action is back
//   at once, so a second Ctrl+C ends a process that is stuck;
// - Restore() puts back what was there before.
// The handler must be async-signal-safe. One catcher per set of signals;
// not thread-safe. While a FaultGuard range exists, a caught SIGBUS reaches
// the handler only when it is not a fault in a guarded range.
class SignalCatcher {
public:
    SignalCatcher() = default;
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;
    ~SignalCatcher() { Restore(); }

    void Catch(const std::vector<int>& which, void (*handler)(int));
    void Catch(std::initializer_list<int> which, void (*handler)(int)) { Catch(std::vector<int>(which), handler); }
    void Restore();

private:
    static constexpr int kMaxSignal = 65;
    struct sigaction previous_[kMaxSignal] = {};
    bool installed_[kMaxSignal] = {};
};

} // namespace lumetra
