// The audio-thread marks: the test build's allocator hook, the project lock
// and the file layer count what a marked thread must not do, and a block of
// the engine does none of it.
#include <gtest/gtest.h>

#include "platform/audiothread.h"
#include "platform/projectlock.h"
#include "platform/textfile.h"
#include "tests/audio/emulatorfixture.h"

namespace trevum::testing {
namespace {

// Keeps a new/delete pair from being folded away.
void* volatile sink = nullptr;

using Counts = BreachCounts;

TEST(AudioThreadMark, CountsWhatAMarkedThreadMustNotDo) {
  ProjectLock lock;
  auto file = TextFile::memoryReader("a\nb\n");
  std::string line;
  const Counts before;
  {
    // Unmarked: nothing counts.
    sink = new int(1);
    delete static_cast<int*>(sink);
    lock.enter();
    lock.leave();
    file->readLine(line);
  }
  const Counts unmarked;
  EXPECT_EQ(unmarked.allocation, before.allocation);
  EXPECT_EQ(unmarked.lockWait, before.lockWait);
  EXPECT_EQ(unmarked.fileAccess, before.fileAccess);
  {
    TAudioThreadMark outer;
    {
      TAudioThreadMark inner;  // marks nest
    }
    sink = new int(2);
    delete static_cast<int*>(sink);
    lock.enter();
    lock.leave();
    EXPECT_TRUE(lock.tryEnter());  // trying never waits
    lock.leave();
    file->readLine(line);
  }
  const Counts marked;
  EXPECT_EQ(marked.allocation, before.allocation + 2);
  EXPECT_EQ(marked.lockWait, before.lockWait + 1);
  EXPECT_EQ(marked.fileAccess, before.fileAccess + 1);
  EXPECT_FALSE(TAudioThreadMark::marked());
}

using AudioThreadBlock = EmulatorFixture;

TEST_F(AudioThreadBlock, ABlockAllocatesLocksAndTouchesNoFile) {
  TStandInDriver& fir = addLowPass(1, 2, 2000, 1);
  addLowPass(3, 4, 300, 0);
  addWire(5, 0);
  fir.dFilt->N_CIRC = 65536;
  engine->io->sampleFormat = 0;
  engine->designFilters();
  const std::vector<double> x = noise(8192, 1);
  const Counts before;
  // Whole hops, then blocks that gather, a mute, every format.
  int k = 0;
  for (int n : {512, 1024, 8192, 512, 300, 8192, 7, 512, 4000}) {
    muteOutputBlock = k % 3 == 0;
    engine->io->sampleFormat = k++ % 5;
    block(x.data(), x.data(), n);
  }
  const Counts after;
  EXPECT_EQ(after.allocation, before.allocation);
  EXPECT_EQ(after.lockWait, before.lockWait);
  EXPECT_EQ(after.fileAccess, before.fileAccess);
  EXPECT_GT(engine->output->ch[0].peakDb, -60);
}

}  // namespace
}  // namespace trevum::testing
