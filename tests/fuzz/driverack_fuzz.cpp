// Feeds arbitrary bytes to the DriveRack crossover and equaliser block
// readers (tests/fuzz/driverackinput.h); a block that does not read back to
// what it wrote stops the run.
#include <cstdio>
#include <cstdlib>

#include "devices/register.h"
#include "tests/fuzz/driverackinput.h"
#include "tests/fuzz/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevum::fuzz::Env& env = trevum::fuzz::setUp();
  // One project for every input: the blocks are never added to it, and
  // making a project costs more than reading a block.
  static trevum::TGenFilter* project = [&env] {
    trevum::registerDeviceKinds();
    return new trevum::TGenFilter(&env.form, false);
  }();
  env.form.currentProject = project;
  if (!trevum::fuzz::runDriveRackInput(*project, data, size)) {
    std::fprintf(stderr, "the block written does not read back to itself\n");
    std::abort();
  }
  env.form.currentProject = nullptr;
  env.restoreGlobals();
  return 0;
}
