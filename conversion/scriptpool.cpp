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
      errors_(static_cast<std::size_t>(lines_.size())),
      done_(static_cast<std::size_t>(lines_.size())),
      failed_(static_cast<std::size_t>(lines_.size())),
      skipped_(static_cast<std::size_t>(lines_.size()))
{
}

void ScriptBatch::Skip(int index, const QString& reason)
{
    skipped_[static_cast<std::size_t>(index)] = true;
    Finish(index, std::nullopt, reason);
}

int ScriptBatch::Take()
{
    if (cancelled_)
        return -1;
    int i = next_.fetch_add(1);
    while (i < Size() && skipped_[static_cast<std::size_t>(i)])
        i = next_.fetch_add(1);
    return i < Size() ? i : -1;
}

const QString& ScriptBatch::Script(int index, QString& buffer) const
{
    return layout_.Assemble(lines_[index], buffer);
}

void ScriptBatch::Finish(int index, std::optional<QString> result, const QString& error)
{
    std::lock_guard lock(mutex_);
    const auto i = static_cast<std::size_t>(index);
    failed_[i] = !result;
    if (result)
        results_[i] = std::move(*result);
    else
        errors_[i] = error;
    done_[i] = true;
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

ScriptBatch::Failures ScriptBatch::FailuresIn(int from, int to)
{
    std::lock_guard lock(mutex_);
    Failures f;
    for (int i = from; i < to; ++i) {
        if (!failed_[static_cast<std::size_t>(i)])
            continue;
        if (f.count++ == 0) {
            f.first = i;
            f.firstError = errors_[static_cast<std::size_t>(i)];
        }
    }
    return f;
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
        for (const auto& batch : batches_)
            batch->Cancel();
    }
    threads_.clear(); // stops and joins them
}

void ScriptPool::Start(const std::shared_ptr<ScriptBatch>& batch)
{
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(batch);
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
            // The oldest batch with a line left; batches with none are done
            // with as far as the workers are concerned.
            const auto next = [&] {
                for (; !batches_.empty(); batches_.pop_front())
                    if ((index = batches_.front()->Take()) >= 0)
                        return true;
                return false;
            };
            if (!wake_.wait(lock, stop, next))
                break;
            batch = batches_.front();
        }
        QString error;
        std::optional<QString> result = TryEvalScript(batch->Script(index, script), QStringLiteral("trans()"), error);
        // The script's own failure, told apart from the command's reasons
        // for not running a line; the engine's detail after it.
        if (!result)
            error = QStringLiteral("脚本错误：") + error;
        batch->Finish(index, std::move(result), error);
        ScriptControl::PrepareEngine();
    }
    ScriptControl::DropPreparedEngine();
}

} // namespace lumetra
