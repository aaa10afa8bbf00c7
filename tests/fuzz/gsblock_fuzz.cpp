// Feeds arbitrary bytes to the transfer-function block's reader as the
// project reader hands it a " Component 42" block, then computes it on a
// small grid (every stride and quick mode; response files in the
// project's folder), fills its grids in both modes,
// presses its keys, reports, draws and writes it. What it wrote must read
// back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filters/gscomponent.h"
#include "model/gensettings.h"
#include "tests/fuzz/blockfuzz.h"

namespace {

using namespace trevum;

void exercise(TGsComponent& b) {
  fuzz::exerciseBlock(b, [&] { b.computeResponse(); }, {-1, 0, 1, 2, 3, 4, 5, 8, 9, 20},
                      [&](int r) {
                        TParamPopup p;
                        b.section->boundsPopup(r, nullptr, p);
                      });
  for (int i = 0; i <= b.section->getNumParams(); ++i) b.section->getOptParam(i, i % 2 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  auto p = fuzz::smallGridProject(env, size);
  // Where a response file the input names is looked for.
  p->folder = env.folder + "/";
  auto b = fuzz::readBlock<TGsComponent>(*p, COMP_GS, std::string(reinterpret_cast<const char*>(data), size));
  exercise(*b);
  if (!fuzz::rewritesItself(*p, COMP_GS, *b)) std::abort();

  b.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
