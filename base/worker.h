#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace lumetra {

// Every long-lived thread of the program is a std::jthread whose loop waits
// on a condition_variable_any with the thread's stop token: destroying the
// owner stops and joins it, with no flag or join of its own. Worker is the
// simplest such thread: one helper that runs one job at a time, so that
// bulk conversion does not start a thread per piece.
class Worker {
public:
    // Throws std::system_error when the thread cannot start.
    Worker() : thread_([this](std::stop_token stop) { Loop(stop); }) {}

    // Hands the thread a job; the previous one must have been waited for.
    void Start(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            busy_ = true;
        }
        cv_.notify_all();
    }
    // Waits for the job; returns what it threw (null if nothing), once.
    std::exception_ptr Wait()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !busy_; });
        return std::exchange(thrown_, nullptr);
    }

private:
    void Loop(std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        while (cv_.wait(lock, stop, [this] { return busy_; })) {
            lock.unlock();
            std::exception_ptr thrown;
            try {
                job_();
            } catch (...) {
                thrown = std::current_exception(); // for the waiting thread
            }
            lock.lock();
            thrown_ = thrown;
            busy_ = false;
            cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::function<void()> job_;
    std::exception_ptr thrown_;
    bool busy_ = false;
    std::jthread thread_; // last: stopped and joined before the rest goes
};

} // namespace lumetra
