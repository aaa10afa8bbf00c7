#pragma once
// What the crossover sections and equaliser bands of every device model
// share: the table row of a crossover type, the digital stages a section
// builds from it, and the readers of a section's or band's sub-block.
#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/cookbook.h"
#include "platform/textfile.h"

namespace trevum {

// One crossover type: n/2 second-order stages and, for an odd order, one
// first-order stage at the section frequency.
struct TDspXOType {
  const char* name;
  int order;
  int stageCount;
  struct Stage {
    double factor, Q;
  } stages[4];
  bool firstOrder;
};

// The stages of a section of type `t` at `fc` for sample rate `fs`. A stage's
// frequency is fc times its factor (low-pass) or divided by it (high-pass);
// with `bessel` (a, b, c per stage) and fc above 1000 Hz it starts from
// 1000·(a·x² + b·x + c), x = fc/1000, instead. `single` rounds sin, cos and α
// to single precision as fixed-point devices hold them.
std::vector<TBiquad> crossoverStages(const TDspXOType& t, const double (*bessel)[3], bool lowPass, double fc,
                                     double fs, bool single);

// Sets `target` from a double key only when the value is finite.
bool readFinite(std::string& line, std::string_view key, double& target);
// An integer key into a byte; a value outside 0..count-1 gives `fallback`.
bool readIndex(std::string& line, std::string_view key, std::uint8_t& target, int count, std::uint8_t fallback);

// Reads a sub-block's lines up to its closing line "    }", handing each to
// `keys`. A closing line of the enclosing block (fewer blanks) ends it too
// and stays in `line`, so a sub-block that lost its own closing line cannot
// read the next component.
template <class F>
void readSubBlock(std::string& line, TextFile& f, F keys) {
  while (f.readLine(line)) {
    if (line.starts_with("    }") || line.starts_with("   }") || line.starts_with("  }") || line.starts_with(" }"))
      return;
    keys(line);
  }
  line.clear();
}

}  // namespace trevum
