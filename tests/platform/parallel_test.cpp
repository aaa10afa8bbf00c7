// Jobs spread over helper threads inside one call.
#include <gtest/gtest.h>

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
