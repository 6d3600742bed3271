/*
 * Passes jobs to one long-lived thread through flags guarded by a mutex: Start sets busy_, Loop
 * runs the job and clears it, and Wait blocks until then. Call Wait before the next Start, which
 * replaces job_ without checking busy_.
 */
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumetra::reading {

// One helper thread that runs one job at a time, so that bulk conversion
// does not start a thread per piece.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Start(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            busy_ = true;
        }
        cv_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !busy_; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return quit_ || busy_; });
            // Tested before the job, so one not yet picked up at destruction is dropped.
            if (quit_)
                return;
            lock.unlock();
            job_();
            lock.lock();
            busy_ = false;
            cv_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool busy_ = false, quit_ = false;
    // Declared last because Loop may use the other members as soon as the thread starts.
    std::thread thread_;
};

} // namespace lumetra::reading
