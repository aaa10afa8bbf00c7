// The DriveRack fuzz target's corpus, replayed on every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/driverackinput.h"
#include "tests/common/componentfixture.h"

namespace trevum {
namespace {

TEST(DriveRackFuzzCorpus, EveryInputReadsBackToWhatItWrote) {
  std::string here = __FILE__;
  // The corpus lies beside this file's directory: the path is kept up to /devices/ and
  // fuzz/corpus/driverack_fuzz is appended.
  const std::filesystem::path corpus = here.substr(0, here.rfind("/devices/")) + "/fuzz/corpus/driverack_fuzz";
  testing::TestProject<testing::RecordingMainForm> pr;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Each file is read whole as raw bytes and passed to the fuzz entry, which must report
    // success.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(fuzz::runDriveRackInput(*pr.p, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        << entry.path();
    ++inputs;
  }
  // Fails on an empty corpus, so the test cannot pass without replaying anything.
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace trevum
