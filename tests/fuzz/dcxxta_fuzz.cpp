// Feeds arbitrary bytes to the DCX2496 and XTA block readers
// (tests/fuzz/dcxxtainput.h); a block that does not read back to what it
// wrote stops the run.
#include <cstdio>
#include <cstdlib>

#include "devices/register.h"
#include "tests/fuzz/dcxxtainput.h"
#include "tests/fuzz/fuzzenv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trevum::fuzz::Env& env = trevum::fuzz::setUp();
  // One project for every input: the blocks are never added to it.
  static trevum::TGenFilter* project = new trevum::TGenFilter(&env.form, false);
  env.form.currentProject = project;
  if (!trevum::fuzz::runDcxXtaInput(*project, data, size)) {
    std::fprintf(stderr, "the block written does not read back to itself\n");
    std::abort();
  }
  env.restoreGlobals();
  return 0;
}
