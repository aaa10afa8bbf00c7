// The device blocks' fuzz corpora, replayed on every test run.
#include <gtest/gtest.h>

#include "tests/common/componentfixture.h"
#include "tests/fuzz/dcxxtainput.h"
#include "tests/fuzz/driverackinput.h"

namespace trevum {
namespace {

using Runner = bool (*)(TGenFilter&, const std::uint8_t*, std::size_t);

// Runs each input of the named corpus through run against one project's filter, and names the
// input's path whenever run returns false.
void replay(const char* corpus, Runner run) {
  testing::TestProject<testing::RecordingMainForm> pr;
  const int inputs = fuzz::forEachCorpusInput(corpus, [&](const auto& path, const std::string& bytes) {
    EXPECT_TRUE(run(*pr.p, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) << path;
  });
  // The count guards against a missing or empty corpus, which would otherwise pass with nothing
  // checked.
  EXPECT_GT(inputs, 0) << corpus;
}

// Both corpora go through the same replay; only the corpus name and the runner for that device's
// input format differ.
TEST(DriveRackFuzzCorpus, EveryInputReadsBackToWhatItWrote) { replay("driverack_fuzz", fuzz::runDriveRackInput); }

TEST(DcxXtaFuzzCorpus, EveryInputReadsBackToWhatItWrote) { replay("dcxxta_fuzz", fuzz::runDcxXtaInput); }

}  // namespace
}  // namespace trevum
