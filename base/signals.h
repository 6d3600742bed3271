#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace lumetra {

// Every catchable signal whose default action ends the process (SIGKILL and
// SIGSTOP cannot be caught), the real-time ones included.
std::vector<int> FatalSignals();

// Signals caught the way both programs catch them:
// - a signal that whoever started the process ignored stays ignored (nohup
//   keeps its promise);
// - the handler runs for the first signal only: the default action is back
//   at once, so a second Ctrl+C ends a process that is stuck;
// - Restore() puts back what was there before.
// The handler must be async-signal-safe. One catcher per set of signals;
// not thread-safe.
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
