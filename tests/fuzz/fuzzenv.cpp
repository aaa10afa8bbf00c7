// Every target sets the environment up once, before the first input.
#include "tests/fuzz/fuzzenv.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  trevum::fuzz::setUp();
  return 0;
}
