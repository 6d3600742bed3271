#include "scriptpool.h"

#include "script.h"
#include "scripthost.h"

#include <QCoreApplication>
#include <QThread>

namespace lumetra {

ScriptBatch::ScriptBatch(QString head, QStringList lines, QString tail)
    : head_(std::move(head)), tail_(std::move(tail)), lines_(std::move(lines)),
      results_(static_cast<std::size_t>(lines_.size())), done_(static_cast<std::size_t>(lines_.size()))
{
}

int ScriptBatch::Take()
{
    if (cancelled_)
        return -1;
    const int i = next_.fetch_add(1);
    return i < Size() ? i : -1;
}

QString ScriptBatch::Script(int index) const
{
    return head_ + LinePiece(lines_[index]) + tail_;
}

void ScriptBatch::Finish(int index, QString result)
{
    std::lock_guard lock(mutex_);
    results_[static_cast<std::size_t>(index)] = std::move(result);
    done_[static_cast<std::size_t>(index)] = true;
    while (finished_ < Size() && done_[static_cast<std::size_t>(finished_)])
        ++finished_;
    progress_.notify_all();
}

int ScriptBatch::WaitForProgress(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const int before = finished_;
    progress_.wait_for(lock, timeout, [&] { return finished_ != before; });
    return finished_;
}

int ScriptBatch::Finished()
{
    std::lock_guard lock(mutex_);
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
        gPool.reset(new ScriptPool(std::max(2, QThread::idealThreadCount())));
        // Engines must be gone before the application object is.
        qAddPostRoutine([] { gPool.reset(); });
    }
    return *gPool;
}

ScriptPool::ScriptPool(int threads)
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

ScriptPool::~ScriptPool()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (batch_)
            batch_->Cancel();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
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

void ScriptPool::Work()
{
    ScriptControl::PrepareEngine();
    for (;;) {
        std::shared_ptr<ScriptBatch> batch;
        int index = -1;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || (batch_ && (index = batch_->Take()) >= 0); });
            if (quit_)
                break;
            batch = batch_;
        }
        batch->Finish(index, EvalScript(batch->Script(index), QStringLiteral("trans()")));
        ScriptControl::PrepareEngine();
    }
    ScriptControl::DropPreparedEngine();
}

} // namespace lumetra
