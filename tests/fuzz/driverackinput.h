#pragma once
// One input for the DriveRack block readers (tests/fuzz/channelinput.h). The
// first byte picks the kind (even: crossover, odd: equaliser) and the probe's
// direction; the rest is the component block.
#include "devices/driverackblocks.h"
#include "tests/fuzz/channelinput.h"

namespace trevum::fuzz {

inline bool runDriveRackInput(TGenFilter& project, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  const int code = data[0] % 2 == 0 ? COMP_DRIVERACK_XO : COMP_DRIVERACK_EQ;
  return runChannelBlockInput(project, code, data + 1, size - 1, [&](TComponentBase& c) {
    if (auto* b = dynamic_cast<TDriveRackBlock*>(&c)) {
      b->stepGain(data[0] & 2, 0.3);
      b->snapToDevice();
    }
  });
}

}  // namespace trevum::fuzz
