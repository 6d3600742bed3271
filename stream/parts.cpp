/*
 * Cuts a piece of input at line feeds and converts the parts side by side. Split sizes the parts
 * and gives each an output buffer and workspace by its index; Run then converts them, the last on
 * the calling thread. The span Split returns points into parts_, so the next Split overwrites it,
 * and Run relies on the workers that Split created.
 */
#include "stream/parts.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

#include <sched.h>

namespace lumetra::stream {

namespace {

// The CPUs this process may run on (taskset, a container); 2 where the
// system does not say.
std::size_t CpuCount()
{
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<std::size_t>(std::max(1, CPU_COUNT(&set))) : 2;
}

} // namespace

void Parts::RunPart(const LineConverter& rule, Part& part, bool replace)
{
    part.result = rule.Convert(part.workspace, part.data, part.size, part.out, replace, part.firstLine);
    // The tail starts after the last line feed, or at the part's start when it has none.
    part.delta = Position::Measure(part.result.lineFeeds,
                                   part.result.lastLineFeed ? part.result.lastLineFeed + 1 : part.data,
                                   part.result.stop);
}

std::span<Parts::Part> Parts::Split(const LineConverter& rule, const char* piece, std::size_t cut,
                                    std::uint64_t firstLine, std::size_t capacity)
{
    if (threads_ == 0)
        threads_ = std::min(CpuCount(), kMaxThreads);
    std::size_t wanted = std::max<std::size_t>(1, std::min(threads_, cut / kPartMin));
    while (workers_.size() + 1 < wanted) {
        try {
            workers_.push_back(std::make_unique<Worker>());
        } catch (const std::system_error&) {
            // Lowering threads_ too keeps later pieces from trying again; the loop ends because
            // wanted now equals the threads there are.
            threads_ = wanted = workers_.size() + 1; // no more threads to be had: these convert it all
        }
    }
    const std::size_t helper = rule.FirstPartPercent();
    // The weights are helper for each helper's part and 100 - helper for the last. At 60 percent,
    // 3 threads and 1,600,000 bytes: 1,600,000 / (120 + 40) * 60 = 600,000 per helper, about
    // 400,000 left over. Each part then runs on to its next line feed.
    const std::size_t share = cut / (helper * (wanted - 1) + (100 - helper)) * helper;
    std::size_t count = 0, from = 0;
    while (count + 1 < wanted) {
        const void* lf = std::memchr(piece + from + share, '\n', cut - from - share);
        if (!lf)
            break;
        const auto to = static_cast<std::size_t>(static_cast<const char*>(lf) - piece) + 1;
        parts_[count++] = Part{piece + from, to - from};
        from = to;
        // Stopping here keeps the length given to memchr from wrapping below zero.
        if (from + share >= cut)
            break;
    }
    // The rest becomes the last part, even without a line feed; an empty piece still gives one
    // part.
    if (from < cut || count == 0)
        parts_[count++] = Part{piece + from, cut - from};
    std::uint64_t line = firstLine;
    for (std::size_t k = 0; k < count; ++k) {
        Part& part = parts_[k];
        // Each part its own buffer, written from the start: the pages
        // touched are as many as the most a part has written.
        if (outputs_[k].size() < rule.OutputBound(part.size))
            outputs_[k] = BigBuffer(rule.OutputBound(std::max(part.size, capacity)));
        part.out = outputs_[k].get();
        if (!workspaces_[k])
            workspaces_[k] = rule.NewWorkspace();
        part.workspace = workspaces_[k].get();
        if (rule.NumbersLines()) {
            part.firstLine = line;
            if (k + 1 < count) // (the last part's lines number no part after it)
                line += static_cast<std::uint64_t>(std::count(part.data, part.data + part.size, '\n'));
        }
    }
    return {parts_.data(), count};
}

void Parts::Run(const LineConverter& rule, std::span<Part> parts, bool replace,
                const std::function<void(bool helpers)>& meanwhile)
{
    if (parts.size() == 1) {
        RunPart(rule, parts[0], replace);
        meanwhile(false);
        return;
    }
    // The helpers' lambdas refer to rule and parts, so they must finish before Run is left, also
    // when meanwhile or the last part throws.
    struct Join { // (a helper that was not started returns at once)
        std::span<const std::unique_ptr<Worker>> helpers;
        ~Join()
        {
            for (const auto& w : helpers)
                w->Wait();
        }
    } join{std::span(workers_.data(), parts.size() - 1)};
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        workers_[k]->Start([&rule, &parts, k, replace] { RunPart(rule, parts[k], replace); });
    meanwhile(true);
    RunPart(rule, parts.back(), replace);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (const std::exception_ptr thrown = workers_[k]->Wait())
            std::rethrow_exception(thrown);
}

} // namespace lumetra::stream
