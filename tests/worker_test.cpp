#include "base/worker.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using lumetra::Worker;

// What a job throws reaches the thread that waits for it, once; the worker
// goes on with the next job.
TEST(Worker, HandsWhatAJobThrowsToTheWaiter)
{
    Worker worker;
    int runs = 0;
    worker.Start([&] { ++runs; });
    EXPECT_EQ(worker.Wait(), nullptr);
    worker.Start([] { throw std::bad_alloc(); });
    const std::exception_ptr thrown = worker.Wait();
    ASSERT_NE(thrown, nullptr);
    EXPECT_THROW(std::rethrow_exception(thrown), std::bad_alloc);
    EXPECT_EQ(worker.Wait(), nullptr);
    worker.Start([&] { ++runs; });
    EXPECT_EQ(worker.Wait(), nullptr);
    EXPECT_EQ(runs, 2);
}
