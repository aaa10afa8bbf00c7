// Jobs spread over helper threads inside one call.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/parallel.h"

namespace trevum {
namespace {

TEST(ParallelJobs, EveryJobRunsOnceWhateverTheWorkers) {
  for (std::size_t workers : {1u, 2u, 5u, 64u}) {
    for (std::size_t count : {0u, 1u, 3u, 40u}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " jobs");
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::size_t> by(count);
      parallelFor(count, workers, [&](std::size_t i, std::size_t w) {
        ++runs[i];
        by[i] = w;
      });
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(runs[i], 1);
        EXPECT_LT(by[i], std::max<std::size_t>(workers, 1));
      }
    }
  }
}

TEST(ParallelJobs, WorkersAreTheCoresTheProcessMayUseNotAllTheMachineHas) {
  // Pinned to one core (as taskset pins a run), one worker; the thread's own
  // set of cores back afterwards.
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  int first = 0;
  while (!CPU_ISSET(first, &own)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t pinned = workersFor(64);
  ASSERT_EQ(sched_setaffinity(0, sizeof own, &own), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(workersFor(64), std::min<std::size_t>(CPU_COUNT(&own), 64));
}

TEST(ParallelJobs, TheCallerWorksMeanwhileAndWaitFinishesEverything) {
  std::atomic<int> done{0};
  TParallelJobs jobs(6, workersFor(6) + 1, [&](std::size_t, std::size_t) { ++done; });
  int mine = 0;
  for (int i = 0; i < 1000; ++i) mine += i;
  jobs.wait();
  EXPECT_EQ(done, 6);
  EXPECT_EQ(mine, 499500);
}

TEST(ParallelJobs, AThrownJobStopsTheRestAndIsThrownByWait) {
  std::atomic<int> started{0};
  EXPECT_THROW(parallelFor(1000, 4,
                           [&](std::size_t i, std::size_t) {
                             ++started;
                             if (i == 3) throw std::runtime_error("job 3");
                             std::this_thread::sleep_for(std::chrono::microseconds(50));
                           }),
               std::runtime_error);
  EXPECT_LT(started, 1000);
}

TEST(ParallelJobs, TheCallerTakesTheNextJobsItselfUntilNoneIsLeft) {
  // Without helpers the caller runs the jobs in order, one per call.
  std::vector<std::size_t> order;
  TParallelJobs alone(3, 1, [&](std::size_t i, std::size_t w) {
    EXPECT_EQ(w, 0u);
    order.push_back(i);
  });
  EXPECT_TRUE(alone.runOne());
  EXPECT_EQ(order, std::vector<std::size_t>{0});
  EXPECT_TRUE(alone.runOne());
  EXPECT_TRUE(alone.runOne());
  EXPECT_FALSE(alone.runOne());
  alone.wait();
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));

  // With helpers every job still runs once, whoever takes it.
  std::vector<std::atomic<int>> runs(200);
  TParallelJobs shared(runs.size(), 4, [&](std::size_t i, std::size_t) { ++runs[i]; });
  while (shared.runOne()) {
  }
  shared.wait();
  for (auto& r : runs) EXPECT_EQ(r, 1);

  // After a job threw the caller gets no more, and wait throws.
  TParallelJobs failing(5, 1, [](std::size_t i, std::size_t) {
    if (i == 1) throw std::runtime_error("job 1");
  });
  EXPECT_TRUE(failing.runOne());
  EXPECT_TRUE(failing.runOne());
  EXPECT_FALSE(failing.runOne());
  EXPECT_THROW(failing.wait(), std::runtime_error);
}

}  // namespace
}  // namespace trevum
