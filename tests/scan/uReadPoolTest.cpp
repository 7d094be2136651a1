#include "scan/uReadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tallyra {
namespace {

// Every job runs once, on a worker below Threads(), with one thread and with several; the
// batches grow (the threads start as batches need them) and shrink again.
TEST(ReadPool, RunsEveryJobOnceOnItsWorkers) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    TReadPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    std::vector<std::atomic<int>> runs(1000);
    std::atomic<bool> badWorker = false;
    std::vector<std::size_t> order;
    std::mutex lock;
    for (const std::size_t jobs : {std::size_t{2}, std::size_t{3}, runs.size(), std::size_t{2}})
      EXPECT_TRUE(pool.Run(
          jobs,
          [&](std::size_t Index, unsigned Worker) {
            ++runs[Index];
            if (Worker >= pool.Threads())
              badWorker = true;
            const std::lock_guard guard(lock);
            order.push_back(Index);
          },
          [] { return true; }, 1));
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i], i < 2 ? 4 : i < 3 ? 2 : 1) << i;
    EXPECT_FALSE(badWorker);
    if (threads == 1) { // on the calling thread, in index order
      const std::vector<std::size_t> first = {0, 1, 0, 1, 2, 0, 1, 2, 3};
      ASSERT_EQ(order.size(), 2 + 3 + runs.size() + 2);
      EXPECT_TRUE(std::equal(first.begin(), first.end(), order.begin()));
    }
  }
}

// A stop (Wait answering false) starts no further job, and Run returns only once the jobs
// that started have ended; the pool serves the next batch as before.
TEST(ReadPool, AStopEndsTheBatchAfterTheJobsRunning) {
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    TReadPool pool(threads);
    std::atomic<int> started = 0;
    std::atomic<int> ended = 0;
    int waits = 0;
    const bool finished = pool.Run(
        10000,
        [&](std::size_t, unsigned) {
          ++started;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          ++ended;
        },
        [&] { return ++waits < 3; }, 1);
    EXPECT_FALSE(finished);
    EXPECT_EQ(started.load(), ended.load());
    EXPECT_LT(started.load(), 10000);
    std::atomic<int> next = 0;
    EXPECT_TRUE(pool.Run(
        50, [&](std::size_t, unsigned) { ++next; }, [] { return true; }, 1));
    EXPECT_EQ(next, 50);
  }
}

// While held, the threads start nothing; released, they finish the batch.
TEST(ReadPool, HeldStartsNoJob) {
  TReadPool pool(2);
  std::atomic<int> runs = 0;
  bool held = false;
  int waits = 0;
  int seenWhileHeld = -1;
  EXPECT_TRUE(pool.Run(
      200,
      [&](std::size_t, unsigned) {
        ++runs;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      },
      [&] {
        ++waits;
        if (!held) {
          pool.Hold(true);
          held = true;
          // The jobs running when it was held end; none starts after them.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          seenWhileHeld = runs;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          EXPECT_EQ(runs.load(), seenWhileHeld);
          pool.Hold(false);
        }
        return true;
      },
      1));
  EXPECT_EQ(runs, 200);
  EXPECT_GE(waits, 1);
}

} // namespace
} // namespace tallyra
