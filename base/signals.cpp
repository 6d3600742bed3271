#include "base/signals.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace lumetra {

namespace {

struct Range {
    std::atomic<std::uintptr_t> start{0}, end{0};
    std::atomic<bool> faulted{false};
};
Range gRanges[8];
std::uintptr_t gPageSize = 4096;
bool gGuardInstalled = false;
struct sigaction gBeforeGuard {};
// The handler a SignalCatcher asked for SIGBUS while the guard is in place.
std::atomic<void (*)(int)> gAfterGuard{nullptr};

extern "C" void GuardHandler(int sig, siginfo_t* info, void*)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Range& r : gRanges) {
        const std::uintptr_t start = r.start.load(), end = r.end.load();
        if (start != 0 && address >= start && address < end) {
            // Zero pages in place of what the file no longer has.
            const std::uintptr_t page = address & ~(gPageSize - 1);
            ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0);
            r.faulted.store(true);
            return;
        }
    }
    if (void (*handler)(int) = gAfterGuard.exchange(nullptr)) {
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        ::sigaction(sig, &reset, nullptr); // as SA_RESETHAND would have
        handler(sig);
        return;
    }
    // As before the guard: the faulting access runs again and meets it.
    ::sigaction(sig, &gBeforeGuard, nullptr);
}

} // namespace

int FaultGuard::Guard(const void* start, std::size_t size)
{
    if (!gGuardInstalled) {
        gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction now {};
        now.sa_sigaction = GuardHandler;
        now.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&now.sa_mask);
        gGuardInstalled = ::sigaction(SIGBUS, &now, &gBeforeGuard) == 0;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = (begin + size + gPageSize - 1) & ~(gPageSize - 1);
    for (int i = 0; i < int(std::size(gRanges)); ++i) {
        if (gRanges[i].start.load() != 0)
            continue;
        gRanges[i].faulted.store(false);
        gRanges[i].end.store(end);
        gRanges[i].start.store(begin);
        return i;
    }
    return -1;
}

void FaultGuard::Unguard(int handle)
{
    if (handle >= 0 && handle < int(std::size(gRanges)))
        gRanges[handle].start.store(0);
}

bool FaultGuard::Faulted(int handle)
{
    return handle >= 0 && handle < int(std::size(gRanges)) && gRanges[handle].faulted.load();
}

std::vector<int> FatalSignals()
{
    std::vector<int> s = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                          SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < 65; ++sig)
        s.push_back(sig);
    return s;
}

void SignalCatcher::Catch(const std::vector<int>& which, void (*handler)(int))
{
    for (const int sig : which) {
        if (sig <= 0 || sig >= kMaxSignal || installed_[sig])
            continue;
        struct sigaction now {};
        now.sa_handler = handler;
        now.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&now.sa_mask);
        if (sig == SIGBUS && gGuardInstalled) {
            // The guard stays in front and passes on what is not its own.
            installed_[sig] = true;
            gAfterGuard.store(handler);
            continue;
        }
        if (::sigaction(sig, nullptr, &previous_[sig]) != 0 || previous_[sig].sa_handler == SIG_IGN)
            continue;
        installed_[sig] = ::sigaction(sig, &now, nullptr) == 0;
    }
}

void SignalCatcher::Restore()
{
    for (int sig = 0; sig < kMaxSignal; ++sig) {
        if (!std::exchange(installed_[sig], false))
            continue;
        if (sig == SIGBUS && gGuardInstalled)
            gAfterGuard.store(nullptr);
        else
            ::sigaction(sig, &previous_[sig], nullptr);
    }
}

} // namespace lumetra
