#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/projectlock.h"

using namespace trevum;

TEST(ProjectLock, RecursiveForItsOwnerAndOnlyTriedByOthers) {
  ProjectLock lock;
  std::atomic<int> tries{-1};
  auto tryFromAnotherThread = [&] {
    std::thread t([&] {
      bool got = lock.tryEnter();
      if (got) lock.leave();
      tries = got ? 1 : 0;
    });
    t.join();
    return tries.load();
  };

  lock.enter();
  {
    std::lock_guard<ProjectLock> again(lock);  // the same thread may take it again
    EXPECT_EQ(tryFromAnotherThread(), 0);
  }
  EXPECT_EQ(tryFromAnotherThread(), 0);  // still held once
  lock.leave();
  EXPECT_EQ(tryFromAnotherThread(), 1);
}
