#pragma once
// One input for the DCX2496 and XTA block readers (tests/fuzz/channelinput.h).
// The first byte picks the kind (even: DCX2496, odd: XTA) and the probes'
// direction; the rest is the component block. The DCX2496 block is probed
// and snapped as the optimizer leaves it; the XTA block only probed.
#include "devices/dcx2496.h"
#include "devices/xta.h"
#include "tests/fuzz/channelinput.h"

namespace trevum::fuzz {

inline bool runDcxXtaInput(TGenFilter& project, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  const bool dcx = data[0] % 2 == 0, up = data[0] & 2;
  return runChannelBlockInput(project, dcx ? COMP_DCX2496 : COMP_XTA_XO, data + 1, size - 1, [&](TComponentBase& c) {
    if (auto* d = dynamic_cast<TBehringerDCX2496Component*>(&c)) {
      d->data[0].gain = dcxStepGain(d->data[0].gain, up, 0.3);
      for (auto& b : d->bands) b->current().Q = dcxStepQ(b->current().Q, up, 0.2);
      d->hp->current().freq = dcxStepFreq(d->hp->current().freq, up, 0.1);
      d->snapToDevice();
    } else if (auto* x = dynamic_cast<TXTAXOComponent*>(&c)) {
      x->data[0].gain = xtaStepGain(x->data[0].gain, up, 0.3);
      for (auto& b : x->bands) b->current().freq = xtaStepFreq(b->current().freq, up, 0.1);
      x->lp->current().freq = xtaStepFreq(x->lp->current().freq, up, 0.1);
    }
  });
}

}  // namespace trevum::fuzz
