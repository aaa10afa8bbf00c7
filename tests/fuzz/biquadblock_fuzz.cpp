// Feeds arbitrary bytes to the biquad block's reader as the project reader
// hands it a " Component 130" block, then computes it on a small grid
// (every stride, quick mode, bypassed), fills its grid in both modes,
// presses its keys and clicks, reports, draws and writes it. What it wrote
// must read back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filters/biquadblock.h"
#include "model/gensettings.h"
#include "tests/fuzz/blockfuzz.h"

namespace {

using namespace trevum;

void exercise(TZephDSPBiQuadComponent& b, const TGenSettings& s) {
  fuzz::exerciseBlock(b, [&] { b.compute(s.jOmega); }, {-1, 0, 1, 2, 3, 4, 5, 6, 20},
                      [&](int r) {
                        TParamPopup p;
                        b.boundsPopup(r, nullptr, p);
                      });
  const bool bypass = b.bypass;
  b.bypass = !bypass;
  b.compute(s.jOmega);
  b.bypass = bypass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Env& env = fuzz::setUp();
  auto p = fuzz::smallGridProject(env, size);
  auto b = fuzz::readBlock<TZephDSPBiQuadComponent>(*p, COMP_DSP_BIQUAD,
                                                   std::string(reinterpret_cast<const char*>(data), size));
  exercise(*b, *p->settings);
  if (!fuzz::rewritesItself(*p, COMP_DSP_BIQUAD, *b)) std::abort();

  b.reset();
  p.reset();
  env.restoreGlobals();
  return 0;
}
