#include "conversion/scriptpool.h"

#include "conversion/script.h"
#include "platform/scripthost.h"

#include <QCoreApplication>
#include <QThread>

#include <malloc.h>

#include <system_error>

namespace lumetra {

ScriptBatch::ScriptBatch(ScriptLayout layout, QStringList lines)
    : layout_(std::move(layout)),
      lines_(std::move(lines)),
      results_(static_cast<std::size_t>(lines_.size())),
      done_(static_cast<std::size_t>(lines_.size()))
{
}

int ScriptBatch::Take()
{
    if (cancelled_)
        return -1;
    const int i = next_.fetch_add(1);
    return i < Size() ? i : -1;
}

const QString& ScriptBatch::Script(int index, QString& buffer) const
{
    return layout_.Assemble(lines_[index], buffer);
}

void ScriptBatch::Finish(int index, QString result)
{
    std::lock_guard lock(mutex_);
    results_[static_cast<std::size_t>(index)] = std::move(result);
    done_[static_cast<std::size_t>(index)] = true;
    while (finished_ < Size() && done_[static_cast<std::size_t>(finished_)])
        ++finished_;
    finishedSoFar_.store(finished_, std::memory_order_release);
    progress_.notify_all();
}

int ScriptBatch::WaitForProgress(int known, std::chrono::milliseconds timeout, bool spin)
{
    if (spin) {
        const auto until = std::chrono::steady_clock::now() + std::min(timeout, std::chrono::milliseconds(10));
        while (finishedSoFar_.load(std::memory_order_acquire) <= known && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    progress_.wait_for(lock, timeout, [&] { return finished_ > known; });
    return finished_;
}

QStringList ScriptBatch::Results(int from, int to)
{
    std::lock_guard lock(mutex_);
    QStringList out;
    out.reserve(to - from);
    for (int i = from; i < to; ++i)
        out << results_[static_cast<std::size_t>(i)];
    return out;
}

namespace {
std::unique_ptr<ScriptPool> gPool;
}

ScriptPool& ScriptPool::Instance()
{
    if (!gPool) {
        // Every line allocates and frees script texts of a few hundred
        // kilobytes and an engine's worth of memory. Served from the heap and
        // kept there, rather than mapped and unmapped each time, they cost no
        // page faults; on two cores that is about a fifth of the run's time.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        gPool.reset(new ScriptPool(std::max(2, QThread::idealThreadCount())));
        // Engines must be gone before the application object is.
        qAddPostRoutine([] { gPool.reset(); });
    }
    return *gPool;
}

ScriptPool::ScriptPool(int threads)
{
    for (int i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
        } catch (const std::system_error&) {
            if (threads_.empty())
                throw; // the threads already started are stopped and joined
            break;     // fewer threads than cores still do the work
        }
    }
}

ScriptPool::~ScriptPool()
{
    {
        std::lock_guard lock(mutex_);
        if (batch_)
            batch_->Cancel();
    }
    threads_.clear(); // stops and joins them
}

void ScriptPool::Start(const std::shared_ptr<ScriptBatch>& batch)
{
    {
        std::lock_guard lock(mutex_);
        if (batch_)
            batch_->Cancel();
        batch_ = batch;
    }
    wake_.notify_all();
}

void ScriptPool::Work(std::stop_token stop)
{
    // The engine of a finished line is destroyed after its result is handed
    // on, together with making the next one.
    ScriptControl::DeferReleaseOnThisThread();
    ScriptControl::PrepareEngine();
    QString script;
    for (;;) {
        std::shared_ptr<ScriptBatch> batch;
        int index = -1;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return batch_ && (index = batch_->Take()) >= 0; }))
                break;
            batch = batch_;
        }
        batch->Finish(index, EvalScript(batch->Script(index, script), QStringLiteral("trans()")));
        ScriptControl::PrepareEngine();
    }
    ScriptControl::DropPreparedEngine();
}

} // namespace lumetra
