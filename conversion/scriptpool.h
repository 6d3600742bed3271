#pragma once

#include "conversion/script.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace lumetra {

// Lines evaluated through the script host on worker threads. Line i's
// script is layout.Assemble(lines[i]); each evaluation runs in its own fresh
// script host object (EvalScript), created, used and destroyed on one worker
// thread.
class ScriptBatch {
public:
    ScriptBatch(ScriptLayout layout, QStringList lines);

    int Size() const { return static_cast<int>(lines_.size()); }
    // Waits at most `timeout` until more than `known` lines are finished;
    // returns how many lines from the first on are finished. With `spin`,
    // polls for the first few milliseconds instead of sleeping: a line takes
    // about that long, and a thread woken from sleep may take a millisecond
    // or two to run again.
    int WaitForProgress(int known, std::chrono::milliseconds timeout, bool spin = false);
    // No line is started after this; lines under way finish unseen.
    void Cancel() { cancelled_ = true; }
    // Before Start: line `index` is not evaluated; it is finished at once
    // with an empty result, failed for `reason`.
    void Skip(int index, const QString& reason);
    // Results of lines [from, to), which must be finished.
    QStringList Results(int from, int to);
    // Lines among [from, to) (finished) whose evaluation failed, the first
    // of them (or -1) and why.
    struct Failures {
        int count = 0;
        int first = -1;
        QString firstError;
    };
    Failures FailuresIn(int from, int to);

private:
    friend class ScriptPool;
    // Index of a line to evaluate next, or -1.
    int Take();
    // Line `index`'s script, built in `buffer` (which keeps its capacity
    // from line to line).
    const QString& Script(int index, QString& buffer) const;
    void Finish(int index, std::optional<QString> result, const QString& error);

    const ScriptLayout layout_;
    const QStringList lines_;
    std::atomic<int> next_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable progress_;
    std::vector<QString> results_;
    std::vector<QString> errors_; // of failed lines
    std::vector<bool> done_, failed_;
    std::vector<bool> skipped_;         // set before Start only
    int finished_ = 0;                  // lines [0, finished_) are done
    std::atomic<int> finishedSoFar_{0}; // finished_, readable without the lock
};

// Worker threads (one per core, at least two; fewer when the system will
// not start more, and Instance() raises std::system_error when it starts
// none), each keeping a fresh engine ready for its next line. One pool per
// process, stopped when the application object goes away. Batches are
// served in the order they were started: a batch never takes another's
// threads away.
class ScriptPool {
public:
    static ScriptPool& Instance();
    ~ScriptPool();

    // Queues the batch's lines for evaluation after those of batches started
    // before it (a cancelled batch gives up its turn).
    void Start(const std::shared_ptr<ScriptBatch>& batch);

private:
    explicit ScriptPool(int threads);
    void Work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<ScriptBatch>> batches_;
    std::vector<std::jthread> threads_; // last: stopped and joined before the rest goes
};

} // namespace lumetra
